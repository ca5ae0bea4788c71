#pragma once

// Kernel objects behind handles. Every object that Win32 handed out as a HANDLE (events,
// mutexes, files, mappings, searches) derives from CKernelObject and is registered in one
// process-wide table. A handle is a number, never an address, so a closed, foreign or
// made-up handle is refused with ERROR_INVALID_HANDLE instead of being followed. Handle
// values are not reused while the process runs.

#include <memory>

#include "platform/Handle.h"
#include "platform/LastError.h"
#include "platform/Types.h"

class CKernelObject {
public:
    virtual ~CKernelObject();

    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;

protected:
    CKernelObject() = default;
};

// Enters the object into the handle table and returns its new handle (never null nor
// INVALID_HANDLE_VALUE). The table keeps the object alive until CloseHandle.
HANDLE RegisterKernelObject(std::shared_ptr<CKernelObject> object);

// The object behind an open handle; null with ERROR_INVALID_HANDLE otherwise. The
// returned reference keeps the object alive even if another thread closes the handle.
std::shared_ptr<CKernelObject> LookupKernelObject(HANDLE handle);

// The object behind an open handle when it is of kind T; null with ERROR_INVALID_HANDLE
// otherwise.
template <class T> std::shared_ptr<T> LookupKernelObjectAs(HANDLE handle) {
    std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupKernelObject(handle));
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}
