// A platform whose every slot logs its call. Each entry takes six integer arguments
// and hands them on unchanged: on the x86-64 and AArch64 calling conventions a caller's
// integer and pointer arguments (at most five per slot here) sit in the first argument
// registers, whatever the entry's declared type, so the log and the hand-on see exactly
// what the caller passed.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Recorder.h"
#include "ostrel/Layout.h"

#define RECORDER_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSlots = 444;
using Entry = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                std::uint64_t, std::uint64_t);

std::mutex g_lock;
std::vector<RecordedCall> g_calls;
std::vector<RecordedCall> g_snapshot;
std::uint64_t g_results[kSlots];
bool g_answers[kSlots];
void** g_target = nullptr;
std::vector<std::string> g_startArgs;
void* g_table[kSlots];

template <int N>
std::uint64_t Slot(std::uint64_t a0, std::uint64_t a1, std::uint64_t a2, std::uint64_t a3,
                   std::uint64_t a4, std::uint64_t a5) {
    void** target = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_calls.push_back({N, {a0, a1, a2, a3, a4, a5}});
        if constexpr (N == 1) {
            g_startArgs.clear();
            g_startArgs.emplace_back(a0 ? reinterpret_cast<const char*>(a0) : "");
            const auto* array = reinterpret_cast<const zelStringArrayData*>(a1);
            for (std::uint32_t i = 0; array && i < array->count; ++i)
                g_startArgs.emplace_back(array->items[i]);
        }
        if (g_answers[N])
            return g_results[N];
        target = g_target;
    }
    if (!target)
        return 0;
    return reinterpret_cast<Entry>(target[N])(a0, a1, a2, a3, a4, a5);
}

template <int... N> void Fill(std::integer_sequence<int, N...>) {
    ((g_table[N] = reinterpret_cast<void*>(&Slot<N>)), ...);
}

} // namespace

RECORDER_API void** glue_binding_point() {
    static std::once_flag once;
    std::call_once(once, [] { Fill(std::make_integer_sequence<int, kSlots>()); });
    return g_table;
}

RECORDER_API void recorder_SetTarget(void** table) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_target = table;
}

RECORDER_API void recorder_Clear() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.clear();
}

RECORDER_API std::size_t recorder_Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_snapshot = g_calls;
    return g_snapshot.size();
}

// The calls as counted by the last recorder_Count.
RECORDER_API const RecordedCall* recorder_Calls() {
    return g_snapshot.data();
}

RECORDER_API void recorder_SetResult(int slot, std::uint64_t value, bool answer) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (slot < 0 || slot >= kSlots)
        return;
    g_results[slot] = value;
    g_answers[slot] = answer;
}

RECORDER_API std::size_t recorder_StartArgCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_startArgs.size();
}

RECORDER_API const char* recorder_StartArg(std::size_t index) {
    std::lock_guard<std::mutex> hold(g_lock);
    return index < g_startArgs.size() ? g_startArgs[index].c_str() : "";
}
