#pragma once

// A raster memory context over a bitmap of its own, filled with one colour, whose pixels
// a test reads back as 0x00RRGGBB. It makes its context on the raster back end whatever
// the screen's setting, and puts the setting back.

#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"

class RasterCanvas {
public:
    RasterCanvas(int width, int height, COLORREF fill = 0x00FFFFFF)
        : m_width(width), m_height(height) {
        const SCREEN_SETTINGS previous = GetScreen();
        SCREEN_SETTINGS raster = previous;
        raster.backEnd = ScreenBackEnd::Raster;
        SetScreen(raster);
        m_dc.CreateCompatibleDC(nullptr);
        SetScreen(previous);
        m_bitmap.CreateCompatibleBitmap(&m_dc, width, height);
        m_previous = m_dc.SelectObject(&m_bitmap);
        Fill(fill);
    }
    ~RasterCanvas() {
        m_dc.SelectObject(m_previous);
        m_bitmap.DeleteObject();
    }
    RasterCanvas(const RasterCanvas&) = delete;
    RasterCanvas& operator=(const RasterCanvas&) = delete;

    CDC& Dc() { return m_dc; }
    HDC Handle() const { return m_dc.GetSafeHdc(); }

    void Fill(COLORREF colour) {
        CBrush brush(colour);
        CRect all(0, 0, m_width, m_height);
        m_dc.FillRect(&all, &brush);
    }

    // Every pixel, top row first, as 0x00RRGGBB.
    std::vector<DWORD> Pixels() const {
        std::vector<DWORD> pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = m_width;
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        GetDIBits(m_dc.GetSafeHdc(), static_cast<HBITMAP>(m_bitmap.GetSafeHandle()), 0,
                  static_cast<UINT>(m_height), pixels.data(), &info, DIB_RGB_COLORS);
        for (DWORD& pixel : pixels)
            pixel &= 0x00FFFFFF;
        return pixels;
    }
    DWORD Pixel(int x, int y) const { return Pixels()[static_cast<size_t>(y * m_width + x)]; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_previous = nullptr;
};

// COLORREF is 0x00BBGGRR; pixels read back as 0x00RRGGBB.
inline DWORD PixelOf(COLORREF colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
