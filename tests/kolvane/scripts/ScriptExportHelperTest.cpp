/*
 * Checks how script text, a script state and a presenter are turned into calls on an export
 * filter. The fixture joins a logging filter, a presenter table and the helper; the filter records
 * each call as a string, and the tests compare that log with the expected list. By setting the
 * code the filter answers with, the tests also check where an export stops and which result it
 * returns.
 */
#include "kolvane/ScriptExportHelper.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptState.h"
#include "kolvane/support/LoggingExportFilter.h"

namespace {

using Calls = std::vector<std::string>;

// The pointer refers to the string's own buffer, so a temporary passed here lasts only to the end
// of the full expression that makes the call. Don't store the result.
const WCHAR* W(const std::u16string& s) {
    return reinterpret_cast<const WCHAR*>(s.c_str());
}

// "Default" (plain) and "Anna": bold, italic, colour 3, Courier 14.
void FillTable(CPresenterTable& table, DWORD locks) {
    // Locks belong to the table, not to a presenter, so one mask decides which attributes are sent
    // for Anna and for the default alike.
    table.CreateDefault(0, 150);
    auto* anna = new CPresenter;
    anna->SetName(W(u"Anna"));
    anna->SetAttributeBits(presAttrBold | presAttrItalic | (3u << presAttrColourShift));
    anna->SetFont(CFontDescriptor(u"14\n1\nCourier\n"));
    table.AddPresenter(anna);
    table.SetLocks(CPresLocks{locks});
}

class ScriptExportHelperTest : public ::testing::Test {
protected:
    // The helper works on the fixture's own filter and table: tests change answers, locks and
    // presenters after this call, and the next export follows them.
    void SetUp() override { ASSERT_TRUE(helper.Initialise(&filter, &table).Success()); }

    Calls Export(const std::u16string& text, resultCodeNumber expected = rcSuccess) {
        // Only the log is cleared. The answers set on the filter stay in force, so a test that
        // runs several exports must reset them itself.
        filter.calls.clear();
        EXPECT_EQ(helper.ExportString(W(text)).GetCode(), expected);
        return filter.calls;
    }

    CPresenterTable table;
    LoggingExportFilter filter;
    // Declared last, so it is destroyed before the filter and the table it was given.
    CScriptExportHelper helper;
};

} // namespace

// Sends each control code by itself, then whole groups. Colours count up from F00E, so F012 gives
// SetColour(4), while F013 already gives no call.
TEST_F(ScriptExportHelperTest, EveryElementAsItsCall) {
    // Format codes: those with a meaning, the selection and every other code silent.
    const std::map<WCHAR, std::string> format = {
        {0xF000, "SetBold(0)"},         {0xF001, "SetBold(1)"},
        {0xF002, "SetUnderline(0)"},    {0xF003, "SetUnderline(1)"},
        {0xF004, "SetItalic(0)"},       {0xF005, "SetItalic(1)"},
        {0xF006, "SetInverse(0)"},      {0xF007, "SetInverse(1)"},
        {0xF00A, "SetNotPrompted(0)"},  {0xF00B, "SetNotPrompted(1)"},
        {0xF00C, "SetNotCaptioned(0)"}, {0xF00D, "SetNotCaptioned(1)"},
        {0xF00E, "SetColour(0)"},       {0xF00F, "SetColour(1)"},
        {0xF010, "SetColour(2)"},       {0xF011, "SetColour(3)"},
        {0xF012, "SetColour(4)"},
    };
    // All 256 codes of the block are tried; one that is absent from the map must leave the log
    // empty rather than appear as a character.
    for (unsigned code = 0xF000; code <= 0xF0FF; ++code) {
        auto it = format.find(static_cast<WCHAR>(code));
        EXPECT_EQ(Export(std::u16string(1, static_cast<char16_t>(code))),
                  it == format.end() ? Calls{} : Calls{it->second})
            << std::hex << code;
    }

    struct Row {
        std::u16string text;
        Calls calls;
    };
    // Some literals are split after the code because a hex escape takes in every hex digit that
    // follows: F200 and "14" written together would be read as one number. The rows also show that
    // EFFF and F400, just outside the control range, are plain characters, that a locale is cut to
    // 16 bits (-1 gives 65535) and that text which isn't a number gives 0. Groups without a call
    // also swallow their content.
    const Row rows[] = {
        {u"a", {"WriteChar(a)"}},
        {u"\xEFFF\xF400", {"WriteChar(<U+EFFF>)", "WriteChar(<U+F400>)"}},
        {u"\xF100", {"WriteHardReturn()"}},
        {u"\xF101", {"WriteMarker()"}},
        {u"\xF102\xF105\xF1FF", {}},
        {u"\xF200"
         u"14\n1\nCourier\n\xF200",
         {"SetFontDescriptor(14 1 Courier )"}},
        {u"\xF201"
         u"2057\xF201",
         {"SetLocale(2057)"}},
        {u"\xF201 -1\xF201", {"SetLocale(65535)"}},
        {u"\xF201x\xF201", {"SetLocale(0)"}},
        {u"\xF202x\xF202\xF2FFy\xF2FF", {}},
        {u"\xF300"
         u"Bob\xF300",
         {"WritePresenterName(Bob)"}},
        {u"\xF301x\xF301", {}},
        {u"\xF302"
         u"deck\nnote\ngo\xF302",
         {"WritePowerPointCode(deck<U+000A>note<U+000A>go)"}},
        {u"\xF303P\nX\n7B\xF303", {"WriteTR55Code(P<U+000A>X<U+000A>7B)"}},
        {u"\xF312"
         u"0000000D\n00000002\nenter\xF312",
         {"WriteExtMarkerTextEvent(0000000D<U+000A>00000002<U+000A>enter)"}},
        {u"\xF304x\xF304\xF311y\xF311\xF3FFz\xF3FF", {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Export(row.text), row.calls) << calltext::Text(W(row.text));
}

// Format codes become calls at their place between the characters. In the broken group below, F001
// is used up as the closer of "Bo", so no SetBold call appears for it.
TEST_F(ScriptExportHelperTest, TextWalk) {
    EXPECT_EQ(Export(u"a\xF001"
                     u"b\xF000"),
              (Calls{"WriteChar(a)", "SetBold(1)", "WriteChar(b)", "SetBold(0)"}));
    EXPECT_EQ(Export(u"a\xF009"
                     u"b\xF008"),
              (Calls{"WriteChar(a)", "WriteChar(b)"}));
    EXPECT_EQ(Export(u""), Calls{});

    // A group's data ends at the next control character of any kind, which is taken as
    // its closer; here the second F300 then opens a group running to the end.
    EXPECT_EQ(Export(u"\xF300"
                     u"Bo\xF001"
                     u"b\xF300"),
              (Calls{"WritePresenterName(Bo)", "WriteChar(b)", "WritePresenterName()"}));
    // An opener without a closer takes the rest of the text and nothing past it is read.
    EXPECT_EQ(Export(u"x\xF201"
                     u"49"),
              (Calls{"WriteChar(x)", "SetLocale(49)"}));
    EXPECT_EQ(Export(u"x\xF300"), (Calls{"WriteChar(x)", "WritePresenterName()"}));
}

TEST_F(ScriptExportHelperTest, FirstFailingCallEndsTheText) {
    // Gives six calls: the character a, bold on, the name Bob, locale 9, the hard return and the
    // character z.
    const std::u16string text = u"a\xF001\xF300"
                                u"Bob\xF300\xF201"
                                u"9\xF201\xF100z";
    const Calls all = Export(text);
    // The loop below takes one round per call, so a wrong count has to stop the test here.
    ASSERT_EQ(all.size(), 6u);
    for (size_t at = 0; at < all.size(); ++at) {
        // From this call on, counted from 0, the filter answers with the code below. The failing
        // call is itself logged, hence at + 1 entries: with 2, the log ends at
        // WritePresenterName(Bob).
        filter.answerFrom = static_cast<int>(at);
        filter.answerCode = rcCancelledByUser;
        EXPECT_EQ(Export(text, rcCancelledByUser), Calls(all.begin(), all.begin() + at + 1)) << at;
    }
    // 159 from every call lets everything through and the text answers success.
    filter.answerFrom = 0;
    filter.answerCode = rcMirrorCreationQueued;
    EXPECT_EQ(Export(text), all);
}

// Attributes that are off are sent too, as 0, so the nine calls keep their places whatever the
// state holds. The tests below rely on this when they look up a call by its index.
TEST_F(ScriptExportHelperTest, StateSendsNineCallsWithoutTheSelection) {
    CScriptState state;
    // Ten bits: six switches that each have a call, the selection, which has none, and three bits
    // of colour.
    state.SetFlags(0x3FF); // every bit, selection included; colour 7
    state.SetLocale(2057);
    state.SetFont(CFontDescriptor(u"14\n1\nCourier\n"));
    const Calls all = {"SetBold(1)",        "SetUnderline(1)",
                       "SetItalic(1)",      "SetInverse(1)",
                       "SetNotPrompted(1)", "SetNotCaptioned(1)",
                       "SetColour(7)",      "SetFontDescriptor(14 1 Courier )",
                       "SetLocale(2057)"};
    EXPECT_TRUE(helper.ExportState(state).Success());
    EXPECT_EQ(filter.calls, all);

    filter.calls.clear();
    // The selection bit must not show up as another attribute; bold stays 0 while the colour still
    // arrives at index 6.
    state.SetFlags(SCRIPT_STATE_SELECTION | (2u << SCRIPT_STATE_COLOUR_SHIFT));
    EXPECT_TRUE(helper.ExportState(state).Success());
    EXPECT_EQ(filter.calls[0], "SetBold(0)");
    EXPECT_EQ(filter.calls[6], "SetColour(2)");

    // Fails each of the nine calls in turn. The filter's own code must come back and nothing may
    // be sent after it.
    for (size_t at = 0; at < all.size(); ++at) {
        filter.calls.clear();
        filter.answerFrom = static_cast<int>(at);
        filter.answerCode = rcAccessDenied;
        EXPECT_EQ(helper.ExportState(state).GetCode(), rcAccessDenied);
        EXPECT_EQ(filter.calls.size(), at + 1);
    }
}

// The name is written first, exactly as it was passed in, then one call for each locked attribute
// in a fixed order. The lookup ignores case: "anna" finds Anna's attributes but is still written
// in lower case. Read rate and stand height have no call, so locking them adds nothing.
TEST_F(ScriptExportHelperTest, PresenterSendsTheLockedAttributes) {
    struct Case {
        DWORD locks;
        const char16_t* name;
        Calls calls;
    };
    const Case cases[] = {
        {0, u"Anna", {"WritePresenterName(Anna)"}},
        {presLockReadRate | presLockStandHeight, u"Anna", {"WritePresenterName(Anna)"}},
        {0x3F,
         u"anna",
         {"WritePresenterName(anna)", "SetBold(1)", "SetUnderline(0)", "SetItalic(1)",
          "SetInverse(0)", "SetColour(3)", "SetFontDescriptor(14 1 Courier )"}},
        {presLockUnderline | presLockColour,
         u"Anna",
         {"WritePresenterName(Anna)", "SetUnderline(0)", "SetColour(3)"}},
        // An unknown name takes the default presenter's attributes.
        {presLockBold | presLockColour,
         u"Nobody",
         {"WritePresenterName(Nobody)", "SetBold(0)", "SetColour(0)"}},
    };
    for (const Case& c : cases) {
        FillTable(table, c.locks);
        filter.calls.clear();
        EXPECT_TRUE(helper.ExportPresenter(W(c.name)).Success());
        EXPECT_EQ(filter.calls, c.calls) << c.locks;
    }

    // Through the text, and with no table at all.
    FillTable(table, presLockBold);
    EXPECT_EQ(Export(u"\xF300"
                     u"Anna\xF300"
                     u"x"),
              (Calls{"WritePresenterName(Anna)", "SetBold(1)", "WriteChar(x)"}));
    // Without a table there are no locks to consult, so only the name is written.
    CScriptExportHelper plain;
    ASSERT_TRUE(plain.Initialise(&filter, nullptr).Success());
    filter.calls.clear();
    EXPECT_TRUE(plain.ExportPresenter(W(u"Anna")).Success());
    EXPECT_EQ(filter.calls, Calls{"WritePresenterName(Anna)"});

    // A failing attribute call ends it.
    FillTable(table, 0x3F);
    filter.calls.clear();
    // This answer is tied to the name of the call, not to its position.
    filter.answers["SetItalic"] = rcCancelledByUser;
    EXPECT_EQ(helper.ExportPresenter(W(u"Anna")).GetCode(), rcCancelledByUser);
    EXPECT_EQ(filter.calls.back(), "SetItalic(1)");
    // Name, bold, underline and the failing italic; inverse, colour and font are not reached.
    EXPECT_EQ(filter.calls.size(), 4u);
}
