#pragma once

// GUIDs in their registry text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", 38
// characters, upper-case hexadecimal when written, either case when read.

#include "platform/Types.h"

using LPOLESTR = WCHAR*;
using LPCOLESTR = const WCHAR*;

inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// The text form in a buffer that the caller frees with CoTaskMemFree.
PLATFORM_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
// CO_E_CLASSSTRING for anything but the exact form (the output is then zeroed).
PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);

PLATFORM_API void CoTaskMemFree(LPVOID memory);
