#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/CGTextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/support/RecordStreams.h"

namespace {

using Values = std::vector<std::u16string>;
using StringWArray = CArray<StringW, const WCHAR*>;

StringWArray Array(const Values& values) {
    StringWArray array;
    for (const auto& v : values)
        array.Add(v.c_str());
    return array;
}

// What an event holds, read through its interface.
struct Held {
    std::u16string profile, style, at, forTime;
    Values values;
    bool operator==(const Held&) const = default;
};

template <class Event> Held Read(Event& event) {
    Held held;
    held.profile = Str(event.GetProfile());
    held.style = Str(event.GetStyleName());
    StringW at, forTime;
    event.GetAtAndFor(at, forTime);
    held.at = Str(at);
    held.forTime = Str(forTime);
    for (int i = 0; i < event.GetDataCount(); ++i)
        held.values.push_back(Str(event.GetDataString(i)));
    return held;
}

template <class Event>
void Fill(Event& event, const WCHAR* profile, const WCHAR* style, const WCHAR* at,
          const WCHAR* forTime, const Values& values) {
    event.InitNewEvent(profile, style);
    event.SetAtAndFor(at, forTime);
    event.SetFieldDataArray(Array(values));
}

template <class Event> Values VerboseLines(const Event& event) {
    StringWArray lines;
    lines.Add(u"kept");
    event.MakeVerboseEditorDisplayStringArray(lines);
    Values out;
    for (const auto& line : lines)
        out.push_back(Str(line));
    return out;
}

} // namespace

TEST(CaptionTextEvents, DataStringOfTheExampleReadsBackEqual) {
    const std::u16string expected = u"P\nS\n@=10:00\nD=A\nD=B";
    CCGTextEvent cg;
    Fill(cg, u"P", u"S", u"10:00", u"", {u"A", u"B"});
    CUserTextEvent user;
    Fill(user, u"P", u"S", u"10:00", u"", {u"A", u"B"});
    EXPECT_EQ(Str(cg.GetData()), expected);
    EXPECT_EQ(Str(user.GetData()), expected);

    CCGTextEvent cgBack;
    cgBack.SetData(cg.GetData());
    EXPECT_EQ(Read(cgBack), Read(cg));
    CUserTextEvent userBack;
    userBack.SetData(user.GetData());
    EXPECT_EQ(Read(userBack), Read(user));

    // The for time follows the at time, and a multi-line value goes on over the next
    // fields.
    Fill(cg, u"P", u"S", u"", u"20s", {u"one\ntwo"});
    EXPECT_EQ(Str(cg.GetData()), u"P\nS\nF=20s\nD=one\ntwo");
}

TEST(CaptionTextEvents, SetDataOfBothKindsSideBySide) {
    // Both events start as profile p0, style s0, at a0, for f0 and the value old.
    struct Case {
        const WCHAR* data;
        Held cg;
        Held user;
    };
    const Case cases[] = {
        // Too few fields: the caption generator still loses its values.
        {u"only", {u"p0", u"s0", u"a0", u"f0", {}}, {u"p0", u"s0", u"a0", u"f0", {u"old"}}},
        {u"", {u"p0", u"s0", u"a0", u"f0", {}}, {u"p0", u"s0", u"a0", u"f0", {u"old"}}},
        // Continuation lines against values of their own (the user event appends).
        {u"P\nS\nD=one\ntwo\nD=x",
         {u"P", u"S", u"a0", u"f0", {u"one\ntwo", u"x"}},
         {u"P", u"S", u"a0", u"f0", {u"old", u"one", u"two", u"x"}}},
        // A lone at sign is a value, an unknown key is ignored, times are set.
        {u"P\nS\n@\nQ=1\n@=9:00\nF=10s",
         {u"P", u"S", u"9:00", u"10s", {u"@"}},
         {u"P", u"S", u"9:00", u"10s", {u"old", u"@"}}},
        // A time line between does not end a multi-line value; bare values before any
        // "D" line are values of their own.
        {u"P\nS\nx\nD=a\n@=t\nb\n\nD=",
         {u"P", u"S", u"t", u"f0", {u"x", u"a\nb\n", u""}},
         {u"P", u"S", u"t", u"f0", {u"old", u"x", u"a", u"b", u"", u""}}},
        // "@=" empties the at time.
        {u"P\nS\n@=", {u"P", u"S", u"", u"f0", {}}, {u"P", u"S", u"", u"f0", {u"old"}}},
    };
    int row = 0;
    for (const auto& c : cases) {
        CCGTextEvent cg;
        Fill(cg, u"p0", u"s0", u"a0", u"f0", {u"old"});
        cg.SetData(c.data);
        EXPECT_EQ(Read(cg), c.cg) << "case " << row;
        CUserTextEvent user;
        Fill(user, u"p0", u"s0", u"a0", u"f0", {u"old"});
        user.SetData(c.data);
        EXPECT_EQ(Read(user), c.user) << "case " << row;
        ++row;
    }
}

TEST(CaptionTextEvents, ExportServerStrings) {
    const std::u16string cgOpen(1, u'\xF305');
    const std::u16string userOpen(1, u'\xF306');
    struct Case {
        const WCHAR* style;
        const WCHAR* at;
        const WCHAR* forTime;
        int withAtAndFor;
        std::u16string cgTail; // after the profile and U+0001
    };
    const Case cases[] = {
        {u"S", u"10:00", u"", 1,
         u"S\x0001"
         u"A" +
             cgOpen +
             u"\x0001"
             u"At:10:00\x0001"
             u"For:"},
        {u"S", u"", u"5s", 1,
         u"S\x0001"
         u"A" +
             cgOpen +
             u"\x0001"
             u"At:\x0001"
             u"For:5s"},
        {u"S", u"10:00", u"5s", 0,
         u"S\x0001"
         u"A" +
             cgOpen},
        {u"S", u"", u"", 1,
         u"S\x0001"
         u"A" +
             cgOpen},
        // A page of blanks is dropped with its tab; a page follows U+0002 as written.
        {u"S\t  ", u"", u"", 0,
         u"S\x0001"
         u"A" +
             cgOpen},
        {u"S\tPage 2 ", u"", u"", 0,
         u"S\x0002"
         u"Page 2 \x0001"
         u"A" +
             cgOpen},
    };
    int row = 0;
    for (const auto& c : cases) {
        CCGTextEvent cg;
        Fill(cg, u"P", c.style, c.at, c.forTime, {u"A"});
        EXPECT_EQ(Str(cg.MakeExportServerString(c.withAtAndFor)), cgOpen + u"P\x0001" + c.cgTail)
            << "case " << row;
        ++row;
    }

    // The user event keeps its style as it is.
    CUserTextEvent user;
    Fill(user, u"P", u"S\t ", u"10:00", u"", {u"A", u""});
    EXPECT_EQ(Str(user.MakeExportServerString(1)), userOpen +
                                                       u"P\x0001S\t \x0001"
                                                       u"A\x0001" +
                                                       userOpen +
                                                       u"\x0001"
                                                       u"At:10:00\x0001"
                                                       u"For:");
}

TEST(CaptionTextEvents, CompatibilityExportStrings) {
    CCGTextEvent cg;
    Fill(cg, u"X", u"T\tPage", u"", u"", {u"A", u"", u"B", u""});
    EXPECT_EQ(Str(cg.MakeGZXExportString()), u"\x0016"
                                             u"CG:X.T(`A`, ``, `B`)\x0012");
    Fill(cg, u"A:B", u"T", u"", u"", {});
    EXPECT_EQ(Str(cg.MakeGZXExportString()), u"\x0016"
                                             u"A:B.T()\x0012");

    CUserTextEvent user;
    Fill(user, u"X", u"T\tPage", u"", u"", {u"", u"A"});
    EXPECT_EQ(Str(user.MakeGZXExportString()), u"\x0016USER:X.T\tPage(``, `A`)\x0012");
    Fill(user, u"A:B", u"T", u"", u"", {u""});
    EXPECT_EQ(Str(user.MakeGZXExportString()), u"\x0016"
                                               u"A:B.T()\x0012");
}

TEST(CaptionTextEvents, TooltipsAndDisplayLines) {
    CCGTextEvent cg;
    Fill(cg, u"P", u"S", u"10:00", u"", {u"A", u"", u"B"});
    cg.SetCustomPageName(u"Pg");
    EXPECT_EQ(Str(cg.GetTooltipString()), u"Caption Generator\n  P\\S - Pg\n  Fields: A\n" +
                                              std::u16string(13, u' ') + u"B\n  At:: 10:00");
    EXPECT_EQ(VerboseLines(cg), (Values{u"kept", u"P - S - Pg", u"A", u"", u"B", u"@: 10:00"}));
    EXPECT_EQ(Str(cg.MakeEditorDisplayString()), u"A, , B");

    // Without values, page or at: no fields block, and the for time after one blank.
    Fill(cg, u"P", u"S", u"", u"5s", {});
    EXPECT_EQ(Str(cg.GetTooltipString()), u"Caption Generator\n  P\\S\n   For:: 5s");
    EXPECT_EQ(VerboseLines(cg), (Values{u"kept", u"P - S", u"5s"}));
    EXPECT_EQ(Str(cg.MakeEditorDisplayString()), u"S");
    // The heading's line feed and the at part's own make an empty line.
    Fill(cg, u"P", u"S\tPg", u"1", u"2", {});
    EXPECT_EQ(Str(cg.GetTooltipString()), u"Caption Generator\n  P\\S - Pg\n\n  At:: 1   For:: 2");
    EXPECT_EQ(VerboseLines(cg), (Values{u"kept", u"P - S - Pg", u"@: 1 - 2"}));
    EXPECT_EQ(Str(cg.MakeEditorDisplayString()), u"S");

    CUserTextEvent user;
    Fill(user, u"P", u"S\tPg", u"10:00", u"", {u"A", u"B"});
    EXPECT_EQ(Str(user.GetTooltipString()), u"      User Event\n P\\S\tPg\n  Fields: A\n" +
                                                std::u16string(13, u' ') + u"B\n  At:: 10:00");
    EXPECT_EQ(VerboseLines(user), (Values{u"kept", u"P - S\tPg", u"A", u"B", u"@: 10:00"}));
    EXPECT_EQ(Str(user.MakeEditorDisplayString()), u"A, B");
    Fill(user, u"P", u"S\tPg", u"", u"", {});
    EXPECT_EQ(Str(user.MakeEditorDisplayString()), u"S\tPg");
    EXPECT_EQ(VerboseLines(user), (Values{u"kept", u"P - S\tPg"}));
}

TEST(CaptionTextEvents, CustomPageOfTheCaptionGenerator) {
    CCGTextEvent cg;
    cg.InitNewEvent(u"P", u"Style");
    StringW wide = u"untouched";
    StringA narrow = "untouched";
    EXPECT_FALSE(cg.GetCustomPageName(wide));
    EXPECT_FALSE(cg.GetCustomPageName(narrow));
    EXPECT_EQ(Str(wide), u"untouched");
    EXPECT_STREQ(static_cast<const char*>(narrow), "untouched");

    cg.SetCustomPageName(u"");
    EXPECT_TRUE(cg.GetCustomPageName(wide));
    EXPECT_EQ(Str(wide), u"");
    cg.SetCustomPageName(u"Seite \u00E9\tzwei");
    EXPECT_EQ(Str(cg.GetStyleName()), u"Style");
    EXPECT_TRUE(cg.GetCustomPageName(wide));
    EXPECT_EQ(Str(wide), u"Seite \u00E9\tzwei");
    EXPECT_TRUE(cg.GetCustomPageName(narrow));
    EXPECT_STREQ(static_cast<const char*>(narrow), "Seite \xE9\tzwei");
    // Setting a page again replaces everything after the first tab.
    cg.SetCustomPageName(u"Two");
    EXPECT_TRUE(cg.GetCustomPageName(wide));
    EXPECT_EQ(Str(wide), u"Two");
    EXPECT_EQ(Str(cg.GetData()), u"P\nStyle\tTwo");
}

TEST(CaptionTextEvents, FieldDataAccess) {
    CCGTextEvent cg;
    EXPECT_EQ(Str(cg.GetFieldDataAsString()), u"");
    Fill(cg, u"P", u"S", u"", u"", {u"A", u"two\nlines"});
    EXPECT_EQ(Str(cg.GetFieldDataAsString()), u"A\r\ntwo\nlines\r\n");
    // Out of range gives the empty string rather than reading outside the values.
    for (int index : {-1, 2, 1000})
        EXPECT_EQ(Str(cg.GetDataString(index)), u"") << index;
    cg.GetFieldDataArray().SetAt(0, u"changed");
    EXPECT_EQ(Str(cg.GetDataString(0)), u"changed");

    CUserTextEvent user;
    Fill(user, u"P", u"S", u"", u"", {u"A"});
    EXPECT_EQ(Str(user.GetFieldDataAsString()), u"A\r\n");
    EXPECT_EQ(Str(user.GetDataString(1)), u"");
    user.GetFieldDataArray().Add(u"B");
    EXPECT_EQ(user.GetDataCount(), 2);
}

TEST(CaptionTextEvents, DataStringsKeepOtherFieldsWhateverTheTextsHold) {
    // Line feeds in positional fields and control units anywhere would shift or cut the
    // fields that follow; a last field that is empty would be lost. The events keep their
    // own texts.
    struct Case {
        Held written;
        std::u16string data;
        Held readBack;
    };
    const Case cases[] = {
        {{u"Pro\nfile", u"S", u"10:00", u"", {u"A"}},
         u"Profile\nS\n@=10:00\nD=A",
         {u"Profile", u"S", u"10:00", u"", {u"A"}}},
        {{u"P", u"S", u"", u"", {u"x\xF305y", u"B"}},
         u"P\nS\nD=xy\nD=B",
         {u"P", u"S", u"", u"", {u"xy", u"B"}}},
        {{u"P", u"S\xF000", u"\xF3FF", u"1\n0", {u"A"}},
         u"P\nS\nF=10\nD=A",
         {u"P", u"S", u"", u"10", {u"A"}}},
        {{u"P", u"", u"", u"", {}}, u"P\n\n", {u"P", u"", u"", u"", {}}},
        {{u"P", u"S", u"", u"", {u"A\n"}}, u"P\nS\nD=A\n\n", {u"P", u"S", u"", u"", {u"A\n"}}},
    };
    int row = 0;
    for (const auto& c : cases) {
        CCGTextEvent cg;
        Fill(cg, c.written.profile.c_str(), c.written.style.c_str(), c.written.at.c_str(),
             c.written.forTime.c_str(), c.written.values);
        EXPECT_EQ(Str(cg.GetData()), c.data) << "case " << row;
        EXPECT_EQ(Read(cg), c.written) << "case " << row;
        CCGTextEvent back;
        back.SetData(cg.GetData());
        EXPECT_EQ(Read(back), c.readBack) << "case " << row;
        ++row;
    }

    // A user value with a line feed is written as it is and reads back as two values.
    CUserTextEvent user;
    Fill(user, u"P\n", u"", u"", u"", {u"A\nB", u"\xF306"});
    EXPECT_EQ(Str(user.GetData()), u"P\n\nD=A\nB\nD=");
    CUserTextEvent back;
    back.SetData(user.GetData());
    EXPECT_EQ(Read(back), (Held{u"P", u"", u"", u"", {u"A", u"B", u""}}));
}

TEST(CaptionTextEvents, KindsKeepTheirClassAndType) {
    CCGTextEvent cg;
    CUserTextEvent user;
    EXPECT_EQ(cg.GetType(), eTextEventTypeCG);
    EXPECT_EQ(user.GetType(), eTextEventTypeUser);
    EXPECT_STREQ(cg.GetRuntimeClass()->m_lpszClassName, "CCGTextEvent");
    EXPECT_STREQ(user.GetRuntimeClass()->m_lpszClassName, "CUserTextEvent");
    EXPECT_TRUE(user.IsKindOf(RUNTIME_CLASS(CTextEvent)));
    EXPECT_FALSE(user.IsKindOf(RUNTIME_CLASS(CCGTextEvent)));
}
