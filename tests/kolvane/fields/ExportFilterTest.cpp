/*
 * Drives CExportFilter::DoStandardExport with a recording filter and a two-character text, and
 * compares the log of calls with the expected sequence. Prepare comes first, then the fields
 * between BeginFields and EndFields, then the characters between BeginText and EndText, and
 * Complete at the end. The filter's answers map, keyed by call name, sets the result code a step
 * returns, which lets the tests tell codes that stop the export from codes that let it go on.
 */
#include "kolvane/ExportFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/ImportFilter.h"
#include "kolvane/TextObject.h"
#include "kolvane/support/RecordingExportFilter.h"

namespace {

// A document whose text is two characters, at a scale of 80 percent in locale 0x0409.
class TwoCharacterText : public CTextObject {
public:
    GUID GetClassID() override { return GUID{}; }
    UINT GetTypeNameIDS() override { return 0; }
    void ReadStream(CStream&) override {}
    void ReadStreamVer13(CStream&) override {}
    void WriteStream(CStream&) override {}
    CTextObject* CreateCopy() override { return new TwoCharacterText; }
    int CanExportToFilter() override { return 1; }
    int GetExportFontScaleFactor() override { return 80; }
    resultCode ExportToFilter(CExportFilter* filter, const CFieldStore&, CProgressSink*) override {
        // A failed character ends the text at once and its code goes back to the exporter, so
        // after an error on 'h' the 'i' is not sent.
        if (resultCode r = filter->WriteChar(u'h'); r.Failed())
            return r;
        return filter->WriteChar(u'i');
    }
    resultCode ValidateData(CFontReplaceSink*, CProgressSink*, int, int&, CFieldStore&,
                            int) override {
        return resultCode();
    }
    int CalculateFields(const CFieldStore&, CFieldWriteSink*) override { return 0; }
    resultCode CalculateForChangedField(const CFieldStore&, int) override { return resultCode(); }
    void GetAutomationEvents(CTextEventList&) override {}
    void GetIndexWordList(CArray<StringW, const WCHAR*>&) override {}
    int GetBaseDirection(int) override { return 0; }
    WORD GetDefaultLocale() override { return 0x0409; }
    int BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>&) override {
        position = -1;
        return 0;
    }
    void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>&) override {}
};

using Calls = std::vector<std::string>;

} // namespace

TEST(ExportFilter, StandardExportRunsEveryStepInOrder) {
    RecordingExportFilter filter;
    TwoCharacterText text;
    CFieldStore fields;
    fields.SetValue(1, u"News");
    fields.SetValue(90, 1);
    EXPECT_EQ(filter.DoStandardExport(fields, &text, nullptr, 0).GetCode(), rcSuccess);
    // Field 90 is 1 and the break state sent ahead of the fields is 1 as well. The text's scale of
    // 80 and locale 0x0409, which is 1033 in decimal, arrive in BeginText.
    EXPECT_EQ(filter.calls, (Calls{"Prepare(1)", "BeginFields", "SetItemBreakState(1)",
                                   "string 1=News", "int 90=1", "EndFields", "BeginText(80,1033)",
                                   "WriteChar(h)", "WriteChar(i)", "EndText", "Complete"}));
    RecordingExportFilter full;
    full.DoStandardExport(fields, &text, nullptr, 1);
    // With 1 as the last argument the text's own scale of 80 is not used and 100 is sent. Index 6
    // is BeginText because the two field writes come before EndFields.
    EXPECT_EQ(full.calls[6], "BeginText(100,1033)");
}

TEST(ExportFilter, EmptyFieldsGiveNoWriteField) {
    RecordingExportFilter filter;
    TwoCharacterText text;
    filter.DoStandardExport(CFieldStore(), &text, nullptr, 0);
    ASSERT_GE(filter.calls.size(), 4u);
    // Skips Prepare at index 0. The field section is still opened and closed for an empty store,
    // with break state 0.
    EXPECT_EQ(Calls(filter.calls.begin() + 1, filter.calls.begin() + 4),
              (Calls{"BeginFields", "SetItemBreakState(0)", "EndFields"}));
}

TEST(ExportFilter, QueuedGoesOnAndFailureStops) {
    TwoCharacterText text;
    RecordingExportFilter queued;
    queued.answers["BeginFields"] = rcMirrorCreationQueued;
    EXPECT_EQ(queued.DoStandardExport(CFieldStore(), &text, nullptr, 0).GetCode(), rcSuccess);
    EXPECT_EQ(queued.calls.back(), "Complete");
    // These are the eleven calls of the full export less the two field writes, so the queued code
    // made no step drop out.
    EXPECT_EQ(queued.calls.size(), 9u);

    RecordingExportFilter cancelled;
    cancelled.answers["Prepare"] = rcCancelledByUser;
    EXPECT_EQ(cancelled.DoStandardExport(CFieldStore(), &text, nullptr, 0).GetCode(),
              rcCancelledByUser);
    EXPECT_EQ(cancelled.calls, Calls{"Prepare(1)"});

    RecordingExportFilter textFails;
    textFails.answers["WriteChar"] = rcAccessDenied;
    EXPECT_EQ(textFails.DoStandardExport(CFieldStore(), &text, nullptr, 0).GetCode(),
              rcAccessDenied);
    // The failing call is logged before its code is returned, and neither EndText nor Complete
    // follows it.
    EXPECT_EQ(textFails.calls.back(), "WriteChar(h)");

    RecordingExportFilter noText;
    // A null text is refused before Prepare, so the filter is not called at all.
    EXPECT_EQ(noText.DoStandardExport(CFieldStore(), nullptr, nullptr, 0).GetCode(), rcBugCheck);
    EXPECT_TRUE(noText.calls.empty());
}

TEST(ExportFilter, RuntimeClasses) {
    RecordingExportFilter filter;
    EXPECT_TRUE(filter.IsKindOf(RUNTIME_CLASS(CExportFilter)));
    EXPECT_STREQ(RUNTIME_CLASS(CImportFilter)->m_lpszClassName, "CImportFilter");
    TwoCharacterText text;
    EXPECT_TRUE(text.IsKindOf(RUNTIME_CLASS(CCriticalObject)));
    EXPECT_STREQ(RUNTIME_CLASS(CTextObject)->m_lpszClassName, "CTextObject");
}
