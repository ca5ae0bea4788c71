// Presenting a repainted 1920 x 1080 window on the X11 display (under an Xvfb of that
// size), against the baseline of painting an image surface of the same size onto a
// cairo-xcb surface of the same window with plain Cairo. The window's painting draws
// nothing, so what is measured is the presenting: the back end should add no copy.

#include <benchmark/benchmark.h>
#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "XvfbServer.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

LRESULT Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps{};
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

struct Scene {
    std::unique_ptr<XvfbServer> server;
    HWND window = nullptr;
    xcb_connection_t* x = nullptr;
    xcb_window_t shown = 0;
    xcb_visualtype_t* visual = nullptr;

    Scene() {
        server = std::make_unique<XvfbServer>("1920x1080x24");
        if (!server->Running())
            return;
        setenv("DISPLAY", server->Name().c_str(), 1);
        unsetenv("RAVLIN_DISPLAY");
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, kWidth, kHeight});
        WNDCLASSA wc{};
        wc.lpfnWndProc = Paint;
        wc.lpszClassName = "PresentBench";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "PresentBench", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                 kHeight, nullptr, nullptr, nullptr, nullptr);
        x = xcb_connect(server->Name().c_str(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen->root_visual)
                    visual = v.data;
        // The layer makes and maps the window as its thread takes messages.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            MSG msg{};
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(x, xcb_query_tree(x, screen->root), nullptr);
            for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
                xcb_window_t child = xcb_query_tree_children(tree)[i];
                xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
                    x, xcb_get_window_attributes(x, child), nullptr);
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->override_redirect)
                    shown = child;
                std::free(a);
            }
            std::free(tree);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

// The layer: the window is invalidated whole, and taking messages repaints and presents it.
void BM_LayerPresent(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.shown) {
        state.SkipWithError("no display");
        return;
    }
    MSG msg{};
    for (auto _ : state) {
        InvalidateRect(s.window, nullptr, FALSE);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayerPresent)->Unit(benchmark::kMillisecond);

// The baseline: an image surface of the same size painted onto the window with Cairo.
void BM_CairoXcbPaint(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.shown || !s.visual) {
        state.SkipWithError("no display");
        return;
    }
    cairo_surface_t* target = cairo_xcb_surface_create(s.x, s.shown, s.visual, kWidth, kHeight);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_rectangle(cr, 0, 0, kWidth, kHeight);
        cairo_fill(cr);
        cairo_destroy(cr);
        cairo_surface_flush(target);
        xcb_flush(s.x);
    }
    cairo_surface_destroy(image);
    cairo_surface_destroy(target);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CairoXcbPaint)->Unit(benchmark::kMillisecond);

} // namespace
