#pragma once

// The least of the automation types the system uses: VARIANT holding a BSTR.

#include "platform/Types.h"

using BSTR = WCHAR*;
using VARTYPE = USHORT;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        BSTR bstrVal;
        LONGLONG llVal;
    };
};

// A BSTR is preceded by its length in bytes and ends with a zero unit.
PLATFORM_API BSTR SysAllocString(const WCHAR* text);
PLATFORM_API BSTR SysAllocStringLen(const WCHAR* text, UINT length);
PLATFORM_API UINT SysStringLen(BSTR text);

PLATFORM_API void VariantInit(VARIANT* v);
PLATFORM_API HRESULT VariantClear(VARIANT* v);
