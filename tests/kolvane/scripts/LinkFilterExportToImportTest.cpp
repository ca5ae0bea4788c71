// The export-to-import link: every export call reaches the import target unchanged, and
// exporting a text through it builds another.

#include "kolvane/LinkFilterExportToImport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/AssignmentText.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/SingleColumnText.h"
#include "tavrel/MemoryStream.h"
#include "kolvane/support/LoggingExportFilter.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/RecordingImportTarget.h"
#include "kolvane/support/RecordingProgressSink.h"
#include "kolvane/support/SingleColumnDoubles.h"

namespace {

// A recording target that also keeps where the arguments passed by address lived.
class AddressTarget : public RecordingImportTarget {
public:
    // Addresses pile up in call order, so a test can compare the whole vector with one list of
    // expected pointers. An override added here without its push would leave that list one short.
    std::vector<const void*> addresses;

    // The overrides share one pattern: note the address, then let the recording base write the
    // call and choose the answer. Skipping the base would lose the entry in calls and any answer
    // set up through answerFrom or answers.
    resultCode Prepare(CProgressSink* progress, int flag) override {
        addresses.push_back(progress);
        return RecordingImportTarget::Prepare(progress, flag);
    }
    // Here the address is that of the byte buffer itself, so a link that copied the bytes first
    // would be noticed even though the logged contents matched.
    resultCode WriteField(int id, unsigned char* data, DWORD count) override {
        addresses.push_back(data);
        return RecordingImportTarget::WriteField(id, data, count);
    }
    resultCode WriteField(int id, const WCHAR* value) override {
        addresses.push_back(value);
        return RecordingImportTarget::WriteField(id, value);
    }
    resultCode SetFontDescriptor(const CFontDescriptor& font) override {
        addresses.push_back(&font);
        return RecordingImportTarget::SetFontDescriptor(font);
    }
    resultCode WriteBitmap(CMemoryStream& bitmap) override {
        addresses.push_back(&bitmap);
        return RecordingImportTarget::WriteBitmap(bitmap);
    }
    resultCode WriteMOSTextEvent(CMOSTextEvent& event) override {
        addresses.push_back(&event);
        return RecordingImportTarget::WriteMOSTextEvent(event);
    }
};

using Call = std::function<resultCode(CExportFilter&)>;

// The arguments of the calls, and one call of every operation that is passed on, in the
// export filter's order.
struct Arguments {
    // The event texts are given different contents, so a link that handed on the wrong event would
    // show in the log. Several hold a line break, which must survive the trip as part of the data.
    Arguments() {
        tr55.SetData(u"S1\nstand");
        cg.SetData(u"template\nline");
        powerPoint.SetData(u"deck\n3");
        user.SetData(u"user\ntext");
        clip.SetData(u"clip\nname");
        vtr.SetData(u"deck\n00:01");
        audio.SetData(u"audio\nname");
        dorv.SetData(u"graphic\nname");
        mos.SetData(u"mos\nitem");
        marker.SetData(u"marker\nname");
        bitmap.Write(u"bits");
    }
    // Unequal parts in the value make swapped or truncated fields visible in the log.
    GUID guid = {0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The zero in the middle matters: a link that treated the buffer as a terminated string would
    // stop after 0xAB, while the count of 3 asks for all the bytes.
    unsigned char bytes[3] = {0xAB, 0x00, 0x7F};
    CTimecode timecode;
    const WCHAR* text = u"Slug";
    CFontDescriptor font{u"30\n2\nArial\nTahoma\n"};
    CTR55TextEvent tr55;
    CCGTextEvent cg;
    CPowerPointTextEvent powerPoint;
    CUserTextEvent user;
    CVideoClipTextEvent clip;
    CVTRTextEvent vtr;
    CAudioClipTextEvent audio;
    CDorvGraphicTextEvent dorv;
    CMOSTextEvent mos;
    CExtMarkerTextEvent marker;
    CMemoryStream bitmap{16, 16};
    RecordingProgressSink progress;

    // Many of the returned calls capture this, so the Arguments object has to stay in place and
    // outlive the vector. Each call takes the filter as its parameter, which lets one list drive
    // the link and a logging filter alike.
    std::vector<Call> PassedOn() {
        // Positions in this list are used elsewhere: entry 10 is DeleteField(40) and entry 23 is
        // WriteChar(0x05D0). Inserting a call earlier shifts both, and the expected count of 39
        // and the order of the recorded addresses may have to follow.
        return {
            [this](CExportFilter& f) { return f.Prepare(&progress, 3); },
            [](CExportFilter& f) { return f.Complete(); },
            [](CExportFilter& f) { return f.BeginFields(); },
            [](CExportFilter& f) { return f.EndFields(); },
            [](CExportFilter& f) { return f.SetItemBreakState(1); },
            [this](CExportFilter& f) { return f.WriteField(4, guid); },
            [this](CExportFilter& f) { return f.WriteField(5, bytes, 3); },
            [this](CExportFilter& f) { return f.WriteField(6, timecode); },
            [this](CExportFilter& f) { return f.WriteField(3, text); },
            [](CExportFilter& f) { return f.WriteField(9, -12); },
            [](CExportFilter& f) { return f.DeleteField(40); },
            [](CExportFilter& f) { return f.BeginText(14, 0x040D); },
            [](CExportFilter& f) { return f.EndText(); },
            [](CExportFilter& f) { return f.SetBold(1); },
            [](CExportFilter& f) { return f.SetUnderline(0); },
            [](CExportFilter& f) { return f.SetItalic(1); },
            [](CExportFilter& f) { return f.SetInverse(2); },
            [](CExportFilter& f) { return f.SetNotPrompted(1); },
            [](CExportFilter& f) { return f.SetNotCaptioned(1); },
            [](CExportFilter& f) { return f.SetLocale(0x0401); },
            [this](CExportFilter& f) { return f.SetFontDescriptor(font); },
            [](CExportFilter& f) { return f.SetColour(3); },
            [](CExportFilter& f) { return f.SetBGColour(-1); },
            [](CExportFilter& f) { return f.WriteChar(0x05D0); },
            [](CExportFilter& f) { return f.WriteHardReturn(); },
            [](CExportFilter& f) { return f.WriteMarker(); },
            [](CExportFilter& f) { return f.WritePresenterName(u"Ann"); },
            [this](CExportFilter& f) { return f.WriteTR55Code(tr55); },
            [this](CExportFilter& f) { return f.WriteCapGenEvent(cg); },
            [this](CExportFilter& f) { return f.WritePowerPointCode(powerPoint); },
            [this](CExportFilter& f) { return f.WriteUserTextEvent(user); },
            [this](CExportFilter& f) { return f.WriteVideoClipTextEvent(clip); },
            [this](CExportFilter& f) { return f.WriteVTRTextEvent(vtr); },
            [this](CExportFilter& f) { return f.WriteBitmap(bitmap); },
            [](CExportFilter& f) { return f.WritePageBreak(); },
            [this](CExportFilter& f) { return f.WriteAudioClipTextEvent(audio); },
            [this](CExportFilter& f) { return f.WriteDorvGraphicTextEvent(dorv); },
            [this](CExportFilter& f) { return f.WriteMOSTextEvent(mos); },
            [this](CExportFilter& f) { return f.WriteExtMarkerTextEvent(marker); },
        };
    }
};

// Both sides get the same arguments: every call goes once through the link into the target and
// once straight into a logging filter. Equal logs then mean that the link changed neither the
// order, the choice of operation nor a logged value.
TEST(LinkFilter, EveryCallReachesTheTargetUnchanged) {
    Arguments args;
    AddressTarget target;
    CLinkFilterExportToImport link(&target);
    EXPECT_EQ(link.GetTarget(), &target);
    // The logging filter writes each call in the target's own form.
    LoggingExportFilter expected;
    const std::vector<Call> calls = args.PassedOn();
    // An assertion rather than an expectation, because the fixed indexes 10 and 23 below rely on
    // the length of the list.
    ASSERT_EQ(calls.size(), 39u);
    for (const Call& call : calls) {
        EXPECT_EQ(call(link).GetCode(), rcSuccess);
        call(expected);
    }
    EXPECT_EQ(target.calls, expected.calls);
    // The two spelled-out entries tie the comparison to literal text, so two logs that were wrong
    // in the same way would still be caught.
    EXPECT_EQ(target.calls[10], "DeleteField(40)");
    EXPECT_EQ(target.calls[23], "WriteChar(<U+05D0>)");
    // What travels by address is the caller's own object.
    EXPECT_EQ(target.addresses, (std::vector<const void*>{&args.progress, args.bytes, args.text,
                                                          &args.font, &args.bitmap, &args.mos}));
}

// With answerFrom at 0 the target gives the chosen code from its first call on. Comparing exact
// codes catches a link that folds a special result into plain success or replaces a failure with
// one of its own.
TEST(LinkFilter, TheTargetsResultsComeBackUnchanged) {
    Arguments args;
    const std::vector<Call> calls = args.PassedOn();
    // Each code gets a fresh target and link, so call counts start at zero, while the arguments
    // are shared because the calls point into them.
    for (resultCodeNumber code : {rcMirrorCreationQueued, rcSilentFail, rcBugCheck, rcSuccess}) {
        RecordingImportTarget target;
        target.answerFrom = 0;
        target.answerCode = code;
        CLinkFilterExportToImport link(&target);
        for (size_t i = 0; i < calls.size(); ++i)
            EXPECT_EQ(calls[i](link).GetCode(), code) << i;
        // The full count shows that an earlier failure does not make the link hold back later
        // calls; stopping is left to whoever drives the export.
        EXPECT_EQ(target.calls.size(), calls.size());
    }
}

TEST(LinkFilter, SlotsOfItsOwn) {
    RecordingImportTarget target;
    // The target is set to fail everything, so a success from the link below cannot have come from
    // it.
    target.answerFrom = 0;
    target.answerCode = rcSilentFail;
    // Held by pointer so that the link can be destroyed in the middle of the test while the target
    // on the stack lives on.
    auto link = std::make_unique<CLinkFilterExportToImport>(&target);

    // Shot locks, section breaks and section layouts: success, and never the target.
    CMCLayout layout;
    EXPECT_EQ(link->WriteShotLock().GetCode(), rcSuccess);
    EXPECT_EQ(link->WriteBreakSection(1).GetCode(), rcSuccess);
    EXPECT_EQ(link->WriteBreakSection(0).GetCode(), rcSuccess);
    EXPECT_EQ(link->WriteMultiColumnTextSectionLayout(layout).GetCode(), rcSuccess);
    // The filter's own queries: no fonts, no file, no multi-column export.
    EXPECT_EQ(link->IsFontRequired(), 0);
    EXPECT_EQ(link->GetFileStream(), nullptr);
    EXPECT_EQ(link->MulticolumnExport(), 0);
    EXPECT_EQ(link->WantsDataPerColumn(), 0);
    EXPECT_EQ(link->WantsScriptColumnFirst(), 0);
    // An empty stream is offered to the append call so that its size afterwards tells whether the
    // link wrote anything to it.
    CMemoryStream stream(16, 16);
    CArray<int, int> widths;
    widths.Add(100);
    // These calls return nothing that could be checked; their effect is judged by the target's
    // empty log and the stream's size of 0.
    link->SetLT(1);
    link->WriteEndToAppendFileExport(&stream);
    link->MoveColumn(2);
    link->LineIsShotLocked(1);
    link->SetColumnWidths(widths);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(stream.GetSize(), 0u);

    // Destroying the filter leaves the target alone (the leak checker and ASan see
    // either fault).
    link.reset();
    // The target still answers with its configured failure, and the log then holds this one call,
    // so the link's destructor made no closing call of its own.
    EXPECT_EQ(target.Complete().GetCode(), rcSilentFail);
    EXPECT_EQ(target.calls, (std::vector<std::string>{"Complete()"}));
}

// Creation through the runtime class passes no target, which leaves the link with a null one.
// Calls that would be passed on must then report a bug check instead of going through the null
// pointer.
TEST(LinkFilter, MadeWithoutATarget) {
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CLinkFilterExportToImport)->CreateObject());
    // This pointer is a view for calling the link; made keeps the ownership.
    auto* link = dynamic_cast<CLinkFilterExportToImport*>(made.get());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetTarget(), nullptr);
    Arguments args;
    for (const Call& call : args.PassedOn()) {
        const resultCode result = call(*link);
        EXPECT_EQ(result.GetCode(), rcBugCheck);
        // The extra data has to name the class and its method, so a bug check can be traced to the
        // operation that lacked a target.
        EXPECT_NE(Str(result.GetExtraData()).find(u"CLinkFilterExportToImport::"),
                  std::u16string::npos);
    }
    // A shot lock succeeds even here, since the link answers it without needing a target.
    EXPECT_EQ(link->WriteShotLock().GetCode(), rcSuccess);
}

// ---- Round trips: a text exported through the link into its own kind's target.

class LinkRoundTrip : public SingleColumnFixture {};

// The source mixes plain characters, hard returns, a marker, a presenter and several embedded
// events, so one trip covers both character calls and event calls. The result is checked twice: by
// line texts, then by the calls it makes when exported itself.
TEST_F(LinkRoundTrip, SingleColumnDocument) {
    owner.table.CreateDefault(0, 180);
    CSingleColumnText source(&owner);
    Fill(source,
         {u"ab \uF001cd\uF100", u"\uF300Default\uF300",
          u"e\uF303Studio\nWide\n3A\uF303\uF302Deck\nIntro\nNext\uF302",
          u"\uF101f \uF3120000001B\n00000003\nCue\uF312\uF100", u"g\uF103"},
         600);
    fields.SetValue(3, u"Slug");
    // The target writes its fields to a store apart from the one exported, so a slug found in it
    // must have travelled through the link.
    CFieldStore built;
    std::unique_ptr<CImportTarget> target(CSingleColumnText::CreateImportTarget(&owner, &built));
    CLinkFilterExportToImport link(target.get());
    ASSERT_EQ(link.DoStandardExport(fields, &source, nullptr, 0).GetCode(), rcSuccess);
    // The detached text is held by a smart pointer of its own, separate from the target that built
    // it.
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* back = dynamic_cast<CSingleColumnText*>(result.get());
    ASSERT_NE(back, nullptr);

    // The same lines, and the fields in the target's store.
    EXPECT_EQ(Texts(*back), Texts(source));
    StringW slug;
    EXPECT_TRUE(built.GetValue(3, slug));
    EXPECT_EQ(Str(slug), u"Slug");
    // Exported again, the text calls are those of the source.
    LoggingExportFilter first, second;
    // Comparing the logs goes further than the line texts: attributes, names and event data appear
    // there as calls, so a loss in any of them shows as a differing entry.
    ASSERT_TRUE(source.ExportToFilter(&first, fields, nullptr).Success());
    ASSERT_TRUE(back->ExportToFilter(&second, fields, nullptr).Success());
    EXPECT_EQ(second.calls, first.calls);
}

TEST_F(LinkRoundTrip, AssignmentText) {
    CAssignmentText source;
    // The empty third line is the delicate part: two line breaks in a row must not collapse into
    // one on the way through.
    source.SetData(u"first line\r\nsecond\r\n\r\nlast");
    fields.SetValue(3, u"Slug");
    fields.SetValue(90, 1);
    CFieldStore built;
    std::unique_ptr<CImportTarget> target(CAssignmentText::CreateImportTarget(&built));
    CLinkFilterExportToImport link(target.get());
    ASSERT_EQ(link.DoStandardExport(fields, &source, nullptr, 0).GetCode(), rcSuccess);
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* back = dynamic_cast<CAssignmentText*>(result.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Str(back->GetData()), Str(source.GetData()));
    StringW slug;
    EXPECT_TRUE(built.GetValue(3, slug));
    EXPECT_EQ(Str(slug), u"Slug");
    // It starts at 0 so that the 1 checked below can come from the store alone.
    int isBreak = 0;
    EXPECT_TRUE(built.GetValue(90, isBreak));
    EXPECT_EQ(isBreak, 1);
}

// The text a filter receives: characters and hard returns ("|").
std::string TextOf(const std::vector<std::string>& calls) {
    std::string out;
    for (const std::string& call : calls) {
        // The prefix WriteChar( is 10 characters long and the closing bracket adds one, so
        // removing 11 leaves the character: WriteChar(a) has 12 characters and yields a. Calls of
        // other kinds add nothing to the text.
        if (call.rfind("WriteChar(", 0) == 0)
            out += call.substr(10, call.size() - 11);
        else if (call == "WriteHardReturn()")
            out += "|";
    }
    return out;
}

// A multi-column script on the default layout (script column 6): its script column, with
// the page break between its text sections as a hard return, reaches the single-column
// target; the other columns do not.
class MultiColumnLinkRoundTrip : public SingleColumnFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, since it prepares the owner and fields that the tests use
        // beside the multi-column ones.
        SingleColumnFixture::SetUp();
        mcOwner.presenters.CreateDefault(0, 180);
        mcOwner.layout.SetDefaultFont("DejaVu Sans", 12, -1);
        script = std::make_unique<CMultiColumnText>(&mcOwner);
        script->CreateEmptyText(&mcOwner.layout, u"", 0x0809);
        Put(0, 6, 0, u"Hello ");
        Put(0, 6, 2, u"world[F100]");
        // Texts in columns 2 and 1 are there to be missed: if the export sent more than the script
        // column, they would turn up in the results.
        Put(0, 2, 0, u"camera note");
        Put(0, 1, 2, u"12");
        // After the two appends the sections are text at 0, page break at 1 and text at 2, which
        // is why the last Put addresses section 2.
        script->AppendSection(new CMCPageBreakSection(script.get()));
        script->AppendSection(new CMCTextSection(script.get(), mcOwner.layout));
        script->UpdateIndex();
        Put(2, 6, 0, u"Again");
    }
    void Put(int section, int column, int line, const std::u16string& text) {
        // The cast is unchecked, so the index must be that of a text section; 1, the page break,
        // would be invalid here.
        auto* cells = static_cast<CMCTextSection*>(script->GetSection(section));
        CMCEntry* entry = cells->GetEntryCreate(column, line);
        ASSERT_NE(entry, nullptr);
        *entry = MakeEntry(text);
        cells->UpdateIndex();
    }

    // The simple text of a column over every text section (CR LF for a hard return).
    static std::u16string ColumnText(CMultiColumnText& text, int column) {
        StringW all;
        for (int s = 0; s < text.GetSectionCount(); ++s) {
            CMCSection* section = text.GetSection(s);
            if (dynamic_cast<CMCTextSection*>(section) == nullptr)
                continue;
            for (int line = 0; line < section->GetLineCount(); ++line)
                if (const CMCEntry* entry = section->GetEntry(column, line))
                    entry->GetAsSimpleString(all, 1);
        }
        return Str(all);
    }

    // Declared before script, which is built on its address, so that it is destroyed after it.
    TestOwner mcOwner;
    std::unique_ptr<CMultiColumnText> script;
};

TEST_F(MultiColumnLinkRoundTrip, ScriptColumnIntoTheSingleColumnTarget) {
    fields.SetValue(3, u"Slug");
    CFieldStore built;
    std::unique_ptr<CImportTarget> target(CSingleColumnText::CreateImportTarget(&owner, &built));
    CLinkFilterExportToImport link(target.get());
    ASSERT_EQ(link.DoStandardExport(fields, script.get(), nullptr, 0).GetCode(), rcSuccess);
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* back = dynamic_cast<CSingleColumnText*>(result.get());
    ASSERT_NE(back, nullptr);
    StringW slug;
    EXPECT_TRUE(built.GetValue(3, slug));

    LoggingExportFilter again;
    ASSERT_TRUE(back->ExportToFilter(&again, fields, nullptr).Success());
    // The first bar is the hard return after world, the second stands for the page break. A single
    // bar would mean that the break between the sections was lost.
    EXPECT_EQ(TextOf(again.calls), "Hello world||Again");
}

TEST_F(MultiColumnLinkRoundTrip, ScriptColumnBackIntoTheMultiColumnTarget) {
    // This fixes the starting point: the source shows one line break because ColumnText skips the
    // page break section. The second one expected after the trip can therefore be put down to the
    // page break.
    ASSERT_EQ(ColumnText(*script, 6), u"Hello world\r\nAgain");
    fields.SetValue(3, u"Slug");
    CFieldStore built;
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&mcOwner, &built));
    CLinkFilterExportToImport link(target.get());
    ASSERT_EQ(link.DoStandardExport(fields, script.get(), nullptr, 0).GetCode(), rcSuccess);
    std::unique_ptr<CTextObject> result(target->DetachResult());
    auto* back = dynamic_cast<CMultiColumnText*>(result.get());
    ASSERT_NE(back, nullptr);
    StringW slug;
    EXPECT_TRUE(built.GetValue(3, slug));

    // The script column comes back, the page break as a hard return; the other columns
    // were never sent.
    std::u16string text = ColumnText(*back, 6);
    // Line ends at the very end of the result are not what is tested, so they are cut off pair by
    // pair. Those between the words stay, and the size check ends the loop on short or empty text.
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    EXPECT_EQ(text, u"Hello world\r\n\r\nAgain");
    EXPECT_EQ(ColumnText(*back, 2), u"");
    EXPECT_EQ(ColumnText(*back, 1), u"");
}

// A failing target ends the export through the link with the target's own result.
TEST_F(LinkRoundTrip, FailingTargetEndsTheExport) {
    CSingleColumnText source(&owner);
    Fill(source, {u"abc\uF100", u"def"}, 600);
    RecordingImportTarget target;
    // The answer is set for this one operation, so the calls before the first character succeed
    // and the export gets as far as the text.
    target.answers["WriteChar"] = rcCancelledByUser;
    CLinkFilterExportToImport link(&target);
    EXPECT_EQ(link.DoStandardExport(fields, &source, nullptr, 0).GetCode(), rcCancelledByUser);
    // The source begins with abc, so a last entry for a proves that nothing followed the failure,
    // neither more text nor a closing call.
    EXPECT_EQ(target.calls.back(), "WriteChar(a)");
}

} // namespace
