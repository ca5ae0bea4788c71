// Reads arbitrary bytes as a property store and loads it as the control-bar states of a
// frame with extended dock bars, two toolbars and a status bar; then saves the states
// again. Every bar must still be in one place: docked on a dock bar that lists it, or in
// a floating frame.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/HostSettings.h"
#include "tavrel/DockingWindows.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"

namespace {

CToolBar* MakeBar(CFrameWnd* frame, UINT id) {
    auto* bar = new CToolBar;
    bar->m_bAutoDelete = TRUE;
    if (!bar->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, id))
        abort();
    const UINT ids[] = {100, 101, 0, 102};
    bar->SetButtons(ids, 4);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    return bar;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool screen = [] {
        // A few faces of our own choosing, without the system's whole font configuration
        // (whose parse leaves allocations that fontconfig never frees).
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        SetDebugOutputSink([](const std::string&) {});
        return true;
    }();
    (void)screen;
    CMemoryStream stream(data, static_cast<int>(size));
    CPropertyStore store;
    bool read = false;
    fuzz::Guarded([&] {
        store.ReadStream(stream);
        read = true;
    });
    if (!read)
        return 0;

    auto* frame = new CFrameWnd;
    if (!frame->Create(nullptr, "Fuzz", WS_POPUP, RECT{0, 0, 400, 300}))
        abort();
    EnableExtendedDocking(frame, CBRS_ALIGN_ANY);
    CToolBar* first = MakeBar(frame, 59392);
    CToolBar* second = MakeBar(frame, 59394);
    auto* status = new CStatusBar;
    status->m_bAutoDelete = TRUE;
    status->Create(frame);
    frame->DockControlBar(first, AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(second, AFX_IDW_DOCKBAR_LEFT);

    CDockBarEx::LoadControlBarStates(store, frame);
    frame->RecalcLayout();
    for (CToolBar* bar : {first, second}) {
        FUZZ_CHECK(bar->m_pDockBar != nullptr);
        FUZZ_CHECK(bar->m_pDockBar->FindBar(bar) >= 0);
        FUZZ_CHECK(::GetParent(bar->m_hWnd) == bar->m_pDockBar->m_hWnd);
    }
    CPropertyStore saved;
    CDockBarEx::SaveControlBarStates(saved, frame);
    frame->DestroyWindow();
    return 0;
}
