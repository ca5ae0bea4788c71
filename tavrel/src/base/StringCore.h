#pragma once

// The buffer handling that StringA and StringW share: one heap block of a 12-byte header
// and the characters, reference counted, copied on write and sized exactly to each
// request. In front of the header the block keeps what the heap made of the request (the
// characters it has room for, asked once), so that appends need not ask the heap again.
// Traits gives the character type, the header type and the class's static empty block,
// which is never written, counted or freed.

#include <malloc.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Exception.h"
#include "platform/Interlocked.h"

template <class Traits> struct CStringCore {
    using Char = typename Traits::Char;
    using Data = typename Traits::Data;

    // The whole block must fit the checked allocator's int size.
    static constexpr int kMaxLength = static_cast<int>((INT_MAX - sizeof(Data)) / sizeof(Char)) - 1;

    static Data* Header(const Char* chars) {
        return reinterpret_cast<Data*>(const_cast<Char*>(chars)) - 1;
    }
    static Char* Chars(Data* data) { return reinterpret_cast<Char*>(data + 1); }
    static Char* Empty() { return Traits::EmptyChars(); }

    // Other sharers may change the count at any time; a plain read would be a data race.
    static LONG Count(const Data* data) {
        return __atomic_load_n(&data->m_refCount, __ATOMIC_RELAXED);
    }
    static bool IsEmptyBlock(const Char* chars) { return chars == Empty(); }

    static void Move(Char* to, const Char* from, int count) {
        if (count > 0)
            std::memmove(to, from, static_cast<size_t>(count) * sizeof(Char));
    }

    // Copies 2 to 16 bytes as two overlapping fixed-width moves, every byte read before
    // any is written: the source may overlap the destination.
    static void MoveShort(void* to, const void* from, size_t bytes) {
        auto* out = static_cast<unsigned char*>(to);
        auto* in = static_cast<const unsigned char*>(from);
        if (bytes >= 8) {
            uint64_t head, tail;
            std::memcpy(&head, in, 8);
            std::memcpy(&tail, in + bytes - 8, 8);
            std::memcpy(out, &head, 8);
            std::memcpy(out + bytes - 8, &tail, 8);
        } else if (bytes >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, in, 4);
            std::memcpy(&tail, in + bytes - 4, 4);
            std::memcpy(out, &head, 4);
            std::memcpy(out + bytes - 4, &tail, 4);
        } else {
            uint16_t head, tail;
            std::memcpy(&head, in, 2);
            std::memcpy(&tail, in + bytes - 2, 2);
            std::memcpy(out, &head, 2);
            std::memcpy(out + bytes - 2, &tail, 2);
        }
    }

    // A text's length as a string length; longer than any buffer can be is exhaustion.
    static int CheckedLength(size_t length) {
        if (length > static_cast<size_t>(kMaxLength))
            AfxThrowMemoryException();
        return static_cast<int>(length);
    }

    static int BlockSize(int n) {
        return static_cast<int>(sizeof(Data) + (static_cast<size_t>(n) + 1) * sizeof(Char));
    }

    // The heap block's first bytes: the characters it has room for, or kRoomUnknown until
    // an append first asks. The header follows (16 bytes into the block, so the
    // characters keep the heap's alignment).
    static constexpr int kRoomUnknown = -1;
    static int* Room(Data* data) { return reinterpret_cast<int*>(data) - 1; }
    static size_t HeapBytes(int n) { return sizeof(int) + static_cast<size_t>(BlockSize(n)); }

    // Lengths are checked against kMaxLength before any block is asked for, so the heap is
    // called directly; only its refusal is left to report.
    static Data* HeapAllocate(int n) {
        auto* block = static_cast<int*>(std::malloc(HeapBytes(n)));
        if (block == nullptr)
            AfxThrowMemoryException();
        *block = kRoomUnknown;
        return reinterpret_cast<Data*>(block + 1);
    }
    // A block resized for an append is asked its room at once: the next append is
    // likely to fit it.
    static Data* HeapResize(Data* data, int n) {
        auto* block = static_cast<int*>(std::realloc(Room(data), HeapBytes(n)));
        if (block == nullptr)
            AfxThrowMemoryException();
        auto* resized = reinterpret_cast<Data*>(block + 1);
        *block = UsableRoom(resized);
        return resized;
    }
    static void HeapFree(Data* data) { std::free(Room(data)); }

    // The characters the heap block holds: the heap rounds requests up. The address
    // sanitizer's heap answers the requested size.
    static int UsableRoom(Data* data) {
        size_t bytes = malloc_usable_size(Room(data)) - sizeof(int) - sizeof(Data);
        size_t units = bytes / sizeof(Char) - 1;
        return units > static_cast<size_t>(kMaxLength) ? kMaxLength : static_cast<int>(units);
    }

    // Whether the heap block already has room for n characters, so that an append of a few
    // characters fits the block as it lies. The heap is asked once per block.
    static bool BlockHolds(Data* data, int n) {
        if (*Room(data) == kRoomUnknown)
            *Room(data) = UsableRoom(data);
        return n <= *Room(data);
    }

    // Whether text lies in the block of chars (it would move with the block).
    static bool Within(const Char* text, Char* chars) {
        auto p = reinterpret_cast<uintptr_t>(text);
        auto begin = reinterpret_cast<uintptr_t>(Header(chars));
        auto end = reinterpret_cast<uintptr_t>(chars + Header(chars)->m_allocLength + 1);
        return p >= begin && p < end;
    }

    // A new block with count 1 and length = allocated length = n; 0 gives the empty block.
    static Char* Allocate(int n) {
        if (n == 0)
            return Empty();
        if (n < 0 || n > kMaxLength)
            AfxThrowMemoryException();
        Data* data = HeapAllocate(n);
        data->m_refCount = 1;
        data->m_length = n;
        data->m_allocLength = n;
        Chars(data)[n] = 0;
        return Chars(data);
    }

    // Allocation for a sum of two lengths, which may exceed int.
    static Char* AllocateSum(int a, int b) {
        long long n = static_cast<long long>(a) + b;
        if (n > kMaxLength)
            AfxThrowMemoryException();
        return Allocate(static_cast<int>(n));
    }

    // Drops one share; a locked buffer (count -1) is freed as well. Leaves chars at the
    // empty block, so a later failed allocation leaves an empty string.
    static void Release(Char*& chars) {
        if (!IsEmptyBlock(chars)) {
            Data* data = Header(chars);
            if (InterlockedDecrement(&data->m_refCount) < 1)
                HeapFree(data);
        }
        chars = Empty();
    }

    static void SetLength(Char* chars, int n) {
        if (IsEmptyBlock(chars))
            return;
        Header(chars)->m_length = n;
        chars[n] = 0;
    }

    // A new buffer of exactly n characters copied from text (zeros kept).
    static Char* NewCopy(const Char* text, int n) {
        Char* chars = Allocate(n);
        Move(chars, text, n);
        return chars;
    }

    static Char* NewConcat(const Char* a, int na, const Char* b, int nb) {
        Char* chars = AllocateSum(na, nb);
        Move(chars, a, na);
        Move(chars + na, b, nb);
        return chars;
    }

    // Copy construction: one atomic increment when the source may be shared; the text of
    // a locked source (or the empty block) is copied.
    static Char* Share(Char* source) {
        Data* data = Header(source);
        if (Count(data) >= 0) {
            InterlockedIncrement(&data->m_refCount);
            return source;
        }
        return NewCopy(source, data->m_length);
    }

    // Assignment of another string's buffer.
    static void Assign(Char*& chars, Char* source) {
        if (chars == source)
            return;
        Data* mine = Header(chars);
        Data* theirs = Header(source);
        if ((Count(mine) < 0 && !IsEmptyBlock(chars)) || Count(theirs) < 0) {
            AssignCopy(chars, source, theirs->m_length);
            return;
        }
        InterlockedIncrement(&theirs->m_refCount);
        Release(chars);
        chars = source;
    }

    // Makes room for an assignment of n characters: an unshared buffer that is large
    // enough is kept, whatever its size.
    static void AllocBeforeWrite(Char*& chars, int n) {
        Data* data = Header(chars);
        if (Count(data) > 1 || n > data->m_allocLength) {
            Release(chars);
            chars = Allocate(n);
        }
    }

    static void AssignCopy(Char*& chars, const Char* text, int n) {
        Data* data = Header(chars);
        if (Count(data) > 1 || n > data->m_allocLength) {
            // The text may live in the buffer being released, so copy before releasing.
            Char* fresh = Allocate(n);
            Move(fresh, text, n);
            Release(chars);
            chars = fresh;
            return;
        }
        Move(chars, text, n);
        SetLength(chars, n);
    }

    // Before a change in place: a shared buffer becomes a private copy of the same length.
    static void CopyBeforeWrite(Char*& chars) {
        Data* data = Header(chars);
        if (Count(data) > 1) {
            Char* fresh = NewCopy(chars, data->m_length);
            Release(chars);
            chars = fresh;
        }
    }

    // Appends in place when the buffer is unshared and the text fits, otherwise into a
    // block of exactly the sum; a failed allocation leaves the string as it was. The
    // common case (the only owner, the text fits the block as it lies) is kept apart
    // from the rest, so that it needs no call and little of the stack.
    static void ConcatInPlace(Char*& chars, const Char* text, int n) {
        if (n <= 0)
            return;
        Data* data = Header(chars);
        int length = data->m_length;
        long long sum = static_cast<long long>(length) + n;
        // The room in front of the header is read only for a heap block (count 1); it is
        // never above kMaxLength, and unknown (below every sum) until first asked.
        if (Count(data) == 1 && (sum <= data->m_allocLength || sum <= *Room(data))) {
            // Past the allocated length, the heap block as it lies still has room: the
            // same result as a resize that keeps its place, without asking the heap.
            if (sum > data->m_allocLength)
                data->m_allocLength = static_cast<int>(sum);
            Put(chars, length, text, n);
            return;
        }
        ConcatSlowly(chars, text, n);
    }

    [[gnu::noinline]] static void ConcatSlowly(Char*& chars, const Char* text, int n) {
        Data* data = Header(chars);
        int length = data->m_length;
        long long sum = static_cast<long long>(length) + n;
        LONG count = Count(data);
        if (count > 1 || sum > data->m_allocLength) {
            if (count == 1 && sum <= kMaxLength && BlockHolds(data, static_cast<int>(sum))) {
                data->m_allocLength = static_cast<int>(sum);
            } else if (count == 1 && !Within(text, chars)) {
                // The only owner resizes its block, which the heap can often do in place.
                if (sum > kMaxLength)
                    AfxThrowMemoryException();
                data = HeapResize(data, static_cast<int>(sum));
                data->m_allocLength = static_cast<int>(sum);
                chars = Chars(data);
            } else {
                Char* fresh = NewConcat(chars, length, text, n);
                Release(chars);
                chars = fresh;
                return;
            }
        }
        Put(chars, length, text, n);
    }

    // Writes n characters of text at length and the new length and terminator, in a block
    // known to hold them. One character, the most frequent append, is a plain store, and a
    // piece of up to 16 bytes two overlapping moves through registers (both read before
    // either is written, as text may lie in the block).
    static void Put(Char* chars, int length, const Char* text, int n) {
        size_t bytes = static_cast<size_t>(n) * sizeof(Char);
        if (n == 1) {
            chars[length] = *text;
        } else if (bytes <= 16) {
            MoveShort(chars + length, text, bytes);
        } else {
            Move(chars + length, text, n);
        }
        SetLength(chars, length + n);
    }

    // A new buffer for the characters [first, first + count) after clamping.
    static Char* Mid(const Char* chars, int first, int count) {
        int length = Header(chars)->m_length;
        if (first < 0)
            first = 0;
        if (count < 0)
            count = 0;
        if (first > length)
            return Empty();
        if (count > length - first)
            count = length - first;
        return NewCopy(chars + first, count);
    }

    static Char* Left(const Char* chars, int count) {
        int length = Header(chars)->m_length;
        count = count < 0 ? 0 : (count > length ? length : count);
        return NewCopy(chars, count);
    }

    static Char* Right(const Char* chars, int count) {
        int length = Header(chars)->m_length;
        count = count < 0 ? 0 : (count > length ? length : count);
        return NewCopy(chars + length - count, count);
    }

    static Char* GetBuffer(Char*& chars, int minLength) {
        if (minLength < 0)
            minLength = 0;
        Data* data = Header(chars);
        if (Count(data) > 1 || minLength > data->m_allocLength) {
            int length = data->m_length;
            Char* fresh = Allocate(minLength > length ? minLength : length);
            Move(fresh, chars, length);
            SetLength(fresh, length);
            Release(chars);
            chars = fresh;
        }
        return chars;
    }

    static Char* GetBufferSetLength(Char*& chars, int length) {
        if (length < 0)
            length = 0;
        GetBuffer(chars, length);
        SetLength(chars, length);
        return chars;
    }

    // Fixes the length after direct writes. A negative length means up to the first
    // zero; neither the search nor the length goes beyond the buffer's room.
    static void ReleaseBuffer(Char*& chars, int newLength) {
        CopyBeforeWrite(chars);
        if (IsEmptyBlock(chars))
            return;
        int room = Header(chars)->m_allocLength;
        if (newLength < 0) {
            newLength = 0;
            while (newLength < room && chars[newLength] != 0)
                ++newLength;
        } else if (newLength > room) {
            newLength = room;
        }
        SetLength(chars, newLength);
    }

    static void FreeExtra(Char*& chars) {
        Data* data = Header(chars);
        if (data->m_length != data->m_allocLength) {
            Char* fresh = NewCopy(chars, data->m_length);
            Release(chars);
            chars = fresh;
        }
    }

    static Char* LockBuffer(Char*& chars) {
        GetBuffer(chars, 0);
        if (!IsEmptyBlock(chars))
            Header(chars)->m_refCount = -1;
        return chars;
    }

    // Only a locked buffer is unlocked: resetting the count of a shared buffer would free
    // it under its other owners.
    static void UnlockBuffer(Char* chars) {
        if (!IsEmptyBlock(chars) && Count(Header(chars)) == -1)
            Header(chars)->m_refCount = 1;
    }

    // A locked buffer stays with the string at length 0; any other goes.
    static void MakeEmpty(Char*& chars) {
        if (IsEmptyBlock(chars))
            return;
        if (Count(Header(chars)) < 0)
            SetLength(chars, 0);
        else
            Release(chars);
    }
};
