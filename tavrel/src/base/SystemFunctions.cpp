#include "tavrel/SystemFunctions.h"

#include <cstring>

#include "platform/CodePage.h"
#include "platform/Guid.h"
#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Resources.h"
#include "platform/Sync.h"
#include "tavrel/ChainedException.h"
#include "TavrelStrings.h"

CString StringFromClassID(const GUID& id) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(id, &text)) || !text)
        return CString();
    CString result(text);
    CoTaskMemFree(text);
    return result;
}

GUID ClassIDFromString(const char* text) {
    GUID id{};
    if (!text)
        return id;
    int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 0)
        return id;
    std::u16string wide(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
    // A text that does not parse leaves the nil GUID.
    if (FAILED(CLSIDFromString(wide.c_str(), &id)))
        id = GUID{};
    return id;
}

CString scGetClassName(const CObject* object) {
    if (!object)
        return CString();
    return CString(object->GetRuntimeClass()->m_lpszClassName);
}

HANDLE scDuplicateHandle(HANDLE handle) {
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        ThrowChainedException(GetLastErrorException(), IDS_DUPLICATE_HANDLE_FAILED);
    return duplicate;
}

CWinThread* scBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                          DWORD createFlags, LPSECURITY_ATTRIBUTES security) {
    CWinThread* thread = AfxBeginThread(proc, param, priority, stackSize, createFlags, security);
    if (!thread)
        ThrowChainedException(GetLastErrorException(), IDS_BEGIN_THREAD_FAILED);
    return thread;
}

HANDLE scCreateEvent(LPSECURITY_ATTRIBUTES security, int manualReset, int signalled,
                     const char* name) {
    HANDLE event = CreateEventA(security, manualReset, signalled, name);
    if (!event)
        ThrowChainedException(GetLastErrorException(), IDS_CREATE_EVENT_FAILED);
    return event;
}

int GetOverlappedResultWithTimeout(HANDLE file, OVERLAPPED& overlapped, DWORD* transferred,
                                   DWORD timeout) {
    if (WaitForSingleObject(overlapped.hEvent, timeout) == WAIT_TIMEOUT) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    return GetOverlappedResult(file, &overlapped, transferred, TRUE);
}

int scLoadResource(const char* name, const char* type, CByteArray& bytes) {
    HINSTANCE module = AfxFindResourceHandle(name, type);
    if (!module)
        return 0;
    HRSRC resource = FindResourceA(module, name, type);
    if (!resource)
        return 0;
    HANDLE loaded = LoadResource(module, resource);
    if (!loaded)
        return 0;
    DWORD size = SizeofResource(module, resource);
    const void* data = LockResource(loaded);
    if (!data)
        return 0;
    bytes.SetSize(size);
    if (size > 0)
        std::memcpy(bytes.GetData(), data, size);
    return 1;
}

void scRegisterOleControl(const char* path) {
    HMODULE module = LoadLibraryA(path);
    if (!module)
        ThrowChainedException(GetLastErrorException(), IDS_OLE_CONTROL_REGISTER_FAILED, path);
    FARPROC entry = GetProcAddress(module, "DllRegisterServer");
    if (!entry) {
        DWORD error = GetLastError();
        FreeLibrary(module);
        ThrowChainedException(GetLastErrorException(error), IDS_OLE_CONTROL_REGISTER_FAILED, path);
    }
    using Register = HRESULT (*)();
    HRESULT result = reinterpret_cast<Register>(reinterpret_cast<void (*)()>(entry))();
    FreeLibrary(module);
    if (FAILED(result))
        ThrowChainedException(GetLastErrorException(static_cast<DWORD>(result)),
                              IDS_OLE_CONTROL_REGISTER_FAILED, path);
}
