#pragma once

// What the display tests compare: the layer's rendering of a window on the raster back
// end, and what the X server shows of it; and the message pump that brings the two
// together.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace displaytest {

inline void Pump() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Pumps until done answers true, at most for the wait given.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        Pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The whole window (frame and all) as the raster back end renders it, 0x00RRGGBB, top row
// first.
inline std::vector<std::uint32_t> RenderedWhole(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    EXPECT_TRUE(RenderWindow(window, dc));
    BITMAPINFO info{};
    info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> all(static_cast<size_t>(width) * static_cast<size_t>(height));
    EXPECT_EQ(
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), all.data(), &info, DIB_RGB_COLORS),
        height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    for (std::uint32_t& p : all)
        p &= 0xFFFFFF;
    return all;
}

// The client area as the raster back end renders it, 0x00RRGGBB, top row first.
inline std::vector<std::uint32_t> Rendered(HWND window) {
    RECT frame{};
    RECT client{};
    POINT origin{0, 0};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    const int width = frame.right - frame.left;
    const std::vector<std::uint32_t> all = RenderedWhole(window);
    const int dx = origin.x - frame.left;
    const int dy = origin.y - frame.top;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            out.push_back(all[static_cast<size_t>((y + dy) * width + x + dx)]);
    return out;
}

// What the server shows of an X window, 0x00RRGGBB, top row first; empty when it cannot
// be read.
inline std::vector<std::uint32_t> Shown(xcb_connection_t* x, xcb_window_t window, int width,
                                        int height) {
    std::vector<std::uint32_t> out;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        x,
        xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    if (!image)
        return out;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    const int length = xcb_get_image_data_length(image) / 4;
    for (int i = 0; i < length && i < width * height; ++i)
        out.push_back(data[i] & 0xFFFFFF);
    std::free(image);
    return out;
}

// Pumps until the X window shows what the raster back end renders of the model's window at
// its size now (at most the pump's wait); the count of pixels that still differ.
inline size_t DifferencesOf(xcb_connection_t* x, HWND window, xcb_window_t shown) {
    size_t differ = 0;
    PumpUntil([&] {
        RECT client{};
        GetClientRect(window, &client);
        const std::vector<std::uint32_t> want = Rendered(window);
        const std::vector<std::uint32_t> got = Shown(x, shown, client.right, client.bottom);
        differ = want.size() == got.size() ? 0 : want.size();
        for (size_t i = 0; i < want.size() && i < got.size(); ++i)
            differ += want[i] != got[i];
        return differ == 0;
    });
    return differ;
}

// The middle of a control, in the client co-ordinates of its top-level window.
inline POINT PlaceOf(HWND top, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    return POINT{(r.left + r.right) / 2 - origin.x, (r.top + r.bottom) / 2 - origin.y};
}

// An X window's place and size, in its parent's co-ordinates.
inline RECT GeometryOf(xcb_connection_t* x, xcb_window_t window) {
    RECT r{0, 0, 0, 0};
    if (xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr)) {
        r = RECT{g->x, g->y, g->x + g->width, g->y + g->height};
        std::free(g);
    }
    return r;
}

// A left click at a point of the X window, sent as the server delivers a person's.
inline void Click(xcb_connection_t* x, xcb_window_t window, POINT at) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    for (std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        xcb_button_press_event_t e{};
        e.response_type = type;
        e.detail = 1;
        e.root = screen->root;
        e.event = window;
        e.event_x = static_cast<std::int16_t>(at.x);
        e.event_y = static_cast<std::int16_t>(at.y);
        e.same_screen = 1;
        xcb_send_event(x, 0, window, 0, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(x);
}

// Runs a command with the display's DISPLAY; its standard output.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

} // namespace displaytest
