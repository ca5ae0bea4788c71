// CMCTextSection: the structured information other parts take from a section: the
// archive word list, the automation events with their text positions, the shot
// information for camera cards, the padded search text, and fresh ids for the audio-clip
// and MOS events of a copied script.

#include <algorithm>
#include <cwctype>
#include <memory>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MCShotInfoHelper.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextEventList.h"
#include "kolvane/UserTextEvent.h"
#include "tavrel/TextConversions.h"

namespace {

// Reads the columns of a section entry by entry and item by item, and turns them into flat
// results: words beside cursors, events under a packed 64-bit position, search text and shot
// descriptions. A string item starts with its control code, so names and lists are read from the
// second character on, while MakeTextEventFromData gets the string whole.
// MakeAutomationEventIDsUnique is the one method that puts a changed item back into the section.
// CollectShotInformation depends on its order: it finds the camera column, registers the cameras,
// then makes three passes, the last bounded by where the second stopped.
constexpr WCHAR kAudioClip = 0xF309;
constexpr WCHAR kMOSItem = 0xF311;

// The data strings of a caption or user event; none for any other kind.
void EventDataStrings(CTextEvent* event, std::vector<StringW>& out) {
    // A null event fails both casts and adds nothing, so callers can pass the factory's result
    // without testing it.
    if (auto* cg = dynamic_cast<CCGTextEvent*>(event)) {
        for (int i = 0; i < cg->GetDataCount(); ++i)
            out.push_back(cg->GetDataString(i));
    } else if (auto* user = dynamic_cast<CUserTextEvent*>(event)) {
        for (int i = 0; i < user->GetDataCount(); ++i)
            out.push_back(user->GetDataString(i));
    }
}

ULONGLONG TextPosition(int section, int column, int line, int offset) {
    const ULONGLONG high =
        (static_cast<ULONGLONG>(section & 0xFFFF) << 16) | static_cast<ULONGLONG>(line & 0xFFFF);
    const ULONGLONG low =
        (static_cast<ULONGLONG>(column & 0xFFFF) << 16) | static_cast<ULONGLONG>(offset & 0xFFFF);
    return (high << 32) | low;
}

} // namespace

int CMCTextSection::IsPunctExtended(WCHAR ch) {
    // These characters split words whatever iswpunct says of them, since its answer depends on the
    // current locale.
    static const WCHAR kExtended[] = u"-\\/\u00AC`\u00A6!\u00A3$%^_+=][{};'#~@,.><|";
    for (const WCHAR* p = kExtended; *p != 0; ++p)
        if (*p == ch)
            return 1;
    return std::iswpunct(ch) ? 1 : 0;
}

// ---- Archive words.

void CMCTextSection::GenerateArchiveWordList(CArray<StringW, const WCHAR*>& words,
                                             CArray<CMCCursor, CMCCursor&>& positions) {
    const int lines = GetLineCount();
    if (lines <= 0)
        return;
    const int me = GetSectionNumber();
    // Words and positions are parallel arrays: both grow here together, so an index into one is
    // valid for the other.
    auto add = [&](const StringW& word, int column, int line, int offset) {
        // The cursor needs a name because the array's argument type is a non-const reference,
        // which a temporary can't bind to.
        CMCCursor at(me, column, line, offset);
        words.Add(word);
        positions.Add(at);
    };
    // A name or data string split at punctuation and white space.
    auto split = [&](const WCHAR* text, const StringW& prefix, int column, int line, int offset) {
        StringW word;
        for (const WCHAR* p = text;; ++p) {
            // The terminating zero counts as a separator, so the last word is added before the
            // loop ends. Runs of separators add nothing, as the word is then empty. The prefix
            // goes on every piece: a presenter name of two words gives two entries, each led by
            // the presenter code and both at the same position.
            if (*p == 0 || IsPunctExtended(*p) || std::iswspace(*p)) {
                if (!word.IsEmpty())
                    add(prefix + word, column, line, offset);
                word.Empty();
                if (*p == 0)
                    break;
            } else {
                word += *p;
            }
        }
    };
    for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c) {
        if (!ColumnEnabled(c))
            continue;
        // At least 1, as a spacing of 0 would keep the line loop from advancing.
        const int spacing = std::max(1, GetLineSpacing(c));
        for (int l = 0; l < lines; l += spacing) {
            CMCEntry* entry = EntryAt(c, l);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            StringW word;
            int wordAt = 0;
            for (int i = 0; i < entry->GetCharCount(); ++i) {
                const CMCItem& item = entry->Item(i);
                const WCHAR ch = item.GetCode();
                // A control, a string item or a breaking character ends the word and is itself
                // dropped. The position stored is that of the word's first item, not of the
                // separator.
                if (item.IsControl() || item.IsString() || mcchAllowBreakBefore(ch) ||
                    mcchAllowBreakAfter(ch) || IsPunctExtended(ch)) {
                    if (!word.IsEmpty())
                        add(word, c, l, wordAt);
                    word.Empty();
                } else {
                    if (word.IsEmpty())
                        wordAt = i;
                    word += ch;
                }
                if (!item.IsString())
                    continue;
                // Runs after the pending word was added, so the words of a name or event follow
                // the text that stands before the item. They all carry the index of the string
                // item, since its inner characters have no offset of their own.
                if (ch == MC_PRESENTER) {
                    split(item.GetString() + 1, StringW(MC_PRESENTER, 1), c, l, i);
                } else if (ch == MC_CG_EVENT || ch == MC_USER_EVENT) {
                    // The event is needed only to reach its data strings, and the pointer frees it
                    // at the end of this branch.
                    std::unique_ptr<CTextEvent> event(
                        CMultiColumnText::MakeTextEventFromData(item.GetString()));
                    std::vector<StringW> data;
                    EventDataStrings(event.get(), data);
                    for (const StringW& field : data)
                        split(field, StringW(), c, l, i);
                }
            }
            // A word ends with its entry, so text running on to the next line is listed as two
            // words.
            if (!word.IsEmpty())
                add(word, c, l, wordAt);
        }
    }
}

// ---- Automation events.

void CMCTextSection::GetAutomationEvents(CTextEventList& events) {
    const int me = GetSectionNumber();
    // Lines outside and columns inside match the weight of the parts in TextPosition, so events
    // are added in ascending position as long as each part fits 16 bits.
    for (int l = 0; l < GetLineCount(); ++l) {
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            if (!ColumnEnabled(c))
                continue;
            CMCEntry* entry = EntryAt(c, l);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            for (int i = 0; i < entry->GetCharCount(); ++i) {
                const CMCItem& item = entry->Item(i);
                // The test for an item that is a string comes first, because the first character
                // is read right after it.
                if (!item.IsString() || item.GetString()[0] == 0 ||
                    !mcchIsAutomationControl(item.GetCode()))
                    continue;
                // The new event goes straight to the list, and nothing here frees it.
                events.AddEvent(TextPosition(me, c, l, i),
                                CMultiColumnText::MakeTextEventFromData(item.GetString()));
            }
        }
    }
}

// ---- Event ids.

void CMCTextSection::MakeAutomationEventIDsUnique(WCHAR code, int column) {
    if (!ColumnEnabled(column))
        return;
    // One item per entry at most gets a new id. For an audio clip that is the first item; an entry
    // holding the code further on is left as it is.
    for (int l = 0; l < SlotCount(column); ++l) {
        CMCEntry* entry = EntryAt(column, l);
        if (entry == nullptr || entry->IsEmpty() || !entry->ContainsControl(code))
            continue;
        int at = 0;
        // A MOS item may stand behind other text, so the entry is asked for the offset when its
        // first item is no automation string. The range check below covers an answer outside the
        // entry.
        if (code == kMOSItem) {
            const CMCItem& head = entry->Item(0);
            if (!head.IsString() || !mcchIsAutomationControl(head.GetCode()))
                at = entry->GetAutomationEventOffset();
        }
        if (at < 0 || at >= entry->GetCharCount())
            continue;
        CMCItem& item = entry->Item(at);
        if (!item.IsString() || item.GetCode() != code)
            continue;
        std::unique_ptr<CTextEvent> event(
            CMultiColumnText::MakeTextEventFromData(item.GetString()));
        if (auto* audio = dynamic_cast<CAudioClipTextEvent*>(event.get()))
            audio->GenerateNewClipEventID();
        else if (auto* mos = dynamic_cast<CMOSTextEvent*>(event.get()))
            mos->CreateUniqueID();
        else
            continue;
        // The code is put back in front because the item's string must begin with it, as
        // MakeTextEventFromData received it.
        const StringW data = StringW(code, 1) + event->GetData();
        // The item is replaced as a whole with its old flags kept, so the style stays the same
        // while the id in the data changes. The event must have its new id before GetData is
        // called.
        item = CMCItem(item.GetFlags(), static_cast<const WCHAR*>(data));
        entry->SetToNeedThaiProcessing();
    }
}

void CMCTextSection::MakeAudioClipEventIDsUnique() {
    MakeAutomationEventIDsUnique(kAudioClip, GetScriptColumn());
}

void CMCTextSection::MakeMOSTextEventIDsUnique() {
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (c != GetScriptColumn())
            MakeAutomationEventIDsUnique(kMOSItem, c);
}

// ---- Padded text.

int CMCTextSection::GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR* pattern, bool& found,
                                                int wildcards) {
    // Columns go from the highest number to the lowest, and each existing column closes with
    // 0x0001, even one without lines. A missing column adds no separator, so the separators count
    // existing columns, not column numbers.
    for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c) {
        const CMCColumn* column = m_columns[c].get();
        if (column == nullptr)
            continue;
        const int spacing = std::max(1, column->GetLineSpacing());
        for (int l = 0; l < column->GetLineCount(); l += spacing) {
            const CMCEntry* entry = column->GetEntry(l);
            if (entry == nullptr || entry->IsEmpty()) {
                // An empty line still adds its line end, which keeps the lines of the text in step
                // with those of the column.
                out += u"\r\n";
                continue;
            }
            CArray<int, int> hits;
            // The hits of each entry are dropped; only found reaches the caller. A failing entry
            // ends the whole run with 0, and the text gathered up to then stays in out.
            if (!entry->GetAsPaddedStringAndMatchAC(out, pattern, found, hits, wildcards))
                return 0;
        }
        out += u'\x0001';
    }
    return 1;
}

// ---- Shot information.

namespace {

// "N:" at the start of a line's text, N >= 1: the camera number; 0 without a prefix.
int CameraPrefix(const StringW& text) {
    // Digits are taken until the number reaches 100000, which keeps it far from overflow. "12:
    // wide" gives 12; "0: wide", " 3: wide" and "12 wide" give 0. With "1234567:" reading stops
    // after six digits, the next character is no colon, and the result is 0.
    int i = 0;
    long number = 0;
    while (i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9' && number < 100000) {
        number = number * 10 + (text[i] - u'0');
        ++i;
    }
    return i > 0 && text[i] == u':' && number >= 1 ? static_cast<int>(number) : 0;
}

// The entry without its camera prefix: the items up to the first plain ':' and as many
// items after it as the text has spaces there.
CMCEntry WithoutPrefix(const CMCEntry& entry, const StringW& text) {
    // Works on a copy, so the entry in the script keeps its prefix. The text must contain a colon,
    // which a nonzero CameraPrefix guarantees.
    CMCEntry out(entry);
    const int colon = text.Find(u':');
    int spaces = 0;
    while (text[colon + 1 + spaces] == u' ')
        ++spaces;
    int cut = -1;
    for (int i = 0; i < out.GetCharCount(); ++i) {
        const CMCItem& item = out.Item(i);
        // Items and characters of the text need not share indexes, as controls and strings are
        // items too, so the colon is looked up again among the items. For "3:  Wide" in plain
        // items the colon is item 1 with two spaces after it, so cut is 4 and "Wide" remains.
        if (!item.IsControl() && !item.IsString() && item.GetChar() == u':') {
            cut = i + 1 + spaces;
            break;
        }
    }
    // If no plain colon is found, cut stays -1 and nothing is deleted.
    cut = std::min(cut, out.GetCharCount());
    for (int i = 0; i < cut; ++i)
        out.DeleteItem(0);
    return out;
}

bool EndsDescription(const CMCEntry* entry) {
    return entry == nullptr || entry->IsEmpty() || entry->IsBlankLine() ||
           entry->ContainsControl(MC_CAMERA_INFO);
}

} // namespace

resultCode CMCTextSection::CollectShotInformation(CMCShotInfoHelper* helper, int line,
                                                  const WCHAR* shotNo, int useCameraControls) {
    std::vector<int> enabled;
    for (int c = 0; c < MC_MAX_COLUMNS; ++c)
        if (ColumnEnabled(c) && GetColumn(c) != nullptr)
            enabled.push_back(c);
    const CMCEntry* shotEntry = enabled.empty() ? nullptr : EntryAt(enabled.front(), line);
    // The shot's line must be locked in the first enabled column. This is tested before the
    // helper, so a call with a null helper still reports a wrong line.
    if (shotEntry == nullptr || !shotEntry->IsLocked())
        return resultCode::MakeBugCheck("CMCTextSection::CollectShotInformation",
                                        "MCTextSectionEvents", __LINE__, nullptr);
    if (helper == nullptr)
        return resultCode();

    // The camera column.
    int camera = -1;
    if (!useCameraControls) {
        // Without camera controls the second enabled column is the camera column. With them it is
        // the first later column that has a camera card on the shot's own line. Finding none is no
        // error; the shot then gets no camera data.
        if (enabled.size() >= 2)
            camera = enabled[1];
    } else {
        for (size_t k = 1; k < enabled.size() && camera < 0; ++k) {
            const CMCEntry* entry = EntryAt(enabled[k], line);
            if (entry != nullptr && entry->ContainsControl(MC_CAMERA_CARD))
                camera = enabled[k];
        }
    }
    if (camera < 0)
        return resultCode();
    const CMCEntry* cameraEntry = EntryAt(camera, line);
    if (cameraEntry == nullptr)
        return resultCode();

    // The cameras of the shot.
    StringW cameras;
    StringW positions;
    if (useCameraControls) {
        if (!cameraEntry->GetCameraControlInfo(cameras, positions))
            return resultCode::MakeBugCheck("CMCTextSection::CollectShotInformation",
                                            "MCTextSectionEvents", __LINE__, nullptr);
    } else {
        cameraEntry->GetAsSimpleString(cameras, 0);
        cameras.TrimLeft();
        cameras.TrimRight();
    }
    // Text that doesn't start with an ASCII digit is not taken as a camera list, and the shot is
    // left out of the helper.
    if (cameras.IsEmpty() || cameras[0] < u'0' || cameras[0] > u'9')
        return resultCode();
    helper->AddCamerasToShot(shotNo, cameras, positions);

    const int spacing = std::max(1, GetLineSpacing(camera));
    const int lines = GetLineCount();

    // Pass 1: "N:" lines name the camera; one gap is allowed between lines.
    StringW name(u"*");
    // After a gap only a numbered line goes on. With "1: Wide", "pan left", an empty line, "2:
    // Close", an empty line and "notes", camera 1 gets two lines, camera 2 gets one, and "notes"
    // ends the pass. Lines before the first number go to "*".
    bool gap = false;
    for (int l = line + spacing; l < lines; l += spacing) {
        CMCEntry* entry = EntryAt(camera, l);
        // A locked entry in the camera column marks the end of this shot, here and in the second
        // pass.
        if (entry != nullptr && entry->IsLocked())
            break;
        if (EndsDescription(entry)) {
            if (gap)
                break;
            gap = true;
            continue;
        }
        StringW text;
        entry->GetAsSimpleString(text, 0);
        const int number = CameraPrefix(text);
        __mc_direction_state dir;
        GetDirectionStatus(camera, l, dir);
        if (number > 0) {
            name.Format(u"%d", number);
            CMCEntry description = WithoutPrefix(*entry, text);
            helper->AddDescriptionToShot(shotNo, name, &description, dir);
        } else {
            if (gap)
                break;
            helper->AddDescriptionToShot(shotNo, name, entry, dir);
        }
        gap = false;
    }

    // Pass 2: the lines of camera cards.
    name.Empty();
    bool open = false;
    // Declared outside the loop because the third pass uses it as its end.
    int stop = line + spacing;
    for (; stop < lines; stop += spacing) {
        CMCEntry* entry = EntryAt(camera, stop);
        if (entry != nullptr && entry->IsLocked())
            break;
        // Tested before EndsDescription, so a line with both a card and camera info opens a new
        // card. The card's line only sets the name; the lines below it are the description.
        if (entry != nullptr && entry->ContainsControl(MC_CAMERA_CARD)) {
            StringW where;
            entry->GetCameraControlInfo(name, where);
            open = true;
        } else if (EndsDescription(entry)) {
            open = false;
        } else if (open) {
            __mc_direction_state dir;
            GetDirectionStatus(camera, stop, dir);
            helper->AddDescriptionToShot(shotNo, name, entry, dir);
        }
    }

    // Pass 3: lines for listed cameras.
    for (int l = line; l < std::min(stop, lines); ++l) {
        for (const int c : enabled) {
            CMCEntry* entry = EntryAt(c, l);
            if (entry == nullptr || !entry->ContainsControl(MC_CAMERA_INFO))
                continue;
            StringW list;
            // Searched from the end, so the last camera info item of the entry supplies the list.
            for (int i = entry->GetCharCount() - 1; i >= 0; --i) {
                const CMCItem& item = entry->Item(i);
                if (item.IsString() && item.GetCode() == MC_CAMERA_INFO) {
                    list = item.GetString() + 1;
                    break;
                }
            }
            // Only the part before the first line feed names cameras: "2,3" followed by a line
            // feed and more text adds the entry to cameras 2 and 3. An empty list or name stands
            // for "*".
            const int lf = list.Find(u'\n');
            if (lf >= 0)
                list = list.Left(lf);
            CArray<StringW, const WCHAR*> names;
            ConvertDelimitedStringToArray(list, names, u',');
            if (names.IsEmpty())
                names.Add(u"");
            __mc_direction_state dir;
            GetDirectionStatus(c, l, dir);
            for (const StringW& each : names)
                helper->AddDescriptionToShot(shotNo, each.IsEmpty() ? u"*" : each, entry, dir);
        }
    }
    return resultCode();
}
