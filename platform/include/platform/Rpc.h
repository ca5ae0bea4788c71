#pragma once

// UUIDs as the RPC run-time made and wrote them: random ids, and the text form of 36
// characters, lower-case hexadecimal with hyphens and no braces
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx").

#include "platform/Types.h"

using UUID = GUID;
using RPC_STATUS = LONG;
using RPC_WSTR = WCHAR*;

inline constexpr RPC_STATUS RPC_S_OK = 0;
inline constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
inline constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;

// A new random id (version 4, variant bits 10).
PLATFORM_API RPC_STATUS UuidCreate(UUID* uuid);
// The text form in a new buffer that the caller frees with RpcStringFreeW.
PLATFORM_API RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
// Either case. A null text gives the nil id; anything but the exact 36-character form is
// RPC_S_INVALID_STRING_UUID and leaves the output untouched.
PLATFORM_API RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid);
// Frees a text of UuidToStringW and nulls the caller's pointer.
PLATFORM_API RPC_STATUS RpcStringFreeW(RPC_WSTR* text);
