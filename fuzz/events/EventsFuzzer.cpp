// Arbitrary UTF-16 (the input's bytes in pairs, little-endian) as the data string of every
// text event kind, and in pieces (split at U+001F) as the texts a host sets on the events.
// Every data string written must hold no unit of U+F000-U+F3FF and keep each positional
// field apart; a new event given a string that an event wrote from a data string must
// write it again unchanged (the stand event excepted: its numbers above 9 do not read
// back, nor do the caption generator's continuation lines that read as keys once the
// control units are left out). Tooltips, display and export strings and the item
// searches are built along the way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"

namespace {

using StringWArray = CArray<StringW, const WCHAR*>;

std::u16string Str(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

bool HasControlUnit(const std::u16string& s) {
    for (char16_t c : s)
        if ((c & 0xFC00) == 0xF000)
            return true;
    return false;
}

std::u16string Cleaned(const StringW& s, bool keepLineFeeds) {
    std::u16string out;
    for (char16_t c : Str(s))
        if ((c & 0xFC00) != 0xF000 && (keepLineFeeds || c != u'\n'))
            out += c;
    return out;
}

StringWArray Fields(const std::u16string& data) {
    StringWArray fields;
    CTextEvent::SplitDataString(data.c_str(), fields);
    return fields;
}

// A data string's rules: no control unit, and the number of fields the kind writes.
void CheckRules(const std::u16string& data, INT_PTR fieldCount) {
    FUZZ_CHECK(!HasControlUnit(data));
    FUZZ_CHECK(data.find(u'\0') == std::u16string::npos);
    if (fieldCount >= 0)
        FUZZ_CHECK(Fields(data).GetSize() == fieldCount);
}

// A value of the caption generator whose later lines, cleaned, read back as keys.
bool HasKeyLikeContinuation(CCGTextEvent& event) {
    for (const StringW& value : event.GetFieldDataArray()) {
        std::u16string text = Cleaned(value, true);
        size_t start = text.find(u'\n');
        while (start != std::u16string::npos) {
            ++start;
            if (start + 1 < text.size() && text[start + 1] == u'=')
                return true;
            start = text.find(u'\n', start);
        }
    }
    return false;
}

// The string written by a new event given data, and that event.
template <class Event> std::u16string Rewrite(const std::u16string& data, Event& event) {
    event.SetData(data.c_str());
    return Str(event.GetData());
}

template <class Event> void CaptionChecks(Event& event, bool exact) {
    std::u16string data = Str(event.GetData());
    CheckRules(data, -1);
    StringWArray fields = Fields(data);
    FUZZ_CHECK(fields.GetSize() >= 2);
    FUZZ_CHECK(Str(fields[0]) == Cleaned(event.GetProfile(), false));
    Event again;
    std::u16string second = Rewrite(data, again);
    if (exact)
        FUZZ_CHECK(second == data);
    Event third;
    FUZZ_CHECK(Rewrite(second, third) == second);

    StringWArray lines;
    event.MakeVerboseEditorDisplayStringArray(lines);
    FUZZ_CHECK(lines.GetSize() >= 1 + event.GetDataCount());
    event.MakeEditorDisplayString();
    event.GetTooltipString();
    event.MakeExportServerString(0);
    event.MakeExportServerString(1);
    event.MakeGZXExportString();
    event.GetFieldDataAsString();
    event.GetDataString(event.GetDataCount());
}

void Caption(const std::u16string& text, const std::vector<std::u16string>& pieces) {
    CCGTextEvent cg;
    cg.SetData(text.c_str());
    CaptionChecks(cg, !HasKeyLikeContinuation(cg));
    StringW page;
    StringA narrowPage;
    cg.GetCustomPageName(page);
    cg.GetCustomPageName(narrowPage);

    CUserTextEvent user;
    user.SetData(text.c_str());
    CaptionChecks(user, true);

    // Texts a host sets: the rules hold, and what reads back reads back again.
    auto piece = [&](size_t i) { return i < pieces.size() ? pieces[i].c_str() : u""; };
    StringWArray values;
    for (size_t i = 4; i < pieces.size(); ++i)
        values.Add(pieces[i].c_str());
    CCGTextEvent hostCg;
    hostCg.InitNewEvent(piece(0), piece(1));
    hostCg.SetAtAndFor(piece(2), piece(3));
    hostCg.SetFieldDataArray(values);
    if (pieces.size() % 2)
        hostCg.SetCustomPageName(piece(1));
    CaptionChecks(hostCg, false);
    CUserTextEvent hostUser;
    hostUser.InitNewEvent(piece(0), piece(1));
    hostUser.SetAtAndFor(piece(2), piece(3));
    hostUser.SetFieldDataArray(values);
    CaptionChecks(hostUser, false);
}

void Devices(const std::u16string& text, const std::vector<std::u16string>& pieces) {
    // The stand: its own rules only. Its number is read from one character, so a string
    // it wrote may read back as another stand and letter, several times over ("-17S"
    // reads as -3 and "1", written "-31", read as -3 and "3").
    CTR55TextEvent stand;
    std::u16string standData = Rewrite(text, stand);
    CheckRules(standData, 3);
    CTR55TextEvent standAgain;
    CheckRules(Rewrite(standData, standAgain), 3);
    stand.GetTooltipString();
    stand.MakeExportServerString();
    stand.GetStringStand();

    CPowerPointTextEvent slide;
    std::u16string slideData = Rewrite(text, slide);
    CheckRules(slideData, 3);
    CPowerPointTextEvent slideAgain;
    FUZZ_CHECK(Rewrite(slideData, slideAgain) == slideData);
    slide.GetTooltipString();
    slide.MakeExportServerString();

    CExtMarkerTextEvent marker;
    std::u16string markerData = Rewrite(text, marker);
    CheckRules(markerData, 3);
    CExtMarkerTextEvent markerAgain;
    FUZZ_CHECK(Rewrite(markerData, markerAgain) == markerData);
    FUZZ_CHECK(markerAgain.GetVirtualKey() == marker.GetVirtualKey());
    CExtMarkerTextEvent hostMarker;
    UINT key = pieces.empty() || pieces[0].empty() ? 0 : pieces[0][0];
    hostMarker.InitNewEvent(key * 0x10001u, key & 1, key & 2, key & 4,
                            pieces.size() > 1 ? pieces[1].c_str() : u"");
    std::u16string hostMarkerData = Str(hostMarker.GetData());
    CheckRules(hostMarkerData, 3);
    CExtMarkerTextEvent hostMarkerAgain;
    FUZZ_CHECK(Rewrite(hostMarkerData, hostMarkerAgain) == hostMarkerData);
    FUZZ_CHECK(Str(hostMarkerAgain.GetComment()) == Cleaned(hostMarker.GetComment(), false));

    CDorvGraphicTextEvent graphic;
    std::u16string graphicData = Rewrite(text, graphic);
    CheckRules(graphicData, -1);
    FUZZ_CHECK(graphicData.size() <= text.size());
    CDorvGraphicTextEvent graphicAgain;
    FUZZ_CHECK(Rewrite(graphicData, graphicAgain) == graphicData);
    graphic.GetControlID();
}

void Searches(CMOSTextEvent& event) {
    StringW out;
    event.GetMOSID(out);
    event.GetNCSID(out);
    event.GetItemData(out, 0);
    event.GetItemData(out, 1);
    event.MakeEditorDisplayString();
    event.GetTooltipString();
    StringWArray lines;
    event.MakeVerboseEditorDisplayStringArray(lines);
}

void Mos(const std::u16string& text, const std::vector<std::u16string>& pieces) {
    CMOSTextEvent event;
    Searches(event);
    event.SetData(text.c_str());
    Searches(event);
    std::u16string data = Str(event.GetData());
    CheckRules(data, 5);
    CMOSTextEvent again;
    FUZZ_CHECK(Rewrite(data, again) == data);
    Searches(event);

    CMOSTextEvent host;
    auto piece = [&](size_t i) { return i < pieces.size() ? pieces[i].c_str() : u""; };
    host.SetConfigData(piece(0), piece(1), piece(2));
    host.SetEventType(pieces.empty() || pieces[0].empty() ? 0 : pieces[0][0]);
    Searches(host);
    StringW id;
    FUZZ_CHECK(host.GetMOSTextEventUniqueIDAsString(id) == 1 && id.GetLength() == 36);
    std::u16string hostData = Str(host.GetData());
    CheckRules(hostData, 5);
    CMOSTextEvent hostAgain;
    FUZZ_CHECK(Rewrite(hostData, hostAgain) == hostData);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000)
        return 0;
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (c == 0)
            break;
        text += c;
    }
    std::vector<std::u16string> pieces(1);
    for (char16_t c : text) {
        if (c == u'\x1F')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    Caption(text, pieces);
    Devices(text, pieces);
    Mos(text, pieces);
    return 0;
}
