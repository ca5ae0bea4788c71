// Sends arbitrary single-column script lines (any control code, groups left open, Latin,
// Hebrew, Arabic, digits and separators) through the script renderer on a recording
// device context: measuring in every draw mode from -1 to 5, the x offset of every caret
// position and the position under x offsets across the line, and drawing in every mode,
// with bidirectional support on and off. Then orders arbitrary arrays of text items,
// direction items with any units among them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptBidiOrder.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Turns two input bytes into one character: kind modulo 12 picks the class and value picks the
// member within it. Kind 14 with value 25 gives 14 % 12 = 2 and 25 % 24 = 1, so the digit 1. Cases
// 2 and 3 share a branch and 9 to 11 fall to the default, so separators and Latin letters come up
// more often than the other classes. No branch yields zero.
WCHAR Unit(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 12) {
        case 0:
            return static_cast<WCHAR>(0x05D0 + (value % 27)); // Hebrew letters
        case 1:
            return static_cast<WCHAR>(0x0600 + value); // Arabic, its digits and marks
        case 2:
        case 3:
            // The modulus has to equal the literal's 24 characters; a larger one would let its
            // closing zero through.
            return static_cast<WCHAR>(u"0123456789 .,+-$%#/:!()\n"[value % 24]);
        case 4:
            return static_cast<WCHAR>(0xF000 + value % 0x20); // format codes, some unknown
        case 5:
            return static_cast<WCHAR>(0xF100 + value % 0x10); // hard controls
        case 6:
            return static_cast<WCHAR>(0xF200 + value % 4); // codes with data
        case 7:
            return static_cast<WCHAR>(0xF300 + value % 0x18); // embedded objects
        case 8:
            // Steps of four from 0xF000 to 0xF3FC, so codes that the narrower cases leave out also
            // turn up.
            return static_cast<WCHAR>(0xF000 + (value << 2)); // anywhere in the range
        default:
            return static_cast<WCHAR>(u'a' + value % 26);
    }
}

struct Setup {
    Setup() {
        // The registry folder and font configuration point at scratch space before the manager,
        // the font and the renderer are set up, so these start from the same settings on each run.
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
        // Comes after the manager's two start-up calls; from here on the hive is read-only for all
        // inputs.
        SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
        font.SetSize(20);
        font.AddFont("DejaVu Sans");
        colours.InitDefaultValues(0);
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
        renderer.Initialise(&presenters, &colours, font);
        renderer.AttachDC(dc.GetSafeHdc());
    }
    CUnicodeManager* manager = nullptr;
    CFontDescriptor font;
    CTextColourTable colours;
    CPresenterTable presenters;
    CDC dc;
    CScriptRenderer renderer;
};

void Line(Setup& setup, const StringW& text, const CScriptState& start, int base,
          fuzz::Input& input) {
    CScriptRenderer& r = setup.renderer;
    const int length = text.GetLength();
    // Modes -1 and 5 lie just outside the valid range 0 to 4 and must measure as an empty size
    // rather than fail.
    for (int m = -1; m <= 5; ++m) {
        const auto mode = static_cast<eScriptDrawMode>(m);
        const CSize size = r.CalcStringSize(mode, start, text, base);
        FUZZ_CHECK(size.cx >= 0 && size.cy >= 0);
        if (m < 0 || m > 4)
            FUZZ_CHECK(size.cx == 0 && size.cy == 0);
        // Each mode draws with its own copy, so a state changed by one Draw cannot carry into the
        // next mode.
        CScriptState state(start);
        r.Draw(mode, static_cast<std::int8_t>(input.Byte()), 0,
               CRect(0, 0, 200 + input.Byte() * 4, 40), state, text, base);
        // The device context outlives the input, so its log would otherwise grow with every draw.
        ClearDrawingLog(setup.dc.GetSafeHdc());
    }
    const auto mode = static_cast<eScriptDrawMode>(input.Byte() % 5);
    const int width = r.CalcStringSize(mode, start, text, base).cx;
    // Goes one position past either end: a line of three characters is asked for -1 to 4, and even
    // the outer two must give an offset that is not negative.
    for (int p = -1; p <= length + 1; ++p)
        FUZZ_CHECK(r.CalcXCoord(mode, start, text, p, base) >= 0);
    // Spreads about 25 probes over the span from -10 to width + 10. A width of 220 gives (220 +
    // 20) / 24 = 10; a width of 0 gives 0, which max raises to 1, as a zero step would never end
    // the loop.
    const int step = std::max(1, (width + 20) / 24);
    for (int x = -10; x <= width + 10; x += step) {
        const int p = r.FindXCoord(mode, start, text, x, base);
        // The length itself is a valid answer, the caret after the last character; offsets left or
        // right of the line must still land within it.
        FUZZ_CHECK(p >= 0 && p <= length);
    }
}

void Items(fuzz::Input& input) {
    CArray<CMCItem, CMCItem&> items;
    const int count = input.Byte() % 48;
    for (int i = 0; i < count && !input.Empty(); ++i) {
        const std::uint8_t kind = input.Byte();
        if (kind % 5 == 0) {
            // Bit 3 of kind chooses the lead unit: 10 is a multiple of five with the bit set and
            // starts a direction item, while 5 has it clear and starts with 0xF300. Zero to three
            // arbitrary units follow, so the data after the lead may be too short or meaningless.
            std::u16string s(1, kind & 8 ? SCRIPT_DIRECTION_ITEM : WCHAR(0xF300));
            const int units = input.Byte() % 4;
            for (int u = 0; u < units; ++u)
                s += static_cast<char16_t>(input.Byte() | input.Byte() << 8);
            CMCItem item(__mc_item_flags(0), s.c_str());
            items.Add(item);
        } else {
            CMCItem item(__mc_item_flags(0), Unit(kind, input.Byte()));
            items.Add(item);
        }
    }
    CArray<int, int> order;
    CArray<int, int> types;
    __mc_direction_state direction{static_cast<std::int16_t>(input.Byte() | input.Byte() << 8),
                                   static_cast<std::int8_t>(input.Byte())};
    ResolveBidiOrder(items, order, direction, types, static_cast<std::int8_t>(input.Byte()));
    FUZZ_CHECK(order.GetSize() == (count == 0 ? 0 : items.GetSize()));
    std::vector<int> seen(static_cast<size_t>(items.GetSize()), 0);
    for (INT_PTR k = 0; k < order.GetSize(); ++k) {
        FUZZ_CHECK(order[k] >= 0 && order[k] < items.GetSize());
        // With the size check above, no index out of range and none repeated means the order is a
        // permutation of the items. For three items 2, 0, 1 passes, while 0, 0, 1 stops at the
        // second 0. The count is raised inside the check, so the check must evaluate its argument
        // exactly once.
        FUZZ_CHECK(seen[static_cast<size_t>(order[k])]++ == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input, then shared by all later ones and never deleted.
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.Byte();
    // The setting persists from the previous input, so it is switched only when bit 0 asks for the
    // other one.
    if ((flags & 1) != setup->manager->IsBIDIEnabled(0))
        fuzz::Guarded([&] { setup->manager->SetBIDIEnabled(flags & 1); });
    // Bits 1 and 2 give a base of 0 to 3: flags of 5 turn bidirectional support on and give base
    // 2.
    const int base = (flags >> 1) & 3;
    CScriptState start;
    start.SetFlags(input.Byte() | (input.Byte() & 3) << 8);
    start.SetFont(setup->font);
    start.GetDirectionState() = {static_cast<std::int8_t>(input.Byte()), input.Byte() % 3};

    std::u16string line;
    // A unit takes two bytes but is budgeted three, which leaves bytes for the draw arguments and
    // the items: 60 bytes left make 20 units and leave 20 bytes.
    const std::size_t count = std::min<std::size_t>(input.Left() / 3, 40);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = input.Byte();
        line += Unit(kind, input.Byte());
    }
    Line(*setup, StringW(line.c_str(), static_cast<int>(line.size())), start, base, input);
    Items(input);
    return 0;
}
