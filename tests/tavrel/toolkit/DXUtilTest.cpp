/*
 * Checks how the utilities find DirectDraw at run time, list the displays and create the object,
 * using a built-in module whose two entry points are fakes. The fakes record their arguments in
 * globals, which the single test compares after each stage. Those globals are not reset between
 * stages, so the expected counts and flags add up over the whole test.
 */
#include "tavrel/DXUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/HostSettings.h"

namespace {

// Counts objects whose last reference has gone, not calls of Release.
int g_released = 0;

// Starts with one reference, which belongs to whoever created it, as COM requires. The object
// deletes itself when the last one is released.
class CFakeDirectDraw final : public IDirectDraw7 {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_references); }
    ULONG Release() override {
        if (--m_references > 0)
            return static_cast<ULONG>(m_references);
        ++g_released;
        delete this;
        return 0;
    }

private:
    int m_references = 1;
};

// What one creation call asked for: a null driver means the primary display, and a non-null outer
// object means aggregation.
struct CreateCall {
    bool primary;
    bool directDraw7;
    bool aggregated;
};
std::vector<CreateCall> g_creates;
std::vector<DWORD> g_enumFlags;
HRESULT g_enumResult = DD_OK;
constexpr GUID kSecond = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

HRESULT FakeCreate(GUID* driver, LPVOID* object, REFIID iid, IUnknown* outer) {
    g_creates.push_back({driver == nullptr, std::memcmp(&iid, &IID_IDirectDraw7, sizeof iid) == 0,
                         outer != nullptr});
    *object = static_cast<IDirectDraw7*>(new CFakeDirectDraw);
    return DD_OK;
}

// The primary display comes first, then a second device; some drivers report the primary
// display again at the end.
HRESULT FakeEnumerate(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
    g_enumFlags.push_back(flags);
    // The GUID and the names live only during this call, so the receiver has to copy them.
    GUID second = kSecond;
    char primary[] = "Primary Display Driver";
    char display[] = "display";
    char secondName[] = "Second";
    char secondDriver[] = "second.drv";
    callback(nullptr, primary, display, context, nullptr);
    callback(&second, secondName, secondDriver, context, nullptr);
    callback(nullptr, primary, display, context, nullptr);
    // The result is returned after the callbacks have run, so a failing enumeration has still
    // reported its displays.
    return g_enumResult;
}

FARPROC Entry(auto function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

std::vector<std::string> Names(const CDXDisplayArray& displays) {
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < displays.GetSize(); ++i)
        names.push_back(std::string(displays[i].m_description) + "/" +
                        std::string(displays[i].m_driverName));
    return names;
}

// The binding lasts for the process, so the stages run in this order in one test.
TEST(DirectDrawUtilities, BindOnceEnumerateAndCreate) {
    // The first stage needs a process in which the library cannot be loaded.
    RemoveBuiltinModule("DDRAW.DLL");
    CDXDisplayArray displays;
    CDXDisplayInfo kept;
    kept.m_description = "kept";
    displays.Add(kept);
    TCOMPointer<IDirectDraw7> object;

    // No DirectDraw: everything fails and the array stays as it was.
    EXPECT_FALSE(dxutil_BindDirectDrawLibrary());
    EXPECT_FALSE(dxutil_EnumDisplays(displays, true, true));
    EXPECT_FALSE(dxutil_CreateDirectDraw(nullptr, object));
    EXPECT_EQ(Names(displays), std::vector<std::string>{"kept/"});

    // A module without one of the entry points is given back.
    InstallBuiltinModule("DDRAW.DLL", {{"DirectDrawCreateEx", Entry(&FakeCreate)}});
    // A failed attempt is not remembered: the next one, with both entry points present, succeeds.
    EXPECT_FALSE(dxutil_BindDirectDrawLibrary());
    EXPECT_EQ(GetBuiltinModuleLoadCount("DDRAW.DLL"), 0);

    InstallBuiltinModule("DDRAW.DLL", {{"DirectDrawCreateEx", Entry(&FakeCreate)},
                                       {"DirectDrawEnumerateExA", Entry(&FakeEnumerate)}});
    EXPECT_TRUE(dxutil_BindDirectDrawLibrary());
    EXPECT_TRUE(dxutil_BindDirectDrawLibrary());
    EXPECT_EQ(GetBuiltinModuleLoadCount("DDRAW.DLL"), 1) << "bound once";

    // The primary display only while the array is empty; a second call gives the same list.
    const std::vector<std::string> expected{"Primary Display Driver/display", "Second/second.drv"};
    // The first round replaces the "kept" entry, so the array is emptied before it is filled. The
    // fake's repeated primary display is dropped because the array already has entries by then.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(dxutil_EnumDisplays(displays, true, false));
        EXPECT_EQ(Names(displays), expected);
    }
    const GUID zero{};
    // The primary display is reported with a null GUID pointer and is stored as an all-zero GUID.
    EXPECT_EQ(std::memcmp(&displays[0].m_guid, &zero, sizeof(GUID)), 0);
    EXPECT_EQ(std::memcmp(&displays[1].m_guid, &kSecond, sizeof(GUID)), 0);
    EXPECT_TRUE(dxutil_EnumDisplays(displays, false, true));
    EXPECT_TRUE(dxutil_EnumDisplays(displays, true, true));
    EXPECT_TRUE(dxutil_EnumDisplays(displays, false, false));
    // The first argument sets bit 1 and the second bit 2: two rounds of (true, false) give 1 and
    // 1, then come 2, 3 and 0.
    EXPECT_EQ(g_enumFlags, (std::vector<DWORD>{1, 1, 2, 3, 0}));
    // The top bit is set, so this HRESULT counts as a failure.
    g_enumResult = static_cast<HRESULT>(0x88760000u | 5);
    EXPECT_FALSE(dxutil_EnumDisplays(displays, false, false));
    g_enumResult = DD_OK;

    // A new object releases the one held before.
    GUID driver = kSecond;
    EXPECT_TRUE(dxutil_CreateDirectDraw(nullptr, object));
    EXPECT_FALSE(object.IsEmpty());
    EXPECT_TRUE(dxutil_CreateDirectDraw(&driver, object));
    EXPECT_EQ(g_released, 1);
    object.Release();
    EXPECT_EQ(g_released, 2);
    // The attempt made before the library was bound never reached the fake, so only two calls are
    // recorded.
    ASSERT_EQ(g_creates.size(), 2u);
    EXPECT_TRUE(g_creates[0].primary);
    EXPECT_FALSE(g_creates[1].primary);
    for (const CreateCall& c : g_creates) {
        EXPECT_TRUE(c.directDraw7);
        EXPECT_FALSE(c.aggregated);
    }
}

} // namespace
