// The dialog templates of the libraries drawn in the dialog font on a host whose default sans
// face is wide (as the faces scripts/setup installs are): every label, check box and radio
// button shows its whole text, descenders too, inside its control.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Crt.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "platform/Window.h"
#include "support/TempFolder.h"

namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; text && *text; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

// A font configuration of the faces scripts/setup installs, with the default sans face
// named first; the path of its file.
std::string HostFonts(const TempFolder& folder, const std::string& defaultSans) {
    std::filesystem::create_directories(folder / "files");
    for (const char* font : {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"})
        std::filesystem::create_symlink(
            font, folder / ("files/" + std::filesystem::path(font).filename().string()));
    std::ofstream(folder / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        << "<fontconfig>\n  <dir>" << (folder / "files") << "</dir>\n"
        << "  <cachedir>" << (folder / "cache")
        << "</cachedir>\n"
        // A family not installed falls back to the default sans face, as on a host.
        << "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\">"
        << "<string>sans-serif</string></edit></match>\n"
        << "  <alias><family>sans-serif</family><prefer><family>" << defaultSans
        << "</family></prefer></alias>\n</fontconfig>\n";
    return folder / "fonts.conf";
}

class TemplateLabels : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768}); // text drawn as shown
        SetFontConfigurationFile(HostFonts(m_folder, GetParam()).c_str());
    }
    void TearDown() override {
        SetFontConfigurationFile(nullptr);
        SetScreen(m_screen);
    }
    TempFolder m_folder;
    SCREEN_SETTINGS m_screen;
};

INSTANTIATE_TEST_SUITE_P(DefaultSans, TemplateLabels,
                         ::testing::Values("Noto Sans", "DejaVu Sans"));

TEST_P(TemplateLabels, EveryLabelFitsItsControlInTheDialogFont) {
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<std::string> cut;
    int checked = 0;
    for (UINT id = 1; id < 0x10000; ++id) {
        const RESOURCE_DIALOG* tpl = FindResourceDialog(nullptr, id);
        if (!tpl)
            continue;
        const std::string face = tpl->fontFace ? Narrow(tpl->fontFace) : "MS Sans Serif";
        const int points = tpl->fontFace ? tpl->fontPoints : 8;
        HFONT font = CreateFontA(-(points * 96 + 36) / 72, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                                 face.c_str());
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        for (size_t i = 0; i < tpl->itemCount; ++i) {
            const RESOURCE_DIALOG_ITEM& item = tpl->items[i];
            const std::string text = Narrow(item.text);
            const std::string kind = item.className;
            if (text.empty())
                continue;
            // The control's rectangle in pixels, as the dialog makes it.
            const int left = item.x * 6 / 4, right = (item.x + item.cx) * 6 / 4;
            const int top = item.y * 13 / 8, bottom = (item.y + item.cy) * 13 / 8;
            RECT room{0, 0, right - left, bottom - top};
            UINT format = DT_CALCRECT;
            const DWORD type = item.style & 0x0F;
            if (_stricmp(kind.c_str(), "static") == 0) {
                const DWORD ss = item.style & SS_TYPEMASK;
                if (ss > SS_RIGHT && ss != SS_LEFTNOWORDWRAP && ss != SS_SIMPLE)
                    continue; // icons, frames and the like
                format |= ss == SS_LEFTNOWORDWRAP || ss == SS_SIMPLE ? DT_SINGLELINE : DT_WORDBREAK;
                if (item.style & SS_NOPREFIX)
                    format |= DT_NOPREFIX;
            } else if (_stricmp(kind.c_str(), "button") == 0 &&
                       (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                        type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE)) {
                room.right -= 13 + 4; // the box and the gap after it
                format |= (item.style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
            } else {
                continue;
            }
            RECT needed = room;
            DrawTextA(dc, text.c_str(), -1, &needed, format);
            ++checked;
            if (needed.right > room.right || needed.bottom > room.bottom)
                cut.push_back(std::to_string(id) + " \"" + text + "\" needs " +
                              std::to_string(needed.right) + "x" + std::to_string(needed.bottom) +
                              ", has " + std::to_string(room.right) + "x" +
                              std::to_string(room.bottom));
        }
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    EXPECT_GT(checked, 100);
    EXPECT_EQ(cut, std::vector<std::string>{});
}

} // namespace
