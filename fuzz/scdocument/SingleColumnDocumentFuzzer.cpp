// Arbitrary bytes as a single-column script document, through both readers (the current
// record and the older container's). A document that reads is written, read back and
// written again (both writes the same bytes), rewrapped at widths from -1 to 2,000 with
// bidirectional support on and off (a width taken from the input among them, which may lie
// anywhere in the int range, and the owner's default font at 20 or, from the input, at any
// size out to both ends; no line of a negative size, editor positions the heights above
// summed to at most INT_MAX), has its fields calculated from the start and from a
// position, is validated, exported to the recording filter, and made into a prompt text
// that builds its tokens and renders a window of every mode on a recording context.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "../../tests/kolvane/support/RecordingExportFilter.h"
#include "FuzzSupport.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SingleColumnPromptText.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/UnicodeManager.h"

namespace {

class FuzzOwner : public CSCTextOwnerInterface {
public:
    FuzzOwner() {
        table.CreateDefault(0, 180);
        font = CFontDescriptor(u"20\n1\nDejaVu Sans\n");
    }
    int width = 600;
    CPresenterTable table;
    CFontDescriptor font;
    int GetPromptWidth() override { return width; }
    CPresenterTable* GetPresenterTable() override { return &table; }
    CFontDescriptor GetDefaultFont() override { return font; }
    int GetDefaultReadRate() override { return 180; }
};

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = CUnicodeManager::GetObjectA();
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        fuzz::Guarded([&] { manager->SetWindowsComplexLanguageHandling(0); });
        SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
        colours.InitDefaultValues(0);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
    }
    CUnicodeManager* manager = nullptr;
    FuzzOwner owner;
    CTextColourTable colours;
    CDC dc;
};

bool Read(CSingleColumnText& text, const uint8_t* data, size_t size, bool older) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        if (older)
            text.ReadStreamVer13(stream);
        else
            text.ReadStream(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool SameBytes(const CMemoryStream& a, const CMemoryStream& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetMemoryBufferPointer(), b.GetMemoryBufferPointer(), a.GetSize()) == 0;
}

// Every line laid out has a size of no negative extent, and its editor position is the
// sum of the heights above it, stopped at the end of the int range.
void CheckLayout(CSingleColumnText& text) {
    long long edit = 0;
    for (int i = 0; i < text.GetLineCount(); ++i) {
        const CSize size = text.GetLine(i)->GetSize();
        FUZZ_CHECK(size.cx >= 0 && size.cy >= 0);
        FUZZ_CHECK(text.GetLineEditPos(i) == edit);
        edit = std::min<long long>(edit + text.GetLineEditHeight(i), INT_MAX);
    }
    FUZZ_CHECK(text.GetTotalEditHeight() == edit);
}

void Document(Setup& setup, const uint8_t* data, size_t size, bool older) {
    // The owner's default font, from the third byte from the end and the one after it.
    const uint8_t third = size > 2 ? data[size - 3] : 0;
    const uint16_t fontChoice = static_cast<uint16_t>(third << 8 | (size > 1 ? data[size - 2] : 0));
    setup.owner.font.SetSize((third & 0x80) != 0 ? fuzz::SpreadSize(fontChoice, 0) : 20);
    CSingleColumnText text(&setup.owner);
    if (!Read(text, data, size, older))
        return;
    CMemoryStream first(256, 4096);
    text.WriteStream(first);
    CSingleColumnText again(&setup.owner);
    FUZZ_CHECK(Read(again, static_cast<const uint8_t*>(first.GetMemoryBufferPointer()),
                    first.GetSize(), false));
    CMemoryStream second(256, 4096);
    again.WriteStream(second);
    FUZZ_CHECK(SameBytes(first, second));

    // Choices from the last bytes, which the record rarely needs.
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    const uint8_t before = size > 1 ? data[size - 2] : 0;
    // Mostly -1 to 2,000, else any width out to both ends of the int range.
    const int spread = fuzz::SpreadSize(static_cast<uint16_t>(last | before << 8), 2001);
    const int chosen = spread >= 0 && spread <= 2001 ? spread - 1 : spread;
    CFieldStore fields;
    if (last & 1)
        fields.SetValue(7, u"Default");
    if (last & 2)
        fields.SetValue(9, static_cast<int>(before) - 10);
    if (last & 4) {
        CPresLocks locks;
        locks.m_bits = before;
        setup.owner.table.SetLocks(locks);
    }
    const int widths[] = {-1, 0, 1, chosen, 2000, 600};
    for (int bidi = 0; bidi < 2; ++bidi) {
        const int on = bidi == 0 ? (last >> 7) : !(last >> 7);
        fuzz::Guarded([&] { setup.manager->SetBIDIEnabled(on); });
        for (int width : widths) {
            // Only a new width lays the lines out again.
            const bool changes = width != text.GetWidth();
            text.SetNewPromptWidth(width, fields);
            if (changes)
                CheckLayout(text);
        }
    }
    fuzz::Guarded([&] { setup.manager->SetBIDIEnabled(0); });

    text.CalculateFieldsFromPosToEnd(0, 0, fields, 0, 0, 0);
    text.CalculateFieldsFromPosToEnd(before % 4, last % 8, fields, 0, 1, 2);
    text.CalculateFieldsDirect(fields);
    setup.owner.width = chosen;
    int rewrapped = 0;
    text.ValidateData(nullptr, nullptr, last & 8, rewrapped, fields, 0);
    if (last & 16) {
        setup.owner.table.IncrementVersionStamp();
        text.ValidateData(nullptr, nullptr, 0, rewrapped, fields, 0);
        CheckLayout(text);
    }
    setup.owner.table.SetLocks(CPresLocks{});
    setup.owner.width = 600;

    RecordingExportFilter filter;
    text.ExportToFilter(&filter, fields, nullptr);
    for (int i = -1; i <= text.GetLineCount(); ++i)
        text.GetPromptCaptionText(i);

    CPromptText* made = nullptr;
    const float spacing = (last & 32) ? 1.5f : 0.0f;
    if (text.CreatePromptText(made, 0, 0, fields, 0, 0, 0, spacing, before % 3).Failed())
        return;
    std::unique_ptr<CPromptText> prompt(made);
    prompt->Prepare(0, &setup.colours);
    const int height = prompt->GetHeight();
    for (int monitor = 0; monitor < 2; ++monitor)
        prompt->RenderData(before - 100, 400, setup.dc.GetSafeHdc(), 5, 0, 500, monitor, last & 64);
    // The last 50 scan lines; a record's negative adjustment can take the height to INT_MIN.
    const int nearEnd = height >= INT_MIN + 50 ? height - 50 : INT_MIN;
    prompt->RenderData(nearEnd, 100, setup.dc.GetSafeHdc(), 0, 0, 300, 0, 1);
    ClearDrawingLog(setup.dc.GetSafeHdc());
    int token = before;
    CStringArray tokens;
    prompt->BuildNaloSpeechTokenList(token, tokens);
    for (int line = -1; line <= prompt->GetLineCount(); ++line) {
        int a = 0, b = 0;
        CString lineText;
        prompt->GetLineStartEndToken(line, a, b);
        prompt->GetLineHeightPlusText(line, a, lineText);
        prompt->GetPromptTextOffset(static_cast<ULONGLONG>(line), 0);
    }
    int line = 0;
    prompt->GetLineFromToken(line, token);
    prompt->GetLastMarkerScanLine();
    prompt->GetNextMarkerScanLine(before);
    prompt->GetAverageLineHeight();
    prompt->SetNewPromptWidth(chosen);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    Document(*setup, data, size, false);
    Document(*setup, data, size, true);
    return 0;
}
