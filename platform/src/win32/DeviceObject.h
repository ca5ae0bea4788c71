#pragma once

// Devices opened by name through CreateFileA ("\\.\COMn", "\\.\ScsiN:", a simulated SCSI unit's
// path): kernel objects whose reads and writes are their own. An overlapped read or write on a
// device finishes before the call returns; its record and event are completed as for any overlapped
// operation.

#include "platform/Overlapped.h"
#include "win32/KernelObject.h"

class CDeviceObject : public CKernelObject {
public:
    // FALSE with the last error set; transferred holds what was moved either way.
    virtual BOOL Read(void* buffer, DWORD count, DWORD& transferred);
    virtual BOOL Write(const void* data, DWORD count, DWORD& transferred);
};

// When name is a device name: its handle (INVALID_HANDLE_VALUE with the last error
// set), returned through result, and true. False for any other name.
bool OpenDeviceByName(const char* name, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                      HANDLE& result);

// ReadFile and WriteFile on a device handle; false when the handle is not a device's.
bool DeviceReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped,
                    BOOL& result);
bool DeviceWriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD written,
                     LPOVERLAPPED overlapped, BOOL& result);
// GetOverlappedResult on a device handle; false when the handle is not a device's.
bool DeviceOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred,
                            BOOL& result);
