/*
 * Turns arrays of multi-column items into export filter calls and checks which calls come out and
 * in what order. The helper remembers the flags it last exported and sends just the differences
 * before an item's content, so most tests first bring it to a known state. Fonts and locales
 * travel in the flags as indexes into the tables of a section, and the fixture fills those tables
 * in a fixed order. Failures are provoked at chosen calls to check that the remembered flags still
 * match what the filter accepted.
 */
#include "kolvane/MCScriptExportHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/MCBreakSections.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/LoggingExportFilter.h"
#include "kolvane/support/MultiColumnDoubles.h"

namespace {

using Calls = std::vector<std::string>;
using Items = CArray<CMCItem, CMCItem&>;

CFontDescriptor Font(const char* face, int size) {
    CFontDescriptor font;
    font.AddFont(face);
    font.SetSize(size);
    return font;
}

// The setters run after the raw bits are taken in, so colour and index bits contained in them give
// way to the arguments, which default to 0.
__mc_item_flags Flags(DWORD bits, int colour = 0, int locale = 0, int font = 0) {
    __mc_item_flags f(bits);
    f.SetColour(colour);
    f.SetLocaleIndex(locale);
    f.SetFontIndex(font);
    return f;
}

// Items from text: one character item per unit, all with the same flags.
void Append(Items& items, const std::u16string& text, __mc_item_flags flags = {}) {
    // The item is a local variable because the array's argument type is a non-const reference,
    // which a temporary cannot bind to.
    for (char16_t c : text) {
        CMCItem item(flags, static_cast<WCHAR>(c));
        items.Add(item);
    }
}

// The whole text goes into a single item, unlike Append, which would split it into one item per
// unit.
void AppendString(Items& items, const std::u16string& text, __mc_item_flags flags = {}) {
    CMCItem item(flags, reinterpret_cast<const WCHAR*>(text.c_str()));
    items.Add(item);
}

// A section of three fonts (Arial 12, Courier 14, Times 16) and two locales (0x0409,
// 0x0809); the helper has been brought to the plain state of entry 0.
class MCScriptExportHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of mapping decides the indexes that the tests use: Arial is entry 0, Courier 1
        // and Times 2. In the same way locale 0x0409 is entry 0 and 0x0809 entry 1.
        for (const CFontDescriptor& font : fonts)
            section.MapFont(font);
        section.GetLocaleEntry(0x0409);
        section.GetLocaleEntry(0x0809);
        FillLockedTable();
        ASSERT_TRUE(helper.Initialise(&filter, &presenters, &section).Success());
        // The full state is sent once so that helper and filter agree on the plain state. The log
        // is then cleared, or these calls would appear in the first test result.
        ASSERT_TRUE(helper.ExportState(__mc_item_flags()).Success());
        filter.calls.clear();
    }

    // Every lock set, so that a presenter's attributes would show if they were sent.
    void FillLockedTable() {
        presenters.CreateDefault(0, 150);
        presenters.SetLocks(CPresLocks{0x3F});
    }

    std::string FontCall(int index) {
        return "SetFontDescriptor(" + calltext::Font(fonts[index]) + ")";
    }

    // The log is cleared before each export, so the returned list holds the calls of this export
    // alone. The helper's remembered flags are not reset, which lets tests build on an earlier
    // export.
    Calls Export(Items& items, int first = 0, int last = -1,
                 resultCodeNumber expected = rcSuccess) {
        filter.calls.clear();
        EXPECT_EQ(helper.ExportEntry(items, first, last).GetCode(), expected);
        return filter.calls;
    }

    RegistryFolder registry;
    TestOwner owner;
    // Members are built in the order of declaration: the document takes the owner's address and
    // the section the document's, so neither may move above what it refers to.
    CMultiColumnText document{&owner};
    CMCSectionBreakSection section{&document};
    const CFontDescriptor fonts[3] = {Font("Arial", 12), Font("Courier", 14), Font("Times", 16)};
    CPresenterTable presenters;
    LoggingExportFilter filter;
    CMCScriptExportHelper helper;
};

// The function, source and line of a bug check.
std::string BugCheckWhere(const resultCode& r) {
    std::string extra = calltext::Text(r.GetExtraData());
    // Finds the third line break in its logged form and cuts the text there, dropping whatever
    // follows the line. With fewer than three breaks the search ends early and the whole text is
    // returned.
    size_t end = 0;
    for (int i = 0; i < 3 && end != std::string::npos; ++i)
        end = extra.find("<U+000A>", end + (i ? 1 : 0));
    return extra.substr(0, end);
}

} // namespace

TEST_F(MCScriptExportHelperTest, StateSendsEverythingInOrder) {
    const __mc_item_flags all = Flags(0x0000F0FC, 5, 1, 2); // attributes, selection, colour 5
    EXPECT_TRUE(helper.ExportState(all).Success());
    EXPECT_EQ(filter.calls, (Calls{"SetBold(1)", "SetUnderline(1)", "SetItalic(1)", "SetInverse(1)",
                                   "SetNotPrompted(1)", "SetNotCaptioned(1)", "SetColour(5)",
                                   FontCall(2), "SetLocale(2057)"}));
    EXPECT_EQ(helper.GetLastExportedFlags(), all);

    // A missing font entry is a bug check after the attributes; the state stays as it was.
    filter.calls.clear();
    // The table has entries 0 to 2, so 3 is the first one missing. Unlike ExportEntry, this method
    // does not fall back to entry 0.
    const resultCode r = helper.ExportState(Flags(MC_ITEM_BOLD, 0, 0, 3));
    EXPECT_EQ(r.GetCode(), rcBugCheck);
    EXPECT_EQ(BugCheckWhere(r), "CMCScriptExportHelper::ExportState - invalid font map "
                                "entry<U+000A>MCScriptExportHelper<U+000A>439");
    // Six attributes and the colour were sent before the font was looked up. The filter has
    // therefore changed although the remembered flags have not.
    EXPECT_EQ(filter.calls.size(), 7u);
    EXPECT_EQ(helper.GetLastExportedFlags(), all);

    // A failing call keeps the state too.
    filter.answers["SetLocale"] = rcAccessDenied;
    // The locale is the last thing sent, so this failure comes after the other calls went through,
    // and the old flags must still be kept.
    EXPECT_EQ(helper.ExportState(Flags(0)).GetCode(), rcAccessDenied);
    EXPECT_EQ(helper.GetLastExportedFlags(), all);
}

TEST_F(MCScriptExportHelperTest, EachChangeSendsItsOwnCall) {
    struct Row {
        const char* name;
        __mc_item_flags flags;
        Calls changes;
    };
    const Row rows[] = {
        {"bold", Flags(MC_ITEM_BOLD), {"SetBold(1)"}},
        {"underline", Flags(MC_ITEM_UNDERLINE), {"SetUnderline(1)"}},
        {"italic", Flags(MC_ITEM_ITALIC), {"SetItalic(1)"}},
        {"inverse", Flags(MC_ITEM_INVERSE), {"SetInverse(1)"}},
        {"not prompted", Flags(MC_ITEM_NOT_PROMPTED), {"SetNotPrompted(1)"}},
        {"not captioned", Flags(MC_ITEM_NOT_CAPTIONED), {"SetNotCaptioned(1)"}},
        {"colour", Flags(0, 3), {"SetColour(3)"}},
        {"font", Flags(0, 0, 0, 1), {FontCall(1)}},
        {"locale", Flags(0, 0, 1), {"SetLocale(2057)"}},
        {"selection", Flags(MC_ITEM_SELECTED), {}},
        {"boxed and the bits above", Flags(0xFC000000), {}},
        {"everything",
         Flags(0xFC00F0FC, 15, 1, 2),
         {"SetBold(1)", "SetUnderline(1)", "SetItalic(1)", "SetInverse(1)", "SetNotPrompted(1)",
          "SetNotCaptioned(1)", "SetColour(15)", FontCall(2), "SetLocale(2057)"}},
    };
    for (const Row& row : rows) {
        // Every row starts from the plain state, so a row's expected calls do not depend on the
        // rows before it.
        ASSERT_TRUE(helper.ExportState(__mc_item_flags()).Success());
        Items items;
        Append(items, u"x", row.flags);
        Calls expected = row.changes;
        expected.push_back("WriteChar(x)");
        EXPECT_EQ(Export(items), expected) << row.name;
        // Selection and the high bits cause no call but are still remembered, so the comparison is
        // with the complete flags of the row.
        EXPECT_EQ(helper.GetLastExportedFlags(), row.flags) << row.name;
    }

    // Back again: only what differs, now turning off.
    Items back;
    // This continues from the last row, where everything was on. Bold and italic stay set and
    // cause no call, while colour goes from 15 to 2, and font and locale return to entry 0.
    Append(back, u"a", Flags(MC_ITEM_BOLD | MC_ITEM_ITALIC, 2));
    Append(back, u"bc", Flags(MC_ITEM_ITALIC, 2));
    EXPECT_EQ(Export(back),
              (Calls{"SetUnderline(0)", "SetInverse(0)", "SetNotPrompted(0)", "SetNotCaptioned(0)",
                     "SetColour(2)", FontCall(0), "SetLocale(1033)", "WriteChar(a)", "SetBold(0)",
                     "WriteChar(b)", "WriteChar(c)"}));
}

TEST_F(MCScriptExportHelperTest, ItemRange) {
    Items items;
    Append(items, u"abc");
    struct Case {
        // The range includes first and excludes last, so 1 and 2 give the single item b.
        int first, last;
        Calls calls;
    };
    // A last of -1 means up to the end, but -5 gives nothing, so other negative values are not
    // treated alike. A last beyond the array, such as 99, is cut to its size.
    const Case cases[] = {
        {0, -1, {"WriteChar(a)", "WriteChar(b)", "WriteChar(c)"}},
        {1, 2, {"WriteChar(b)"}},
        {1, 99, {"WriteChar(b)", "WriteChar(c)"}},
        {3, -1, {}},
        {2, 2, {}},
        {2, 1, {}},
        {0, -5, {}},
        {-4, 1, {"WriteChar(a)"}}, // a negative first reads nothing before the array
    };
    for (const Case& c : cases)
        EXPECT_EQ(Export(items, c.first, c.last), c.calls) << c.first << " " << c.last;

    Items empty;
    // An entry without items still stands for a line, so it sends a hard return whatever range is
    // asked for.
    EXPECT_EQ(Export(empty, 5, 9), Calls{"WriteHardReturn()"});
    filter.answers["WriteHardReturn"] = rcCancelledByUser;
    EXPECT_EQ(Export(empty, 0, -1, rcCancelledByUser), Calls{"WriteHardReturn()"});
}

TEST_F(MCScriptExportHelperTest, ItemsAsCalls) {
    Items items;
    // As single characters, 0xF100 becomes a hard return and 0xF101 a marker, while 0xF102, 0xF000
    // and 0xF300 are passed over without a call.
    Append(items, u"a\xF100\xF101\xF102\xF000\xF300");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows; the
    // D of Default would otherwise become part of the code.
    AppendString(items, u"\xF300"
                        u"Default");
    AppendString(items, u"\xF301x");
    AppendString(items, u"\xF302"
                        u"deck\nnote\ngo");
    AppendString(items, u"\xF313x");
    // A string item whose first unit is an ordinary letter sends nothing, not even that letter.
    AppendString(items, u"z");
    EXPECT_EQ(Export(items), (Calls{"WriteChar(a)", "WriteHardReturn()", "WriteMarker()",
                                    "WritePresenterName(Default)"}));

    // The events, each made from the item's whole string; F30A-F30F make none.
    const char* names[] = {"WritePowerPointCode",
                           "WriteTR55Code",
                           "WriteCapGenEvent",
                           "WriteUserTextEvent",
                           "WriteVideoClipTextEvent",
                           "WriteVTRTextEvent",
                           "WriteAudioClipTextEvent",
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           "WriteDorvGraphicTextEvent",
                           "WriteMOSTextEvent",
                           "WriteExtMarkerTextEvent"};
    // The table of names is indexed from 0xF303, so 0xF30A lands on entry 7, the first null. A
    // code added in between needs its entry at the matching place.
    for (WCHAR code = 0xF303; code <= 0xF312; ++code) {
        std::u16string text(1, static_cast<char16_t>(code));
        text += code == 0xF303 ? u"deck\nnote\ngo" : code == 0xF304 ? u"P\nX\n7B" : u"";
        Items one;
        AppendString(one, text);
        Calls expected;
        if (const char* name = names[code - 0xF303]) {
            // The expected event is built from the same full string, code included, so the check
            // covers the data handed to the filter as well as the choice of call.
            std::unique_ptr<CTextEvent> event(CMultiColumnText::MakeTextEventFromData(
                reinterpret_cast<const WCHAR*>(text.c_str())));
            ASSERT_NE(event, nullptr);
            expected.push_back(std::string(name) + "(" + calltext::Event(*event) + ")");
        }
        EXPECT_EQ(Export(one), expected) << std::hex << static_cast<unsigned>(code);
    }
    Items stand;
    AppendString(stand, u"\xF304P\nX\n7B");
    // Spelled out by hand, this result does not lean on the event factory used in the loop; it
    // also shows that the leading code is not part of the event's data.
    EXPECT_EQ(Export(stand), Calls{"WriteTR55Code(P<U+000A>X<U+000A>7B)"});
}

TEST_F(MCScriptExportHelperTest, MissingFontEntries) {
    // An entry outside the table falls back to entry 0.
    Items items;
    Append(items, u"x", Flags(0, 0, 0, 9));
    // The font is sent although entry 0 was already in force, because the comparison is between
    // indexes, 9 against 0, and not between fonts.
    EXPECT_EQ(Export(items), (Calls{FontCall(0), "WriteChar(x)"}));

    // With no entry 0 either, a bug check; the state stays that of the last item sent.
    CMCSectionBreakSection bare(&document);
    CMCScriptExportHelper other;
    // A section with no fonts mapped and no presenter table is accepted here; the lack of a font
    // shows up later, when one has to be looked up.
    ASSERT_TRUE(other.Initialise(&filter, nullptr, &bare).Success());
    filter.calls.clear();
    Items two;
    // Its font index equals the helper's starting one, so no font is looked up and the item
    // passes. The next item changes the index and meets the empty table.
    Append(two, u"a", Flags(MC_ITEM_BOLD));
    Append(two, u"b", Flags(MC_ITEM_BOLD, 0, 0, 1));
    const resultCode r = other.ExportEntry(two, 0, -1);
    EXPECT_EQ(r.GetCode(), rcBugCheck);
    EXPECT_EQ(BugCheckWhere(r), "CMCScriptExportHelper::ExportEntry - invalid font map "
                                "entry<U+000A>MCScriptExportHelper<U+000A>144");
    EXPECT_EQ(filter.calls, (Calls{"SetBold(1)", "WriteChar(a)"}));
    EXPECT_EQ(other.GetLastExportedFlags(), Flags(MC_ITEM_BOLD));

    // A locale entry outside the table sends 0, like a free entry.
    Items far;
    // Font index 9 is kept from the first export, so no font call is repeated and the locale
    // change stands alone.
    Append(far, u"y", Flags(0, 0, 40, 9));
    EXPECT_EQ(Export(far), (Calls{"SetLocale(0)", "WriteChar(y)"}));

    EXPECT_EQ(BugCheckWhere(other.ExportState(__mc_item_flags())),
              "CMCScriptExportHelper::ExportState - invalid font map "
              "entry<U+000A>MCScriptExportHelper<U+000A>439");
}

// After a failure the last exported flags are those of the last item whose changes all
// went through, so the next export compares with what the filter really has.
TEST_F(MCScriptExportHelperTest, FailureKeepsTheLastStateSent) {
    Items items;
    Append(items, u"a", Flags(MC_ITEM_BOLD));
    Append(items, u"b", Flags(MC_ITEM_BOLD | MC_ITEM_ITALIC, 1));
    Append(items, u"c", Flags(MC_ITEM_UNDERLINE));
    const Calls all = Export(items);
    ASSERT_EQ(all, (Calls{"SetBold(1)", "WriteChar(a)", "SetItalic(1)", "SetColour(1)",
                          "WriteChar(b)", "SetBold(0)", "SetUnderline(1)", "SetItalic(0)",
                          "SetColour(0)", "WriteChar(c)"}));
    // The flags that hold after a failure at each call.
    const __mc_item_flags plain, a = items[0].GetFlags(), b = items[1].GetFlags(),
                                 c = items[2].GetFlags();
    // One entry per call in the list above. A failure at SetItalic(1) still leaves the flags of a,
    // but a failure at WriteChar(b) leaves those of b, since all of its changes were accepted by
    // then.
    const __mc_item_flags after[] = {plain, a, a, a, b, b, b, b, b, c};
    for (size_t at = 0; at < all.size(); ++at) {
        ASSERT_TRUE(helper.ExportState(__mc_item_flags()).Success());
        filter.answerFrom = static_cast<int>(at);
        filter.answerCode = rcCancelledByUser;
        // The failing call is logged as well, so a failure at index 0 leaves one entry, and
        // nothing may follow it.
        EXPECT_EQ(Export(items, 0, -1, rcCancelledByUser), Calls(all.begin(), all.begin() + at + 1))
            << at;
        EXPECT_EQ(helper.GetLastExportedFlags(), after[at]) << at;
        // Switched off again so that the ExportState at the top of the next round can succeed.
        filter.answerFrom = -1;
    }
    // 159 from every call is success.
    ASSERT_TRUE(helper.ExportState(__mc_item_flags()).Success());
    filter.answerFrom = 0;
    filter.answerCode = rcMirrorCreationQueued;
    // Export also expects rcSuccess here, so the special code neither stops the run nor comes back
    // as the helper's own result.
    EXPECT_EQ(Export(items), all);
}
