/*
 * Allocates and measures length-prefixed BSTR strings and resets VARIANT values that may own one.
 * The length travels in the block itself, so freeing or measuring a string first steps back over
 * the prefix to the start of the allocation.
 */
#include "platform/Variant.h"

#include <cstdlib>
#include <cstring>

#include "platform/Crt.h"

// Layout: a 32-bit byte count, then the units and a zero unit; a BSTR points at the units.
BSTR SysAllocStringLen(const WCHAR* text, UINT length) {
    auto* block = static_cast<char*>(std::malloc(sizeof(DWORD) + (length + 1) * sizeof(WCHAR)));
    if (!block)
        return nullptr;
    DWORD bytes = length * static_cast<DWORD>(sizeof(WCHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    auto* units = reinterpret_cast<WCHAR*>(block + sizeof(DWORD));
    if (text)
        std::memcpy(units, text, length * sizeof(WCHAR));
    else
        std::memset(units, 0, length * sizeof(WCHAR));
    units[length] = 0;
    return units;
}

BSTR SysAllocString(const WCHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(wcslen(text)));
}

namespace {

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<char*>(text) - sizeof(DWORD));
}

} // namespace

UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    DWORD bytes;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(DWORD), sizeof bytes);
    // The prefix leaves out the terminator and zeros inside the text still count: with 2-byte
    // units, a prefix of 10 gives 5.
    return bytes / sizeof(WCHAR);
}

void VariantInit(VARIANT* v) {
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    // The reset drops the freed pointer, so a second clear finds no string to free.
    VariantInit(v);
    return S_OK;
}
