// A message sent to a window and handled by an entry of a derived class's map, against a
// direct virtual call of the same handler (the baseline).

#include <benchmark/benchmark.h>

#include "platform/Window.h"

namespace {

// Times the route from SendMessageA through a window's message map to a virtual handler. Both
// benchmarks build a Derived, whose constructor creates the window, and end in Derived::Handle
// with the same arguments, so the gap between them is the cost of delivery.
constexpr UINT kMessage = WM_USER + 42;

class Base : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    virtual LRESULT Handle(WPARAM wParam, LPARAM lParam);
    long long total = 0;

protected:
    afx_msg LRESULT OnUnused(WPARAM, LPARAM) { return 0; }
};

// Searched only when Derived's map has no match, so kMessage is never handled by these entries.
BEGIN_MESSAGE_MAP(Base, CWnd)
ON_MESSAGE(WM_USER + 1, &Base::OnUnused)
ON_MESSAGE(WM_USER + 2, &Base::OnUnused)
END_MESSAGE_MAP()

LRESULT Base::Handle(WPARAM wParam, LPARAM) {
    total += static_cast<long long>(wParam);
    return 0;
}

class Derived : public Base {
    DECLARE_MESSAGE_MAP()
public:
    Derived() { CreateEx(0, nullptr, "bench", 0, RECT{0, 0, 1, 1}, nullptr, 0); }
    LRESULT Handle(WPARAM wParam, LPARAM lParam) override;

protected:
    afx_msg LRESULT OnMessage(WPARAM wParam, LPARAM lParam) { return Handle(wParam, lParam); }
};

BEGIN_MESSAGE_MAP(Derived, Base)
ON_MESSAGE(WM_USER + 3, &Derived::OnMessage)
ON_MESSAGE(kMessage, &Derived::OnMessage)
END_MESSAGE_MAP()

__attribute__((noinline)) LRESULT Derived::Handle(WPARAM wParam, LPARAM lParam) {
    // Base adds wParam to total and returns 0, so each call gives 1.
    return Base::Handle(wParam, lParam) + 1;
}

void BM_DirectVirtualCall(benchmark::State& state) {
    Derived window;
    Base* target = &window;
    // Hides the pointer's origin from the optimiser, which could otherwise see that it is a
    // Derived and replace the virtual call with a direct one.
    benchmark::DoNotOptimize(target);
    for (auto _ : state)
        benchmark::DoNotOptimize(target->Handle(1, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectVirtualCall);

void BM_SendMessageThroughMap(benchmark::State& state) {
    Derived window;
    HWND handle = window.GetSafeHwnd();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessageA(handle, kMessage, 1, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessageThroughMap);

} // namespace
