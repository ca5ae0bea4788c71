#pragma once

// What the display tests compare: the layer's rendering of a window on the raster back
// end, and what the X server shows of it; and the message pump that brings the two
// together.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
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

// The client area as the raster back end renders it, 0x00RRGGBB, top row first.
inline std::vector<std::uint32_t> Rendered(HWND window) {
    RECT frame{};
    RECT client{};
    POINT origin{0, 0};
    GetWindowRect(window, &frame);
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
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
    const int dx = origin.x - frame.left;
    const int dy = origin.y - frame.top;
    std::vector<std::uint32_t> out;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            out.push_back(all[static_cast<size_t>((y + dy) * width + x + dx)] & 0xFFFFFF);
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

} // namespace displaytest
