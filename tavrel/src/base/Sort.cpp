#include "tavrel/Sort.h"

#include <algorithm>
#include <cstddef>

#include "platform/Crt.h"

namespace {

constexpr int kStackSize = 30;    // pending ranges; the larger part is pushed, so enough
constexpr size_t kShortRange = 8; // ranges this small are sorted by selection

void SwapBytes(char* a, char* b, size_t width) {
    if (a == b)
        return;
    for (size_t i = 0; i < width; ++i) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

// Selection sort of [lo, hi]: the first greatest element goes to hi, then hi shrinks.
void ShortSort(char* lo, char* hi, size_t width, void* context, QuickSortCompare compare) {
    while (hi > lo) {
        char* max = lo;
        for (char* p = lo + width; p <= hi; p += width) {
            if (compare(context, p, max) > 0)
                max = p;
        }
        SwapBytes(max, hi, width);
        hi -= width;
    }
}

} // namespace

void QuickSort(void* base, unsigned count, unsigned width, void* context,
               QuickSortCompare compare) {
    if (count < 2 || width == 0)
        return;

    char* loStack[kStackSize];
    char* hiStack[kStackSize];
    int stackTop = 0;

    size_t w = width;
    char* lo = static_cast<char*>(base);
    char* hi = lo + w * (count - 1);

    for (;;) {
        size_t size = static_cast<size_t>(hi - lo) / w + 1;
        if (size <= kShortRange) {
            ShortSort(lo, hi, w, context, compare);
        } else {
            // The middle element becomes the pivot at lo.
            SwapBytes(lo + (size / 2) * w, lo, w);
            char* upper = lo;
            char* lower = hi + w;
            for (;;) {
                do {
                    upper += w;
                } while (upper <= hi && compare(context, upper, lo) <= 0);
                do {
                    lower -= w;
                } while (lower > lo && compare(context, lower, lo) >= 0);
                if (lower < upper)
                    break;
                SwapBytes(upper, lower, w);
            }
            SwapBytes(lo, lower, w);

            // [lo, lower - w] sorts before the pivot, [upper, hi] after it. Push the larger
            // part and go on with the smaller, so the stack holds at most log2(count).
            ptrdiff_t lowerBytes = lower - lo; // (elements below the pivot) * width
            ptrdiff_t upperBytes = hi - upper + static_cast<ptrdiff_t>(w);
            if (lowerBytes >= upperBytes) {
                if (lo + w < lower) {
                    loStack[stackTop] = lo;
                    hiStack[stackTop] = lower - w;
                    ++stackTop;
                }
                if (upper < hi) {
                    lo = upper;
                    continue;
                }
            } else {
                if (upper < hi) {
                    loStack[stackTop] = upper;
                    hiStack[stackTop] = hi;
                    ++stackTop;
                }
                if (lo + w < lower) {
                    hi = lower - w;
                    continue;
                }
            }
        }
        if (stackTop == 0)
            return;
        --stackTop;
        lo = loStack[stackTop];
        hi = hiStack[stackTop];
    }
}

void SortArray(CByteArray& array) {
    if (array.GetSize() >= 2)
        std::sort(array.begin(), array.end());
}

void SortArray(CArray<int, int>& array) {
    if (array.GetSize() >= 2)
        std::sort(array.begin(), array.end());
}

void SortArray(CStringArray& array) {
    if (array.GetSize() < 2)
        return;
    std::sort(array.begin(), array.end(), [](const CString& a, const CString& b) {
        return _mbsicmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(a)),
                        reinterpret_cast<const unsigned char*>(static_cast<const char*>(b))) < 0;
    });
}

void SortArray(CArray<StringA, const char*>& array) {
    if (array.GetSize() < 2)
        return;
    std::sort(array.begin(), array.end(),
              [](const StringA& a, const StringA& b) { return _stricmp(a, b) < 0; });
}

void SortArray(CArray<StringW, const WCHAR*>& array) {
    if (array.GetSize() < 2)
        return;
    std::sort(array.begin(), array.end(),
              [](const StringW& a, const StringW& b) { return _wcsicmp(a, b) < 0; });
}

DWORD Adler32Checksum(const BYTE* data, unsigned length) {
    constexpr DWORD kBase = 65521;    // the largest prime below 65536
    constexpr unsigned kBlock = 5552; // bytes that can be summed before s2 overflows 32 bits
    if (!data || length == 0)
        return 1;
    DWORD s1 = 1;
    DWORD s2 = 0;
    while (length > 0) {
        unsigned block = length < kBlock ? length : kBlock;
        length -= block;
        while (block-- > 0) {
            s1 += *data++;
            s2 += s1;
        }
        s1 %= kBase;
        s2 %= kBase;
    }
    return (s2 << 16) | s1;
}
