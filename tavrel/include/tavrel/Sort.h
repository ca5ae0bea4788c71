#pragma once

// A quicksort over fixed-size elements with a caller context for the comparison, the
// ready-made ascending sorts of the framework's and the library's arrays, and the
// Adler-32 checksum.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

// Negative when a sorts before b, 0 when equal, positive when after.
using QuickSortCompare = int (*)(void* context, const void* a, const void* b);

// Sorts count elements of width bytes in place (not stable); nothing happens for fewer
// than two elements or a width of 0.
TAVREL_API void QuickSort(void* base, unsigned count, unsigned width, void* context,
                          QuickSortCompare compare);

// Ascending sorts in place; arrays of fewer than two elements are left alone.
TAVREL_API void SortArray(CByteArray& array);                    // by unsigned value
TAVREL_API void SortArray(CArray<int, int>& array);              // by signed value
TAVREL_API void SortArray(CStringArray& array);                  // _mbsicmp
TAVREL_API void SortArray(CArray<StringA, const char*>& array);  // _stricmp
TAVREL_API void SortArray(CArray<StringW, const WCHAR*>& array); // _wcsicmp

// The Adler-32 checksum of RFC 1950; 1 for a null pointer or a length of 0.
TAVREL_API DWORD Adler32Checksum(const BYTE* data, unsigned length);
