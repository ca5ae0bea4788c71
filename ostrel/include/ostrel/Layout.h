#pragma once

// The data words of the Zel Platform's strings, string arrays and vectors. The objects
// live in the caller's memory and the platform reads and writes these words directly,
// so Ostrel and the platform share this layout.

#include <cstdint>

struct zelStringData {
    char* psz;              // the bytes, always followed by a zero byte
    std::int32_t length;    // bytes, without the terminating zero
    std::uint32_t platform; // kept by the platform alone
};

struct zelStringArrayData {
    char** items; // the items' texts, each with its terminating zero
    std::uint32_t count;
    std::uint32_t platform; // kept by the platform alone
};

struct zelVectorData {
    void* data;               // the elements, contiguous in index order
    std::uint32_t count;      // elements
    std::uint32_t chunk_size; // bytes per element, fixed at construction
    std::uint32_t alloc;      // elements the data buffer holds
    std::uint32_t platform;   // kept by the platform alone
};

struct zelDataBlockData {
    void* data;
    std::uint32_t size;
};

namespace ostrel {
// Ostrel's way to the data words of the objects that hold them, to hand to the platform.
struct Words;
} // namespace ostrel
