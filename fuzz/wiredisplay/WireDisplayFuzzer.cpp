// Makes a wire text from arbitrary bytes (characters of Latin, Hebrew, Arabic, digits and
// separators with arbitrary formatting bits; a carriage return opens a paragraph), wraps
// it at a width from 0 to 2,000 between borders of either sign, with bidirectional support
// on or off, checks the line index, then draws, prints (and counts) it page by page,
// hit-tests points and sets and clears selections between arbitrary cursors, on a
// recording device context; then changes the font and borders and does it again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/StandardWireText.h"
#include "kolvane/StandardWireTextDraw.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

WCHAR Unit(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 10) {
        case 0:
        case 1:
            return static_cast<WCHAR>(0x05D0 + (value % 27)); // Hebrew letters
        case 2:
            return static_cast<WCHAR>(0x0600 + value); // Arabic, its digits and marks
        case 3:
        case 4:
            return static_cast<WCHAR>(u"0123456789 .,+-$%#/:!()\t"[value % 24]);
        case 5:
            return value % 16 == 0 ? WCHAR(13) : WCHAR(u' ');
        case 6:
            return static_cast<WCHAR>(0x0900 + (value & 0x7F)); // Devanagari
        default:
            return static_cast<WCHAR>(u'a' + value % 26);
    }
}

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<dir>/usr/share/fonts/truetype/lohit-devanagari</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = CUnicodeManager::GetObjectA();
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        fuzz::Guarded([&] { manager->SetWindowsComplexLanguageHandling(0); });
        // The setting changes with nearly every input: keep it in memory only (the write
        // fails and is passed over), not a registry commit each time.
        SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
        for (const char* face : {"DejaVu Sans", "Lohit Devanagari"})
            if (manager->IsFontValid(face))
                font.AddFont(face);
        colours.InitDefaultValues(0);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
    }
    CUnicodeManager* manager = nullptr;
    CFontDescriptor font;
    CTextColourTable colours;
    CDC dc;
};

// Each paragraph's lines follow one another without gap or overlap inside it, and only
// its last line may be empty.
void CheckLines(CStandardWireTextDraw& draw, CStandardWireText& text) {
    if (draw.GetTotalLines() == 0)
        return;
    int paragraph = -1;
    int next = 0;
    for (int line = 0; line < draw.GetTotalLines(); ++line) {
        const __textIndexEntry* entry = draw.GetTextIndex(line);
        FUZZ_CHECK(entry != nullptr);
        if (entry->paragraph != paragraph) {
            FUZZ_CHECK(entry->paragraph == paragraph + 1);
            FUZZ_CHECK(paragraph < 0 || next == text.GetParagraph(paragraph)->GetSize());
            paragraph = entry->paragraph;
            next = 0;
        }
        const int size = text.GetParagraph(paragraph)->GetSize();
        FUZZ_CHECK(entry->offset == next);
        FUZZ_CHECK(entry->count >= 0 && entry->offset + entry->count <= size);
        FUZZ_CHECK(entry->count > 0 || entry->offset + entry->count == size);
        next = entry->offset + entry->count;
    }
    FUZZ_CHECK(paragraph == text.GetNumberOfParagraphs() - 1);
    FUZZ_CHECK(draw.GetTextIndex(-1) == nullptr);
    FUZZ_CHECK(draw.GetTextIndex(draw.GetTotalLines()) == nullptr);
}

int Small(fuzz::Input& input) {
    return static_cast<int>(static_cast<std::int8_t>(input.Byte()));
}

CSWCursor Cursor(fuzz::Input& input) {
    const int line = Small(input) % 40;
    return CSWCursor(line, Small(input));
}

void Exercise(Setup& setup, CStandardWireTextDraw& draw, CStandardWireText& text,
              fuzz::Input& input) {
    draw.ForceTextReWrap();
    CheckLines(draw, text);
    const int lines = draw.GetTotalLines();
    for (int i = 0; i < 3; ++i) {
        CSWCursor from = Cursor(input);
        CSWCursor to = Cursor(input);
        const int top = Small(input) * 8;
        const CRect rect(Small(input), top, 400 + Small(input) * 8, top + 64 + input.Byte() * 4);
        draw.DrawTextA(rect, input.Byte() & 1, from, to);
        const CPoint point(Small(input) * 16, Small(input) * 8);
        const int offset = draw.GetOffsetFromPos(point);
        FUZZ_CHECK(offset >= 0);
        draw.GetXPosFromCursor(CSWCursor(draw.GetLineFromPos(point), offset));
        ClearDrawingLog(setup.dc);
    }
    if (input.Byte() & 1)
        draw.ClearAnySelection();
    else
        draw.ClearActiveSelection();

    // Page by page; a page shorter than a line never moves on, so the walk is bounded.
    const int pageHeight = 1 + input.Byte() * 4;
    for (int countOnly : {1, 0}) {
        int line = Small(input);
        for (int page = 0; page <= lines + 1; ++page) {
            const int before = line;
            const int more = draw.PrintText(countOnly, line, CRect(0, 20, 300, 20 + pageHeight));
            FUZZ_CHECK(line >= 0 && line <= lines);
            if (!more || line == before)
                break;
        }
        ClearDrawingLog(setup.dc);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.Byte();
    if ((flags & 1) != setup->manager->IsBIDIEnabled(0))
        fuzz::Guarded([&] { setup->manager->SetBIDIEnabled(flags & 1); });
    const int width = static_cast<int>(input.Number() % 2001);
    const int left = Small(input);
    const int right = Small(input);
    CFontDescriptor font = setup->font;
    font.SetSize(1 + input.Byte() % 48);

    // The text: per character a kind, a value and the formatting bits 16-31.
    CStandardWireText text;
    text.BeginTextCreation(font, (flags >> 1) & 1);
    const std::size_t count = std::min<std::size_t>(input.Left() / 4, 1500);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = input.Byte();
        const WCHAR unit = Unit(kind, input.Byte());
        const _swtChar bits = static_cast<_swtChar>(input.Byte() | input.Byte() << 8) << 16;
        if (unit == 13) {
            text.WriteHardReturn();
            continue;
        }
        text.GetParagraph(text.GetNumberOfParagraphs() - 1)->AddChar(bits | unit);
    }

    CStandardWireTextDraw draw;
    draw.SetRightAlign((flags >> 2) & 1);
    draw.Initialise(setup->colours, font);
    draw.AttachDC(setup->dc);
    draw.AttachText(&text, left, right);
    draw.SetNewTextWidth(width);
    Exercise(*setup, draw, text, input);

    // Another size and other borders, the selection kept across the new lines.
    CSWCursor from(0, 1), to(2, 3);
    draw.DrawTextA(CRect(0, 0, 300, 100), 1, from, to);
    draw.SetFontSize(1 + input.Byte() % 48);
    draw.SetNewBorderWidths(Small(input), Small(input));
    Exercise(*setup, draw, text, input);
    draw.DetachText();
    draw.ForceTextReWrap();
    ClearDrawingLog(setup->dc);
    return 0;
}
