// A platform whose every slot logs its call. A slot that Ostrel calls is a function of
// the slot's own type: it logs its arguments as 64-bit words and hands them on to the
// same slot of the target table. The other slots take and hand on six words.
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Recorder.h"
#include "ostrel/Layout.h"
#include "ostrel/Slots.h"

#define RECORDER_API extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kSlots = kZelSlotCount;
using Words = std::uint64_t(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                            std::uint64_t, std::uint64_t);

std::mutex g_lock;
std::vector<RecordedCall> g_calls;
std::vector<RecordedCall> g_snapshot;
std::uint64_t g_results[kSlots];
bool g_answers[kSlots];
void** g_target = nullptr;
std::vector<std::string> g_startArgs;
void* g_table[kSlots];

template <class T> std::uint64_t ToWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<std::uintptr_t>(value);
    else
        return static_cast<std::uint64_t>(value);
}

template <class R> R FromWord(std::uint64_t word) {
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(static_cast<std::uintptr_t>(word));
    else
        return static_cast<R>(word);
}

// Logs the call; true with `answer` set when the slot is answered here, else `target`
// is the table to hand the call on to (null: answer 0).
bool Log(int slot, const std::uint64_t (&args)[6], std::uint64_t& answer, void**& target) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.push_back({slot, {args[0], args[1], args[2], args[3], args[4], args[5]}});
    if (slot == 1) {
        g_startArgs.clear();
        g_startArgs.emplace_back(args[0] ? reinterpret_cast<const char*>(args[0]) : "");
        const auto* array = reinterpret_cast<const zelStringArrayData*>(args[1]);
        for (std::uint32_t i = 0; array && i < array->count; ++i)
            g_startArgs.emplace_back(array->items[i]);
    }
    answer = g_results[slot];
    target = g_target;
    return g_answers[slot];
}

template <int N, class F> struct Entry;
template <int N, class R, class... P> struct Entry<N, R(P...)> {
    static R Call(P... params) {
        static_assert(sizeof...(P) <= 6);
        std::uint64_t args[6] = {ToWord(params)...};
        std::uint64_t answer = 0;
        void** target = nullptr;
        if (Log(N, args, answer, target)) {
            if constexpr (!std::is_void_v<R>)
                return FromWord<R>(answer);
            else
                return;
        }
        if (!target) {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return reinterpret_cast<R (*)(P...)>(target[N])(params...);
    }
};

template <int N> void* SlotEntry() {
    if constexpr (requires { typename zelSlot<N>::Type; })
        return reinterpret_cast<void*>(&Entry<N, typename zelSlot<N>::Type>::Call);
    else
        return reinterpret_cast<void*>(&Entry<N, Words>::Call);
}

template <int... N> void Fill(std::integer_sequence<int, N...>) {
    void* const entries[] = {SlotEntry<N>()...};
    for (int slot = 0; slot < kSlots; ++slot)
        g_table[slot] = entries[slot];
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
