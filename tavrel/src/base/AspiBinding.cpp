/*
 * Loads wnaspi32.dll on demand and forwards request blocks to it. All state sits in one
 * function-local Binding guarded by its mutex, and BindAspi fills it only after every check has
 * passed, so a failed attempt leaves it untouched and a later call tries again. Until then the
 * adapter count is 0 and SendAspiCommand answers SS_INVALID_CMD.
 */
#include "AspiBinding.h"

#include <mutex>

#include "platform/Aspi.h"
#include "platform/Module.h"

namespace {

struct Binding {
    std::mutex lock;
    bool bound = false;
    HMODULE module = nullptr;
    SENDASPI32COMMAND send = nullptr;
    GETASPI32SUPPORTINFO supportInfo = nullptr;
    int hostAdapters = 0;
};

template <class T> T Entry(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

Binding& TheBinding() {
    static Binding binding;
    return binding;
}

} // namespace

BOOL BindAspi() {
    Binding& b = TheBinding();
    std::lock_guard hold(b.lock);
    if (b.bound)
        return TRUE;
    HMODULE module = LoadLibraryA("wnaspi32.dll");
    if (!module)
        return FALSE;
    auto send = Entry<SENDASPI32COMMAND>(module, "SendASPI32Command");
    auto supportInfo = Entry<GETASPI32SUPPORTINFO>(module, "GetASPI32SupportInfo");
    if (!send || !supportInfo) {
        FreeLibrary(module);
        return FALSE;
    }
    DWORD support = supportInfo();
    // The second byte is the status and the lowest the adapter count: 0x0103 means status 0x01
    // with 3 adapters.
    if (((support >> 8) & 0xFF) != SS_COMP) {
        FreeLibrary(module);
        return FALSE;
    }
    b.module = module;
    b.send = send;
    b.supportInfo = supportInfo;
    b.hostAdapters = static_cast<int>(support & 0xFF);
    b.bound = true;
    return TRUE;
}

BOOL IsAspiBound() {
    Binding& b = TheBinding();
    std::lock_guard hold(b.lock);
    return b.bound ? TRUE : FALSE;
}

int AspiHostAdapterCount() {
    Binding& b = TheBinding();
    std::lock_guard hold(b.lock);
    return b.hostAdapters;
}

DWORD SendAspiCommand(void* srb) {
    SENDASPI32COMMAND send;
    {
        Binding& b = TheBinding();
        std::lock_guard hold(b.lock);
        // Copied under the lock but called after its release, so a slow request does not block
        // other callers.
        send = b.send;
    }
    return send ? send(srb) : SS_INVALID_CMD;
}
