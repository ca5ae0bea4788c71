// Measures and draws arbitrary UTF-16 text on the raster back end, where it is laid out with
// real faces: letters of scripts that join and form syllables, their marks, characters
// shown as nothing and long runs of any of them, in a few faces at any size. A text measured
// after a longer text it begins (from that text's shaping, where it may be cut) must measure
// what it measured alone; the texts are long enough that no layout kept whole answers for
// either.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/TextGlyphs.h"

namespace {

// Marks and characters shown as nothing, of the kinds letters join across and of those
// they do not, and marks that only a linked face holds (a keycap, an arrow above).
constexpr char16_t kMarks[] = {
    0x05B7, 0x064E, 0x0650, 0x0670, 0x0654, 0x0941, 0x0902, 0x093C, 0x093E, 0x094D, 0x0301, 0x034F,
    0xFE00, 0xFE0F, 0x00AD, 0x200B, 0x200C, 0x200D, 0x2060, 0x200E, 0x200F, 0x0E31, 0x20E3, 0x20D7,
};
constexpr size_t kMarkCount = sizeof kMarks / sizeof kMarks[0];

// Appends what one pair of bytes stands for.
void Append(std::u16string& text, std::uint8_t kind, std::uint8_t value) {
    switch (kind % 10) {
        case 0:
            text += static_cast<char16_t>(u'a' + value % 26);
            break;
        case 1:
            text += static_cast<char16_t>(0x05D0 + value % 27); // Hebrew
            break;
        case 2:
        case 3:
            text += static_cast<char16_t>(0x0620 + value % 43); // Arabic letters
            break;
        case 4:
            text += static_cast<char16_t>(0x0900 + value % 0x80); // Devanagari
            break;
        case 5:
        case 6:
            text += kMarks[value % kMarkCount];
            break;
        case 7: // a run of one mark, long enough to be shaped in more than one piece
            text.append(static_cast<size_t>(kind >> 4) * 16 + value % 97,
                        kMarks[value % kMarkCount]);
            break;
        case 8:
            text += u" 0123456789.,-()~\u0661\u0640\t"[value % 19];
            break;
        default:
            text += static_cast<char16_t>(kind << 8 | value);
            break;
    }
}

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        SetFontConfigurationFile(fuzz::FontConfiguration().c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
        if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateCompatibleBitmap(&dc, 300, 40))
            abort();
        dc.SelectObject(&bitmap);
    }
    CDC dc;
    CBitmap bitmap;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    static const char* const kFaces[] = {"DejaVu Sans", "Noto Sans Arabic", "Noto Sans Devanagari",
                                         "Liberation Sans"};
    const std::uint8_t choice = input.Byte();
    const int height = static_cast<int>(input.Byte() % 61) - 30;
    const std::uint8_t options = input.Byte();
    std::u16string text;
    while (input.Left() >= 2 && text.size() < 3000) {
        const std::uint8_t kind = input.Byte();
        Append(text, kind, input.Byte());
    }
    CDC& dc = setup->dc;
    CFont font;
    if (!font.Attach(CreateFontA(height == 0 ? 12 : height, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                 ANSI_CHARSET, 0, 0, 0, 0, kFaces[choice % 4])))
        abort();
    CFont* old = dc.SelectObject(&font);

    auto width = [&](const std::u16string& shown) {
        SIZE extent{};
        if (!GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(shown.c_str()),
                                   static_cast<int>(shown.size()), &extent) ||
            extent.cx < 0)
            fuzz::Fail("a text's width");
        return extent.cx;
    };
    // Drawn whole, by the text's own layout or code point by code point.
    const RECT clip{0, 0, 300, 40};
    ExtTextOutW(dc, 2, 4, (options & 1 ? ETO_IGNORELANGUAGE : 0) | (options & 2 ? ETO_OPAQUE : 0),
                &clip, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<UINT>(text.size()),
                nullptr);
    GetLastDrawnGlyphs(dc);
    width(text);

    // The text after enough of one letter that neither it nor its beginnings are kept whole:
    // beginnings measured alone, shortest first, then the whole, then each beginning again.
    static const char16_t kFillers[] = {u'n', 0x05D0, 0x0628, 0x0915};
    const std::u16string filler(1030, kFillers[(choice >> 2) % 4]);
    std::vector<size_t> ends;
    for (size_t i = 1; i <= 3; ++i)
        ends.push_back(text.size() * i / 4);
    // Where a long run ends, and a little after: where it was shaped apart.
    for (size_t i = 1, run = 0; i < text.size() && ends.size() < 9; ++i) {
        run = text[i] == text[i - 1] ? run + 1 : 0;
        if (run >= 64 && (i + 1 == text.size() || text[i + 1] != text[i])) {
            ends.push_back(i + 1);
            ends.push_back(std::min(text.size(), i + 3));
        }
    }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    std::vector<int> alone;
    for (size_t end : ends)
        alone.push_back(width(filler + text.substr(0, end)));
    width(filler + text);
    for (size_t k = 0; k < ends.size(); ++k)
        if (width(filler + text.substr(0, ends[k])) != alone[k])
            fuzz::Fail("a text measured after a longer one it begins");

    dc.SelectObject(old);
    return 0;
}
