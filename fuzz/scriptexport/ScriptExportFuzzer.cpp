// Arbitrary UTF-16 as single-column script text through the export helper and the import
// target's script parser, and arbitrary item arrays with arbitrary first and last indexes
// through the multi-column export helper over a section of three fonts. The recording
// doubles fail every call from an index the input picks: the answer must then be that
// failure, after exactly that many calls; otherwise success (or, for the parser and the
// multi-column helper, a bug check).
//
// Input: u8 mode bits, u32 failing index (0xFFFFFFFF: none, else modulo 64), u32 first,
// u32 last, then either UTF-16 text (little-endian byte pairs) or items (u32 flags, then
// a string's length in units and its units when flag bit 1 is set, else u16 character).
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../tests/kolvane/support/LoggingExportFilter.h"
#include "../../tests/kolvane/support/RecordingImportTarget.h"
#include "FuzzSupport.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCScriptExportHelper.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptExportHelper.h"

namespace {

constexpr resultCodeNumber kFailure = rcCancelledByUser;

template <class Recorder>
void Check(const Recorder& r, int failAt, const resultCode& result, bool bugCheckAllowed) {
    const int calls = static_cast<int>(r.calls.size());
    if (failAt >= 0 && calls > failAt) {
        if (result.GetCode() != kFailure || calls != failAt + 1)
            fuzz::Fail("a failing call did not end the walk with its result");
        return;
    }
    if (!result.Success() && !(bugCheckAllowed && result.GetCode() == rcBugCheck))
        fuzz::Fail("unexpected result");
}

template <class Recorder> void FailFrom(Recorder& r, int failAt) {
    r.answerFrom = failAt;
    r.answerCode = kFailure;
}

void Text(fuzz::Input& in, int failAt) {
    std::u16string text;
    while (in.Left() >= 2 && text.size() < 4096) {
        const uint8_t low = in.Byte();
        const uint8_t high = in.Byte();
        const char16_t unit = static_cast<char16_t>(low | (high << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    const WCHAR* units = reinterpret_cast<const WCHAR*>(text.c_str());

    CPresenterTable presenters;
    presenters.CreateDefault(0, 150);
    presenters.SetLocks(CPresLocks{0x3F});
    LoggingExportFilter filter;
    FailFrom(filter, failAt);
    CScriptExportHelper helper;
    helper.Initialise(&filter, &presenters);
    Check(filter, failAt, helper.ExportString(units), false);

    RecordingImportTarget target;
    FailFrom(target, failAt);
    Check(target, failAt, target.WriteScriptFormatString(units), true);
    RecordingImportTarget plain;
    FailFrom(plain, failAt);
    Check(plain, failAt, plain.WriteString(units), false);
}

CFontDescriptor Font(const char* face, int size) {
    CFontDescriptor font;
    font.AddFont(face);
    font.SetSize(size);
    return font;
}

void Items(fuzz::Input& in, int failAt, int first, int last) {
    CArray<CMCItem, CMCItem&> items;
    while (!in.Empty() && items.GetSize() < 2048) {
        const __mc_item_flags flags(in.Number());
        if (flags.IsString()) {
            std::u16string text;
            const int length = in.Byte();
            for (int i = 0; i < length && in.Left() >= 2; ++i) {
                const char16_t unit = static_cast<char16_t>(in.Byte() | (in.Byte() << 8));
                text += unit == 0 ? u'?' : unit;
            }
            if (text.empty())
                text = u"?";
            CMCItem item(flags, reinterpret_cast<const WCHAR*>(text.c_str()));
            items.Add(item);
        } else {
            const WCHAR c = static_cast<WCHAR>(in.Byte() | (in.Byte() << 8));
            CMCItem item(flags, c);
            items.Add(item);
        }
    }

    CMultiColumnText document(nullptr);
    CMCSectionBreakSection section(&document);
    section.MapFont(Font("Arial", 12));
    section.MapFont(Font("Courier", 14));
    section.MapFont(Font("Times", 16));
    section.GetLocaleEntry(0x0409);
    section.GetLocaleEntry(0x0809);
    LoggingExportFilter filter;
    FailFrom(filter, failAt);
    CMCScriptExportHelper helper;
    helper.Initialise(&filter, nullptr, &section);
    const resultCode result = helper.ExportEntry(items, first, last);
    Check(filter, failAt, result, true);
    if (items.GetSize() == 0 && filter.calls.size() != 1)
        fuzz::Fail("an empty entry sends one hard return");
    // A second run from the state the first left must behave the same way.
    filter.calls.clear();
    Check(filter, failAt, helper.ExportEntry(items, first, last), true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t mode = in.Byte();
    const uint32_t fail = in.Number();
    const int failAt = fail == 0xFFFFFFFFu ? -1 : static_cast<int>(fail % 64);
    const int first = static_cast<int>(in.Number());
    const int last = static_cast<int>(in.Number());
    if ((mode & 1) == 0)
        Text(in, failAt);
    else
        Items(in, failAt, first, last);
    return 0;
}
