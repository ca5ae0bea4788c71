// Searches a fixed multi-column script with arbitrary patterns, forwards and backwards,
// case-blind or not, in every column or only the script column, with and without a
// limit. The first byte chooses the options; the rest is the pattern: UTF-16 byte pairs
// (little-endian), or with option 8 one byte a unit from a small alphabet of the script's
// letters, hard returns, markers and presenter changes, so that matches happen. A pattern
// ends at its first zero unit.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"

namespace {

void Put(CMCTextSection& section, int column, int line, const std::u16string& text) {
    CMCEntry* entry = section.GetEntryCreate(column, line);
    entry->Empty();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'{') {
            const size_t end = text.find(u'}', i);
            const std::u16string control = text.substr(i + 1, end - i - 1);
            entry->InsertItem(entry->GetCharCount(), __mc_item_flags(), control.c_str());
            i = end;
        } else {
            entry->InsertItem(entry->GetCharCount(), __mc_item_flags(), text[i]);
        }
    }
}

struct Setup {
    Setup() : text(nullptr) {
        SetRegistryFolder(fuzz::Scratch().c_str());
        CMCLayout layout;
        layout.CreateDefault(); // columns 1, 2, 6 (script, double-spaced) and 7
        auto* first = new CMCTextSection(&text, layout);
        text.AppendSection(first);
        Put(*first, 6, 0, u"Hello world\xF100");
        Put(*first, 6, 2, u"good night\xF100");
        Put(*first, 6, 4,
            u"{\xF300"
            u"Anna}");
        Put(*first, 6, 6, u"Hello again \xF101marked\xF100");
        Put(*first, 6, 8,
            u"{\xF300"
            u"Bob}");
        Put(*first, 6, 10,
            u"HELLO{\xF305"
            u"cg\ndata}");
        Put(*first, 1, 0, u"\xF101mark a");
        Put(*first, 2, 1, u"hello\xF100world");
        Put(*first, 7, 3, u"night\xF100good");
        first->UpdateIndex();
        text.AppendSection(new CMCPageBreakSection(&text));
        auto* second = new CMCTextSection(&text, layout);
        text.AppendSection(second);
        Put(*second, 6, 0, u"good\xF100");
        Put(*second, 6, 2, u"Anna hello\xF101");
        second->UpdateIndex();
    }
    CMultiColumnText text;
};

char16_t Unit(std::uint8_t b) {
    static const char16_t alphabet[] = u"HEhelowrdgintAaBb \xF100\xF101\xF300\xF300";
    return alphabet[b % (sizeof alphabet / sizeof alphabet[0] - 1)];
}

// A match lies on an entry of the section, and its end does not lie above it.
void CheckMatch(CMCSection& section, const CMCCursor& at, const CMCCursor& end, int s) {
    FUZZ_CHECK(at.section == s);
    CMCEntry* entry = section.GetEntry(at.column, at.line);
    FUZZ_CHECK(entry != nullptr);
    FUZZ_CHECK(at.offset >= 0 && at.offset < entry->GetCharCount());
    FUZZ_CHECK(end.line >= at.line && end.offset >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    const std::uint8_t options = input.Byte();
    const int matchCase = options & 1;
    const int scriptOnly = (options >> 1) & 1;
    const int useLimit = (options >> 2) & 1;
    const CMCCursor limit(0, input.Byte() % 8, input.Byte() % 12, input.Byte() % 16);
    std::u16string pattern;
    while (!input.Empty() && pattern.size() < 64) {
        char16_t unit;
        if (options & 8) {
            unit = Unit(input.Byte());
        } else {
            const std::uint8_t lo = input.Byte();
            unit = static_cast<char16_t>(lo | (input.Byte() << 8));
        }
        if (unit == 0)
            break;
        pattern += unit;
    }
    CMultiColumnText& text = setup->text;
    for (int s = 0; s < text.GetSectionCount(); ++s) {
        CMCSection* section = text.GetSection(s);
        CMCCursor at(s, 0, 0, 0), end;
        for (int n = 0; n < 200; ++n) {
            if (!section->FindString(pattern.c_str(), scriptOnly, matchCase, at, end, useLimit,
                                     limit))
                break;
            CheckMatch(*section, at, end, s);
            ++at.offset; // a match at the start counts: move past it
        }
        at = CMCCursor(-1, 0, 0, 0);
        for (int n = 0; n < 200; ++n) {
            const CMCCursor before = at;
            if (!section->FindPreviousString(pattern.c_str(), scriptOnly, matchCase, at, end))
                break;
            CheckMatch(*section, at, end, s);
            FUZZ_CHECK(!(at == before));
        }
    }
    return 0;
}
