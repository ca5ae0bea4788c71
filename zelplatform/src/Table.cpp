// The table of entry points that "glue_binding_point" hands out.
#include <cstdint>
#include <mutex>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

// Every slot without an implementation of its own lands here: it takes no argument,
// touches nothing and answers 0, which its caller reads as false, 0 or null.
std::uintptr_t Unoffered() {
    return 0;
}

// Slots whose interface output must read null when the slot offers nothing.
void NoObject(void** out) {
    if (out)
        *out = nullptr;
}
bool NoNamedObject(const char*, void** out) {
    NoObject(out);
    return false;
}
bool NoComponent(const char*, const char*, void** out) {
    NoObject(out);
    return false;
}
bool NoStreamingTarget(const char*, bool, void** out) {
    NoObject(out);
    return false;
}

void* g_table[kSlotCount];

void BuildTable() {
    for (void*& entry : g_table)
        entry = reinterpret_cast<void*>(&Unoffered);
    Put(g_table, 110, &NoObject); // error builder
    Put(g_table, 125, &NoObject); // configuration pack
    Put(g_table, 128, &NoNamedObject);
    Put(g_table, 129, &NoComponent);
    Put(g_table, 175, &NoObject); // attribute set
    Put(g_table, 181, &NoObject); // map of texts to pointers
    Put(g_table, 183, &NoObject); // map of texts to numbers
    Put(g_table, 263, &NoObject); // read-write lock
    Put(g_table, 374, &NoNamedObject);
    Put(g_table, 375, &NoStreamingTarget);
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
