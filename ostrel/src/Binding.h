#pragma once

// The binding table and the calls through it. Every forwarding operation goes through
// Forward, which never calls through a missing table or entry: such a call is reported
// by Ostrel itself and gives the result type's zero, with interface outputs set to null.

#include <type_traits>
#include <utility>

#include "ostrel/Component.h"
#include "ostrel/Platform.h"
#include "ostrel/Slots.h"
#include "ostrel/String.h"
#include "ostrel/Vector.h"

namespace ostrel {

// The bound table, or null before the first successful OstrelLoadLibrary.
void* const* BoundTable();
void ReportUnbound(int slot);
void Report(const char* message);

template <class T> void ClearIfOut(T** out) {
    if (out)
        *out = nullptr;
}
template <class T> void ClearIfOut(const T&) {}

template <class F> struct Entry;
template <class R, class... P> struct Entry<R(P...)> {
    static R Call(int slot, P... params) {
        void* const* table = BoundTable();
        void* entry = table ? table[slot] : nullptr;
        if (!entry) {
            ReportUnbound(slot);
            (ClearIfOut(params), ...);
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return reinterpret_cast<R (*)(P...)>(entry)(params...);
    }
};

// Calls table entry N as the type both sides declare for it; the arguments convert to
// its parameters as in any call.
template <int N, class... A> decltype(auto) Forward(A&&... args) {
    static_assert(N >= 0 && N < kZelSlotCount);
    return Entry<typename zelSlot<N>::Type>::Call(N, std::forward<A>(args)...);
}

// The data words of the objects that hold them, as the slots take them.
struct Words {
    static zelStringData* Of(zelString& s) { return &s.m_data; }
    static const zelStringData* Of(const zelString& s) { return &s.m_data; }
    static zelStringArrayData* Of(zelStringArray& a) { return &a.m_data; }
    static const zelStringArrayData* Of(const zelStringArray& a) { return &a.m_data; }
    static zelVectorData* Of(zelVector& v) { return &v.m_data; }
    template <class T> static zelVectorData* Of(zelNumericArray<T>& v) { return &v.m_vec; }
    static zelDataBlockData* Of(zelDataBlock& b) { return &b.m_data; }
};

// Source names of the checks, as the reports give them.
inline constexpr const char* kSourceComponent = "Ostrel\\Component";
inline constexpr const char* kSourceDataBlock = "Ostrel\\data_block";
inline constexpr const char* kSourceFastMutex = "Ostrel\\FastMutex";
inline constexpr const char* kSourceGate = "Ostrel\\Gate";
inline constexpr const char* kSourceInit = "Ostrel\\Init";
inline constexpr const char* kSourceString = "Ostrel\\String";
inline constexpr const char* kSourceStringArray = "Ostrel\\StringArray";
inline constexpr const char* kSourceTrigger = "Ostrel\\Trigger";
inline constexpr const char* kSourceVector = "Ostrel\\Vector";
inline constexpr const char* kHeaderString = "zel/system/String";
inline constexpr const char* kHeaderStringArray = "zel/system/StringArray";
inline constexpr const char* kHeaderVector = "zel/system/Vector";
inline constexpr const char* kHeaderNumericArray = "zel/system/mt/NumericArray_impl";
inline constexpr const char* kHeaderSmartPointer = "zel/system/template/SmartPointer";
// The reports carry no function name; this stands in its place.
inline constexpr const char* kNoFunction = "(unknown)";

} // namespace ostrel

// Reports a failed check through zelAssertFailed; the value is the condition, so the
// caller can leave a bad argument alone after the report.
#define OSTREL_CHECK(condition, text, source)                                                      \
    ((condition) ? true : (zelAssertFailed(text, ::ostrel::kNoFunction, source, __LINE__), false))
