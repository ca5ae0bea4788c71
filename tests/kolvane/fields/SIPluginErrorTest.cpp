/*
 * Checks how error records from a plug-in core are owned and converted. The holder lends out the
 * address of its pointer for a core call to fill, and gives the record back to the core when asked
 * for that address again or when it is destroyed. The converters turn error and control records
 * into result codes, line arrays and strings, replacing what the output held before.
 */
#include "kolvane/SIPlugin.h"

#include <gtest/gtest.h>

#include <string>

#include "kolvane/support/RecordDoubles.h"
#include "kolvane/support/RecordStreams.h"

TEST(SIPluginError, HolderFreesEveryRecordOnce) {
    // Counts records made and freed, and outlives the holders so that the counts can be read after
    // their destructors have run.
    CountingPluginCore core;
    {
        SIPluginError holder(&core);
        EXPECT_EQ(holder.GetError().GetCode(), rcSuccess);
    }
    EXPECT_EQ(core.m_freeCalls, 0) << "nothing held, nothing handed back";

    {
        SIPluginError holder(&core);
        // The conversion gives the address of the held pointer, so a record stored through it
        // belongs to the holder.
        sSIPluginError** out = holder;
        *out = core.NewError(0, const_cast<WCHAR*>(u"first"));
        EXPECT_EQ(holder.GetError().GetCode(), rcMessage);
        // Asking again hands the first record back before the next call fills it.
        out = holder;
        EXPECT_EQ(core.m_freed, 1);
        EXPECT_EQ(*out, nullptr);
        EXPECT_EQ(holder.GetError().GetCode(), rcSuccess);
        *out = core.NewError(1, const_cast<WCHAR*>(u"stopped"));
    }
    // The second record is freed by the destructor, so the totals can only be checked after the
    // scope has closed.
    EXPECT_EQ(core.m_made, 2);
    EXPECT_EQ(core.m_freed, 2);
    EXPECT_EQ(core.m_strayFrees, 0);
    EXPECT_TRUE(core.m_live.empty());
}

TEST(SIPluginError, ConvertedResults) {
    struct Case {
        LONG kind;
        const char16_t* text;
        resultCodeNumber code;
        const char16_t* parameter;
    };
    // Only kind 1 means cancelled; the other kinds tried, even -1, give a plain message. A null
    // text becomes an empty parameter.
    const Case cases[] = {
        {1, u"stopped", rcCancelledByUser, u"stopped"},
        {0, u"Device offline", rcMessage, u"Device offline"},
        {5, u"odd", rcMessage, u"odd"},
        {-1, nullptr, rcMessage, u""},
    };
    for (const Case& c : cases) {
        sSIPluginError record{c.kind, const_cast<WCHAR*>(c.text)};
        resultCode result;
        siPluginConvertError(&record, result);
        EXPECT_EQ(result.GetCode(), c.code) << c.kind;
        EXPECT_EQ(Str(result.GetExtraData()), c.parameter) << c.kind;
    }
    sSIPluginError record{0, const_cast<WCHAR*>(u"Device offline")};
    resultCode result;
    siPluginConvertError(&record, result);
    EXPECT_EQ(std::string(result.GetMessageString()), "Device offline");
    // The result still holds "Device offline" here, so a null record has to reset it to success.
    siPluginConvertError(nullptr, result);
    EXPECT_EQ(result.GetCode(), rcSuccess);
}

TEST(SIPluginError, DecodedRecords) {
    WCHAR one[] = u"one";
    WCHAR two[] = u"two";
    WCHAR three[] = u"three";
    struct Case {
        sCEControlDisplay2 display;
        std::vector<std::u16string> lines;
    };
    // Decoding stops at the first null of the five slots: "three" after a gap is dropped, and a
    // leading null gives no lines at all.
    const Case cases[] = {
        {{{one, two, nullptr, three, three}}, {u"one", u"two"}},
        {{{one, two, three, one, two}}, {u"one", u"two", u"three", u"one", u"two"}},
        {{{nullptr, one, nullptr, nullptr, nullptr}}, {}},
    };
    for (const Case& c : cases) {
        CArray<StringW, const WCHAR*> lines;
        // An old line shows that decoding replaces the array's contents and does not append to
        // them.
        lines.Add(u"old");
        siPluginDecodeCEControlDisplay2(c.display, lines);
        std::vector<std::u16string> got;
        for (const StringW& s : lines)
            got.push_back(Str(s));
        EXPECT_EQ(got, c.lines);
    }
    CArray<StringW, const WCHAR*> lines;
    lines.Add(u"old");
    siPluginDecodeCEControlDisplay2(static_cast<const sCEControlDisplay2*>(nullptr), lines);
    EXPECT_TRUE(lines.IsEmpty());
    siPluginDecodeCEControlDisplay2(&cases[0].display, lines);
    EXPECT_EQ(lines.GetSize(), 2);

    StringW text(u"old");
    siPluginDecodeCEControl2(sCEControl2{three}, text);
    EXPECT_EQ(Str(text), u"three");
    siPluginDecodeCEControl2(sCEControl2{nullptr}, text);
    EXPECT_TRUE(text.IsEmpty());
}
