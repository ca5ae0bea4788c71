/*
 * Free-standing helpers over Win32 and MFC calls, with no state kept between calls. Those for
 * handles, threads, events and control registration turn a failure into a chained exception built
 * from an error code, so their callers need not test the result. The resource loaders report
 * failure by null or 0 instead, and SafePostMessage only by debug text. HideCommand and
 * HideSubMenu both remove menu entries through DeleteTidily.
 */
#include "tavrel/SystemFunctions.h"

#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Guid.h"
#include "platform/Gdi.h"
#include "platform/LastError.h"
#include "platform/MessageQueue.h"
#include "platform/Module.h"
#include "platform/Resources.h"
#include "platform/Sync.h"
#include "tavrel/ChainedException.h"
#include "TavrelStrings.h"

CString StringFromClassID(const GUID& id) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(id, &text)) || !text)
        return CString();
    // The text belongs to the COM task allocator, so it is copied before it is freed.
    CString result(text);
    CoTaskMemFree(text);
    return result;
}

GUID ClassIDFromString(const char* text) {
    GUID id{};
    if (!text)
        return id;
    // The length -1 makes the count include the terminator, so even an empty text gives 1 and 0
    // can only mean failure.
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

// MFC's thread objects delete themselves by default when the thread ends, so a caller that keeps
// the pointer must start the thread suspended and clear m_bAutoDelete before resuming it.
CWinThread* scBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                          DWORD createFlags, LPSECURITY_ATTRIBUTES security) {
    CWinThread* thread = AfxBeginThread(proc, param, priority, stackSize, createFlags, security);
    if (!thread)
        ThrowChainedException(GetLastErrorException(), IDS_BEGIN_THREAD_FAILED);
    return thread;
}

CWinThread* scBeginThread(const CRuntimeClass* threadClass, int priority, UINT stackSize,
                          DWORD createFlags, LPSECURITY_ATTRIBUTES security) {
    CWinThread* thread = AfxBeginThread(threadClass, priority, stackSize, createFlags, security);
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
    // A timeout does not cancel the operation: the OVERLAPPED and its buffer must stay alive until
    // it ends. ERROR_TIMEOUT lets the caller tell this 0 from a failed transfer.
    if (WaitForSingleObject(overlapped.hEvent, timeout) == WAIT_TIMEOUT) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    return GetOverlappedResult(file, &overlapped, transferred, TRUE);
}

namespace {

constexpr int kPostRetries = 14;

void DebugText(const char* format, int count) {
    char text[64];
    std::snprintf(text, sizeof text, format, count);
    OutputDebugStringA(text);
}

} // namespace

void SafePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (PostMessageA(window, message, wParam, lParam))
        return;
    // With the post above, 14 retries make 15 attempts at most. Sleep(0) gives up the time slice
    // between them so that the receiver may empty a full queue. The caller is not told when the
    // message is lost.
    for (int retry = 1; retry <= kPostRetries; ++retry) {
        if (PostMessageA(window, message, wParam, lParam)) {
            DebugText("SafePostMessage() succeeded after %d retries.\n", retry);
            return;
        }
        Sleep(0);
    }
    DebugText("SafePostMessage() failed after %d retries!\n", kPostRetries + 1);
}

HACCEL AfxLoadAccelerators(LPCSTR name) {
    HINSTANCE module = AfxFindResourceHandle(name, RT_ACCELERATOR);
    return module ? LoadAcceleratorsA(module, name) : nullptr;
}

HACCEL AfxLoadAccelerators(UINT id) {
    return AfxLoadAccelerators(MAKEINTRESOURCEA(id));
}

HBITMAP AfxLoadBitmap(LPCSTR name, int width, int height) {
    HINSTANCE module = AfxFindResourceHandle(name, RT_BITMAP);
    if (!module)
        return nullptr;
    // With no size flag, a width or height of 0 takes the bitmap's own; the caller must delete the
    // returned handle.
    return static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, width, height, 0));
}

HBITMAP AfxLoadBitmap(UINT id, int width, int height) {
    return AfxLoadBitmap(MAKEINTRESOURCEA(id), width, height);
}

void DrawSolidTriangle(CDC* dc, POINT first, POINT second, POINT third, COLORREF colour) {
    if (!dc)
        return;
    CBrush brush(colour);
    CPen pen(PS_SOLID, 1, colour);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&pen);
    const POINT points[3] = {first, second, third};
    dc->Polygon(points, 3);
    // A GDI object must not be deleted while it is selected, so the old ones go back before the
    // destructors run.
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (oldPen)
        dc->SelectObject(oldPen);
    // The brush and the pen are deleted as they go out of scope.
}

namespace {

bool IsSeparator(CMenu* menu, int position) {
    if (position < 0)
        return false;
    // A pop-up entry's state holds its length in the bits above its flags, where the
    // separator's flag also lies.
    UINT state = menu->GetMenuState(static_cast<UINT>(position), MF_BYPOSITION);
    // A pop-up of 8 entries reports 8 << 8 = 0x800, the same bit as MF_SEPARATOR, hence the
    // MF_POPUP test. 0xFFFFFFFF means there is no such entry.
    return state != 0xFFFFFFFF && !(state & MF_POPUP) && (state & MF_SEPARATOR);
}

// Deletes the entry at the position, then a separator it leaves trailing or doubled.
void DeleteTidily(CMenu* menu, int position) {
    const int count = static_cast<int>(menu->GetMenuItemCount());
    const bool last = position == count - 1;
    if (!menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION))
        return;
    if (last) {
        // From A, separator, B, deleting B at 2 leaves the separator last at 1, so it goes too.
        if (IsSeparator(menu, position - 1))
            menu->DeleteMenu(static_cast<UINT>(position - 1), MF_BYPOSITION);
    } else if (position > 0 && IsSeparator(menu, position) && IsSeparator(menu, position - 1)) {
        // From A, separator, B, separator, C, deleting B at 2 moves the second separator to 2,
        // next to the one at 1.
        menu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    }
}

} // namespace

void HideCommand(CCmdUI* update) {
    if (!update || update->m_pSubMenu)
        return;
    CMenu* menu = update->m_pMenu;
    // Without a menu there is no entry to delete, so the control behind the update is greyed and
    // unchecked instead.
    if (!menu) {
        update->Enable(FALSE);
        update->SetCheck(0);
        return;
    }
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int position = 0; position < count; ++position) {
        if (menu->GetMenuItemID(position) == update->m_nID) {
            // By the position found: an item of the same id in an earlier pop-up stays.
            DeleteTidily(menu, position);
            // The count is out of date once an entry is gone, so the loop must not go on.
            return;
        }
    }
}

void HideSubMenu(CCmdUI* update) {
    if (!update)
        return;
    if (!update->m_pMenu) {
        update->Enable(FALSE);
        return;
    }
    if (update->m_nIndex < update->m_pMenu->GetMenuItemCount())
        DeleteTidily(update->m_pMenu, static_cast<int>(update->m_nIndex));
}

// Gives 1 with a copy of the resource in bytes, or 0 with bytes untouched, so a caller may fill in
// a default beforehand.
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
        // Taken first, since FreeLibrary may replace the last error.
        DWORD error = GetLastError();
        FreeLibrary(module);
        ThrowChainedException(GetLastErrorException(error), IDS_OLE_CONTROL_REGISTER_FAILED, path);
    }
    using Register = HRESULT (*)();
    HRESULT result = reinterpret_cast<Register>(reinterpret_cast<void (*)()>(entry))();
    FreeLibrary(module);
    // Success codes other than S_OK, such as S_FALSE, pass too. A failure puts the HRESULT itself
    // into the exception, not the last error.
    if (FAILED(result))
        ThrowChainedException(GetLastErrorException(static_cast<DWORD>(result)),
                              IDS_OLE_CONTROL_REGISTER_FAILED, path);
}
