#pragma once

// The 6-byte commands the handlers send.

#include "platform/Types.h"

inline constexpr BYTE kScsiRead6 = 0x08;
inline constexpr BYTE kScsiWrite6 = 0x0A;
inline constexpr BYTE kScsiInquiry = 0x12;
inline constexpr DWORD kScsiInquiryLength = 36;
// A 6-byte READ or WRITE carries 24 bits of length.
inline constexpr DWORD kScsiMaxLength6 = 0x1000000;

// READ or WRITE: the operation, 0, then the length's bits 16-23, 8-15 and 0-7, then 0.
inline void MakeTransferCdb(BYTE* cdb, BYTE operation, DWORD length) {
    cdb[0] = operation;
    cdb[1] = 0;
    cdb[2] = static_cast<BYTE>(length >> 16);
    cdb[3] = static_cast<BYTE>(length >> 8);
    cdb[4] = static_cast<BYTE>(length);
    cdb[5] = 0;
}
