/*
 * Builds SIDs in their binary form and answers token queries about group membership. MakeSid is
 * the shared builder: AllocateAndInitializeSid copies its result to the heap for the caller, while
 * ProcessGroups and CreateTokenWithGroups put it into token groups. A token is a kernel object
 * with a fixed list of groups; its handle, from OpenProcessToken or CreateTokenWithGroups, goes to
 * GetTokenInformation, which copies the list into the caller's buffer. EqualSid can then compare a
 * SID found there with one the caller made.
 */
#include "platform/Security.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "win32/Administrators.h"
#include "platform/Thread.h"
#include "win32/KernelObject.h"

namespace {

constexpr BYTE kSidRevision = 1;
constexpr size_t kSidHeader = 8;

// One revision byte, one count byte, six authority bytes, then four bytes for each sub-authority:
// two of them make 8 + 4 * 2 = 16 bytes. The count has to fit in one byte; the callers hold it to
// 8.
std::vector<BYTE> MakeSid(const SID_IDENTIFIER_AUTHORITY& authority, const DWORD* subs,
                          size_t count) {
    std::vector<BYTE> sid(kSidHeader + 4 * count);
    sid[0] = kSidRevision;
    sid[1] = static_cast<BYTE>(count);
    std::memcpy(&sid[2], authority.Value, 6);
    for (size_t i = 0; i < count; ++i) {
        // Sub-authorities are in the machine's order, as the system kept them.
        std::memcpy(&sid[kSidHeader + 4 * i], &subs[i], 4);
    }
    return sid;
}

size_t SidLength(PSID sid) {
    return kSidHeader + 4 * static_cast<const BYTE*>(sid)[1];
}

class CTokenObject final : public CKernelObject {
public:
    struct Group {
        std::vector<BYTE> sid;
        DWORD attributes;
    };
    explicit CTokenObject(std::vector<Group> groups) : m_groups(std::move(groups)) {}
    // Does not change after construction, so GetTokenInformation reads it without a lock.
    const std::vector<Group> m_groups;
};

// The administrators group is listed either way. For others it is marked deny-only, so membership
// shows in the attributes, not in the SID being present.
std::vector<CTokenObject::Group> ProcessGroups() {
    static const SID_IDENTIFIER_AUTHORITY world = {{0, 0, 0, 0, 0, 1}};
    const DWORD everyone[] = {0};
    const DWORD users[] = {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS};
    const DWORD admins[] = {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS};
    const DWORD enabled = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    return {
        {MakeSid(world, everyone, 1), enabled},
        {MakeSid(SECURITY_NT_AUTHORITY, users, 2), enabled},
        {MakeSid(SECURITY_NT_AUTHORITY, admins, 2),
         IsLocalAdministrator() ? enabled : SE_GROUP_USE_FOR_DENY_ONLY},
    };
}

HANDLE RegisterToken(std::vector<CTokenObject::Group> groups) {
    try {
        return RegisterKernelObject(std::make_shared<CTokenObject>(std::move(groups)));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

} // namespace

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0,
                              DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4, DWORD sub5,
                              DWORD sub6, DWORD sub7, PSID* sid) {
    if (!authority || !sid || count == 0 || count > 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD subs[8] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
    std::vector<BYTE> bytes = MakeSid(*authority, subs, count);
    // Taken with malloc because FreeSid gives it back with free; the two must change together.
    void* block = std::malloc(bytes.size());
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(block, bytes.data(), bytes.size());
    *sid = block;
    return TRUE;
}

LPVOID FreeSid(PSID sid) {
    std::free(sid);
    return nullptr;
}

BOOL EqualSid(PSID first, PSID second) {
    if (!first || !second)
        return FALSE;
    // Lengths are compared first, so memcmp stays inside both SIDs.
    size_t length = SidLength(first);
    return length == SidLength(second) && std::memcmp(first, second, length) == 0;
}

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A token describes this process only, and its groups are fixed at the moment of opening.
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *token = RegisterToken(ProcessGroups());
    return *token ? TRUE : FALSE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what, LPVOID buffer, DWORD size,
                         DWORD* needed) {
    std::shared_ptr<CTokenObject> object = LookupKernelObjectAs<CTokenObject>(token);
    if (!object)
        return FALSE;
    if (what != TokenGroups || !needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto& groups = object->m_groups;
    // The SIDs go behind the entry array. With 8-byte pointers three groups take 8 + 3 * 16 = 56
    // bytes of head, and the process's own SIDs add 12 + 16 + 16, giving 100.
    size_t head = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * groups.size();
    size_t total = head;
    for (const auto& group : groups)
        total += group.sid.size();
    *needed = static_cast<DWORD>(total);
    // The size is already stored by now, so a first call without a buffer learns how much to
    // allocate.
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* record = static_cast<TOKEN_GROUPS*>(buffer);
    record->GroupCount = static_cast<DWORD>(groups.size());
    BYTE* sids = static_cast<BYTE*>(buffer) + head;
    SID_AND_ATTRIBUTES* entries = record->Groups; // as many as the record holds
    for (size_t i = 0; i < groups.size(); ++i) {
        std::memcpy(sids, groups[i].sid.data(), groups[i].sid.size());
        // Points into the caller's own buffer, so the record is valid only while that buffer stays
        // in place.
        entries[i].Sid = sids;
        entries[i].Attributes = groups[i].attributes;
        sids += groups[i].sid.size();
    }
    return TRUE;
}

HANDLE CreateTokenWithGroups(const std::vector<TOKEN_GROUP_FACT>& groups) {
    std::vector<CTokenObject::Group> made;
    for (const auto& group : groups) {
        // A refused group ends the call before a token is registered.
        if (group.subAuthorities.empty() || group.subAuthorities.size() > 8) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        made.push_back(
            {MakeSid(group.authority, group.subAuthorities.data(), group.subAuthorities.size()),
             group.attributes});
    }
    return RegisterToken(std::move(made));
}
