/*
 * Loads DDRAW.DLL on first use, creates IDirectDraw7 objects and lists the displays. Creating and
 * listing both bind the library first, then copy the function pointer they need out of one
 * process-wide record under its mutex and call it after the lock is released. A failed bind leaves
 * the record empty, so the next call tries again.
 */
#include "tavrel/DXUtil.h"

#include <mutex>

#include "platform/Module.h"

namespace {

struct Binding {
    std::mutex lock;
    HMODULE library = nullptr;
    LPDIRECTDRAWCREATEEX create = nullptr;
    LPDIRECTDRAWENUMERATEEXA enumerate = nullptr;
};

Binding& TheBinding() {
    // Never destroyed: the module stays loaded for the process once bound.
    static auto* binding = new Binding;
    return *binding;
}

BOOL AppendDisplay(GUID* driver, LPSTR description, LPSTR driverName, LPVOID context,
                   HMONITOR /*monitor*/) {
    // The context is the array that dxutil_EnumDisplays passes through; returning TRUE keeps the
    // enumeration going.
    auto& displays = *static_cast<CDXDisplayArray*>(context);
    // The primary display is reported without a GUID; it heads the list or is left out.
    if (!driver && !displays.IsEmpty())
        return TRUE;
    CDXDisplayInfo info;
    if (driver)
        info.m_guid = *driver;
    info.m_description = description ? description : "";
    info.m_driverName = driverName ? driverName : "";
    displays.Add(info);
    return TRUE;
}

} // namespace

bool dxutil_BindDirectDrawLibrary() {
    Binding& b = TheBinding();
    std::lock_guard guard(b.lock);
    if (b.library)
        return true;
    HMODULE library = LoadLibraryA("DDRAW.DLL");
    if (!library)
        return false;
    // Through the generic function type, as an entry point's real type is the caller's to know.
    auto create = reinterpret_cast<LPDIRECTDRAWCREATEEX>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DirectDrawCreateEx")));
    auto enumerate = reinterpret_cast<LPDIRECTDRAWENUMERATEEXA>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "DirectDrawEnumerateExA")));
    if (!create || !enumerate) {
        FreeLibrary(library);
        return false;
    }
    // Set together under the lock and only once both entry points are found, so a non-null library
    // means both pointers can be called.
    b.library = library;
    b.create = create;
    b.enumerate = enumerate;
    return true;
}

bool dxutil_CreateDirectDraw(GUID* driver, TCOMPointer<IDirectDraw7>& result) {
    if (!dxutil_BindDirectDrawLibrary())
        return false;
    // From here on a failure leaves result empty; a failed bind has already returned with result
    // untouched.
    result.Release();
    LPDIRECTDRAWCREATEEX create;
    {
        // The bind above takes this same lock, which one thread cannot hold twice, so it must
        // finish before this block.
        Binding& b = TheBinding();
        std::lock_guard guard(b.lock);
        create = b.create;
    }
    void* object = nullptr;
    if (create(driver, &object, IID_IDirectDraw7, nullptr) < 0 || !object)
        return false;
    result.Attach(static_cast<IDirectDraw7*>(object));
    return true;
}

bool dxutil_EnumDisplays(CDXDisplayArray& displays, bool attachedSecondary,
                         bool detachedSecondary) {
    if (!dxutil_BindDirectDrawLibrary())
        return false;
    // Cleared before enumerating, as AppendDisplay accepts the primary display only while the list
    // is empty.
    displays.RemoveAll();
    DWORD flags = 0;
    if (attachedSecondary)
        flags |= DDENUM_ATTACHEDSECONDARYDEVICES;
    if (detachedSecondary)
        flags |= DDENUM_DETACHEDSECONDARYDEVICES;
    LPDIRECTDRAWENUMERATEEXA enumerate;
    {
        Binding& b = TheBinding();
        std::lock_guard guard(b.lock);
        enumerate = b.enumerate;
    }
    return enumerate(&AppendDisplay, &displays, flags) == DD_OK;
}
