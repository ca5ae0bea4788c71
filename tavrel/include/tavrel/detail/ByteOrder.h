#pragma once

// Little-endian coding of stored values, and a GUID in its stored 16-byte form (Data1,
// Data2, Data3 little-endian, then Data4 as it lies). Every stored format of the library
// goes through these, whatever the host's byte order. Not part of the interface: it is
// installed only because the stream's inline typed operations use it.

#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/Types.h"

namespace ByteOrder {

// On a little-endian host a value's memory is its stored form; copying it whole lets
// the compiler use a single load or store.
template <class T> void PutLittleEndian(BYTE* out, T value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, sizeof(T));
    } else {
        for (size_t i = 0; i < sizeof(T); ++i)
            out[i] = static_cast<BYTE>(static_cast<ULONGLONG>(value) >> (8 * i));
    }
}

template <class T> T GetLittleEndian(const BYTE* in) {
    if constexpr (std::endian::native == std::endian::little) {
        T value;
        std::memcpy(&value, in, sizeof(T));
        return value;
    } else {
        ULONGLONG value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<ULONGLONG>(in[i]) << (8 * i);
        return static_cast<T>(value);
    }
}

inline void PutGuid(BYTE* out, const GUID& guid) {
    PutLittleEndian(out, guid.Data1);
    PutLittleEndian(out + 4, guid.Data2);
    PutLittleEndian(out + 6, guid.Data3);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = guid.Data4[i];
}

inline GUID GetGuid(const BYTE* in) {
    GUID guid;
    guid.Data1 = GetLittleEndian<DWORD>(in);
    guid.Data2 = GetLittleEndian<WORD>(in + 4);
    guid.Data3 = GetLittleEndian<WORD>(in + 6);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = in[8 + i];
    return guid;
}

} // namespace ByteOrder
