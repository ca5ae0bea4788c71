#pragma once

// What the memory and the global-memory stream share: their range and growth rules with
// their messages, and the bodies of their primitives. The two differ only in where their
// bytes live, so each supplies just Resize(capacity) for its own storage; the body reaches
// their fields (m_memory, kept in CStream for its inline writes, and m_growthStep) as their
// friend.

#include <algorithm>
#include <cstring>

#include "platform/Types.h"
#include "tavrel/ChainedException.h"
#include "TavrelStrings.h"

struct MemoryStreamBody {
    // Bytes that can be read are those below both the size and the capacity: a detached
    // stream keeps its size but no longer has the bytes.
    template <class Stream> static void Read(Stream& s, void* buffer, DWORD count) {
        DWORD end = std::min(s.m_memory.size, s.m_memory.capacity);
        if (s.m_memory.position > end || count > end - s.m_memory.position)
            ThrowChainedException(nullptr, IDS_MEMORY_STREAM_READ_PAST_END);
        // The position moves first so the copy is the last thing done.
        DWORD at = s.m_memory.position;
        s.m_memory.position += count;
        CopyBytes(buffer, s.m_memory.buffer + at, count);
    }

    // A write that fits is a short leaf; growing is left to the stream's GrowAndWrite, kept
    // out of line.
    template <class Stream> static void Write(Stream& s, const void* data, DWORD count) {
        ULONGLONG needed = static_cast<ULONGLONG>(s.m_memory.position) + count;
        if (needed > s.m_memory.capacity)
            return s.GrowAndWrite(data, count);
        DWORD at = s.m_memory.position;
        s.m_memory.position += count;
        if (s.m_memory.position > s.m_memory.size)
            s.m_memory.size = s.m_memory.position;
        CopyBytes(s.m_memory.buffer + at, data, count);
    }

    // Grows by whole steps (at least one) until the bytes fit, then writes them. A stream
    // that cannot grow, or whose storage refuses, throws unchanged.
    template <class Stream> static void GrowAndWrite(Stream& s, const void* data, DWORD count) {
        if (s.m_growthStep == 0)
            ThrowChainedException(nullptr, IDS_MEMORY_STREAM_GROWTH_DISABLED);
        ULONGLONG needed = static_cast<ULONGLONG>(s.m_memory.position) + count;
        ULONGLONG missing = needed > s.m_memory.capacity ? needed - s.m_memory.capacity : 1;
        ULONGLONG steps = (missing + s.m_growthStep - 1) / s.m_growthStep;
        s.Resize(s.m_memory.capacity + steps * s.m_growthStep);
        Write(s, data, count); // not again through a subclass
    }

    template <class Stream> static void Seek(Stream& s, DWORD position) {
        if (position > s.m_memory.size)
            ThrowChainedException(nullptr, IDS_MEMORY_STREAM_SEEK_INVALID);
        s.m_memory.position = position;
    }

    // Skips count in 32-bit unsigned arithmetic, so a step back below 0 lands beyond the
    // end; a valid target goes through the virtual SeekToPos.
    template <class Stream> static void Skip(Stream& s, int count) {
        DWORD target = s.m_memory.position + static_cast<DWORD>(count);
        if (target > s.m_memory.size)
            ThrowChainedException(nullptr, IDS_MEMORY_STREAM_SKIP_PAST_END);
        s.SeekToPos(target);
    }

private:
    // Most primitive calls move one typed value or a short text. Up to 64 bytes the copy is
    // two fixed-width moves that overlap in the middle (the first and the last bytes of the
    // width class), every load done before any store so overlapping ranges copy as memmove
    // would; no call into the C library and no buffer between.
    template <size_t Width> struct Chunk { unsigned char bytes[Width]; };
    template <size_t Width> static Chunk<Width> Load(const unsigned char* from) {
        Chunk<Width> chunk;
        std::memcpy(&chunk, from, Width);
        return chunk;
    }
    template <size_t Width> static void Store(unsigned char* to, const Chunk<Width>& chunk) {
        std::memcpy(to, &chunk, Width);
    }
    template <size_t Width>
    static void CopyPair(unsigned char* to, const unsigned char* from, DWORD count) {
        auto head = Load<Width>(from);
        auto tail = Load<Width>(from + count - Width);
        Store(to, head);
        Store(to + count - Width, tail);
    }

public:
    static void CopyBytes(void* destination, const void* source, DWORD count) {
        auto* to = static_cast<unsigned char*>(destination);
        const auto* from = static_cast<const unsigned char*>(source);
        if (count <= 16) {
            if (count >= 8)
                CopyPair<8>(to, from, count);
            else if (count >= 4)
                CopyPair<4>(to, from, count);
            else if (count >= 2)
                CopyPair<2>(to, from, count);
            else if (count == 1)
                *to = *from;
            // an empty stream may have no buffer at all, so nothing is touched for 0
        } else if (count <= 32) {
            CopyPair<16>(to, from, count);
        } else if (count <= 64) {
            // In 16-byte pieces, which stay in registers.
            auto a = Load<16>(from);
            auto b = Load<16>(from + 16);
            auto c = Load<16>(from + count - 32);
            auto d = Load<16>(from + count - 16);
            Store(to, a);
            Store(to + 16, b);
            Store(to + count - 32, c);
            Store(to + count - 16, d);
        } else {
            std::memmove(to, from, count);
        }
    }
};
