// Sends arbitrary multi-column lines through the multi-column drawer on a recording device
// context. Item words come from stored scripts, so every bit is the input's: font and
// locale indexes past the section's tables, any colour, box and selection bits, simple
// controls and complex controls with any data (presenter names, shot numbers, camera
// codes, automation text markers with their tails cut short, events). Each line is
// measured for every target, drawn for every target, and its caret offsets and x positions
// are asked both ways, with bidirectional support on and off.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

class Fonts : public CMCPromptFontSource {
public:
    explicit Fonts(const CFontDescriptor& font) : m_font(font) {}
    int GetFontByIndex(int index, CFontDescriptor& out) const override {
        if (index != 0)
            return 0;
        out = m_font;
        return 1;
    }

private:
    CFontDescriptor m_font;
};

struct Setup {
    Setup() : text(nullptr), prompt(Font()) {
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
        colours.InitDefaultValues(0);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
        layout.CreateDefault();
        text.CreateEmptyText(&layout, u"fuzz", 0x0409);
        CMCSection* section = text.GetSection(0);
        section->MapFont(Font());
        section->GetLocaleEntry(0x0409);
        section->GetLocaleEntry(0x0809);
        draw.Initialise(colours, Font(), -1);
        draw.AttachText(&text);
        draw.AttachPromptText(&prompt);
        draw.AttachCameraCardElement(Font());
    }
    static CFontDescriptor Font() {
        CFontDescriptor font;
        font.SetSize(20);
        font.AddFont("DejaVu Sans");
        return font;
    }
    CUnicodeManager* manager = nullptr;
    CTextColourTable colours;
    CDC dc;
    CMCLayout layout;
    CMultiColumnText text;
    Fonts prompt;
    CMCScriptDraw draw;
};

WCHAR Character(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 6) {
        case 0:
            return static_cast<WCHAR>(0x05D0 + (value % 27)); // Hebrew letters
        case 1:
            return static_cast<WCHAR>(0x0600 + value); // Arabic
        case 2:
            return static_cast<WCHAR>(u"0123456789 .,+-()"[value % 17]);
        case 3:
            return static_cast<WCHAR>(0xF100 + value % 8); // simple controls
        default:
            return static_cast<WCHAR>(u'a' + value % 26);
    }
}

// A complex control: a code from U+F300 on, then data with line feeds and any units.
std::u16string Control(fuzz::Input& input) {
    std::u16string s(1, static_cast<char16_t>(0xF300 + input.Byte() % 0x28));
    const int units = input.Byte() % 12;
    for (int u = 0; u < units; ++u) {
        const std::uint8_t b = input.Byte();
        s += b % 4 == 0   ? u'\n'
             : b % 4 == 1 ? static_cast<char16_t>(0xF300 + input.Byte() % 0x14)
                          : static_cast<char16_t>(u'A' + b % 26);
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    const std::uint8_t options = input.Byte();
    if ((options & 1) != setup->manager->IsBIDIEnabled(0))
        fuzz::Guarded([&] { setup->manager->SetBIDIEnabled(options & 1); });
    // The manager keeps its switches in the (scratch) registry.
    if (setup->manager->IsUnderlineSelectEnabled() != ((options >> 1) & 1))
        fuzz::Guarded([&] { setup->manager->SetUnderlineSelectEnabled((options >> 1) & 1); });
    const int baseDir = (options >> 2) & 1;
    CMCScriptDraw& draw = setup->draw;
    draw.SetDrawParams(options & 8, options & 16, options & 32, 0, 1, options & 64, 1,
                       options & 128);

    CMCItemArray items;
    const int count = input.Byte() % 24;
    for (int i = 0; i < count && !input.Empty(); ++i) {
        DWORD flags = 0;
        for (int b = 0; b < 4; ++b)
            flags |= static_cast<DWORD>(input.Byte()) << (8 * b);
        // Mostly font 0 and the two locales, so that lines get drawn.
        if ((flags & 0x01) == 0)
            flags &= ~(MC_ITEM_FONT_MASK | (MC_ITEM_LOCALE_MASK & ~0x2000u));
        const std::uint8_t kind = input.Byte();
        if (kind % 7 == 0) {
            const std::u16string control = Control(input);
            items.Add(CMCItem(__mc_item_flags(flags), control.c_str()));
        } else {
            items.Add(CMCItem(__mc_item_flags(flags), Character(kind, input.Byte())));
        }
    }
    CMCScriptDraw::Items line;
    for (const CMCItem& item : items) {
        CMCItem copy(item);
        line.Add(copy);
    }

    __mc_direction_state dir;
    FUZZ_CHECK(draw.Editor_CalcDataStringSize(items, 0, dir, baseDir).cx >= 0);
    FUZZ_CHECK(draw.Prompt_CalcDataStringSize(items, dir, baseDir).cx >= 0);
    FUZZ_CHECK(draw.Print_CalcCameraCardDataStringSize(items, dir, baseDir).cx >= 0);

    CMCEntry entry;
    entry.AppendData(items);
    entry.SetAlignment(input.Byte() % 3);
    entry.SetSize(CSize(input.Byte(), 20));
    CMCEntry* stored = setup->text.GetSection(0)->GetEntryCreate(6, 0);
    *stored = entry;
    stored->SetLockState(input.Byte() & 1);

    draw.AttachDC(setup->dc.GetSafeHdc());
    const CRect cell(0, 0, 100 + input.Byte() * 2, 40);
    int ends = input.Byte() & 1, next = input.Byte() & 1;
    const CMCCursor at(0, 6, 0, 0);
    draw.Editor_DrawTextEntry(at, cell, input.Byte() % 3, CMCCursor(0, 6, 0, input.Byte() % 30),
                              CMCCursor(0, 6, 0, input.Byte() % 30), input.Byte(), dir, baseDir,
                              ends, next, 1 + input.Byte() % 3, input.Byte() % 2 * 80);
    draw.Print_DrawTextEntry(at, cell, dir, baseDir, ends, next, 1, 0);
    draw.Prompt_DrawTextEntry(&entry, cell, dir, baseDir);
    draw.SoftwarePrompt_DrawTextEntry(&entry, cell, dir, baseDir, input.Byte() % 40);
    draw.Print_DrawCameraCardEntry(&entry, cell, dir, baseDir);
    ClearDrawingLog(setup->dc.GetSafeHdc());

    const int n = static_cast<int>(items.GetSize());
    // A right-aligned line wider than its room starts left of the cell, where it is drawn:
    // no place in it lies before its start. The caret places such a line by its measure on
    // the editor's context, end allowance and all, from the direction it starts in.
    for (int offset = -1; offset <= n + 1; ++offset) {
        int lowest = 0;
        if (stored->GetAlignment() == 2) {
            // The borders swap sides on such a line.
            const int right = CMultiColumnText::GetColumnBorderSpace_Left();
            __mc_direction_state measured = dir;
            lowest = std::min(0, 300 - 2 - right - draw.CalcLinesLength(at, measured, baseDir));
        }
        FUZZ_CHECK(draw.XPosFromOffset(at, offset, 300, dir, baseDir) >= lowest || n == 0);
    }
    for (int x = -5; x < 400; x += 17) {
        const int offset = draw.OffsetFromXPos(at, x, 300, dir, baseDir);
        FUZZ_CHECK(offset >= -1 && offset <= n);
    }
    draw.LineStartsBoxed(at);
    draw.LineEndsBoxed(at);
    FUZZ_CHECK(draw.CalcLinesLength(at, dir, baseDir) >= 0);
    draw.DetachDC();
    return 0;
}
