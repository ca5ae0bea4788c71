/*
 * Runs CDirectDraw and its surface and palette wrappers against fake COM objects and checks which
 * calls they pass on, in what order, and what they return. The fixture registers a factory under
 * CLSID_DirectDraw, so Initialise() receives a FakeDirectDraw; this and the objects it creates all
 * report to one Recorder. A test queues results, calls a wrapper and compares the recorded calls;
 * each recorded call uses up one result, so the order of the queue must match the order of the
 * calls. Teardown expects no fake object to be left, so a test must release its wrappers before it
 * ends.
 */
#include "tavrel/DirectDraw.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/HostSettings.h"

namespace {

// A DirectDraw that draws nothing: registered under DirectDraw's class id, it records
// every call, answers each from a queue of results (0 when the queue is empty) and
// counts the references its objects hold.
struct Recorder {
    // Holds the method name and those arguments worth checking, as decimal text: a flag of 0x10
    // appears as 16.
    std::vector<std::string> calls;
    std::deque<HRESULT> results;
    // Copies, since the description belongs to the caller and may be gone when the test looks at
    // it.
    std::vector<DDSURFACEDESC> descriptions;
    // The arguments of the latest Blt, copied for the same reason; an earlier Blt is overwritten.
    RECT bltDest{};
    RECT bltSource{};
    DWORD bltFlags = 0;
    DDBLTFX bltEffects{};
    int liveObjects = 0;

    // Logs the call before choosing its result, so failed calls are listed too. With {lost, S_OK}
    // queued the first call gets lost, the second S_OK, and later ones S_OK by default.
    HRESULT Answer(const std::string& call) {
        calls.push_back(call);
        if (results.empty())
            return S_OK;
        HRESULT result = results.front();
        results.pop_front();
        return result;
    }
};

// The reference counting shared by all fakes. An object starts with one reference, which belongs
// to whoever asked for it, and deletes itself when the last is released. The Recorder is held by
// reference and must outlive the objects.
template <class Interface> class FakeObject : public Interface {
public:
    explicit FakeObject(Recorder& recorder) : m_recorder(recorder) { ++m_recorder.liveObjects; }
    virtual ~FakeObject() { --m_recorder.liveObjects; }

    // Refuses all interfaces and clears the output, as COM asks of a failed query; FakeSurface
    // replaces this with a query that can succeed.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override {
        // The count is copied first because the member no longer exists after the delete.
        ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG References() const { return m_references; }

protected:
    Recorder& m_recorder;
    ULONG m_references = 1;
};

// Has no behaviour of its own: the tests look at its identity and its reference count.
class FakePalette final : public FakeObject<IDirectDrawPalette> {
public:
    using FakeObject::FakeObject;
};

class FakeSurface3 final : public FakeObject<IDirectDrawSurface3> {
public:
    using FakeObject::FakeObject;

    // Reads both rectangles and the effects through their pointers before answering, so a wrapper
    // must supply all three. They are recorded even when the queued result is a failure.
    HRESULT Blt(RECT* dest, IDirectDrawSurface3*, RECT* source, DWORD flags,
                DDBLTFX* effects) override {
        m_recorder.bltDest = *dest;
        m_recorder.bltSource = *source;
        m_recorder.bltFlags = flags;
        m_recorder.bltEffects = *effects;
        return m_recorder.Answer("Blt");
    }
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface3* source, RECT*, DWORD flags) override {
        return m_recorder.Answer("BltFast " + std::to_string(x) + " " + std::to_string(y) + " " +
                                 (source ? "surface" : "none") + " " + std::to_string(flags));
    }
    HRESULT Flip(IDirectDrawSurface3* target, DWORD flags) override {
        return m_recorder.Answer(std::string("Flip ") + (target ? "target " : "") +
                                 std::to_string(flags));
    }
    // On success the caller receives a new object with a reference of its own to release. On
    // failure the output is null.
    HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface3** surface) override {
        HRESULT result = m_recorder.Answer("GetAttachedSurface " + std::to_string(caps->dwCaps));
        *surface = FAILED(result) ? nullptr : new FakeSurface3(m_recorder);
        return result;
    }
    // The handle is a marker for comparison and belongs to no real device context.
    HRESULT GetDC(HDC* dc) override {
        HRESULT result = m_recorder.Answer("GetDC");
        *dc = FAILED(result) ? nullptr : reinterpret_cast<HDC>(0x1234);
        return result;
    }
    // Leaves the description unfilled and logs the size it came with, which the caller must have
    // set beforehand.
    HRESULT GetSurfaceDesc(DDSURFACEDESC* description) override {
        return m_recorder.Answer("GetSurfaceDesc " + std::to_string(description->dwSize));
    }
    HRESULT ReleaseDC(HDC) override { return m_recorder.Answer("ReleaseDC"); }
    HRESULT Restore() override { return m_recorder.Answer("Restore"); }
    HRESULT SetPalette(IDirectDrawPalette* palette) override {
        return m_recorder.Answer(std::string("SetPalette ") + (palette ? "palette" : "none"));
    }
};

// What creation answers: it gives the third surface interface when asked for it.
class FakeSurface final : public FakeObject<IDirectDrawSurface> {
public:
    using FakeObject::FakeObject;
    // The third interface is a separate fake with its own count. A wrapper that keeps it must
    // still release the first surface, or the live count stays above zero.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        HRESULT result = m_recorder.Answer("QueryInterface");
        *object = nullptr;
        if (SUCCEEDED(result) && iid == IID_IDirectDrawSurface3)
            *object = static_cast<IDirectDrawSurface3*>(new FakeSurface3(m_recorder));
        return result;
    }
};

class FakeDirectDraw final : public FakeObject<IDirectDraw2> {
public:
    using FakeObject::FakeObject;

    // Remembers the new palette without taking a reference, so that a test can compare the pointer
    // and the count. On failure the caller's output is not touched.
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY*, IDirectDrawPalette** palette,
                          IUnknown*) override {
        HRESULT result = m_recorder.Answer("CreatePalette " + std::to_string(flags));
        if (SUCCEEDED(result)) {
            m_lastPalette = new FakePalette(m_recorder);
            *palette = m_lastPalette;
        }
        return result;
    }
    HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface,
                          IUnknown*) override {
        // Recorded before the answer, so the description of a failed creation is kept as well.
        m_recorder.descriptions.push_back(*description);
        HRESULT result = m_recorder.Answer("CreateSurface");
        *surface = FAILED(result) ? nullptr : new FakeSurface(m_recorder);
        return result;
    }
    HRESULT Initialize(GUID* driver) override {
        return m_recorder.Answer(std::string("Initialize ") + (driver ? "driver" : "primary"));
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        return m_recorder.Answer("SetCooperativeLevel " + std::to_string(flags));
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD rate, DWORD) override {
        return m_recorder.Answer("SetDisplayMode " + std::to_string(width) + "x" +
                                 std::to_string(height) + "x" + std::to_string(bits) + "@" +
                                 std::to_string(rate));
    }
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override {
        return m_recorder.Answer("WaitForVerticalBlank " + std::to_string(flags) +
                                 (event ? " event" : ""));
    }

    // Not owned: it dangles once the wrapper has released the palette.
    FakePalette* m_lastPalette = nullptr;
};

// Registers the fake class before each test and removes it afterwards. The wrappers are members
// and outlive TearDown(), so their destructors come too late for the check on live objects; tests
// must release them in their own bodies.
class DirectDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterComClass(CLSID_DirectDraw, [this](REFIID iid, void** object) -> HRESULT {
            if (!(iid == IID_IDirectDraw2))
                return E_NOINTERFACE;
            // The reference goes to the wrapper that asked; the fixture keeps a plain pointer for
            // looking inside.
            m_directDraw = new FakeDirectDraw(m_recorder);
            *object = static_cast<IDirectDraw2*>(m_directDraw);
            return S_OK;
        });
    }
    void TearDown() override {
        // The factory captures this fixture and must not outlive it. Removing it also lets the
        // test without a registered class find none, whatever the order of the tests.
        RegisterComClass(CLSID_DirectDraw, nullptr);
        EXPECT_EQ(m_recorder.liveObjects, 0) << "a reference was lost or kept";
    }

    // Initialised, with a primary surface and its back buffer; the calls so far are
    // forgotten.
    void MakeFlipChain() {
        // A failed ASSERT leaves this helper but not the test that called it. The result queue
        // must be empty here, so that all the setup calls succeed.
        ASSERT_EQ(m_draw.Initialise(nullptr), S_OK);
        ASSERT_EQ(m_draw.CreateFlipChain(0, m_primary), S_OK);
        ASSERT_EQ(m_back.AttachBackBuffer(m_primary, 0), S_OK);
        m_recorder.calls.clear();
    }
    // Releases the surfaces before the DirectDraw object that created them.
    void ReleaseAll() {
        m_back.SafeDelete();
        m_primary.SafeDelete();
        m_draw.Shutdown();
    }

    // Declared before the wrappers and so destroyed after them: a fake released by a wrapper's
    // destructor can still count itself down here.
    Recorder m_recorder;
    FakeDirectDraw* m_directDraw = nullptr;
    CDirectDraw m_draw;
    CDirectDrawSurface m_primary;
    CDirectDrawSurface m_back;
};

using Calls = std::vector<std::string>;

TEST(DirectDrawAbsentTest, InitialiseWithoutARegisteredClassFails) {
    CDirectDraw draw;
    // The code COM gives for a class that is not registered. The wrapper then holds no object, so
    // later calls return E_POINTER, and Shutdown() must cope with that.
    EXPECT_EQ(draw.Initialise(nullptr), static_cast<HRESULT>(0x80040154u));
    EXPECT_EQ(draw.SetDisplayMode(640, 480, 32, 0, 0), E_POINTER);
    draw.Shutdown();
}

TEST_F(DirectDrawTest, InitialiseReleasesTheObjectWhenItsInitialiseFails) {
    m_recorder.results = {static_cast<HRESULT>(0x88760233u)};
    EXPECT_EQ(m_draw.Initialise(nullptr), static_cast<HRESULT>(0x88760233u));
    EXPECT_EQ(m_recorder.calls, Calls{"Initialize primary"});
    // Checked before Shutdown(), which shows that the failing Initialise() itself released the
    // object.
    EXPECT_EQ(m_recorder.liveObjects, 0);
    m_draw.Shutdown();
}

TEST_F(DirectDrawTest, PassesCallsThroughAndTurnsSuccessCodesOfTheLevelIntoZero) {
    ASSERT_EQ(m_draw.Initialise(nullptr), S_OK);
    // S_FALSE is a success code other than zero: SetCooperativeLevel() must turn it into S_OK,
    // while SetDisplayMode() hands it on unchanged. The first result is not for Initialise(),
    // which has already run.
    m_recorder.results = {S_FALSE, S_FALSE, S_OK};
    EXPECT_EQ(m_draw.SetCooperativeLevel(nullptr, 0x11), S_OK);
    EXPECT_EQ(m_draw.SetDisplayMode(800, 600, 16, 60, 0), S_FALSE);
    EXPECT_EQ(m_draw.WaitForVBlank(1), S_OK);
    EXPECT_EQ(m_recorder.calls, (Calls{"Initialize primary", "SetCooperativeLevel 17",
                                       "SetDisplayMode 800x600x16@60", "WaitForVerticalBlank 1"}));
    m_draw.Shutdown();
    // A second Shutdown() finds nothing to release and must do no harm.
    m_draw.Shutdown();
}

TEST_F(DirectDrawTest, SurfacesAreDescribedInRecordsOf108Bytes) {
    ASSERT_EQ(m_draw.Initialise(nullptr), S_OK);
    CDirectDrawSurface memory;
    ASSERT_EQ(m_draw.CreateFlipChain(7, m_primary), S_OK);
    ASSERT_EQ(m_draw.CreateMemorySurface(320, 200, memory), S_OK);
    ASSERT_EQ(m_recorder.descriptions.size(), 2u);

    const DDSURFACEDESC& chain = m_recorder.descriptions[0];
    EXPECT_EQ(chain.dwSize, 108u);
    // 0x21 is DDSD_CAPS (1) with DDSD_BACKBUFFERCOUNT (0x20): a primary surface takes its size
    // from the display mode, so no width or height is marked as given.
    EXPECT_EQ(chain.dwFlags, 0x21u);
    EXPECT_EQ(chain.dwBackBufferCount, 1u);
    // The sum of primary surface (0x200), flip (0x10), complex (0x8) and video memory (0x4000).
    EXPECT_EQ(chain.ddsCaps.dwCaps, 0x4218u);
    const DDSURFACEDESC& plain = m_recorder.descriptions[1];
    EXPECT_EQ(plain.dwSize, 108u);
    // Capabilities (1), height (2) and width (4) are marked as given, unlike for the flip chain.
    EXPECT_EQ(plain.dwFlags, 7u);
    EXPECT_EQ(plain.dwWidth, 320u);
    EXPECT_EQ(plain.dwHeight, 200u);
    EXPECT_EQ(plain.ddsCaps.dwCaps, 0x40u);
    // Each surface: created, asked for the third interface, its description read.
    EXPECT_EQ(m_recorder.calls,
              (Calls{"Initialize primary", "CreateSurface", "QueryInterface", "GetSurfaceDesc 108",
                     "CreateSurface", "QueryInterface", "GetSurfaceDesc 108"}));
    // A local wrapper that ReleaseAll() does not know, so it is released by hand.
    memory.Delete();
    ReleaseAll();
}

TEST_F(DirectDrawTest, CreationFailuresReturnTheirCodeAndLoseNoReference) {
    ASSERT_EQ(m_draw.Initialise(nullptr), S_OK);
    const HRESULT noMemory = static_cast<HRESULT>(0x8876017Cu);
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        // Puts the failure at each step of creation in turn: 0 fails CreateSurface, 1
        // QueryInterface and 2 GetSurfaceDesc. The later the step, the more objects exist that
        // must be released; a lost one shows up in TearDown().
        m_recorder.results.assign(static_cast<size_t>(failing), S_OK);
        m_recorder.results.push_back(noMemory);
        CDirectDrawSurface surface;
        EXPECT_EQ(m_draw.CreateFlipChain(0, surface), noMemory);
        surface.SafeDelete();
        m_recorder.results.clear();
    }
    m_draw.Shutdown();
}

TEST_F(DirectDrawTest, TheBackBufferIsTheAttachedOneWithoutAutoRestore) {
    ASSERT_EQ(m_draw.Initialise(nullptr), S_OK);
    ASSERT_EQ(m_draw.CreateFlipChain(0, m_primary), S_OK);
    // Switched on beforehand to show that attaching switches it off: the lost Flip below is
    // returned as it is, with no Restore after it.
    m_back.SetAutoRestore(TRUE);
    m_recorder.calls.clear();
    ASSERT_EQ(m_back.AttachBackBuffer(m_primary, 1), S_OK);
    EXPECT_EQ(m_recorder.calls, Calls{"GetAttachedSurface 4"});

    m_recorder.results = {DDERR_SURFACELOST};
    EXPECT_EQ(m_back.Flip(0), DDERR_SURFACELOST);
    EXPECT_EQ(m_recorder.calls.back(), "Flip 0");

    // A failed attach leaves no surface behind.
    CDirectDrawSurface other;
    m_recorder.results = {DDERR_SURFACELOST};
    EXPECT_EQ(other.AttachBackBuffer(m_primary, 0), DDERR_SURFACELOST);
    // E_POINTER comes from the wrapper itself, which shows that it holds no surface after the
    // failed attach.
    EXPECT_EQ(other.Flip(0), E_POINTER);
    ReleaseAll();
}

TEST_F(DirectDrawTest, ALostSurfaceIsRestoredAndTriedOnceMoreOnlyWithAutoRestore) {
    MakeFlipChain();
    const HRESULT lost = DDERR_SURFACELOST;
    const HRESULT failed = static_cast<HRESULT>(0x887600E6u);
    // A failure other than a lost surface. It must end the call at once, without a Restore if Flip
    // gave it, and without a second Flip if Restore did.
    struct Case {
        int autoRestore;
        // One answer for each expected call, in order. With {lost, S_OK, lost} the first Flip
        // fails, Restore works and the second Flip fails again; that second failure is returned,
        // so there is no endless retrying.
        std::deque<HRESULT> results;
        HRESULT expected;
        Calls calls;
    } cases[] = {
        {FALSE, {lost}, lost, {"Flip 1"}},
        {TRUE, {lost, S_OK, S_OK}, S_OK, {"Flip 1", "Restore", "Flip 1"}},
        {TRUE, {lost, S_OK, lost}, lost, {"Flip 1", "Restore", "Flip 1"}},
        {TRUE, {lost, failed}, failed, {"Flip 1", "Restore"}},
        {TRUE, {failed}, failed, {"Flip 1"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.calls));
        m_primary.SetAutoRestore(c.autoRestore);
        m_recorder.results = c.results;
        m_recorder.calls.clear();
        EXPECT_EQ(m_primary.Flip(1), c.expected);
        EXPECT_EQ(m_recorder.calls, c.calls);
    }

    // Every call that can find the surface lost restores it.
    m_primary.SetAutoRestore(TRUE);
    CDirectDrawPalette palette;
    ASSERT_EQ(m_draw.CreatePalette(4, nullptr, palette), S_OK);
    m_recorder.calls.clear();
    // Five groups of three, one for each wrapper call below: lost, then a successful Restore, then
    // a successful second attempt. A call that skipped its Restore would shift the answers of all
    // the calls after it.
    m_recorder.results = {lost, S_OK, S_OK, lost, S_OK, S_OK, lost, S_OK,
                          S_OK, lost, S_OK, S_OK, lost, S_OK, S_OK};
    EXPECT_EQ(m_primary.BlitFast(3, 4, m_back, nullptr, 0x10), S_OK);
    EXPECT_EQ(m_primary.BlitROP(CRect(0, 0, 2, 2), m_back, CPoint(0, 0), 0, 0xCC0020), S_OK);
    // An arbitrary value that must survive: GetDC() leaves the error alone when it succeeds in the
    // end, even though the first attempt failed.
    HRESULT error = 99;
    HDC dc = m_primary.GetDC(&error);
    EXPECT_EQ(dc, reinterpret_cast<HDC>(0x1234));
    EXPECT_EQ(error, 99);
    EXPECT_EQ(m_primary.ReleaseDC(dc), S_OK);
    EXPECT_EQ(m_primary.SetPalette(palette), S_OK);
    EXPECT_EQ(m_recorder.calls,
              (Calls{"BltFast 3 4 surface 16", "Restore", "BltFast 3 4 surface 16", "Blt",
                     "Restore", "Blt", "GetDC", "Restore", "GetDC", "ReleaseDC", "Restore",
                     "ReleaseDC", "SetPalette palette", "Restore", "SetPalette palette"}));
    // Released here, before ReleaseAll(), because ReleaseAll() covers just the fixture's own
    // wrappers.
    palette.Delete();
    ReleaseAll();
}

TEST_F(DirectDrawTest, GetDCReportsItsFailureThroughTheErrorPointer) {
    MakeFlipChain();
    const HRESULT failed = static_cast<HRESULT>(0x88760082u);
    // Two failures, one for the call with an error pointer and one for the call without, which
    // must also return null and not write through the missing pointer.
    m_recorder.results = {failed, failed};
    HRESULT error = 0;
    EXPECT_EQ(m_back.GetDC(&error), nullptr);
    EXPECT_EQ(error, failed);
    EXPECT_EQ(m_back.GetDC(nullptr), nullptr);
    ReleaseAll();
}

TEST_F(DirectDrawTest, BlitROPCopiesARectangleOfTheDestinationsSizeWithARasterOperation) {
    MakeFlipChain();
    EXPECT_EQ(m_back.BlitROP(CRect(10, 20, 110, 70), m_primary, CPoint(5, 6), 0x1000000, 0xCC0020),
              S_OK);
    EXPECT_EQ(CRect(m_recorder.bltDest), CRect(10, 20, 110, 70));
    // The source starts at the given point and takes its size from the destination: 110 - 10 = 100
    // wide and 70 - 20 = 50 high, so (5, 6) leads to (105, 56).
    EXPECT_EQ(CRect(m_recorder.bltSource), CRect(5, 6, 105, 56));
    // The wrapper adds 0x20000, the flag that makes Blt heed the raster operation in the effects,
    // to the caller's own flags.
    EXPECT_EQ(m_recorder.bltFlags, 0x1000000u | 0x20000u);
    EXPECT_EQ(m_recorder.bltEffects.dwSize, 100u);
    EXPECT_EQ(m_recorder.bltEffects.dwROP, 0xCC0020u);
    ReleaseAll();
}

TEST_F(DirectDrawTest, APaletteWrapperHoldsOneReferenceOfItsOwn) {
    ASSERT_EQ(m_draw.Initialise(nullptr), S_OK);
    CDirectDrawPalette palette;
    ASSERT_EQ(m_draw.CreatePalette(0x44, nullptr, palette), S_OK);
    ASSERT_NE(m_directDraw->m_lastPalette, nullptr);
    EXPECT_EQ(static_cast<IDirectDrawPalette*>(palette), m_directDraw->m_lastPalette);
    // Creation already returned one reference. The wrapper takes that one over, and a further
    // AddRef would leave the palette alive after SafeDelete().
    EXPECT_EQ(m_directDraw->m_lastPalette->References(), 1u);
    palette.SafeDelete();
    EXPECT_EQ(static_cast<IDirectDrawPalette*>(palette), nullptr);
    // The pointer is null by now, so a repeated SafeDelete() must do nothing. The fake palette is
    // gone too, and m_lastPalette may no longer be followed.
    palette.SafeDelete();
    m_draw.Shutdown();
}

TEST(DirectDrawErrorTest, ErrorStringsNameTheCodeInDecimalAndHexadecimal) {
    // The same 32 bits appear twice, as a signed decimal and as eight hexadecimal digits:
    // 0x887600E6 is 2289434854, and less 2^32 that is -2005532442. A code without a text of its
    // own, and also 0, reads "Unknown".
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {
        {0x887600E6,
         "DirectDraw error code -2005532442 (0x887600E6) - Flipping visible surfaces is "
         "not supported."},
        {0x8007000E, "DirectDraw error code -2147024882 (0x8007000E) - DirectDraw does not have "
                     "enough memory to perform the operation."},
        {0x88760082, "DirectDraw error code -2005532542 (0x88760082) - DirectDraw received a "
                     "pointer that was an invalid DirectDraw object"},
        {0x88760235, "DirectDraw error code -2005532107 (0x88760235) - Software emulation not "
                     "available."},
        {0x887601C2, "DirectDraw error code -2005532222 (0x887601C2) - Unknown"},
        {0, "DirectDraw error code 0 (0x00000000) - Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CDirectDraw::GetErrorString(static_cast<HRESULT>(c.code)), c.text);
}

} // namespace
