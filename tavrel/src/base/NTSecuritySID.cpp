/*
 * Holds one security identifier and tests whether a token carries it as an enabled group, which is
 * how the ntsec functions decide on administrator rights. They build the Administrators identifier
 * first and then search the token's group list for it. If building fails, the pointer stays null
 * and the search answers FALSE. m_systemAllocated has to change together with m_pSID, because it
 * chooses the routine that releases the memory.
 */
#include "tavrel/NTSecuritySID.h"

#include <cstddef>

#include "platform/Handle.h"
#include "platform/Thread.h"
#include "tavrel/SafeAlloc.h"

IMPLEMENT_DYNAMIC(CNTSecuritySID, CObject)

CNTSecuritySID::CNTSecuritySID() : m_pSID(nullptr), m_systemAllocated(FALSE) {}

CNTSecuritySID::~CNTSecuritySID() {
    FreeSID();
}

void CNTSecuritySID::FreeSID() {
    if (m_pSID) {
        if (m_systemAllocated)
            FreeSid(m_pSID);
        else
            safe_free(m_pSID);
    }
    m_pSID = nullptr;
    m_systemAllocated = FALSE;
}

void CNTSecuritySID::InitialiseBuiltinSID(DWORD first, DWORD second) {
    FreeSID();
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    // Only the first two subauthorities count. For the Administrators group they are 32 and 544,
    // giving S-1-5-32-544.
    if (AllocateAndInitializeSid(&authority, 2, first, second, 0, 0, 0, 0, 0, 0, &sid)) {
        m_pSID = sid;
        m_systemAllocated = TRUE;
    }
}

void CNTSecuritySID::InitAdministratorsGroupSID() {
    InitialiseBuiltinSID(SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS);
}

BOOL CNTSecuritySID::TokenContainsThisSID(HANDLE token) {
    if (!m_pSID)
        return FALSE;
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenGroups, nullptr, 0, &size) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return FALSE;
    // __safe_malloc is given an int, so a size above 0x7FFFFFFF would turn negative in the cast.
    if (size < sizeof(TOKEN_GROUPS) || size > 0x7FFFFFFF)
        return FALSE;
    auto* groups =
        static_cast<TOKEN_GROUPS*>(__safe_malloc(static_cast<int>(size), __FILE__, __LINE__));
    if (!GetTokenInformation(token, TokenGroups, groups, size, &size)) {
        safe_free(groups);
        return FALSE;
    }
    BOOL found = FALSE;
    const SID_AND_ATTRIBUTES* entries = groups->Groups;
    // Bounds the loop by the bytes received as well as by GroupCount. On a 64-bit build the header
    // takes 8 bytes and an entry 16, so 168 bytes allow at most 10 entries.
    const size_t fits = (size - offsetof(TOKEN_GROUPS, Groups)) / sizeof(SID_AND_ATTRIBUTES);
    // A group marked for deny only lacks SE_GROUP_ENABLED, so an administrator running with a
    // filtered token gets FALSE.
    for (DWORD i = 0; i < groups->GroupCount && i < fits && !found; ++i)
        found = EqualSid(entries[i].Sid, m_pSID) && (entries[i].Attributes & SE_GROUP_ENABLED);
    safe_free(groups);
    return found;
}

BOOL ntsec_IsTokenAdministrator(HANDLE token) {
    CNTSecuritySID administrators;
    administrators.InitAdministratorsGroupSID();
    return administrators.TokenContainsThisSID(token);
}

BOOL ntsec_IsCurrentUserAdministrator() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return FALSE;
    BOOL result = ntsec_IsTokenAdministrator(token);
    CloseHandle(token);
    return result;
}
