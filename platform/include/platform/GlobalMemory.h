#pragma once

// Win32 global memory: blocks reached through a handle of their own table, locked to
// get their address. Every block behaves as a moveable one (the handle is never the
// block's address) and may move whenever it is resized while unlocked. A block holds at
// most 2 GB - 1 bytes, as a 32-bit process could; larger requests fail with
// ERROR_NOT_ENOUGH_MEMORY.

#include "platform/Types.h"

using HGLOBAL = HANDLE;

inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_DDESHARE = 0x2000;
inline constexpr UINT GMEM_SHARE = 0x2000;

// A new unlocked block; null with the last error set on failure.
PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);

// The block's address, counting one lock more; null with ERROR_INVALID_HANDLE.
PLATFORM_API LPVOID GlobalLock(HGLOBAL block);

// Counts one lock less: TRUE while locks remain; FALSE with ERROR_SUCCESS when the last
// one went, FALSE with ERROR_NOT_LOCKED for a block that was not locked.
PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);

// Resizes the block (contents kept up to the smaller size; with GMEM_ZEROINIT the new
// bytes are zero) and returns its handle, the same one. A locked block does not move:
// it can only shrink. Null with the last error set on failure; the block is then as it
// was.
PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);

// The block's size in bytes; 0 with ERROR_INVALID_HANDLE.
PLATFORM_API SIZE_T GlobalSize(HGLOBAL block);

// Frees the block, locked or not: null on success, the handle with
// ERROR_INVALID_HANDLE when it names no block.
PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);
