#pragma once

// The framework's frame window: an application's main window with its menu, its
// accelerators, its control bars (ControlBars.h) along its edges and its view filling what
// the bars leave. RecalcLayout is the one place the frame lays its bars out: it asks every
// child for its share of the client area (WM_SIZEPARENT, in the children's order), moves
// them all in one deferred positioning (DeferWindowPos.h), and gives the rest to the child
// with the id AFX_IDW_PANE_FIRST. The docking engine's dock bars are control bars too, and
// take their share the same way.
//
// A frame is made with new and deletes itself when its window is destroyed (after
// PostNcDestroy), as its bars made with new do.

#include <vector>

#include "platform/CString.h"
#include "platform/DeferWindowPos.h"
#include "platform/Menu.h"
#include "platform/Window.h"

class CControlBar;
class CDockBar;
class CDockState;
class CView;
// What a frame hands on to the views it makes (defined with the document and view
// classes).
struct CCreateContext;

// ---- Ids of the framework's windows and strings

inline constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
inline constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
inline constexpr UINT AFX_IDW_TOOLBAR = 0xE800;    // 59392
inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801; // 59393
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
// The view, or the first pane of a splitter.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900; // 59648
inline constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
// The status bar's idle text ("Ready" in a host's string table).
inline constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001; // 57345
// A pane or button that is a separator.
inline constexpr UINT ID_SEPARATOR = 0;

// ---- Messages of the frame and its bars

// Asks a child for its share of the parent's client area: lParam an AFX_SIZEPARENTPARAMS.
// A bar takes its strip off the rectangle and adds its move to the positioning (none when
// hDWP is null: a layout query).
inline constexpr UINT WM_SIZEPARENT = 0x0361;
// Shows a text in the frame's status bar: wParam a string id (lParam 0), or lParam the
// text.
inline constexpr UINT WM_SETMESSAGESTRING = 0x0362;

struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP;      // null for a query
    RECT rect;      // what is still free, in the parent's client coordinates
    SIZE sizeTotal; // what the bars took
    BOOL bStretch;  // bars stretch along the whole side
};

class PLATFORM_API CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
    DECLARE_MESSAGE_MAP()
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // CW_USEDEFAULT in every field: the layer picks a place and a size.
    static const CRect rectDefault;

    // Makes the frame window (WS_OVERLAPPEDWINDOW by default), with the menu resource of
    // that name (none for null). FALSE when the menu is missing or the window cannot be
    // made.
    virtual BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr,
                        LPCSTR menuName = nullptr, DWORD exStyle = 0,
                        CCreateContext* context = nullptr);
    using CWnd::Create;
    // The same from one resource id: the title is its string (the part before the first
    // line feed), the menu and the accelerator table its menu and table when the chain
    // holds them.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);

    // Lays the bars out around the client area and gives the view the rest. notify is for
    // frames that tell others of a new layout; this one tells nobody.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // The layout at the next idle time (for a row of changes that each would lay out).
    void DelayRecalcLayout(BOOL notify = TRUE);

    // The frame's bar with that control id, or null.
    CControlBar* GetControlBar(UINT id);
    // Shows or hides the bar; with delay the change waits for the next layout. A floating
    // bar's small frame is shown while it holds a bar that is shown.
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);

    // ---- Docking (Docking.h)
    // Makes a dock bar for each side of dockStyle (CBRS_ALIGN_*) in the order top, bottom,
    // left, right; with 0 the frame docks and floats bars with dock bars of its own making.
    void EnableDocking(DWORD dockStyle);
    // Docks the bar on that dock bar (0: the first one that takes the bar's dock style), at
    // rect (screen coordinates) when given.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect = nullptr);
    // Floats the bar in a small frame of its own at point (screen coordinates), lying as
    // style says (CBRS_ALIGN_TOP or _BOTTOM horizontal, else vertical).
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = 0x2000 /* top */);
    // The places of the frame's bars, and putting them back.
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);

    // The status bar (the child AFX_IDW_STATUS_BAR), or null.
    virtual CWnd* GetMessageBar();
    // The first pane of the status bar shows the text, or the prompt of a string id (its
    // part before the line feed).
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    virtual void GetMessageString(UINT id, CString& message) const;

    // The view that the frame's user works in, or null. Setting another with notify tells
    // the view that loses it and the view that gets it (CView::OnActivateView), which then
    // takes the focus.
    CView* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(CView* view, BOOL notify = TRUE);

    // Key presses meant for the frame's accelerator table become its commands.
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;

    // The frame's control bars in the order they were made: a bar joins when its window is
    // made and leaves when its window is destroyed.
    std::vector<CControlBar*> m_listControlBars;
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    // Room kept free around the view, inside what the bars leave.
    CRect m_rectBorder;
    BOOL m_bDockingEnabled = FALSE;

protected:
    // The view of the frame is made here, from the context; this one makes nothing.
    virtual BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context);

    // The handlers are the layer's own until a derived class outside calls one.
    afx_msg __attribute__((visibility("hidden"))) int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg __attribute__((visibility("hidden"))) void OnDestroy();
    afx_msg __attribute__((visibility("hidden"))) void OnSize(UINT type, int cx, int cy);
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnIdleUpdateCmdUI(WPARAM wParam,
                                                                            LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnSetMessageString(WPARAM wParam,
                                                                             LPARAM lParam);
    // The tip of a tool that its bar left unanswered: the second part of the tool's
    // string (after the line feed).
    afx_msg __attribute__((visibility("hidden"))) BOOL OnToolTipText(UINT id, NMHDR* header,
                                                                     LRESULT* result);

    CView* m_pViewActive = nullptr;
    BOOL m_bInRecalcLayout = FALSE;
    BOOL m_bLayoutDelayed = FALSE;
};
