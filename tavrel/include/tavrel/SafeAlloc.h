#pragma once

// Checked heap allocation. Every function takes the caller's source file and line; a
// block is never null: exhaustion raises the framework's memory exception
// (AfxThrowMemoryException, caught as CMemoryException*). Blocks of this family are
// freed with safe_free (or resized with __safe_realloc), never with delete.

#include "platform/Types.h"
#include "tavrel/Export.h"

// A block of size bytes (a negative size cannot be met and raises).
TAVREL_API void* __safe_malloc(int size, const char* file, int line);

// The block resized, contents kept up to the smaller size; a null block is allocated
// afresh. On failure the old block is left untouched. A size of 0 gives a minimal
// block (the old one is resized, never freed here), so the result is never null and
// the caller still frees it exactly once.
TAVREL_API void* __safe_realloc(void* block, int size, const char* file, int line);

// Frees a block of this family; null is ignored.
TAVREL_API void safe_free(void* block);

// A new block holding a copy of size bytes of data.
TAVREL_API void* __safe_duplicate(const void* data, int size, const char* file, int line);

// A new block holding a copy of the text and its terminator (a null text is taken as
// empty).
TAVREL_API char* __safe_dupstring(const char* text, const char* file, int line);
TAVREL_API WCHAR* __safe_dupstring(const WCHAR* text, const char* file, int line);
