/*
 * Carries a control object from its making by a class factory to the end of its window.
 * CreateControlWindow hands the object to the new window; SiteProcedure ties the two together at
 * WM_NCCREATE, turns messages into the virtual On calls and unties them at WM_NCDESTROY. Calls
 * from the program come in through Invoke, which packs them into a DispatchCall for the derived
 * class's Member. The window holds a reference of its own, so the object stays alive while its
 * window does, even if the host lets go first.
 */
#include "dialogs/controls/ControlStandIn.h"

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/HostSettings.h"
#include "platform/SystemMetrics.h"
#include <stdexcept>
#include <string>

#include "platform/CodePage.h"

namespace dialogs {

namespace {

constexpr const char* kSiteClass = "KolvaneControlStandIn";
constexpr DISPID kAboutBox = -552;

void RegisterSiteClass(WNDPROC procedure) {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kSiteClass, &existing))
        return;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = kSiteClass;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);
}

} // namespace

// The first conversion only measures and the second fills a buffer of that size. The length is
// passed explicitly, so no terminator is counted. WideCharToMultiByte treats a length of 0 as an
// error, hence the early return.
CString AnsiText(const StringW& text) {
    const int length = text.GetLength();
    if (length == 0)
        return CString();
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, length, out.data(), needed, nullptr, nullptr);
    return CString(out.c_str());
}

// ---- Arguments and results

bool DispatchCall::I2(UINT i, SHORT& value) const {
    // The type must match exactly, with no conversion: a VT_I4 holding 5 is refused here. On false
    // the output is untouched, which lets the property helpers pass the member itself and keep its
    // old value after a bad put.
    if (i >= count || args[i].vt != VT_I2)
        return false;
    value = VariantI2(args[i]);
    return true;
}

bool DispatchCall::I4(UINT i, LONG& value) const {
    if (i >= count || args[i].vt != VT_I4)
        return false;
    value = args[i].lVal;
    return true;
}

bool DispatchCall::Bool(UINT i, bool& value) const {
    if (i >= count || args[i].vt != VT_BOOL)
        return false;
    value = VariantBool(args[i]);
    return true;
}

bool DispatchCall::Text(UINT i, CString& value) const {
    if (i >= count || args[i].vt != VT_BSTR)
        return false;
    value = AnsiText(StringW(args[i]));
    return true;
}

void DispatchCall::ReturnI2(SHORT value) const {
    if (result)
        *result = VariantFromI2(value);
}

void DispatchCall::ReturnI4(LONG value) const {
    if (result)
        *result = VariantFromI4(value);
}

void DispatchCall::ReturnBool(bool value) const {
    if (result)
        *result = VariantFromBool(value);
}

void DispatchCall::ReturnText(const CString& value) const {
    if (result)
        StringW(static_cast<LPCSTR>(value)).StoreToVariant(*result);
}

void DispatchCall::ReturnVariant(const StringW& value) const {
    if (result)
        value.StoreToVariant(*result);
}

HRESULT BoolProperty(const DispatchCall& call, bool& member) {
    // Get and Put cannot both hold, as one needs no arguments and the other exactly one. A get
    // with no place for the result, or a put with two arguments, ends in DISP_E_BADPARAMCOUNT.
    if (call.Get()) {
        call.ReturnBool(member);
        return S_OK;
    }
    if (call.Put())
        return call.Bool(0, member) ? S_OK : DISP_E_TYPEMISMATCH;
    return DISP_E_BADPARAMCOUNT;
}

HRESULT I2Property(const DispatchCall& call, SHORT& member) {
    if (call.Get()) {
        call.ReturnI2(member);
        return S_OK;
    }
    if (call.Put())
        return call.I2(0, member) ? S_OK : DISP_E_TYPEMISMATCH;
    return DISP_E_BADPARAMCOUNT;
}

HRESULT I4Property(const DispatchCall& call, LONG& member) {
    if (call.Get()) {
        call.ReturnI4(member);
        return S_OK;
    }
    if (call.Put())
        return call.I4(0, member) ? S_OK : DISP_E_TYPEMISMATCH;
    return DISP_E_BADPARAMCOUNT;
}

// ---- The object

HRESULT ControlStandIn::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IControlObject) {
        *object = static_cast<IControlObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG ControlStandIn::AddRef() {
    return ++m_references;
}

ULONG ControlStandIn::Release() {
    // The new count is kept in a local because no member may be touched after the delete.
    ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HWND ControlStandIn::CreateControlWindow(HWND parent, DWORD style, const RECT& rect, UINT id,
                                         LPCSTR initialState) {
    if (m_window || !parent)
        return nullptr;
    // Must be set before CreateWindowExA, which runs WM_CREATE, and so OnCreate, before it
    // returns: FancyTextStandIn takes its first text from here. SiteProcedure sets m_window during
    // that call too.
    m_initialState = initialState ? initialState : "";
    RegisterSiteClass(&ControlStandIn::SiteProcedure);
    // The object travels as a void pointer, so SiteProcedure must cast it back to IControlObject,
    // the type it went in as, before anything else. A rect from 10, 20 to 110, 45 gives a window
    // 100 by 25.
    HWND window = CreateWindowExA(0, kSiteClass, "", style | WS_CHILD, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                                  static_cast<IControlObject*>(this));
    return window;
}

HRESULT ControlStandIn::Invoke(DISPID dispid, WORD flags, const VARIANT* args, UINT count,
                               VARIANT* result) {
    // The DispatchCall accessors check an index against count but do not test args for null, so
    // that case is stopped here.
    if (count && !args)
        return DISP_E_BADPARAMCOUNT;
    DispatchCall call{dispid, flags, args, count, result};
    if (dispid == kAboutBox)
        return call.Method(0) ? S_OK : DISP_E_BADPARAMCOUNT;
    return Member(call);
}

LRESULT ControlStandIn::SiteProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ControlStandIn*>(static_cast<IControlObject*>(
        reinterpret_cast<IControlObject*>(::GetWindowLongPtrA(window, GWLP_USERDATA))));
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* object =
            static_cast<ControlStandIn*>(static_cast<IControlObject*>(create->lpCreateParams));
        ::SetWindowLongPtrA(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(static_cast<IControlObject*>(object)));
        object->m_window = window;
        // The window's own reference, given back when it goes.
        object->AddRef();
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // Windows can send messages such as WM_GETMINMAXINFO before WM_NCCREATE has stored the object,
    // and the pointer is cleared again at WM_NCDESTROY.
    if (!self)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            // A part that cannot be made fails the control, not the dialog's thread.
            try {
                // With -1 Windows destroys the window and CreateWindowExA returns null.
                // WM_NCDESTROY still arrives on that path and gives back the window's reference.
                return self->OnCreate() ? 0 : -1;
            } catch (CException* e) {
                e->Delete();
            } catch (const std::exception&) {
            }
            return -1;
        case WM_SIZE:
            self->OnSize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            self->OnPaint(dc);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
            // A stand-in with a part that takes keys gives it the focus with the press; the
            // press is over when the field left keeps the keys or a box it raised took the
            // release.
            if (HWND focus = self->FocusWindow();
                focus && focus != window && !::TakeFocusForPress(window, focus))
                return 0;
            self->OnClick();
            return 0;
        case WM_SETFOCUS:
            if (HWND focus = self->FocusWindow(); focus && focus != window)
                ::SetFocus(focus);
            return 0;
        case WM_ENABLE:
            self->OnEnable(wParam != 0);
            return 0;
        case WM_COMMAND:
            self->OnChildCommand(wParam, lParam);
            return 0;
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_COMPAREITEM:
        case WM_DELETEITEM:
        case WM_NOTIFY: {
            // The parts are framework windows that draw and answer through reflection.
            HWND child = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom
                                              : ::GetDlgItem(window, static_cast<int>(wParam));
            LRESULT answer = 0;
            // FromHandlePermanent makes no temporary object, so a child without a CWnd of its own
            // gives null and goes to the default handling.
            if (CWnd* object = child ? CWnd::FromHandlePermanent(child) : nullptr)
                if (object->OnChildNotify(message, wParam, lParam, &answer))
                    return answer;
            return DefWindowProcA(window, message, wParam, lParam);
        }
        case WM_NCDESTROY: {
            LRESULT answer = DefWindowProcA(window, message, wParam, lParam);
            ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            // Cleared before Release, which may delete the object; the answer is in a local for
            // the same reason.
            self->m_window = nullptr;
            self->Release();
            return answer;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace dialogs

#include "dialogs/controls/ColourSelectStandIn.h"
#include "dialogs/controls/FancyTextStandIn.h"
#include "dialogs/controls/UnicodeEditStandIn.h"
#include "dialogs/controls/UnicodeListBoxStandIn.h"
#include "kolvane/ColourSelectCtrl.h"
#include "kolvane/FancyTextCtrl.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"

namespace dialogs {

namespace {

// A new object starts with one reference. If QueryInterface succeeds the count goes to 2, and
// Release brings it to 1, which is the caller's. If it fails, the count goes from 1 to 0 and
// Release deletes the object, so nothing leaks.
template <class StandIn> ComClassFactory FactoryOf() {
    return [](REFIID iid, void** object) -> HRESULT {
        if (!object)
            return E_POINTER;
        IControlObject* made = new StandIn;
        HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    };
}

} // namespace

void RegisterControlStandIns() {
    RegisterComClass(CColourSelectCtrl::GetClsid(), FactoryOf<ColourSelectStandIn>());
    RegisterComClass(CFancyTextCtrl::GetClsid(), FactoryOf<FancyTextStandIn>());
    RegisterComClass(CUnicodeListBoxCtrl::GetClsid(), FactoryOf<UnicodeListBoxStandIn>());
    RegisterComClass(CUnicodeEditCtrl::GetClsid(), FactoryOf<UnicodeEditStandIn>());
}

void RevokeControlStandIns() {
    // Puts an empty factory in place of each one registered. The list must name the same ids as
    // RegisterControlStandIns, or a factory would stay behind.
    for (const CLSID* clsid : {&CColourSelectCtrl::GetClsid(), &CFancyTextCtrl::GetClsid(),
                               &CUnicodeListBoxCtrl::GetClsid(), &CUnicodeEditCtrl::GetClsid()})
        RegisterComClass(*clsid, ComClassFactory());
}

} // namespace dialogs
