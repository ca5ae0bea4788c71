#pragma once

// Stream helpers of the record tests: the bytes a writer produces, and what a reader
// throws on given bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

using Bytes = std::vector<uint8_t>;

inline Bytes Written(const std::function<void(CStream&)>& write) {
    CMemoryStream stream(64, 4096);
    write(stream);
    const auto* data = static_cast<const uint8_t*>(stream.GetMemoryBufferPointer());
    return Bytes(data, data + stream.GetSize());
}

// The message of what reading the bytes throws; empty when nothing is thrown.
inline std::string ReadError(const Bytes& bytes, const std::function<void(CStream&)>& read) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    try {
        read(stream);
    } catch (CException* e) {
        std::string text(GetExceptionMsg(e));
        e->Delete();
        return text.empty() ? "<exception>" : text;
    }
    return "";
}

inline void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutU16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutText(Bytes& b, const std::u16string& s) {
    PutU16(b, static_cast<uint16_t>(s.size()));
    for (char16_t c : s)
        PutU16(b, c);
}

inline std::u16string Str(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}
