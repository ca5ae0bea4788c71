/*
 * Makes random UUIDs and converts them to and from the 36-character text form. UuidBytes and the
 * parser share one byte order, that of the text, so a value survives the round trip whatever the
 * host's byte order. Text from UuidToStringW lives on the malloc heap and belongs to the caller
 * until RpcStringFreeW releases it.
 */
#include "platform/Rpc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr int kTextLength = 36;

int HexValue(WCHAR c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Positions in the text for groups of 8, 4, 4, 4 and 12 digits.
bool IsHyphenAt(int i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

// The 16 bytes in the order the text spells them.
void UuidBytes(const UUID& u, BYTE bytes[16]) {
    // Shifts take the high byte first, so a Data1 of 0x12345678 gives 12 34 56 78 on any host.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(u.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<BYTE>(u.Data2 >> 8);
    bytes[5] = static_cast<BYTE>(u.Data2);
    bytes[6] = static_cast<BYTE>(u.Data3 >> 8);
    bytes[7] = static_cast<BYTE>(u.Data3);
    std::memcpy(bytes + 8, u.Data4, 8);
}

} // namespace

RPC_STATUS UuidCreate(UUID* uuid) {
    if (!uuid)
        return RPC_S_INVALID_STRING_UUID;
    // Straight from the system's entropy: no generator state to repeat across a fork.
    BYTE random[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all 16 are there.
    while (got < sizeof random) {
        ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return RPC_S_OUT_OF_MEMORY;
        }
        got += static_cast<size_t>(n);
    }
    ULONGLONG high = 0;
    ULONGLONG low = 0;
    for (int i = 0; i < 8; ++i) {
        high = (high << 8) | random[i];
        low = (low << 8) | random[8 + i];
    }
    uuid->Data1 = static_cast<DWORD>(high >> 32);
    uuid->Data2 = static_cast<WORD>(high >> 16);
    // The top four bits hold version 4, the random kind, so the third group of the text starts
    // with 4.
    uuid->Data3 = static_cast<WORD>((high & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        uuid->Data4[i] = static_cast<BYTE>(low >> (56 - 8 * i));
    // The top two bits become binary 10, the standard variant; the fourth group then starts with
    // 8, 9, a or b.
    uuid->Data4[0] = static_cast<BYTE>((uuid->Data4[0] & 0x3F) | 0x80);
    return RPC_S_OK;
}

RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text) {
    if (!uuid || !text)
        return RPC_S_INVALID_STRING_UUID;
    // Must come from malloc, because RpcStringFreeW hands it to free.
    auto* out = static_cast<WCHAR*>(std::malloc((kTextLength + 1) * sizeof(WCHAR)));
    if (!out)
        return RPC_S_OUT_OF_MEMORY;
    BYTE bytes[16];
    UuidBytes(*uuid, bytes);
    int pos = 0;
    for (int b = 0; b < 16; ++b) {
        // Hyphens before these bytes land at the positions IsHyphenAt expects.
        if (b == 4 || b == 6 || b == 8 || b == 10)
            out[pos++] = '-';
        out[pos++] = static_cast<WCHAR>(kHex[bytes[b] >> 4]);
        out[pos++] = static_cast<WCHAR>(kHex[bytes[b] & 15]);
    }
    out[pos] = 0;
    *text = out;
    return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid) {
    if (!uuid)
        return RPC_S_INVALID_STRING_UUID;
    // A null text is no error: it gives the nil UUID.
    if (!text) {
        *uuid = UUID{};
        return RPC_S_OK;
    }
    BYTE bytes[16];
    int b = 0;
    for (int i = 0; i < kTextLength;) {
        if (IsHyphenAt(i)) {
            if (text[i] != '-')
                return RPC_S_INVALID_STRING_UUID;
            ++i;
            continue;
        }
        // The terminator is no digit, so a short text stops here before reading past it.
        int hi = HexValue(text[i]);
        if (hi < 0)
            return RPC_S_INVALID_STRING_UUID;
        // Within the text, since a digit at i means the terminator has not been reached. Each
        // group has an even number of digits, so a pair never spans a hyphen.
        int lo = HexValue(text[i + 1]);
        if (lo < 0)
            return RPC_S_INVALID_STRING_UUID;
        bytes[b++] = static_cast<BYTE>(hi * 16 + lo);
        i += 2;
    }
    // Rejects anything after the 36th character. The output is written only after this check, so a
    // failed parse leaves it unchanged.
    if (text[kTextLength] != 0)
        return RPC_S_INVALID_STRING_UUID;
    UUID u;
    u.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    u.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    u.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::memcpy(u.Data4, bytes + 8, 8);
    *uuid = u;
    return RPC_S_OK;
}

// Nulls the caller's pointer, so a second call on the same variable does nothing.
RPC_STATUS RpcStringFreeW(RPC_WSTR* text) {
    if (text) {
        std::free(*text);
        *text = nullptr;
    }
    return RPC_S_OK;
}
