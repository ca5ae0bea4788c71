// Four producer threads each add 250,000 updates (two texts and a 64-byte blob each)
// while the consumer, on the window's thread, drains the queue on each posted message.
// The baseline in the same run moves the same copies through a std::deque under a
// std::mutex, its consumer polling the deque.
#include <benchmark/benchmark.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kolvane/DataUpdate.h"
#include "platform/MessageQueue.h"

namespace {

// Measures how fast updates from four threads reach one consumer, through the window-notified
// queue and through a locked deque. In each iteration the producers start inside the timing, while
// the benchmark's own thread takes updates and counts them up to kTotal, 1,000,000, and then joins
// the producers before the queue is destroyed. The count is what ends the loop, so each update
// added has to come out once.
constexpr int kProducers = 4;
constexpr int kEach = 250000;
constexpr int kTotal = kProducers * kEach;

CDataUpdate MakeUpdate(int producer) {
    CDataUpdate update;
    update.m_kind = producer;
    update.m_texts[0] = u"Evening News";
    update.m_texts[1] = u"Rundown Queue";
    BYTE blob[64];
    for (int i = 0; i < 64; ++i)
        blob[i] = static_cast<BYTE>(i);
    update.SetBlobArg1(blob, sizeof blob);
    return update;
}

// Each thread gets its own copy of add, but the callers' lambdas refer to the queue, so it must
// outlive the threads. The caller must also join them: destroying a joinable std::thread ends the
// program.
template <class Add> std::vector<std::thread> StartProducers(Add add) {
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([add, p] {
            const CDataUpdate prototype = MakeUpdate(p);
            for (int i = 0; i < kEach; ++i) {
                // A new copy of the prototype per update makes both sides pay for the same copying
                // before the add.
                CDataUpdate update(prototype);
                update.m_numbers[0] = i;
                add(update);
            }
        });
    }
    return producers;
}

class Window : public CWnd {
public:
    Window() { CreateEx(0, "Bench", "", 0, RECT{0, 0, 1, 1}, nullptr, 0); }
};

void BM_DataUpdateQueue(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        CDataUpdateQueue queue;
        queue.SetUpdateWindow(window.GetSafeHwnd());
        auto producers = StartProducers([&queue](const CDataUpdate& u) { queue.AddUpdate(u); });
        int received = 0;
        CDataUpdate update;
        while (received < kTotal) {
            MSG msg;
            // Peeking returns at once when no message waits, so the thread yields and tries again.
            if (!PeekMessageA(&msg, window.GetSafeHwnd(), 0, 0, PM_REMOVE)) {
                std::this_thread::yield();
                continue;
            }
            // Several updates may be waiting behind one message, so the queue is emptied before
            // the next peek.
            while (queue.GetUpdate(update))
                ++received;
        }
        // The last update can be counted while its producer is still returning from the add, so
        // the join has to come before the queue goes away.
        for (std::thread& t : producers)
            t.join();
        benchmark::DoNotOptimize(update.m_numbers[0]);
    }
    state.SetItemsProcessed(state.iterations() * kTotal);
}

void BM_DequeUnderMutex(benchmark::State& state) {
    for (auto _ : state) {
        std::deque<CDataUpdate> queue;
        std::mutex lock;
        auto producers = StartProducers([&](const CDataUpdate& u) {
            std::lock_guard guard(lock);
            queue.push_back(u);
        });
        int received = 0;
        CDataUpdate update;
        while (received < kTotal) {
            bool took = false;
            {
                std::lock_guard guard(lock);
                if (!queue.empty()) {
                    update = queue.front();
                    queue.pop_front();
                    took = true;
                }
            }
            if (took)
                ++received;
            else
                std::this_thread::yield();
        }
        for (std::thread& t : producers)
            t.join();
        benchmark::DoNotOptimize(update.m_numbers[0]);
    }
    state.SetItemsProcessed(state.iterations() * kTotal);
}

} // namespace

// Wall-clock time is used because the producers' work is not in the benchmark thread's processor
// time.
BENCHMARK(BM_DataUpdateQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DequeUnderMutex)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
