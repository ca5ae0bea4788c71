#pragma once

// The least of COM that the system uses: interfaces counted by reference, and objects
// made by class id. The class table starts empty, as no class is built in; a host or a
// test registers the classes it offers with RegisterComClass (HostSettings.h).

#include "platform/Types.h"

using IID = GUID;
using REFIID = const GUID&;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Every interface begins with these three calls. An object goes away with its last
// Release, never through delete on an interface.
struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// A new object of the registered class, answered as interface iid (one reference, which
// the caller releases). REGDB_E_CLASSNOTREG for a class that is not registered,
// CLASS_E_NOAGGREGATION with an outer object (no class here aggregates), E_POINTER
// without object; any other failure is the class's. *object is null on failure. The
// context is not looked at: every class runs in the process.
PLATFORM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                                      LPVOID* object);
