/*
 * Checks that security identifiers have the standard byte layout and compare by content, and that
 * the process token's groups follow an installed administrators check. The first test builds
 * identifiers, compares them and frees them. The second swaps in a check, opens the token, sizes a
 * buffer by asking twice, and searches the groups for the administrators identifier. The check is
 * process-wide, so the former one is put back after each case.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Handle.h"
#include "platform/HostSettings.h"
#include "platform/Security.h"
#include "platform/Thread.h"

namespace {

TEST(Security, SidsAreBinaryAndCompareByBytes) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
    // Revision 1, two sub-authorities, the authority 5 in six bytes with the highest first, then
    // each sub-authority with the lowest first: 544 is 0x220, stored as 0x20, 2, 0, 0.
    const unsigned char expected[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0};
    EXPECT_EQ(std::memcmp(admins, expected, sizeof expected), 0);

    PSID same = nullptr;
    PSID users = nullptr;
    PSID longer = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &same));
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 545, 0, 0, 0, 0, 0, 0, &users));
    // Shares its first two sub-authorities with admins, so only the count and the extra value tell
    // them apart.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 3, 32, 544, 0, 0, 0, 0, 0, 0, &longer));
    EXPECT_TRUE(EqualSid(admins, same));
    EXPECT_FALSE(EqualSid(admins, users));
    EXPECT_FALSE(EqualSid(admins, longer));
    EXPECT_FALSE(EqualSid(admins, nullptr));

    PSID none = nullptr;
    // An identifier holds at most eight sub-authorities, so nine is refused.
    EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &none));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (PSID sid : {admins, same, users, longer})
        EXPECT_EQ(FreeSid(sid), nullptr);
}

TEST(Security, TokenGroupsFollowTheAdministratorsCheck) {
    struct Case {
        ADMINISTRATORS_CHECK check;
        DWORD attributes;
    };
    const Case cases[] = {
        {[]() -> BOOL { return TRUE; }, SE_GROUP_ENABLED},
        {[]() -> BOOL { return FALSE; }, SE_GROUP_USE_FOR_DENY_ONLY},
    };
    for (const Case& c : cases) {
        ADMINISTRATORS_CHECK before = SetAdministratorsCheck(c.check);
        HANDLE token = nullptr;
        ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
        DWORD size = 0;
        // The call without a buffer fails but still writes the size needed, which the next lines
        // allocate.
        EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &size));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<unsigned char> buffer(size);
        EXPECT_FALSE(GetTokenInformation(token, TokenGroups, buffer.data(), size - 1, &size));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
        auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
        const SID_AND_ATTRIBUTES* entries = groups->Groups;
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        PSID admins = nullptr;
        ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, 32, 544, 0, 0, 0, 0, 0, 0, &admins));
        int found = 0;
        for (DWORD i = 0; i < groups->GroupCount; ++i) {
            if (EqualSid(entries[i].Sid, admins)) {
                ++found;
                // Masked to the two bits under test, so other attributes may be present.
                EXPECT_EQ(entries[i].Attributes & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY),
                          c.attributes);
            }
        }
        // Without this count, a token lacking the group would pass the loop unnoticed.
        EXPECT_EQ(found, 1);
        FreeSid(admins);
        EXPECT_TRUE(CloseHandle(token));
        SetAdministratorsCheck(before);
    }
}

} // namespace
