// A frame with two command toolbars and the macro toolbar, drawn into real pixels and kept
// as a PNG beside the tests (frame-with-command-bars.png) for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "tavrel/CommandList.h"
#include "tavrel/CustomToolbar.h"
#include "tavrel/IntelliToolBar.h"
#include "tavrel/PropertyStore.h"

// Linked-in resource data, declared here by hand. The test registers it as a module below so that
// lookups by id can reach it.
extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

namespace {

TEST(CommandBarsPicture, AFrameWithTwoCommandToolbarsAndTheMacroToolbar) {
    // The raster back end gives windows real pixels, which the render and the colour checks
    // further down depend on.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    HINSTANCE module = RegisterResourceModule(&g_test_bars_resourcesResources);
    AfxAddResourceModule(module);
    CCommandList* list = GetCommandList();
    // Commands 20 to 23 get image indexes 0 to 3, so a button for command 20 shows image 0 and one
    // for command 23 shows image 3. The colour checks at the end rely on this pairing.
    for (UINT i = 0; i < 4; ++i)
        list->RegisterCommand(20 + i, 700, 701, i, "Picture!", "Command");

    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, RECT{0, 0, 420, 260}));
    // The view lives on the stack but its window is a child of the frame, so the frame's
    // DestroyWindow takes the window down before this object goes out of scope.
    CWnd view;
    view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1, 1}, frame,
                AFX_IDW_PANE_FIRST);
    auto* small = new CIntelliToolBar;
    ASSERT_TRUE(small->CreateFromData(frame, 59392, {20, 21, 0, 22, 23}, "Small", nullptr));
    // The switch is static, not a property of one bar, so it is turned on just around the creation
    // of the second toolbar and off again afterwards.
    CIntelliToolBar::EnableLargeButtons(TRUE, nullptr);
    auto* large = new CIntelliToolBar;
    ASSERT_TRUE(large->CreateFromData(frame, 59394, {23, 22, 0, 21}, "Large", nullptr));
    CIntelliToolBar::EnableLargeButtons(FALSE, nullptr);
    list->AddToolbar(small);
    list->AddToolbar(large);

    CPropertyStore profile;
    const char* names[] = {"Print", "Mail", "Run"};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        profile.SetValue(("Name " + n).c_str(), names[i]);
        profile.SetValue(("Cmd " + n).c_str(), "macro");
        profile.SetValue(("Has Bmp " + n).c_str(), 0);
        profile.SetBinaryValue(("Bmp " + n).c_str(), nullptr, 0);
        profile.SetValue(("Desc " + n).c_str(), "A macro");
    }
    auto* macros = new CCustomToolbar;
    // The macro bar is on the heap and deletes itself when its window is destroyed, so the test
    // has no delete for it.
    macros->m_bAutoDelete = TRUE;
    ASSERT_TRUE(macros->Create(frame, WS_VISIBLE | CBRS_BOTTOM | CBRS_TOOLTIPS, &profile));
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();

    RECT outer;
    GetWindowRect(frame->m_hWnd, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateCompatibleBitmap(nullptr, width, height);
    HGDIOBJ before = SelectObject(dc, canvas);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_TRUE(RenderWindow(frame->m_hWnd, dc));
    // GetDIBits requires that the bitmap is not selected into a device context, so the canvas is
    // taken out before it is read.
    SelectObject(dc, before);

    BITMAPINFO info{};
    // The negative height asks for rows from the top down. Row 0 is then the top of the frame, and
    // pixel (x, y) sits at y * width + x.
    info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    ASSERT_EQ(
        GetDIBits(dc, canvas, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS),
        height);
    // The middle of each toolbar's first image shows its colour (image 0 red, image 3
    // yellow), in the frame's client area.
    auto at = [&](CWnd* bar, int index) {
        RECT item;
        static_cast<CToolBar*>(bar)->GetItemRect(index, &item);
        POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        bar->ClientToScreen(&centre);
        // The centre is in screen coordinates by now. Subtracting the frame's corner turns it into
        // a position in the picture, which starts at the frame's outer edge.
        return pixels[static_cast<size_t>((centre.y - outer.top) * width + centre.x - outer.left)];
    };
    // Pixels read as 0xRRGGBB. The small bar starts with command 20, hence image 0; the large one
    // starts with command 23, hence image 3.
    EXPECT_EQ(at(small, 0), 0xC80000u);
    EXPECT_EQ(at(large, 0), 0xC8A000u);
    RECT macroRect;
    GetWindowRect(macros->m_hWnd, &macroRect);
    EXPECT_EQ(macroRect.bottom - macroRect.top, 48);

    const std::string path =
        (std::filesystem::current_path() / "frame-with-command-bars.png").string();
    EXPECT_TRUE(SaveBitmapAsPng(canvas, path.c_str()));
    DeleteDC(dc);
    DeleteObject(canvas);
    // Destroying the frame destroys its child bars as well. The list comes from GetCommandList and
    // outlives this test, so it must hold no pointer to them afterwards; the count of 0 checks
    // that.
    frame->DestroyWindow();
    EXPECT_EQ(list->GetToolbarCount(), 0);
    AfxRemoveResourceModule(module);
    // Puts the recording back end back for tests that run later in the same process.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
}

} // namespace
