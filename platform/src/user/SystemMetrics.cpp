// System colours, metrics, cursors and icons: the layer's own defaults, a look of grey
// buttons on white windows, changed by a host or a test through HostSettings.h.

#include "platform/SystemMetrics.h"

#include <array>
#include <mutex>
#include <vector>

#include "../gdi/GdiObjects.h"
#include "WindowModel.h"
#include "user/Display.h"
#include "win32/ResourceBitmaps.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Resources.h"

namespace {

constexpr std::array<COLORREF, SYSTEM_COLOUR_COUNT> kDefaultColours = {
    RGB(212, 208, 200), // scroll bar
    RGB(58, 110, 165),  // desktop
    RGB(10, 36, 106),   // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(212, 208, 200), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(212, 208, 200), // active border
    RGB(212, 208, 200), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(10, 36, 106),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // dark shadow
    RGB(212, 208, 200), // light
    RGB(0, 0, 0),       // tooltip text
    RGB(255, 255, 225), // tooltip background
};

std::array<int, SYSTEM_METRIC_COUNT> DefaultMetrics() {
    std::array<int, SYSTEM_METRIC_COUNT> m{};
    m[SM_CXSCREEN] = 1024;
    m[SM_CYSCREEN] = 768;
    m[SM_CXVSCROLL] = m[SM_CYHSCROLL] = 16;
    m[SM_CYVSCROLL] = m[SM_CXHSCROLL] = 16;
    m[SM_CYVTHUMB] = m[SM_CXHTHUMB] = 16;
    m[SM_CYCAPTION] = 19;
    m[SM_CXBORDER] = m[SM_CYBORDER] = 1;
    m[SM_CXDLGFRAME] = m[SM_CYDLGFRAME] = 3;
    m[SM_CXFRAME] = m[SM_CYFRAME] = 4;
    m[SM_CXICON] = m[SM_CYICON] = 32;
    m[SM_CXCURSOR] = m[SM_CYCURSOR] = 32;
    m[SM_CYMENU] = 19;
    m[SM_CXDOUBLECLK] = m[SM_CYDOUBLECLK] = 4;
    m[SM_CXEDGE] = m[SM_CYEDGE] = 2;
    m[SM_CXSMICON] = m[SM_CYSMICON] = 16;
    m[SM_CXDRAG] = m[SM_CYDRAG] = 4;
    return m;
}

struct Settings {
    std::mutex lock;
    std::array<COLORREF, SYSTEM_COLOUR_COUNT> colours = kDefaultColours;
    std::array<HBRUSH, SYSTEM_COLOUR_COUNT> brushes{};
    std::array<int, SYSTEM_METRIC_COUNT> metrics = DefaultMetrics();
    HCURSOR current = nullptr;
    int cursorShown = 0;
};

Settings& TheSettings() {
    // Never destroyed: windows may still ask while the process ends.
    static auto* settings = new Settings;
    return *settings;
}

// System cursors and icons are tokens: nothing draws them yet, so one small object per id
// stands for each, the same for the life of the process.
struct SystemImage {
    UINT id;
    bool icon;
};

constexpr SystemImage kSystemCursors[] = {
    {32512, false}, {32513, false}, {32514, false}, {32515, false}, {32642, false},
    {32643, false}, {32644, false}, {32645, false}, {32646, false}, {32648, false}};
constexpr SystemImage kSystemIcons[] = {
    {32512, true}, {32513, true}, {32514, true}, {32515, true}, {32516, true}};

template <size_t N> const SystemImage* FindSystem(const SystemImage (&images)[N], UINT id) {
    for (const SystemImage& image : images)
        if (image.id == id)
            return &image;
    return nullptr;
}

const void* LoadImage(HINSTANCE module, LPCSTR name, bool icon) {
    // A module's image is its compiled record, the same handle however often it is loaded.
    if (module) {
        if (const RESOURCE_IMAGE* image = FindResourceImage(module, name, icon))
            return image;
    } else if (IS_INTRESOURCE(name)) {
        const UINT id = static_cast<UINT>(reinterpret_cast<UINT_PTR>(name));
        const SystemImage* image =
            icon ? FindSystem(kSystemIcons, id) : FindSystem(kSystemCursors, id);
        if (image)
            return image;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

} // namespace

DWORD GetSysColor(int index) {
    if (index < 0 || index >= SYSTEM_COLOUR_COUNT)
        return 0;
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.colours[static_cast<size_t>(index)];
}

HBRUSH GetSysColorBrush(int index) {
    if (index < 0 || index >= SYSTEM_COLOUR_COUNT)
        return nullptr;
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    HBRUSH& brush = s.brushes[static_cast<size_t>(index)];
    if (!brush)
        brush = CreateSolidBrush(s.colours[static_cast<size_t>(index)]);
    return brush;
}

int GetSystemMetrics(int index) {
    if (index < 0 || index >= SYSTEM_METRIC_COUNT)
        return 0;
    // On a display the screen is the display's; headless it is the setting.
    if (index == SM_CXSCREEN || index == SM_CYSCREEN)
        if (user::Display* display = user::ActiveDisplay()) {
            int width = 0;
            int height = 0;
            display->ScreenSize(&width, &height);
            if (width > 0 && height > 0)
                return index == SM_CXSCREEN ? width : height;
        }
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.metrics[static_cast<size_t>(index)];
}

HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name) {
    return static_cast<HCURSOR>(const_cast<void*>(LoadImage(module, name, false)));
}

HICON LoadIconA(HINSTANCE module, LPCSTR name) {
    return static_cast<HICON>(const_cast<void*>(LoadImage(module, name, true)));
}

HCURSOR SetCursor(HCURSOR cursor) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    HCURSOR before = s.current;
    s.current = cursor;
    return before;
}

HCURSOR GetCursor() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.current;
}

int ShowCursor(BOOL show) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    s.cursorShown += show ? 1 : -1;
    return s.cursorShown;
}

namespace {

void SetColour(Settings& s, int index, COLORREF colour) {
    s.colours[static_cast<size_t>(index)] = colour & 0xFFFFFF;
    if (HBRUSH brush = s.brushes[static_cast<size_t>(index)]) {
        std::lock_guard<std::mutex> gdiHold(gdi::Lock());
        reinterpret_cast<gdi::BrushObject*>(brush)->color = colour & 0xFFFFFF;
    }
}

// Tells the top-level windows, outside every lock: their procedures may ask again.
void AnnounceColourChange() {
    std::vector<HWND> windows;
    {
        user::Model& m = user::Windows();
        std::lock_guard<std::mutex> hold(m.lock);
        windows = m.topLevel;
    }
    for (HWND window : windows)
        if (IsWindow(window))
            SendMessageA(window, WM_SYSCOLORCHANGE, 0, 0);
}

} // namespace

BOOL SetSystemColour(int index, COLORREF colour) {
    if (index < 0 || index >= SYSTEM_COLOUR_COUNT)
        return FALSE;
    {
        Settings& s = TheSettings();
        std::lock_guard<std::mutex> hold(s.lock);
        SetColour(s, index, colour);
    }
    AnnounceColourChange();
    return TRUE;
}

BOOL SetSystemMetric(int index, int value) {
    if (index < 0 || index >= SYSTEM_METRIC_COUNT)
        return FALSE;
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    s.metrics[static_cast<size_t>(index)] = value;
    return TRUE;
}

void ResetSystemColoursAndMetrics() {
    bool changed = false;
    {
        Settings& s = TheSettings();
        std::lock_guard<std::mutex> hold(s.lock);
        for (int i = 0; i < SYSTEM_COLOUR_COUNT; ++i) {
            changed = changed || s.colours[static_cast<size_t>(i)] != kDefaultColours[i];
            SetColour(s, i, kDefaultColours[static_cast<size_t>(i)]);
        }
        s.metrics = DefaultMetrics();
    }
    if (changed)
        AnnounceColourChange();
}

UINT user::SystemCursorId(HCURSOR cursor) {
    for (const SystemImage& image : kSystemCursors)
        if (cursor == static_cast<const void*>(&image))
            return image.id;
    return 0;
}

HCURSOR user::CurrentCursor() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.current;
}
