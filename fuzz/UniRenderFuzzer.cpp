// Draws and measures arbitrary UTF-16 text, mostly Hebrew, Arabic with its marks, digits,
// separators, the display glyph blocks and characters past U+FFFF (and surrogates without
// their partners), on a recording device context with the
// renderer's logical and glyph operations, bidirectional support on and off, the system's
// complex-language handling on or off (lines of several faces cut into one-direction pieces),
// with a class array of any length (values of any class). The text sits in a block of exactly its
// units and the zero, so the address sanitiser stops on any read outside it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

namespace {

WCHAR Unit(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 12) {
        case 0:
        case 1:
            return static_cast<WCHAR>(0x05C0 + (value & 0x3F)); // Hebrew
        case 2:
        case 3:
            return static_cast<WCHAR>(0x0600 + value); // Arabic and its marks
        case 4:
            return static_cast<WCHAR>(u"0123456789 .,+-$%#/:"[value % 20]);
        case 5:
            return static_cast<WCHAR>(0xE300 + value); // Urdu display glyphs
        case 6:
            return static_cast<WCHAR>(0xE000 + (kind & 0x30) * 0x10 + value);
        case 7:
            return static_cast<WCHAR>(0x0900 + (value & 0xFF));
        case 8:
            return value == 0 ? u'~' : static_cast<WCHAR>(value);
        case 9: {
            // The first half of a character past U+FFFF: ideographs, mathematical letters
            // and digits, Adlam and Arabic mathematical letters, emoji, right-to-left scripts
            // of the first plane, tags and variation selectors.
            static constexpr WCHAR kHighs[] = {0xD840, 0xD835, 0xD83A, 0xD83B,
                                               0xD83D, 0xD802, 0xD803, 0xDB40};
            return kHighs[(kind >> 4) % 8];
        }
        case 10: // its second half
            return static_cast<WCHAR>(0xDC00 + (value << 2) + ((kind >> 4) & 3));
        default: {
            const WCHAR raw = static_cast<WCHAR>(kind << 8 | value);
            return raw == 0 ? WCHAR(1) : raw;
        }
    }
}

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        SetFontConfigurationFile(fuzz::FontConfiguration().c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = CUnicodeManager::GetObjectA();
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        CFontDescriptor font;
        font.SetSize(16);
        for (const char* face :
             {"Noto Sans Arabic", "DejaVu Sans", "Liberation Sans", "Lohit Devanagari"})
            if (manager->IsFontValid(face))
                font.AddFont(face);
        fuzz::Guarded([&] { render.CreateFromDescriptor(font, 0, 0, 0); });
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
        render.AttachDC(dc);
    }
    CUnicodeManager* manager = nullptr;
    CDC dc;
    CUniRender render;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.Byte();
    const int spacing = flags & 1;
    // Written to the registry only when it changes, as most inputs keep it.
    const int complexLanguage = (flags >> 1) & 1;
    if (setup->manager->WindowsComplexLanguageHandlingEnabled() != complexLanguage)
        fuzz::Guarded([&] { setup->manager->SetWindowsComplexLanguageHandling(complexLanguage); });
    const int classCount = input.Byte();
    std::vector<int> given;
    for (int i = 0; i < classCount && !input.Empty(); ++i)
        given.push_back(static_cast<int>(input.Byte() % 12) - 1);
    const int n = static_cast<int>(input.Left() / 2 > 512 ? 512 : input.Left() / 2);
    auto text = std::make_unique<WCHAR[]>(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i) {
        std::uint8_t kind = input.Byte();
        text[i] = Unit(kind, input.Byte());
    }
    text[n] = 0;
    const CRect clip(0, 0, 400, 20);
    CUniRender& render = setup->render;
    for (int pass = 0; pass < 2; ++pass) {
        // The setting as the last input left it, then the other one: one write an input.
        if (pass == 1)
            fuzz::Guarded(
                [&] { setup->manager->SetBIDIEnabled(!setup->manager->IsBIDIEnabled(0)); });
        for (int length : {n, -1}) {
            render.DrawLogicalString(0, 0, ETO_CLIPPED | ETO_OPAQUE, clip, text.get(), length,
                                     spacing);
            render.CalcLogicalStringSize(text.get(), length, spacing);
            CArray<int, int> classes;
            for (int type : given)
                classes.Add(type);
            const INT_PTR before = classes.GetSize();
            render.DrawGlyphString(0, 0, ETO_CLIPPED, clip, text.get(), classes, length, spacing);
            // Entries are only ever added, one per further character of an Urdu glyph.
            if (classes.GetSize() < before || classes.GetSize() > before + 2 * n)
                fuzz::Fail("class array");
            render.CalcGlyphStringSize(text.get(), length, spacing);
        }
        ClearDrawingLog(setup->dc);
    }
    return 0;
}
