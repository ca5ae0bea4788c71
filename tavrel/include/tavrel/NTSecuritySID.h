#pragma once

// One security identifier, and whether an access token is an enabled member of it; the
// Administrators checks built on it.

#include "platform/Object.h"
#include "platform/Security.h"
#include "tavrel/Export.h"

class TAVREL_API CNTSecuritySID : public CObject {
    DECLARE_DYNAMIC(CNTSecuritySID)
public:
    CNTSecuritySID();
    ~CNTSecuritySID() override;
    CNTSecuritySID(const CNTSecuritySID&) = delete;
    CNTSecuritySID& operator=(const CNTSecuritySID&) = delete;

    void FreeSID();
    // NT authority with the two sub-authorities; the object stays empty on failure.
    void InitialiseBuiltinSID(DWORD first, DWORD second);
    void InitAdministratorsGroupSID();
    // TRUE when the token holds this SID as an enabled group (a deny-only one is not).
    BOOL TokenContainsThisSID(HANDLE token);

private:
    PSID m_pSID;
    BOOL m_systemAllocated;
};

TAVREL_API BOOL ntsec_IsTokenAdministrator(HANDLE token);
TAVREL_API BOOL ntsec_IsCurrentUserAdministrator();
