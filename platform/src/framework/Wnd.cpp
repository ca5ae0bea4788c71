#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/Controls.h"
#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "framework/MessageIndex.h"
#include "user/WindowModel.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

namespace {

// The message each thread's object is handling, for Default: the handling call's own record
// (on its stack), or null outside any.
struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// What each thread's dispatcher keeps: the record of the message being handled, and the
// function table of the last object it found to keep the framework's WindowProc and OnWndMsg
// and the GetMessageMap its map's macro wrote, with that map's index (its slots and mask). An
// object with the same table has the same functions, so a send to it goes to that index
// without asking.
struct DispatchState {
    const CurrentMessage* current = nullptr;
    const void* functionTable = nullptr;
    const framework::WindowMessageIndex::Slot* slots = nullptr;
    unsigned mask = 0;
};
__attribute__((tls_model("initial-exec"))) constinit thread_local DispatchState t_dispatch;

// Objects FromHandle made for windows that have none, per thread.
thread_local std::unordered_map<HWND, std::unique_ptr<CWnd>>* t_temporary = nullptr;

void Release(std::unique_ptr<CWnd>& object) {
    object->m_hWnd = nullptr; // the window is not the temporary object's to destroy
    object.reset();
}

// The handler as the shape its entry names; the entry's macro checked that it is one.
template <class F> F As(AFX_PMSG pfn) {
    return std::bit_cast<F>(pfn);
}

// Hands an owner-draw request to the object of the control it is about; TRUE when the
// control took it.
BOOL ReflectOwnerDraw(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (!lParam)
        return FALSE;
    HWND control = nullptr;
    switch (message) {
        case WM_DRAWITEM: {
            auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            control = draw->CtlType == ODT_MENU ? nullptr : draw->hwndItem;
            break;
        }
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam);
            if (measure->CtlType != ODT_MENU)
                control = ::GetDlgItem(parent, static_cast<int>(measure->CtlID));
            break;
        }
        case WM_COMPAREITEM:
            control = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)->hwndItem;
            break;
        default:
            control = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->hwndItem;
            break;
    }
    if (!control || control == parent)
        return FALSE;
    CWnd* child = CWnd::FromHandlePermanent(control);
    return child && child->OnChildNotify(message, wParam, lParam, result);
}

// Calls the entry's handler with the message's arguments in the shape it takes; false for
// a shape it does not know, which leaves the message unhandled.
bool CallHandler(CWnd* window, const AFX_MSGMAP_ENTRY* e, UINT message, WPARAM wParam,
                 LPARAM lParam, LRESULT& answer) {
    CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (e->nSig) {
        case AfxSig_vv:
            (window->*As<void (CWnd::*)()>(e->pfn))();
            break;
        case AfxSig_lwl:
            answer = (window->*As<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e->pfn))(wParam, lParam);
            break;
        case AfxSig_is:
            answer = (window->*As<int (CWnd::*)(CREATESTRUCTA*)>(e->pfn))(
                reinterpret_cast<CREATESTRUCTA*>(lParam));
            break;
        case AfxSig_bD: {
            CDC dc;
            dc.Attach(reinterpret_cast<HDC>(wParam));
            answer = (window->*As<BOOL (CWnd::*)(CDC*)>(e->pfn))(&dc);
            dc.Detach();
            break;
        }
        case AfxSig_vwii:
            (window->*As<void (CWnd::*)(UINT, int, int)>(e->pfn))(static_cast<UINT>(wParam),
                                                                  point.x, point.y);
            break;
        case AfxSig_vii:
            (window->*As<void (CWnd::*)(int, int)>(e->pfn))(point.x, point.y);
            break;
        case AfxSig_vwp:
            (window->*As<void (CWnd::*)(UINT, CPoint)>(e->pfn))(static_cast<UINT>(wParam), point);
            break;
        case AfxSig_bwsp:
            answer = (window->*As<BOOL (CWnd::*)(UINT, short, CPoint)>(e->pfn))(
                LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), point);
            break;
        case AfxSig_vwww:
            (window->*As<void (CWnd::*)(UINT, UINT, UINT)>(e->pfn))(
                static_cast<UINT>(wParam), LOWORD(static_cast<DWORD_PTR>(lParam)),
                HIWORD(static_cast<DWORD_PTR>(lParam)));
            break;
        case AfxSig_vt:
            (window->*As<void (CWnd::*)(UINT_PTR)>(e->pfn))(static_cast<UINT_PTR>(wParam));
            break;
        case AfxSig_vW: {
            // WM_CAPTURECHANGED names the other window in lParam, the focus messages in wParam.
            auto other = reinterpret_cast<HWND>(
                message == WM_CAPTURECHANGED ? lParam : static_cast<LPARAM>(wParam));
            (window->*As<void (CWnd::*)(CWnd*)>(e->pfn))(CWnd::FromHandle(other));
            break;
        }
        case AfxSig_vwWb:
            (window->*As<void (CWnd::*)(UINT, CWnd*, BOOL)>(e->pfn))(
                LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
            break;
        case AfxSig_bWww:
            answer = (window->*As<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(e->pfn))(
                CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
            break;
        case AfxSig_vwl:
            (window->*As<void (CWnd::*)(UINT, LPARAM)>(e->pfn))(static_cast<UINT>(wParam), lParam);
            break;
        case AfxSig_vbw:
            (window->*As<void (CWnd::*)(BOOL, UINT)>(e->pfn))(static_cast<BOOL>(wParam),
                                                              static_cast<UINT>(lParam));
            break;
        case AfxSig_vb:
            (window->*As<void (CWnd::*)(BOOL)>(e->pfn))(static_cast<BOOL>(wParam));
            break;
        case AfxSig_vwwS:
            (window->*As<void (CWnd::*)(UINT, UINT, CScrollBar*)>(e->pfn))(
                LOWORD(wParam), HIWORD(wParam),
                dynamic_cast<CScrollBar*>(
                    CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam))));
            break;
        case AfxSig_vWp:
            (window->*As<void (CWnd::*)(CWnd*, CPoint)>(e->pfn))(
                CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), point);
            break;
        default:
            return false;
    }
    return true;
}

// Messages OnWndMsg routes before its map (commands, notifications, owner-draw requests)
// or handles without an entry (a pop-up menu about to open).
constexpr bool RoutedApart(UINT message) {
    return __builtin_expect(message <= WM_INITMENUPOPUP, 0) &&
           (message == WM_COMMAND || message == WM_NOTIFY || message == WM_DRAWITEM ||
            message == WM_MEASUREITEM || message == WM_COMPAREITEM || message == WM_DELETEITEM ||
            message == WM_INITMENUPOPUP);
}

// Whether the object's class keeps the framework's WindowProc and OnWndMsg, read from the
// object's own function table on every message, so that an override is never missed. The
// table is read through GCC's bound member function extension; other compilers always take
// the full path through WindowProc.
#if defined(__GNUC__) && !defined(__clang__)
using WindowProcFn = LRESULT (*)(CWnd*, UINT, WPARAM, LPARAM);
using OnWndMsgFn = BOOL (*)(CWnd*, UINT, WPARAM, LPARAM, LRESULT*);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
bool KeepsFrameworkProcedure(CWnd* window) {
    // Both compared before one branch: on the dispatch path this is the common answer.
    return (reinterpret_cast<WindowProcFn>(window->*(&CWnd::WindowProc)) ==
            reinterpret_cast<WindowProcFn>(&CWnd::WindowProc)) &
           (reinterpret_cast<OnWndMsgFn>(window->*(&CWnd::OnWndMsg)) ==
            reinterpret_cast<OnWndMsgFn>(&CWnd::OnWndMsg));
}
#pragma GCC diagnostic pop
#else
bool KeepsFrameworkProcedure(CWnd*) {
    return false;
}
#endif

// Reaches a window's map the way OnWndMsg reaches its own.
struct MapOf : CWnd {
    static const AFX_MSGMAP* Get(CWnd* window) { return (window->*&MapOf::GetMessageMap)(); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    // The GetMessageMap the object's function table holds.
    static auto Function(CWnd* window) {
        return reinterpret_cast<const AFX_MSGMAP* (*)(const CCmdTarget*)>(
            window->*(&MapOf::GetMessageMap));
    }
#pragma GCC diagnostic pop
#endif
};

#if defined(__GNUC__) && !defined(__clang__)
// The object's function table (its first word, where GCC keeps it), read bytewise so that
// nothing is assumed about its type.
inline const void* FunctionTableOf(const CWnd* window) {
    const void* table;
    std::memcpy(&table, static_cast<const void*>(window), sizeof table);
    return table;
}
#endif

// The index of an object that keeps the framework's procedures and that the thread has not
// just dispatched to. When its GetMessageMap is the one its map's macro wrote, the map is the
// same for every object with its function table, and the thread remembers the table; a class
// whose GetMessageMap is written by hand is asked every time, since it may answer another
// map next.
inline const framework::WindowMessageIndex* IndexAsked(CWnd* window) {
    const AFX_MSGMAP* map = MapOf::Get(window);
    const framework::WindowMessageIndex* index = framework::IndexOfMap(map);
#if defined(__GNUC__) && !defined(__clang__)
    if (map->pfnGetThisMap == MapOf::Function(window)) {
        DispatchState& state = t_dispatch;
        state.functionTable = FunctionTableOf(window);
        state.slots = index->slots.data();
        state.mask = index->mask;
    }
#endif
    return index;
}

// A message Receive found no plain entry for: the entry's other shapes, or DefWindowProc.
[[gnu::noinline]] LRESULT ReceiveOther(CWnd* window, const AFX_MSGMAP_ENTRY* e, UINT message,
                                       WPARAM wParam, LPARAM lParam) {
    if (e) {
        LRESULT answer = 0;
        if (CallHandler(window, e, message, wParam, lParam, answer))
            return answer;
    }
    return window->DefWindowProc(message, wParam, lParam);
}

// What the framework's own WindowProc and OnWndMsg would do with a message OnWndMsg does not
// route elsewhere, without their calls, given the index of the object's map. The plain shape
// is the straight path; everything else is out of its way. The message is read from its
// record after each call rather than kept in registers across it, which spares the dispatch
// saving and restoring them.
inline LRESULT ReceivePlain(CWnd* window, const framework::WindowMessageIndex::Slot* slots,
                            unsigned mask, const CurrentMessage& m) {
    const auto& slot = framework::WindowMessageIndex::Lookup(slots, mask, m.message);
    if (__builtin_expect(slot.plain != nullptr, 1))
        return (window->*As<LRESULT (CWnd::*)(WPARAM, LPARAM)>(slot.plain))(m.wParam, m.lParam);
    return ReceiveOther(window, slot.entry, m.message, m.wParam, m.lParam);
}

// WindowProc, or ReceivePlain for a class that keeps the framework's own WindowProc and
// OnWndMsg. An object with the function table the thread remembers is such a class's, and
// its map's index is the one remembered with it.
inline LRESULT Receive(CWnd* window, const CurrentMessage& m) {
#if defined(__GNUC__) && !defined(__clang__)
    const DispatchState& state = t_dispatch;
    if (__builtin_expect((FunctionTableOf(window) == state.functionTable) & !RoutedApart(m.message),
                         1))
        return ReceivePlain(window, state.slots, state.mask, m);
#endif
    if (KeepsFrameworkProcedure(window) && !RoutedApart(m.message)) {
        const framework::WindowMessageIndex* index = IndexAsked(window);
        return ReceivePlain(window, index->slots.data(), index->mask, m);
    }
    return window->WindowProc(m.message, m.wParam, m.lParam);
}

void ShowHandlerException(const char* text) {
    AfxMessageBox(text, 0x10 /* OK button, stop icon */);
}

} // namespace

void user::ForgetTemporaryObject(HWND window) {
    if (!t_temporary)
        return;
    auto it = t_temporary->find(window);
    if (it == t_temporary->end())
        return;
    Release(it->second);
    t_temporary->erase(it);
}

void user::DeleteTemporaryObjects() {
    if (!t_temporary)
        return;
    for (auto& [window, object] : *t_temporary)
        Release(object);
    t_temporary->clear();
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC procedure = nullptr;
    CWnd* object = nullptr;
    if (!user::Lookup(window, &procedure, &object) || !object)
        return DefWindowProcA(window, message, wParam, lParam);
    return user::CallObject(window, message, wParam, lParam, object);
}

namespace {

// Hands the message to the object, with the thread's record of it for Default.
inline LRESULT Dispatch(CWnd* object, UINT message, WPARAM wParam, LPARAM lParam) {
    // The previous record stays in a register: read back from memory, it would make each
    // send wait on the last one's stores.
    DispatchState& state = t_dispatch;
    const CurrentMessage* saved = state.current;
    CurrentMessage current{message, wParam, lParam};
    state.current = &current;
    LRESULT result = 0;
    // As the framework did: an exception does not leave the dispatcher. The message is
    // answered 0 and the loop goes on.
    try {
        result = Receive(object, current);
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        result = 0;
    } catch (const std::exception& e) {
        ShowHandlerException(e.what());
        result = 0;
    } catch (...) {
        ShowHandlerException("An unexpected error occurred while a message was handled.");
        result = 0;
    }
    state.current = saved;
    return result;
}

} // namespace

LRESULT user::CallObject(HWND, UINT message, WPARAM wParam, LPARAM lParam, CWnd* object) {
    return Dispatch(object, message, wParam, lParam);
}

// The window layer's send, here with the dispatcher so that its usual case (the thread's
// last window, which has an object) is one function; anything else is looked up. It starts
// a cache line, so that its usual path spans as few as it can: where it happened to start
// mid-line, a send measured a tenth slower.
__attribute__((aligned(64))) LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    CWnd* object = user::DispatchedObjectCached(window);
    if (__builtin_expect(object == nullptr, 0))
        return user::SendLookedUp(window, message, wParam, lParam);
    return Dispatch(object, message, wParam, lParam);
}

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() {
    if (!m_hWnd)
        return;
    HWND window = m_hWnd;
    if (!::DestroyWindow(window) && ::IsWindow(window)) {
        // Another thread's window outlives the object: it stops calling it.
        user::SetWindowObject(window, nullptr, m_pfnSuper ? m_pfnSuper : DefWindowProcA);
    }
    m_hWnd = nullptr;
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
    WNDPROC procedure = nullptr;
    CWnd* object = nullptr;
    if (!user::Lookup(window, &procedure, &object))
        return nullptr;
    return object;
}

CWnd* CWnd::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    if (CWnd* object = FromHandlePermanent(window))
        return object;
    if (!::IsWindow(window))
        return nullptr;
    if (!t_temporary)
        t_temporary = new std::unordered_map<HWND, std::unique_ptr<CWnd>>;
    std::unique_ptr<CWnd>& object = (*t_temporary)[window];
    if (!object) {
        object = std::make_unique<CWnd>();
        object->m_hWnd = window;
    }
    return object.get();
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID parameter) {
    if (::IsWindow(m_hWnd))
        return FALSE;
    m_hWnd = nullptr;
    HWND window = user::CreateWindowForObject(
        exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
        rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, parameter, this, &m_pfnSuper);
    return window ? TRUE : FALSE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::SubclassWindow(HWND window) {
    if (m_hWnd || !::IsWindow(window) || FromHandlePermanent(window))
        return FALSE;
    m_pfnSuper = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
    user::ForgetTemporaryObject(window);
    m_hWnd = window;
    user::SetWindowObject(window, this, AfxWndProc);
    return TRUE;
}

HWND CWnd::UnsubclassWindow() {
    HWND window = m_hWnd;
    if (window)
        user::SetWindowObject(window, nullptr, m_pfnSuper ? m_pfnSuper : DefWindowProcA);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    return window;
}

BOOL CWnd::Attach(HWND window) {
    if (m_hWnd || !::IsWindow(window) || FromHandlePermanent(window))
        return FALSE;
    user::ForgetTemporaryObject(window);
    m_hWnd = window;
    user::SetWindowObject(window, this,
                          reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC)));
    return TRUE;
}

HWND CWnd::Detach() {
    HWND window = m_hWnd;
    if (window)
        user::SetWindowObject(window, nullptr,
                              reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC)));
    m_hWnd = nullptr;
    return window;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper && m_pfnSuper != AfxWndProc)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const CurrentMessage* current = t_dispatch.current;
    if (!current)
        return DefWindowProc(0, 0, 0);
    const CurrentMessage msg = *current;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT answer = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (result)
            *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (!OnNotify(wParam, lParam, &answer))
            return FALSE;
        if (result)
            *result = answer;
        return TRUE;
    }
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_COMPAREITEM ||
        message == WM_DELETEITEM) {
        if (ReflectOwnerDraw(m_hWnd, message, wParam, lParam, &answer)) {
            if (result)
                *result = answer;
            return TRUE;
        }
    }
    const AFX_MSGMAP_ENTRY* e = framework::FindWindowMessageEntry(GetMessageMap(), message);
    if (!e && message == WM_INITMENUPOPUP) {
        OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),
                        LOWORD(static_cast<DWORD_PTR>(lParam)),
                        HIWORD(static_cast<DWORD_PTR>(lParam)));
        if (result)
            *result = 0;
        return TRUE;
    }
    if (!e)
        return FALSE;
    if (!CallHandler(this, e, message, wParam, lParam, answer))
        return FALSE;
    if (result)
        *result = answer;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    // Without a control, the high word tells a menu's command (0) from an accelerator's
    // (1): both are plain commands.
    if (!control)
        code = CN_COMMAND;
    if (control && control != m_hWnd) {
        CWnd* child = FromHandlePermanent(control);
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (header->hwndFrom && header->hwndFrom != m_hWnd) {
        CWnd* child = FromHandlePermanent(header->hwndFrom);
        if (child && child->OnChildNotify(WM_NOTIFY, 0, lParam, result))
            return TRUE;
    }
    AFX_NOTIFY notify{result, header};
    return OnCmdMsg(static_cast<UINT>(header->idFrom),
                    MAKELONG(static_cast<WORD>(header->code), static_cast<WORD>(WM_NOTIFY)),
                    &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The control's own reflected entries, without the routing a derived class may add.
    if (message == WM_COMMAND)
        return CCmdTarget::OnCmdMsg(
            0, MAKELONG(HIWORD(wParam), static_cast<WORD>(WM_REFLECT_BASE + WM_COMMAND)), nullptr,
            nullptr);
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        LRESULT ignored = 0;
        AFX_NOTIFY notify{result ? result : &ignored, header};
        return CCmdTarget::OnCmdMsg(0,
                                    MAKELONG(static_cast<WORD>(header->code),
                                             static_cast<WORD>(WM_REFLECT_BASE + WM_NOTIFY)),
                                    &notify, nullptr);
    }
    // Any other message comes to the control's own entry for it, when it has one
    // (ON_MESSAGE(WM_REFLECT_BASE + WM_DRAWITEM, ...)).
    if (!FindMessageEntry(WM_REFLECT_BASE + message))
        return FALSE;
    LRESULT answer = 0;
    BOOL handled = OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, &answer);
    if (handled && result)
        *result = answer;
    return handled;
}

void CWnd::OnNcDestroy() {
    HWND window = m_hWnd;
    // The window no longer reaches the object; what follows may delete it.
    user::SetWindowObject(window, nullptr, m_pfnSuper ? m_pfnSuper : DefWindowProcA);
    m_hWnd = nullptr;
    if (CWinThread* thread = AfxGetThread(); thread && thread->m_pMainWnd == this) {
        thread->m_pMainWnd = nullptr;
        // A user-interface thread lives for its main window.
        if (thread->m_hThread && !thread->m_pfnThreadProc)
            PostQuitMessage(0);
    }
    PostNcDestroy();
}

void CWnd::PostNcDestroy() {}

void CWnd::CalcWindowRect(LPRECT clientRect, UINT adjustType) {
    if (!clientRect)
        return;
    RECT frame{};
    DWORD style = 0;
    {
        user::Model& m = user::Windows();
        std::lock_guard guard(m.lock);
        HWND__* w = user::Find(m, m_hWnd);
        if (!w)
            return;
        frame = user::FrameOf(*w);
        style = w->style;
    }
    if (adjustType != adjustOutside) {
        if (style & WS_VSCROLL)
            frame.right -= GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            frame.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    }
    clientRect->left -= frame.left;
    clientRect->top -= frame.top;
    clientRect->right += frame.right;
    clientRect->bottom += frame.bottom;
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CCmdUI state;
        state.m_nID = static_cast<UINT>(::GetWindowLongPtrA(child, GWLP_ID));
        state.m_pOther = FromHandle(child);
        // Only a control that gives a command (a button, check box or radio button) is
        // disabled for want of a handler: a list, an edit or a static has no command to lack.
        const bool command = (::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
        state.DoUpdate(target, disableIfNoHandler && command);
    }
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

CWnd* AfxGetMainWnd() {
    CWinThread* thread = AfxGetThread();
    return thread ? thread->m_pMainWnd : nullptr;
}
