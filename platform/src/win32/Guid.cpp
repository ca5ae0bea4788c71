/*
 * Converts class identifiers to and from the 38-character braced text form. Both directions go
 * through a 16-byte array in text order, which keeps the result independent of the machine's byte
 * order. The text StringFromCLSID returns belongs to the caller, who releases it with
 * CoTaskMemFree.
 */
#include "platform/Guid.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(WCHAR c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The 16 bytes in the order the text spells them.
void GuidBytes(const GUID& g, BYTE bytes[16]) {
    // Highest byte first: 0x12345678 gives 12, 34, 56, 78.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(g.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<BYTE>(g.Data2 >> 8);
    bytes[5] = static_cast<BYTE>(g.Data2);
    bytes[6] = static_cast<BYTE>(g.Data3 >> 8);
    bytes[7] = static_cast<BYTE>(g.Data3);
    std::memcpy(bytes + 8, g.Data4, 8);
}

// Positions of the hyphens in the 38-character form; every other inner position holds a
// digit.
bool IsHyphenAt(int i) {
    return i == 9 || i == 14 || i == 19 || i == 24;
}

LPVOID CoTaskMemAlloc(SIZE_T size) {
    return std::malloc(size ? size : 1);
}

} // namespace

void CoTaskMemFree(LPVOID memory) {
    std::free(memory);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text)
        return E_INVALIDARG;
    // 32 digits, 4 hyphens, 2 braces and the terminator make 39.
    auto* out = static_cast<WCHAR*>(CoTaskMemAlloc(39 * sizeof(WCHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    BYTE bytes[16];
    GuidBytes(clsid, bytes);
    int pos = 0;
    out[pos++] = '{';
    for (int b = 0; b < 16; ++b) {
        // Hyphens before these bytes land at positions 9, 14, 19 and 24, the ones IsHyphenAt
        // names.
        if (b == 4 || b == 6 || b == 8 || b == 10)
            out[pos++] = '-';
        out[pos++] = static_cast<WCHAR>(kHex[bytes[b] >> 4]);
        out[pos++] = static_cast<WCHAR>(kHex[bytes[b] & 15]);
    }
    out[pos++] = '}';
    out[pos] = 0;
    *text = out;
    return S_OK;
}

// The output is cleared before the text is looked at, so malformed or null text leaves an all-zero
// identifier.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID{};
    if (!text)
        return CO_E_CLASSSTRING;
    // Finding an early terminator first keeps the fixed indexes below, up to 38, inside a short
    // string.
    for (int i = 0; i < 38; ++i)
        if (text[i] == 0)
            return CO_E_CLASSSTRING;
    if (text[0] != '{' || text[37] != '}' || text[38] != 0)
        return CO_E_CLASSSTRING;
    BYTE bytes[16];
    int b = 0;
    for (int i = 1; i < 37;) {
        if (IsHyphenAt(i)) {
            if (text[i] != '-')
                return CO_E_CLASSSTRING;
            ++i;
            continue;
        }
        int hi = HexValue(text[i]);
        int lo = HexValue(text[i + 1]);
        if (hi < 0 || lo < 0 || IsHyphenAt(i + 1))
            return CO_E_CLASSSTRING;
        // "A7" gives 10 * 16 + 7 = 167, or 0xA7.
        bytes[b++] = static_cast<BYTE>(hi * 16 + lo);
        i += 2;
    }
    CLSID g;
    // The DWORD casts come before the shifts so that a first byte of 0x80 or more does not shift
    // into the sign bit of an int.
    g.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    *clsid = g;
    return S_OK;
}
