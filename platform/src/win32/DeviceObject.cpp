/*
 * Routes file reads, writes and overlapped results to device objects. Each entry point looks the
 * handle up as a device and returns false if it is not one, so the caller can treat it as
 * something else; otherwise the outcome of the operation comes back through result.
 */
#include "win32/DeviceObject.h"

#include "platform/LastError.h"
#include "platform/Sync.h"
#include "win32/ScsiUnits.h"
#include "win32/SerialPorts.h"

// The default for a device that does not support reading: nothing is moved and the call fails.
BOOL CDeviceObject::Read(void*, DWORD, DWORD& transferred) {
    transferred = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL CDeviceObject::Write(const void*, DWORD, DWORD& transferred) {
    transferred = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

namespace {

std::shared_ptr<CDeviceObject> AsDevice(HANDLE handle) {
    return std::dynamic_pointer_cast<CDeviceObject>(LookupKernelObject(handle));
}

// The record is filled before the event is set, so a thread woken by it finds the final status and
// count. The error is fetched first and set again last, because SetEvent may change it.
BOOL Finish(BOOL ok, DWORD transferred, LPDWORD out, LPOVERLAPPED overlapped) {
    if (out)
        *out = transferred;
    if (overlapped) {
        DWORD error = ok ? 0 : GetLastError();
        overlapped->Internal = error;
        overlapped->InternalHigh = transferred;
        if (overlapped->hEvent)
            SetEvent(overlapped->hEvent);
        SetLastError(error);
    }
    return ok;
}

} // namespace

bool OpenDeviceByName(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD,
                      HANDLE& result) {
    // SCSI names are tried only when the serial side does not claim the name.
    return OpenSerialByName(name, access, share, disposition, result) ||
           OpenScsiByName(name, access, share, disposition, result);
}

bool DeviceReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped,
                    BOOL& result) {
    std::shared_ptr<CDeviceObject> device = AsDevice(file);
    if (!device)
        return false;
    DWORD transferred = 0;
    BOOL ok = device->Read(buffer, count, transferred);
    result = Finish(ok, transferred, read, overlapped);
    return true;
}

bool DeviceWriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written,
                     LPOVERLAPPED overlapped, BOOL& result) {
    std::shared_ptr<CDeviceObject> device = AsDevice(file);
    if (!device)
        return false;
    DWORD transferred = 0;
    BOOL ok = device->Write(data, count, transferred);
    result = Finish(ok, transferred, written, overlapped);
    return true;
}

bool DeviceOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred,
                            BOOL& result) {
    if (!AsDevice(file))
        return false;
    // No wait is needed, since the operation ended before its call returned. The count is given
    // for a failed operation too.
    if (transferred)
        *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    if (overlapped->Internal != 0) {
        SetLastError(static_cast<DWORD>(overlapped->Internal));
        result = FALSE;
    } else {
        result = TRUE;
    }
    return true;
}
