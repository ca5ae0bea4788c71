// Controls made by class id: their windows, the dispatch calls on them and the events
// they fire into their parents' event-sink maps.

#include "platform/OleControl.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Guid.h"
#include "platform/LastError.h"
#include "framework/FrameworkText.h"

// Creates controls through COM, maps each window to its control object and event relay, and turns
// variadic calls into IControlObject::Invoke with VARIANT arguments. MakeControl fills the map and
// ControlObjectOf searches it; both first purge the entries of dead windows. Method and property
// calls meet in Call, which throws a COleDispatchException pointer on failure. Events travel back
// as WM_NOTIFY to the control's parent. The map is shared under g_sitesLock, and purged objects
// are released only after that lock is dropped.
IMPLEMENT_DYNAMIC(COleDispatchException, CException)
IMPLEMENT_DYNCREATE(CControlWnd, CWnd)

namespace {

// The events of one control go to whatever window is its parent when it fires them.
class EventRelay final : public IControlEvents {
public:
    explicit EventRelay(HWND control) : m_control(control) {}
    void FireEvent(DISPID dispid) override {
        if (!::IsWindow(m_control))
            return;
        HWND parent = ::GetParent(m_control);
        if (!parent)
            return;
        // The header can live on this stack because the send returns only when the parent has
        // dealt with the event.
        NMHDR header{};
        header.hwndFrom = m_control;
        header.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrA(m_control, GWLP_ID));
        header.code = ControlEventCode(dispid);
        ::SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }

private:
    HWND m_control;
};

// The map owns both: the object's reference is the one CoCreateInstance returned, and the relay is
// deleted in Release.
struct Site {
    IControlObject* object; // one reference
    EventRelay* relay;
};

std::mutex g_sitesLock;
std::map<HWND, Site>& Sites() {
    // Never freed, so the map still exists for controls used late in process exit.
    static auto* sites = new std::map<HWND, Site>;
    return *sites;
}

// Forgets the controls whose windows are gone; the caller holds the lock.
void PurgeLocked(std::vector<Site>& released) {
    auto& sites = Sites();
    for (auto it = sites.begin(); it != sites.end();) {
        // The first test catches a handle the system has reused: the window exists, but the object
        // no longer names it as its own.
        if (it->second.object->GetControlWindow() != it->first || !::IsWindow(it->first)) {
            // Handed to the caller instead of released here, because releasing runs control code
            // that could come back to this map and lock the mutex a second time.
            released.push_back(it->second);
            it = sites.erase(it);
        } else {
            ++it;
        }
    }
}

void Release(std::vector<Site>& released) {
    for (Site& site : released) {
        // The relay is detached first: the object may outlive this Release if others hold
        // references, and it must not keep a pointer to a deleted relay.
        site.object->Advise(nullptr);
        site.object->Release();
        delete site.relay;
    }
}

std::u16string Units(LPCSTR text) {
    if (!text || !*text)
        return {};
    int length = static_cast<int>(std::strlen(text));
    // The first call only measures. The length is given explicitly, so no terminator is counted:
    // "abc" gives three units.
    int needed = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(needed, 0)), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), needed);
    return out;
}

[[noreturn]] void ThrowFor(HRESULT hr, DISPID dispid) {
    char text[128];
    const char* what = hr == DISP_E_MEMBERNOTFOUND  ? "has no member"
                       : hr == DISP_E_TYPEMISMATCH  ? "was given a value of the wrong type for"
                       : hr == DISP_E_BADPARAMCOUNT ? "was given the wrong number of arguments for"
                                                    : "failed the call of";
    std::snprintf(text, sizeof text, "The control %s dispatch identifier %ld.", what,
                  static_cast<long>(dispid));
    // Thrown by pointer, so the handler that ends the exception has to delete it.
    auto* e = new COleDispatchException(text, 0, 0);
    e->m_scError = hr;
    throw e;
}

[[noreturn]] void ThrowDispatch(WORD code, LPCSTR description) {
    throw new COleDispatchException(description, 0, code);
}

// The control of a window made by CreateControl (no reference added), or null.
IControlObject* ControlObjectOf(HWND window) {
    if (!window)
        return nullptr;
    std::vector<Site> released;
    IControlObject* found = nullptr;
    {
        std::lock_guard lock(g_sitesLock);
        PurgeLocked(released);
        auto it = Sites().find(window);
        if (it != Sites().end())
            found = it->second.object;
    }
    Release(released);
    return found;
}

// The variant for an argument read from the list, by its VTS code.
VARIANT Argument(BYTE code, va_list& list) {
    VARIANT v;
    VariantInit(&v);
    switch (code) {
        case VT_I2:
            // A short passed through an ellipsis is promoted to int and has to be read as one.
            v = VariantFromI2(static_cast<SHORT>(va_arg(list, int)));
            break;
        case VT_I4:
            v.vt = VT_I4;
            // Callers must pass a long here, not an int, since the two can differ in size.
            v.lVal = static_cast<LONG>(va_arg(list, long));
            break;
        case VT_BOOL:
            v = VariantFromBool(va_arg(list, int) != 0);
            break;
        case VT_BSTR: {
            std::u16string units = Units(va_arg(list, LPCSTR));
            v.vt = VT_BSTR;
            // The variant owns this string; VariantClear frees it.
            v.bstrVal = SysAllocStringLen(units.c_str(), static_cast<UINT>(units.size()));
            break;
        }
        case VT_VARIANT: {
            // A null pointer leaves the variant VT_EMPTY.
            const VARIANT* source = va_arg(list, const VARIANT*);
            if (source)
                VariantCopy(&v, source);
            break;
        }
        default:
            ThrowDispatch(0, "A dispatch argument of an unknown type was given.");
    }
    return v;
}

// The contents of args are cleared here whether or not the control is found, so callers must not
// clear them again. returnValue must point to the type that goes with returnType: SHORT, LONG,
// BOOL, CString or VARIANT. It is not touched for VT_EMPTY.
void Call(HWND window, DISPID dispid, WORD flags, VARTYPE returnType, void* returnValue,
          std::vector<VARIANT>& args) {
    IControlObject* object = ControlObjectOf(window);
    if (!object) {
        for (VARIANT& v : args)
            VariantClear(&v);
        ThrowDispatch(0, "The window is not a control made by class id.");
    }
    // The call may destroy the control's window, and a purge would then drop the map's reference;
    // this one keeps the object alive until Invoke returns.
    object->AddRef();
    VARIANT result;
    VariantInit(&result);
    // The arguments go in the order they were given, the first at index 0.
    HRESULT hr = object->Invoke(dispid, flags, args.data(), static_cast<UINT>(args.size()),
                                returnType == VT_EMPTY ? nullptr : &result);
    object->Release();
    for (VARIANT& v : args)
        VariantClear(&v);
    if (FAILED(hr)) {
        VariantClear(&result);
        ThrowFor(hr, dispid);
    }
    if (returnType == VT_EMPTY)
        return;
    // Nothing is converted: a VT_I2 result asked for as VT_I4 is refused as a type mismatch.
    // VT_VARIANT accepts whatever came.
    if (returnType != VT_VARIANT && result.vt != returnType) {
        VariantClear(&result);
        ThrowFor(DISP_E_TYPEMISMATCH, dispid);
    }
    switch (returnType) {
        case VT_I2:
            *static_cast<SHORT*>(returnValue) = VariantI2(result);
            break;
        case VT_I4:
            *static_cast<LONG*>(returnValue) = result.lVal;
            break;
        // VARIANT_TRUE is -1, so the value is mapped to TRUE (1) and not copied.
        case VT_BOOL:
            *static_cast<BOOL*>(returnValue) = VariantBool(result) ? TRUE : FALSE;
            break;
        case VT_BSTR:
            *static_cast<CString*>(returnValue) = framework::Ansi(result.bstrVal).c_str();
            break;
        case VT_VARIANT:
            // The caller owns the content from here on.
            *static_cast<VARIANT*>(returnValue) = result;
            return;
        default:
            VariantClear(&result);
            ThrowDispatch(0, "A dispatch result of an unknown type was asked for.");
    }
    VariantClear(&result);
}

HWND MakeControl(REFCLSID clsid, LPCSTR initialState, DWORD style, const RECT& rect, HWND parent,
                 UINT id) {
    IControlObject* object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IControlObject,
                                  reinterpret_cast<LPVOID*>(&object));
    if (FAILED(hr) || !object) {
        // The caller sees only null, so the reason is left in the last error.
        SetLastError(static_cast<DWORD>(hr));
        return nullptr;
    }
    HWND window = object->CreateControlWindow(parent, style, rect, id, initialState);
    if (!window) {
        object->Release();
        return nullptr;
    }
    auto* relay = new EventRelay(window);
    object->Advise(relay);
    std::vector<Site> released;
    {
        std::lock_guard lock(g_sitesLock);
        // Purging before the insert releases a stale entry under a reused handle, which the
        // assignment below would otherwise overwrite and leak.
        PurgeLocked(released);
        Sites()[window] = Site{object, relay};
    }
    Release(released);
    return window;
}

} // namespace

// ---- The dispatch exception

COleDispatchException::COleDispatchException(LPCSTR description, UINT, WORD code)
    : m_wCode(code), m_strDescription(description ? description : "") {}

BOOL COleDispatchException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, m_strDescription);
    return !m_strDescription.IsEmpty();
}

// ---- CWnd's members

BOOL CControlWnd::CreateControl(REFCLSID clsid, LPCSTR windowName, DWORD style, const RECT& rect,
                                CWnd* parent, UINT id, CFile* persist, BOOL, BSTR) {
    // A persisted state would need the control's own storage format, which no control here
    // has.
    if (persist || m_hWnd)
        return FALSE;
    HWND window =
        MakeControl(clsid, windowName, style, rect, parent ? parent->m_hWnd : nullptr, id);
    if (!window)
        return FALSE;
    // When this fails the window is destroyed, and its map entry stays until the next purge finds
    // the window gone.
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return FALSE;
    }
    return TRUE;
}

BOOL CControlWnd::CreateControl(LPCSTR classId, LPCSTR windowName, DWORD style, const RECT& rect,
                                CWnd* parent, UINT id, CFile* persist, BOOL storage,
                                BSTR licenseKey) {
    std::u16string text = Units(classId);
    CLSID clsid;
    if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &clsid))) {
        SetLastError(static_cast<DWORD>(CO_E_CLASSSTRING));
        return FALSE;
    }
    return CreateControl(clsid, windowName, style, rect, parent, id, persist, storage, licenseKey);
}

// The window is destroyed here and not left to the base destructor, where this class's WindowProc
// would no longer be the one called and the control would miss its last message.
CControlWnd::~CControlWnd() {
    if (m_hWnd)
        DestroyWindow();
}

LRESULT CControlWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NCDESTROY || !m_pfnSuper)
        return CWnd::WindowProc(message, wParam, lParam);
    // Both are copied before the base call, since CWnd lets go of the window on this message. The
    // control's own procedure then gets WM_NCDESTROY through the saved pair.
    WNDPROC control = m_pfnSuper;
    HWND window = m_hWnd;
    LRESULT answer = CWnd::WindowProc(message, wParam, lParam);
    ::CallWindowProcA(control, window, message, wParam, lParam);
    return answer;
}

void CControlWnd::InvokeHelper(DISPID dispid, WORD flags, VARTYPE returnType, void* returnValue,
                               const BYTE* paramInfo, ...) {
    std::vector<VARIANT> args;
    va_list list;
    va_start(list, paramInfo);
    try {
        // paramInfo holds one type byte for each argument and ends with 0; null means no
        // arguments. The bytes VT_I4, VT_BSTR, 0 read a long and then an LPCSTR, so they must
        // match what was passed.
        for (const BYTE* p = paramInfo; p && *p; ++p)
            args.push_back(Argument(*p, list));
    } catch (...) {
        // An unknown type byte throws after earlier arguments may have allocated strings. Call is
        // not reached then, so they are freed here.
        va_end(list);
        for (VARIANT& v : args)
            VariantClear(&v);
        throw;
    }
    va_end(list);
    Call(m_hWnd, dispid, flags, returnType, returnValue, args);
}

void CControlWnd::GetProperty(DISPID dispid, VARTYPE type, void* value) const {
    std::vector<VARIANT> args;
    Call(m_hWnd, dispid, DISPATCH_PROPERTYGET, type, value, args);
}

void CControlWnd::SetProperty(DISPID dispid, VARTYPE type, ...) {
    std::vector<VARIANT> args;
    va_list list;
    va_start(list, type);
    try {
        args.push_back(Argument(static_cast<BYTE>(type), list));
    } catch (...) {
        // There is nothing to clear: when Argument throws, args is still empty.
        va_end(list);
        throw;
    }
    va_end(list);
    Call(m_hWnd, dispid, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, args);
}

// ---- Data exchange

namespace {
template <class T> void ExchangeInt(CDataExchange* dx, int id, DISPID dispid, T& value) {
    HWND control = dx->PrepareCtrl(id);
    // A window object only for the call: the control may be bound to a wrapper or not.
    CControlWnd window;
    // The handle is only borrowed. It must be set back to null on both ways out, or the destructor
    // would destroy the dialog's control.
    window.m_hWnd = control;
    try {
        // Saving copies the control's property into the variable; otherwise the variable is
        // written to the control.
        if (dx->m_bSaveAndValidate) {
            LONG v = 0;
            window.GetProperty(dispid, VT_I4, &v);
            value = static_cast<T>(v);
        } else {
            // The cast gives the variadic call the long that VT_I4 reads, also when T is int.
            window.SetProperty(dispid, VT_I4, static_cast<long>(value));
        }
    } catch (...) {
        window.m_hWnd = nullptr;
        throw;
    }
    window.m_hWnd = nullptr;
}
} // namespace

void DDX_OCInt(CDataExchange* dx, int id, DISPID dispid, int& value) {
    ExchangeInt(dx, id, dispid, value);
}

void DDX_OCInt(CDataExchange* dx, int id, DISPID dispid, long& value) {
    ExchangeInt(dx, id, dispid, value);
}

HWND framework::CreateClassIdControl(const char* classId, LPCSTR initialState, DWORD style,
                                     const RECT& rect, HWND parent, UINT id) {
    std::u16string text = Units(classId);
    CLSID clsid;
    if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &clsid)))
        return nullptr;
    // The window is entered in the map, so later calls can reach the control by its handle alone.
    return MakeControl(clsid, initialState, style, rect, parent, id);
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
    if (!destination || !source)
        return E_INVALIDARG;
    // Copying onto itself has to stop here, as clearing the destination would free the source's
    // string.
    if (destination == source)
        return S_OK;
    VariantClear(destination);
    *destination = *source;
    // The plain copy shares the source's string, which both variants would then free, so the
    // destination gets its own. Copying by length keeps embedded nulls.
    if (source->vt == VT_BSTR && source->bstrVal) {
        destination->bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!destination->bstrVal) {
            // Leaves the destination VT_EMPTY, not a string type with no string.
            VariantInit(destination);
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}
