#pragma once

// Security identifiers and access tokens, in the binary shapes the NT calls used. A SID is
// a revision byte (1), a count of sub-authorities, a six-byte authority (big-endian) and
// the sub-authorities as 32-bit values. The process's token holds Everyone, Users and the
// built-in Administrators group; Administrators is enabled when the user counts as a local
// administrator (root, or a member of the group RAVLIN_ADMIN_GROUP names; see
// SetAdministratorsCheck), and otherwise present for denial only, as on a system with
// restricted tokens.

#include "platform/Types.h"

using PSID = void*;

struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
inline constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;

inline constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
inline constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
inline constexpr DWORD SE_GROUP_ENABLED = 0x00000004;
inline constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x00000010;

inline constexpr DWORD TOKEN_QUERY = 0x0008;

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};
struct TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
};

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2 };

// A SID of 1 to 8 sub-authorities, freed with FreeSid. FALSE with ERROR_INVALID_PARAMETER
// for another count or a null output.
PLATFORM_API BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count,
                                           DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3,
                                           DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7,
                                           PSID* sid);
// Always null.
PLATFORM_API LPVOID FreeSid(PSID sid);
// Whether two SIDs are the same, byte for byte. FALSE for a null one.
PLATFORM_API BOOL EqualSid(PSID first, PSID second);

// The token of the current process (GetCurrentProcess() only); closed with CloseHandle.
PLATFORM_API BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);

// TokenGroups only. The record and the SIDs it points to are written into one buffer of
// the size *needed reports; a null buffer or a small size gives FALSE with
// ERROR_INSUFFICIENT_BUFFER and that size.
PLATFORM_API BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID buffer,
                                      DWORD size, DWORD* needed);
