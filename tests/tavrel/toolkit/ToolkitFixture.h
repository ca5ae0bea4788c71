#pragma once

// What the toolkit's window tests share: a recording screen (a face of height h advances
// h/2), a virtual clock, the Unicode manager with a 16-pixel Arial control font, fixed
// highlight colours, a top-level host window and a recording canvas whose text outputs a
// test reads back.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"
#include "support/RegistryFolder.h"
#include "support/UnicodeManager.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"

// One text output of a paint.
struct TextOut {
    int x, y;
    CRect clip;
    std::string text;
    std::string font; // face,height,weight,italic,underline
    std::string colour;
    std::string background;
};

class ToolkitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        SetVirtualClock(true, 1000);
        manager = StartUnicodeManager(0);
        CFontDescriptor font;
        font.SetSize(16);
        font.AddFont("Arial");
        manager->SetControlsFontDescriptor(font);
        SetSystemColour(COLOR_HIGHLIGHT, RGB(0, 0, 0x80));
        SetSystemColour(COLOR_HIGHLIGHTTEXT, RGB(0xFF, 0xFF, 0xFF));
        UpdateSysColourMetricCache();
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE,
                                  CRect(0, 0, 600, 400), nullptr, 0));
        ASSERT_TRUE(canvas.CreateCompatibleDC(nullptr));
    }
    void TearDown() override {
        host.DestroyWindow();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        SetFocus(nullptr);
        ClearKeyStates();
        SetVirtualClock(false);
        ResetSystemColoursAndMetrics();
    }

    static LPARAM At(int x, int y) {
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    }

    // Every line of a fresh rendering of the window.
    std::vector<std::string> Render(HWND window) {
        ClearDrawingLog(canvas);
        InvalidateRect(window, nullptr, TRUE);
        EXPECT_TRUE(RenderWindow(window, canvas));
        return GetDrawingLog(canvas);
    }

    // The text outputs of a fresh rendering of the window.
    std::vector<TextOut> Texts(HWND window) {
        static const std::regex line(
            R"re(ExtTextOutW (-?\d+),(-?\d+) options=0x[0-9A-Fa-f]+ rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) "(.*)" shown ".*" font\((.*)\) color=(#[0-9A-F]+) bk=(#[0-9A-F]+).*)re");
        std::vector<TextOut> outputs;
        for (const std::string& entry : Render(window)) {
            std::smatch m;
            if (std::regex_match(entry, m, line))
                outputs.push_back(
                    {std::stoi(m[1]), std::stoi(m[2]),
                     CRect(std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])),
                     m[7], m[8], m[9], m[10]});
        }
        return outputs;
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    CWnd host;
    CDC canvas;
};
