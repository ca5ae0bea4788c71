// The tree view's items shown from a top row: its bar, keys and wheel, and painting that
// stays inside its box.

#include "platform/TreeView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"

namespace {

// Twenty items at the root, in a box five rows and a half high: the keys move the selection
// and scroll it into view, the bar and the wheel move the top, and the half row at the foot
// draws nothing below the box.
TEST(TreeView, ATreeScrollsToShowTheItemSelectedAndDrawsNothingBelowItsBox) {
    const SCREEN_SETTINGS screen = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    HWND parent = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND tree =
        CreateWindowExA(0, WC_TREEVIEWA, "",
                        WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS, 0,
                        0, 150, 100, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(tree, nullptr);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 20; ++i) {
        const std::string text = "item " + std::to_string(i);
        TVINSERTSTRUCTA insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<LPSTR>(text.c_str());
        items.push_back(reinterpret_cast<HTREEITEM>(
            SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
    }
    RECT row{};
    std::memcpy(&row, &items[0], sizeof items[0]);
    ASSERT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row)));
    const int height = row.bottom - row.top;
    const int boxHeight = 5 * height + height / 2;
    SetWindowPos(tree, nullptr, 0, 0, 150, boxHeight, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(GetWindowLongPtrA(tree, GWL_STYLE) & WS_VSCROLL);

    auto indexOf = [&](UINT relation) {
        const auto item =
            reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, 0));
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == item)
                return static_cast<int>(i);
        return -1;
    };
    auto top = [&] {
        SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(tree, SB_VERT, &bar));
        EXPECT_EQ(bar.nMax, 19);
        EXPECT_EQ(bar.nPage, 5u);
        const int first = indexOf(TVGN_FIRSTVISIBLE);
        EXPECT_EQ(bar.nPos, first);
        return first;
    };
    SetFocus(tree);
    struct Step {
        UINT message;
        WPARAM wParam;
        int presses;
        int selected;
        int top;
    };
    const Step steps[] = {
        {WM_KEYDOWN, VK_DOWN, 12, 11, 7}, // the twelfth item, at the foot
        {WM_KEYDOWN, VK_HOME, 1, 0, 0},
        {WM_KEYDOWN, VK_NEXT, 1, 4, 0},  // the last item shown whole
        {WM_KEYDOWN, VK_NEXT, 1, 8, 4},  // a page on
        {WM_KEYDOWN, VK_PRIOR, 1, 4, 4}, // the first item shown
        {WM_KEYDOWN, VK_PRIOR, 1, 0, 0},
        {WM_KEYDOWN, VK_END, 1, 19, 15},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 1, 19, 12}, // three rows a notch
        {WM_VSCROLL, SB_LINEDOWN, 1, 19, 13},
        {WM_VSCROLL, SB_PAGEUP, 1, 19, 8},
        {WM_VSCROLL, SB_TOP, 1, 19, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.message) + " " + std::to_string(step.wParam));
        for (int i = 0; i < step.presses; ++i)
            SendMessageA(tree, step.message, step.wParam, 0);
        EXPECT_EQ(indexOf(TVGN_CARET), step.selected);
        EXPECT_EQ(top(), step.top);
    }

    // What the tree leaves undrawn stays magenta: nothing below its box.
    const int width = 150;
    const int canvasHeight = boxHeight + 20;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, canvasHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT whole{0, 0, width, canvasHeight};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &whole, magenta);
    DeleteObject(magenta);
    ASSERT_TRUE(RenderWindow(tree, dc));
    BITMAPINFO info{};
    info.bmiHeader = {40, width, -canvasHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width * canvasHeight));
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, static_cast<UINT>(canvasHeight), pixels.data(), &info,
                        DIB_RGB_COLORS),
              canvasHeight);
    int drawnBelow = 0;
    int linesInside = 0;
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF;
            if (y >= boxHeight)
                drawnBelow += p != 0xFF00FFu;
            else if (y >= 5 * height)
                linesInside += p == 0x808080u; // the half row's line, in the shadow colour
        }
    EXPECT_EQ(drawnBelow, 0);
    EXPECT_GT(linesInside, 0);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // A font twice as high fills the page with half as many rows.
    HFONT large = CreateFontA(2 * height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0,
                              0, 0, 0, "Arial");
    SendMessageA(tree, WM_SETFONT, reinterpret_cast<WPARAM>(large), TRUE);
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(tree, SB_VERT, &bar));
    EXPECT_LT(bar.nPage, 4u);
    EXPECT_GE(bar.nPage, 1u);
    DestroyWindow(tree);
    DeleteObject(large);
    DestroyWindow(parent);
    SetScreen(screen);
}

} // namespace
