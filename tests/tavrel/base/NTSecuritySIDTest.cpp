/*
 * Checks how group facts in a token decide administrator status, and how the current-user query
 * follows a replaceable platform check. Tokens are built from lists of authority, subauthorities
 * and attributes, so no real account is involved.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/Handle.h"
#include "platform/HostSettings.h"
#include "tavrel/NTSecuritySID.h"

namespace {

constexpr SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;

TEST(NTSecuritySID, EmptyObjectLeavesTheTokenAlone) {
    CNTSecuritySID sid;
    // The sentinel must survive the call: an empty object has to answer FALSE before it touches
    // the bogus handle.
    SetLastError(1234);
    EXPECT_FALSE(sid.TokenContainsThisSID(reinterpret_cast<HANDLE>(0x7777)));
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(NTSecuritySID, AdministratorMeansAnEnabledMembership) {
    const DWORD enabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    struct Case {
        const char* what;
        std::vector<TOKEN_GROUP_FACT> groups;
        BOOL administrator;
    };
    // Membership needs the exact SID and the enabled attribute. {32, 544, 0} starts with the right
    // subauthorities but has a third, so comparing only a prefix would wrongly accept it.
    const Case cases[] = {
        {"enabled member", {{kNt, {32, 545}, enabled}, {kNt, {32, 544}, enabled}}, TRUE},
        {"deny-only member", {{kNt, {32, 544}, SE_GROUP_USE_FOR_DENY_ONLY}}, FALSE},
        {"member not enabled", {{kNt, {32, 544}, SE_GROUP_ENABLED_BY_DEFAULT}}, FALSE},
        {"users only", {{kNt, {32, 545}, enabled}}, FALSE},
        {"longer SID", {{kNt, {32, 544, 0}, enabled}}, FALSE},
        {"no groups", {}, FALSE},
    };
    for (const Case& c : cases) {
        HANDLE token = CreateTokenWithGroups(c.groups);
        ASSERT_NE(token, nullptr) << c.what;
        EXPECT_EQ(ntsec_IsTokenAdministrator(token), c.administrator) << c.what;
        CloseHandle(token);
    }
    EXPECT_FALSE(ntsec_IsTokenAdministrator(reinterpret_cast<HANDLE>(0x7777)));
}

TEST(NTSecuritySID, CurrentUserFollowsThePlatform) {
    for (BOOL admin : {TRUE, FALSE}) {
        // The unary plus turns each lambda into a plain function pointer, giving both branches one
        // type. The previous check is put back afterwards so later tests don't inherit this one.
        ADMINISTRATORS_CHECK before = SetAdministratorsCheck(
            admin ? +[]() -> BOOL { return TRUE; } : +[]() -> BOOL { return FALSE; });
        EXPECT_EQ(ntsec_IsCurrentUserAdministrator(), admin);
        SetAdministratorsCheck(before);
    }
}

} // namespace
