// Arbitrary bytes as a multi-column script (the current record and the older container's),
// as a multi-column layout record and as the stored data of a multi-column script profile.
// A script or layout that reads is written, read back and written again: both writes must
// be the same bytes. A script that reads is also copied and answers its base direction,
// and (its fonts made DejaVu Sans) becomes a prompt text, with choices from the last two
// bytes, that renders a window of scan lines on a recording context, is re-wrapped to two
// further widths and answers its queries.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/ConfigStore.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptProfile.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/UnicodeManager.h"

namespace {

// A store that holds one multi-column script profile, "Fuzz", whose data is the input.
class OneProfileStore : public CConfigStore {
public:
    // Keeps the caller's pointer and takes no copy of the bytes, so the input must outlive the
    // store. Profile meets this with a store local to the call.
    OneProfileStore(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
        InitConfigObjectHeader(m_header, u"Fuzz");
    }
    void EnterLock() override {}
    void LeaveLock() override {}
    // The index is a single header for the profile type. For any other type it is empty, and still
    // a success.
    resultCode dbLoadIndex(int type, unsigned long& size, unsigned char*& data) override {
        size = 0;
        data = nullptr;
        if (type != kMCScriptProfileObjectType)
            return resultCode();
        size = sizeof m_header;
        // Hands out a duplicate, so the caller gets a buffer of its own and not a pointer to the
        // member.
        data = static_cast<unsigned char*>(
            __safe_duplicate(&m_header, static_cast<int>(size), __FILE__, __LINE__));
        return resultCode();
    }
    // Type and name are ignored: whichever object is asked for, its data is the whole input.
    resultCode dbLoadObject(int, const WCHAR*, unsigned long& size, unsigned char*& data) override {
        size = static_cast<unsigned long>(m_size);
        data = static_cast<unsigned char*>(
            __safe_duplicate(m_data, static_cast<int>(m_size), __FILE__, __LINE__));
        return resultCode();
    }
    // This and the other changing calls below answer rcNotImplemented and touch nothing, so the
    // stored bytes stay as given.
    resultCode dbSaveObject(int, sConfigObjectHeader, const void*, unsigned long) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbSaveObjectExact(int, sConfigObjectHeader, const void*, unsigned long) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbCreateObject(int, sConfigObjectHeader, const void*, unsigned long) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbDeleteObject(int, const WCHAR*) override { return resultCode(rcNotImplemented); }
    resultCode dbCloneObject(int, const WCHAR*, const WCHAR*) override {
        return resultCode(rcNotImplemented);
    }
    resultCode dbRenameObject(int, const WCHAR*, const WCHAR*) override {
        return resultCode(rcNotImplemented);
    }
    int IsFileStore() override { return 0; }
    int IsNetStore() override { return 0; }

private:
    sConfigObjectHeader m_header;
    const uint8_t* m_data;
    size_t m_size;
};

// Runs one reader over the bytes and turns a thrown CException into false. The exception arrives
// by pointer and has to be released with Delete. Any other type of exception passes through. After
// false the object may be half filled, so callers drop it.
template <class Read> bool ReadAll(const void* data, size_t size, Read read) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        read(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool SameBytes(const CMemoryStream& a, const CMemoryStream& b) {
    // Sizes are compared first, so memcmp never runs past the shorter buffer.
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetMemoryBufferPointer(), b.GetMemoryBufferPointer(), a.GetSize()) == 0;
}

// The screen, fonts and colours of the prompt texts.
struct PromptSetup {
    PromptSetup() {
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        fuzz::Guarded([] { CUnicodeManager::GetObjectA()->SetWindowsComplexLanguageHandling(0); });
        colours.InitDefaultValues(0);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
    }
    CTextColourTable colours;
    CDC dc;
};

void Prompt(CMultiColumnText& text, const uint8_t* data, size_t size) {
    // Built on the first script that gets this far, then shared by all later inputs.
    static PromptSetup setup;
    // These two bytes also belong to the script just read. Their bits serve several choices at
    // once: with a = 0x0D, a & 1 is 1, (a >> 2) & 3 is 3, and the font size below is 8 + 13 = 21.
    const uint8_t a = size > 0 ? data[size - 1] : 0;
    const uint8_t b = size > 1 ? data[size - 2] : 0;
    text.ResetControlFont(20, "DejaVu Sans");
    for (int i = 0; i < text.GetSectionCount(); ++i)
        text.GetSection(i)->SetEditorFont(8 + a % 24, "DejaVu Sans");
    // Runs from -20 to 1276, so zero or negative room is tried too: b = 0 gives -20, b = 100 gives
    // 880, and b = 145 wraps to 5 - 20 = -15.
    const int width = (b * 9) % 1300 - 20;
    const CFieldStore fields;
    fuzz::Guarded([&] {
        CPromptText* made = nullptr;
        const resultCode result =
            text.CreatePromptText(made, 50 + b % 100, width, fields, a & 1, a & 2, (a >> 2) & 3,
                                  a & 16, a & 32, "DejaVu Sans", 24);
        // Refusing the text is a valid answer, but then no object may be left in made. Success
        // must deliver one.
        if (result.Failed()) {
            FUZZ_CHECK(made == nullptr);
            return;
        }
        FUZZ_CHECK(made != nullptr);
        // Owned from here on, so the text is freed however the lambda ends.
        std::unique_ptr<CPromptText> owned(made);
        auto* prompt = static_cast<CMultiColumnPromptText*>(made);
        // The colour table is passed by address. It lives in the static setup and so outlasts the
        // prompt text.
        prompt->Prepare(a % 5, &setup.colours);
        auto checkGeometry = [&] {
            int top = 0;
            const int lines = prompt->GetLineCount();
            for (int i = 0; i < lines; ++i) {
                int scan = 0;
                FUZZ_CHECK(prompt->GetScanlineFromLineNumber(i, scan) == 1);
                FUZZ_CHECK(scan >= top);
                top += prompt->GetLineHeight(i);
            }
            FUZZ_CHECK(prompt->GetHeight() == top);
        };
        checkGeometry();
        const int height = prompt->GetHeight();
        // Starts 100 scan lines above the middle, which for a short text lies before its top:
        // height 120 gives 60 - 100 = -40.
        prompt->RenderData(height / 2 - 100, 576, setup.dc.GetSafeHdc(), 0, 0, 720, a & 64,
                           a & 128);
        // The context is shared between inputs, so its log is emptied after each rendering or it
        // would keep growing.
        ClearDrawingLog(setup.dc.GetSafeHdc());
        // The cap bounds the time that one input with very many lines can take.
        const int lines = std::min(prompt->GetLineCount(), 300);
        for (int i = 0; i < lines; ++i) {
            int h = 0;
            CString line;
            prompt->GetLineHeightPlusText(i, h, line);
            prompt->GetPromptCaptionText(i, i & 1);
            prompt->LineContainsNotCaptionedText(i);
            prompt->GetLineCode(i);
            for (int n = 0; n < prompt->GetAutomationTriggerCount(i) && n < 4; ++n)
                prompt->GetAutomationTriggerPos(i, n);
            prompt->GetPromptTextOffset(prompt->GetLineStart(i), prompt->GetLineStartWord(i));
            // Seven past the line's start need not fall within the same line.
            prompt->GetPromptTextOffset(prompt->GetLineStart(i) + 7, 1);
        }
        prompt->GetTarvoPromptCaptionText(b % 7, b % 7 + 40, a & 4, a & 8);
        prompt->GetCharOffsetToNextHardReturn(b % 9);
        prompt->GetPreviousMarkerScanLine(height / 3);
        prompt->GetNextMarkerScanLine(height / 3);
        prompt->GetLastMarkerScanLine();
        int token = b % 3;
        CStringArray tokens;
        prompt->BuildNaloSpeechTokenList(token, tokens);
        prompt->GetNaloTokenArray(tokens);
        int line = 0;
        prompt->GetLineFromToken(line, token);
        // One narrower and one wider wrap for ordinary widths: 500 gives 251 and 1040. The
        // smallest width, -20, gives -9 and 0.
        for (const int next : {width / 2 + 1, width * 2 + 40}) {
            prompt->SetNewPromptWidth(next);
            checkGeometry();
            prompt->RenderData(0, 576, setup.dc.GetSafeHdc(), 0, 0, 720, a & 64, 1);
            ClearDrawingLog(setup.dc.GetSafeHdc());
        }
    });
}

void Script(const uint8_t* data, size_t size) {
    CMultiColumnText text(nullptr);
    if (!ReadAll(data, size, [&](CStream& s) { text.ReadStream(s); }))
        return;
    CMemoryStream first(256, 4096);
    text.WriteStream(first);
    CMultiColumnText again(nullptr);
    // Whatever WriteStream produces must be readable, so a refusal here is a failure, unlike a
    // refusal of the input above.
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    // The second writing is held against the first, not against the input, whose bytes may differ
    // from what is written for it.
    FUZZ_CHECK(SameBytes(first, second));
    std::unique_ptr<CTextObject> copy(text.CreateCopy());
    CMemoryStream third(256, 4096);
    copy->WriteStream(third);
    FUZZ_CHECK(SameBytes(first, third));
    // The answers are not checked; the calls only have to run for each column index from 0 to 7.
    for (int column = 0; column < 8; ++column)
        text.GetBaseDirection(column);
    long long top = 0;
    for (int i = 0; i < text.GetSectionCount(); ++i) {
        FUZZ_CHECK(text.GetSection(i)->GetSectionNumber() == i);
        FUZZ_CHECK(text.GetSectionTop(i) == top);
        // The expected top is clamped to the int range after each section, not once at the end.
        // From 2147483640, a height of 50 gives 2147483647, and GetSectionTop must agree for the
        // next section.
        top = std::clamp<long long>(top + text.GetSection(i)->GetEditorHeight(), INT_MIN, INT_MAX);
    }
    FUZZ_CHECK(text.GetTotalHeight() == top);
    // Comes last because it changes the text's fonts, while the checks above need the text as it
    // was read.
    Prompt(text, data, size);
}

// The older record is written in the current form, which must then read back. Bytes are not
// compared here.
void OlderScript(const uint8_t* data, size_t size) {
    CMultiColumnText text(nullptr);
    if (!ReadAll(data, size, [&](CStream& s) { text.ReadStreamVer13(s); }))
        return;
    CMemoryStream written(256, 4096);
    text.WriteStream(written);
    CMultiColumnText again(nullptr);
    FUZZ_CHECK(ReadAll(written.GetMemoryBufferPointer(), written.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
}

void Layout(const uint8_t* data, size_t size) {
    CMCLayout layout;
    if (!ReadAll(data, size, [&](CStream& s) { layout.ReadStream(s); }))
        return;
    CMemoryStream first(256, 4096);
    layout.WriteStream(first);
    CMCLayout again;
    FUZZ_CHECK(ReadAll(first.GetMemoryBufferPointer(), first.GetSize(),
                       [&](CStream& s) { again.ReadStream(s); }));
    // Compares the objects as well as the bytes: a value lost in the first writing could still
    // give two equal writings.
    FUZZ_CHECK(again == layout);
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));
}

void Profile(const uint8_t* data, size_t size) {
    OneProfileStore store(data, size);
    CMCScriptProfile profile;
    const resultCode result = profile.Load(&store, u"Fuzz", nullptr);
    // Arbitrary data may be corrupt or name a font that is not installed, so these two failures
    // are accepted. Any other code fails the check, including the store's own rcNotImplemented.
    FUZZ_CHECK(result.Success() || result.GetCode() == rcObjectCorrupt ||
               result.GetCode() == rcFontNotInstalled);
}

} // namespace

// Each reader gets the whole input from its first byte, so one input is tried in all four forms,
// and a refusal by one does not stop the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Script(data, size);
    OlderScript(data, size);
    Layout(data, size);
    Profile(data, size);
    return 0;
}
