#pragma once

// The framework's command target and its message maps. A class's map is a static table of
// entries chained to its base class's map; the table and the function that returns it are
// exported with the class, so a class in one library derives from one in another and
// inherits its entries. An entry binds a window message, a command (or a range of them),
// a command's state query (CCmdUI), a control's notification, or a notification that the
// parent reflects back to the control, to a member function.
//
//   class CMyWnd : public CWnd {
//       DECLARE_MESSAGE_MAP()
//   protected:
//       afx_msg void OnPaint();
//       afx_msg void OnSave();
//   };
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_PAINT()
//       ON_COMMAND(ID_FILE_SAVE, &CMyWnd::OnSave)
//   END_MESSAGE_MAP()
//
// A handler's type is checked where the entry is written: a function of the wrong shape
// does not compile.

#include <atomic>
#include <bit>

#include "platform/Geometry.h"
#include "platform/Object.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;
class CDC;
struct NMHDR;
struct CREATESTRUCTA;

#define afx_msg

using WPARAM = UINT_PTR;
using LRESULT = LONG_PTR;

using AFX_PMSG = void (CCmdTarget::*)();

// The shape of an entry's handler, which says how the message's parameters reach it.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,
    AfxSig_vv,       // void ()
    AfxSig_bv,       // BOOL ()
    AfxSig_vw,       // void (UINT id)
    AfxSig_bw,       // BOOL (UINT id)
    AfxSig_cmdui,    // void (CCmdUI*)
    AfxSig_notify,   // void (NMHDR*, LRESULT*)
    AfxSig_notifyw,  // void (UINT id, NMHDR*, LRESULT*)
    AfxSig_bnotify,  // BOOL (NMHDR*, LRESULT*)
    AfxSig_bnotifyw, // BOOL (UINT id, NMHDR*, LRESULT*)
    AfxSig_lwl,      // LRESULT (WPARAM, LPARAM)
    AfxSig_is,       // int (CREATESTRUCTA*)
    AfxSig_bD,       // BOOL (CDC*)
    AfxSig_vwii,     // void (UINT, int, int)
    AfxSig_vii,      // void (int, int)
    AfxSig_vwp,      // void (UINT flags, CPoint)
    AfxSig_bwsp,     // BOOL (UINT flags, short delta, CPoint)
    AfxSig_vwww,     // void (UINT, UINT, UINT)
    AfxSig_vt,       // void (UINT_PTR id)
    AfxSig_vW,       // void (CWnd*)
    AfxSig_vwWb,     // void (UINT state, CWnd* other, BOOL minimized)
    AfxSig_bWww,     // BOOL (CWnd*, UINT hitTest, UINT message)
    AfxSig_vwl,      // void (UINT, LPARAM)
    AfxSig_vbw,      // void (BOOL, UINT)
    AfxSig_vb,       // void (BOOL)
    AfxSig_vwwS,     // void (UINT code, UINT pos, CScrollBar*)
    AfxSig_vWp,      // void (CWnd*, CPoint)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;            // window message, WM_COMMAND, WM_NOTIFY, or reflected
    UINT nCode;               // the command's or notification's code
    UINT nID;                 // the first command id
    UINT nLastID;             // the last command id
    UINT_PTR nSig;            // AfxSig
    AFX_PMSG pfn;             // the handler
    const UINT* pnRegistered; // a registered message's number, read when first looked up
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* (*pfnGetEntries)();
    // The GetMessageMap that BEGIN_MESSAGE_MAP wrote for the class, which answers this map
    // and no other: an object whose function table holds it has this map, and the dispatcher
    // need not call it to know. Null where the compiler cannot name it.
    const AFX_MSGMAP* (*pfnGetThisMap)(const CCmdTarget*);
    // Window messages looked up once per class: built on first use, then only read.
    mutable std::atomic<const void*> cache;
};

// The messages that carry commands and controls' notifications to their parents.
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_COMMAND = 0x0111;

// Notification codes of a command routed by OnCmdMsg: a command, or a query for its state.
inline constexpr int CN_COMMAND = 0;
inline constexpr int CN_UPDATE_COMMAND_UI = -1;
// Reflected messages come back to the control as WM_REFLECT_BASE + the message.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;
// Sent to the main window when the thread idles, to refresh its controls' states.
inline constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
// Marks an entry whose message is registered at run time.
inline constexpr UINT AFX_REGISTERED_MESSAGE = 0xFFFFFFFF;

// What OnCmdMsg's extra argument points at for a notification.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Filled by OnCmdMsg instead of calling the handler, to ask whether there is one.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

class PLATFORM_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command or notification to this object's map: code is CN_COMMAND (or a
    // control's notification code), CN_UPDATE_COMMAND_UI with extra a CCmdUI*, or
    // MAKELONG(code, WM_NOTIFY) with extra an AFX_NOTIFY*. TRUE when an entry took it.
    // Classes that route further (a frame to its active child) override it.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

    // The first entry of this object's map chain for a window message, or null. Looked up
    // once per class and message.
    __attribute__((visibility("hidden"))) const AFX_MSGMAP_ENTRY*
    FindMessageEntry(UINT message) const;

    static const AFX_MSGMAP messageMap;

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    static const AFX_MSGMAP_ENTRY* GetMessageEntries();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state of a command's user interface: asked of the command's handler through
// ON_UPDATE_COMMAND_UI. It stands for a control (m_pOther) with the command's id, or for
// the item at m_nIndex of a pop-up menu (m_pMenu, which holds m_nIndexMax items); for a
// pop-up entry, m_pSubMenu is its pop-up and m_nID the id of that pop-up's first item.
class PLATFORM_API CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL on = TRUE);
    virtual void SetCheck(int check = 1);
    virtual void SetText(LPCSTR text);
    // Lets the query go on to the next target although a handler answered it.
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    // Asks target; TRUE when a handler answered. Without one, and with disableIfNoHandler
    // set, a command that has no handler either is disabled.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const AFX_MSGMAP messageMap;                                                            \
                                                                                                   \
protected:                                                                                         \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
    static const AFX_MSGMAP_ENTRY* GetMessageEntries();                                            \
    const AFX_MSGMAP* GetMessageMap() const override;

// The address of the class's own GetMessageMap, read through GCC's bound member function
// extension; other compilers leave it unknown and the dispatcher asks the object every time.
#if defined(__GNUC__) && !defined(__clang__)
#define AFX_THIS_MAP_FUNCTION_(theClass)                                                           \
    reinterpret_cast<const AFX_MSGMAP* (*)(const CCmdTarget*)>(&theClass::GetMessageMap)
#define AFX_THIS_MAP_BEGIN_                                                                        \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wpmf-conversions\"")
#define AFX_THIS_MAP_END_ _Pragma("GCC diagnostic pop")
#else
#define AFX_THIS_MAP_FUNCTION_(theClass) nullptr
#define AFX_THIS_MAP_BEGIN_
#define AFX_THIS_MAP_END_
#endif

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    AFX_THIS_MAP_BEGIN_                                                                            \
    const AFX_MSGMAP theClass::messageMap = {&baseClass::GetThisMessageMap,                        \
                                             &theClass::GetMessageEntries,                         \
                                             AFX_THIS_MAP_FUNCTION_(theClass), nullptr};           \
    AFX_THIS_MAP_END_                                                                              \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                              \
        return &theClass::messageMap;                                                              \
    }                                                                                              \
    const AFX_MSGMAP* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const AFX_MSGMAP_ENTRY* theClass::GetMessageEntries() {                                        \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {

#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, AfxSig_end, nullptr, nullptr }                                                   \
    }                                                                                              \
    ;                                                                                              \
    return entries;                                                                                \
    }

// A handler as the entry keeps it, after its type was checked against the shape.
#define AFX_MSG_HANDLER_(type, handler) std::bit_cast<AFX_PMSG>(static_cast<type>(handler))

// ---- Commands and controls' notifications (code in WM_COMMAND's high word).
#define ON_COMMAND(id, handler)                                                                    \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_vv,                                                                                    \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(), handler),                                             \
     nullptr},
#define ON_COMMAND_EX(id, handler)                                                                 \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_bw,                                                                                    \
     AFX_MSG_HANDLER_(BOOL(CCmdTarget::*)(UINT), handler),                                         \
     nullptr},
#define ON_COMMAND_RANGE(first, last, handler)                                                     \
    {WM_COMMAND,                                                                                   \
     CN_COMMAND,                                                                                   \
     static_cast<UINT>(first),                                                                     \
     static_cast<UINT>(last),                                                                      \
     AfxSig_vw,                                                                                    \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(UINT), handler),                                         \
     nullptr},
#define ON_UPDATE_COMMAND_UI(id, handler)                                                          \
    {WM_COMMAND,                                                                                   \
     static_cast<UINT>(CN_UPDATE_COMMAND_UI),                                                      \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_cmdui,                                                                                 \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(CCmdUI*), handler),                                      \
     nullptr},
#define ON_UPDATE_COMMAND_UI_RANGE(first, last, handler)                                           \
    {WM_COMMAND,                                                                                   \
     static_cast<UINT>(CN_UPDATE_COMMAND_UI),                                                      \
     static_cast<UINT>(first),                                                                     \
     static_cast<UINT>(last),                                                                      \
     AfxSig_cmdui,                                                                                 \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(CCmdUI*), handler),                                      \
     nullptr},
#define ON_CONTROL(code, id, handler)                                                              \
    {WM_COMMAND,                                                                                   \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_vv,                                                                                    \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(), handler),                                             \
     nullptr},
#define ON_CONTROL_RANGE(code, first, last, handler)                                               \
    {WM_COMMAND,                                                                                   \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(first),                                                                     \
     static_cast<UINT>(last),                                                                      \
     AfxSig_vw,                                                                                    \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(UINT), handler),                                         \
     nullptr},
#define ON_BN_CLICKED(id, handler) ON_CONTROL(BN_CLICKED, id, handler)
#define ON_NOTIFY(code, id, handler)                                                               \
    {WM_NOTIFY,                                                                                    \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_notify,                                                                                \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(NMHDR*, LRESULT*), handler),                             \
     nullptr},
#define ON_NOTIFY_RANGE(code, first, last, handler)                                                \
    {WM_NOTIFY,                                                                                    \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(first),                                                                     \
     static_cast<UINT>(last),                                                                      \
     AfxSig_notifyw,                                                                               \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(UINT, NMHDR*, LRESULT*), handler),                       \
     nullptr},
#define ON_NOTIFY_EX(code, id, handler)                                                            \
    {WM_NOTIFY,                                                                                    \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_bnotifyw,                                                                              \
     AFX_MSG_HANDLER_(BOOL(CCmdTarget::*)(UINT, NMHDR*, LRESULT*), handler),                       \
     nullptr},

#define ON_NOTIFY_EX_RANGE(code, first, last, handler)                                             \
    {WM_NOTIFY,                                                                                    \
     static_cast<UINT>(code),                                                                      \
     static_cast<UINT>(first),                                                                     \
     static_cast<UINT>(last),                                                                      \
     AfxSig_bnotifyw,                                                                              \
     AFX_MSG_HANDLER_(BOOL(CCmdTarget::*)(UINT, NMHDR*, LRESULT*), handler),                       \
     nullptr},

// ---- Notifications a parent reflects back to the control that sent them.
#define ON_CONTROL_REFLECT(code, handler)                                                          \
    {WM_REFLECT_BASE + WM_COMMAND,                                                                 \
     static_cast<UINT>(code),                                                                      \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_vv,                                                                                    \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(), handler),                                             \
     nullptr},
#define ON_CONTROL_REFLECT_EX(code, handler)                                                       \
    {WM_REFLECT_BASE + WM_COMMAND,                                                                 \
     static_cast<UINT>(code),                                                                      \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_bv,                                                                                    \
     AFX_MSG_HANDLER_(BOOL(CCmdTarget::*)(), handler),                                             \
     nullptr},
#define ON_NOTIFY_REFLECT(code, handler)                                                           \
    {WM_REFLECT_BASE + WM_NOTIFY,                                                                  \
     static_cast<UINT>(code),                                                                      \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_notify,                                                                                \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(NMHDR*, LRESULT*), handler),                             \
     nullptr},
#define ON_NOTIFY_REFLECT_EX(code, handler)                                                        \
    {WM_REFLECT_BASE + WM_NOTIFY,                                                                  \
     static_cast<UINT>(code),                                                                      \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_bnotify,                                                                               \
     AFX_MSG_HANDLER_(BOOL(CCmdTarget::*)(NMHDR*, LRESULT*), handler),                             \
     nullptr},

// ---- Window messages.
#define ON_MESSAGE(message, handler)                                                               \
    {static_cast<UINT>(message),                                                                   \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_lwl,                                                                                   \
     AFX_MSG_HANDLER_(LRESULT(CWnd::*)(WPARAM, LPARAM), handler),                                  \
     nullptr},
#define ON_REGISTERED_MESSAGE(messageVariable, handler)                                            \
    {AFX_REGISTERED_MESSAGE,                                                                       \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_lwl,                                                                                   \
     AFX_MSG_HANDLER_(LRESULT(CWnd::*)(WPARAM, LPARAM), handler),                                  \
     &(messageVariable)},

#define AFX_WM_ENTRY_(message, sig, type, name)                                                    \
    {message, 0, 0, 0, sig, AFX_MSG_HANDLER_(type, &ThisClass::name), nullptr},

#define ON_WM_CREATE() AFX_WM_ENTRY_(WM_CREATE, AfxSig_is, int (CWnd::*)(CREATESTRUCTA*), OnCreate)
#define ON_WM_DESTROY() AFX_WM_ENTRY_(WM_DESTROY, AfxSig_vv, void (CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY_(WM_NCDESTROY, AfxSig_vv, void (CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM_ENTRY_(WM_CLOSE, AfxSig_vv, void (CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_WM_ENTRY_(WM_PAINT, AfxSig_vv, void (CWnd::*)(), OnPaint)
#define ON_WM_ERASEBKGND()                                                                         \
    AFX_WM_ENTRY_(WM_ERASEBKGND, AfxSig_bD, BOOL (CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_SIZE() AFX_WM_ENTRY_(WM_SIZE, AfxSig_vwii, void (CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() AFX_WM_ENTRY_(WM_MOVE, AfxSig_vii, void (CWnd::*)(int, int), OnMove)
#define ON_WM_SHOWWINDOW()                                                                         \
    AFX_WM_ENTRY_(WM_SHOWWINDOW, AfxSig_vbw, void (CWnd::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() AFX_WM_ENTRY_(WM_ENABLE, AfxSig_vb, void (CWnd::*)(BOOL), OnEnable)
#define ON_WM_ACTIVATE()                                                                           \
    AFX_WM_ENTRY_(WM_ACTIVATE, AfxSig_vwWb, void (CWnd::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY_(WM_SETFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY_(WM_KILLFOCUS, AfxSig_vW, void (CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED()                                                                     \
    AFX_WM_ENTRY_(WM_CAPTURECHANGED, AfxSig_vW, void (CWnd::*)(CWnd*), OnCaptureChanged)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY_(WM_CANCELMODE, AfxSig_vv, void (CWnd::*)(), OnCancelMode)
#define ON_WM_SETCURSOR()                                                                          \
    AFX_WM_ENTRY_(WM_SETCURSOR, AfxSig_bWww, BOOL (CWnd::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_TIMER() AFX_WM_ENTRY_(WM_TIMER, AfxSig_vt, void (CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_SYSCOMMAND()                                                                         \
    AFX_WM_ENTRY_(WM_SYSCOMMAND, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_PARENTNOTIFY()                                                                       \
    AFX_WM_ENTRY_(WM_PARENTNOTIFY, AfxSig_vwl, void (CWnd::*)(UINT, LPARAM), OnParentNotify)
#define ON_WM_MOUSEMOVE()                                                                          \
    AFX_WM_ENTRY_(WM_MOUSEMOVE, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN()                                                                        \
    AFX_WM_ENTRY_(WM_LBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP()                                                                          \
    AFX_WM_ENTRY_(WM_LBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK()                                                                      \
    AFX_WM_ENTRY_(WM_LBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN()                                                                        \
    AFX_WM_ENTRY_(WM_RBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDown)
#define ON_WM_RBUTTONUP()                                                                          \
    AFX_WM_ENTRY_(WM_RBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK()                                                                      \
    AFX_WM_ENTRY_(WM_RBUTTONDBLCLK, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN()                                                                        \
    AFX_WM_ENTRY_(WM_MBUTTONDOWN, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonDown)
#define ON_WM_MBUTTONUP()                                                                          \
    AFX_WM_ENTRY_(WM_MBUTTONUP, AfxSig_vwp, void (CWnd::*)(UINT, CPoint), OnMButtonUp)
// The window clicked or with the focus, and the point on the screen ((-1, -1) from the
// keyboard).
#define ON_WM_CONTEXTMENU()                                                                        \
    AFX_WM_ENTRY_(WM_CONTEXTMENU, AfxSig_vWp, void (CWnd::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_MOUSEWHEEL()                                                                         \
    AFX_WM_ENTRY_(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CWnd::*)(UINT, short, CPoint), OnMouseWheel)
#define ON_WM_KEYDOWN()                                                                            \
    AFX_WM_ENTRY_(WM_KEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyDown)
#define ON_WM_KEYUP()                                                                              \
    AFX_WM_ENTRY_(WM_KEYUP, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnKeyUp)
#define ON_WM_CHAR() AFX_WM_ENTRY_(WM_CHAR, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnChar)
#define ON_WM_SYSKEYDOWN()                                                                         \
    AFX_WM_ENTRY_(WM_SYSKEYDOWN, AfxSig_vwww, void (CWnd::*)(UINT, UINT, UINT), OnSysKeyDown)
