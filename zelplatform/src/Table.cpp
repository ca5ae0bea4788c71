// The table of entry points that "glue_binding_point" hands out.
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

// Slots that no caller names hold this: it takes no argument, touches nothing and
// answers 0.
std::uintptr_t Unoffered() {
    return 0;
}

template <class T> void ClearIfOut(T** out) {
    if (out)
        *out = nullptr;
}
template <class T> void ClearIfOut(const T&) {}

// A named slot without an implementation of its own answers false, 0 or null, with any
// interface output set to null, and is of the slot's own type.
template <class F> struct Unimplemented;
template <class R, class... P> struct Unimplemented<R(P...)> {
    static R Answer(P... params) {
        (ClearIfOut(params), ...);
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

template <int N> void* DefaultEntry() {
    if constexpr (requires { typename zelSlot<N>::Type; })
        return reinterpret_cast<void*>(&Unimplemented<typename zelSlot<N>::Type>::Answer);
    else
        return reinterpret_cast<void*>(&Unoffered);
}

template <int... N> void PutDefaults(void** table, std::integer_sequence<int, N...>) {
    void* const entries[] = {DefaultEntry<N>()...};
    for (int slot = 0; slot < kZelSlotCount; ++slot)
        table[slot] = entries[slot];
}

void* g_table[kZelSlotCount];

void BuildTable() {
    PutDefaults(g_table, std::make_integer_sequence<int, kZelSlotCount>());
    RegisterMemory(g_table);
    RegisterDebug(g_table);
    RegisterErrors(g_table);
    RegisterStrings(g_table);
    RegisterStringArrays(g_table);
    RegisterVectors(g_table);
    RegisterConfig(g_table);
    RegisterDataStreams(g_table);
    RegisterVariantList(g_table);
    RegisterProcess(g_table);
}

} // namespace
} // namespace zelplatform

extern "C" __attribute__((visibility("default"))) void** glue_binding_point() {
    static std::once_flag once;
    std::call_once(once, zelplatform::BuildTable);
    return zelplatform::g_table;
}
