#pragma once

// The framework's documents and views: a document holds the data and knows its views; a
// view is a child window (as a rule of a frame window) that shows its document. A scroll
// view scrolls its contents with its own scroll bars or, as a pane of a window that shares
// scroll-bar controls among its panes, with those controls.
//
// Views are made on the heap, as a rule by dynamic creation from their runtime class with
// a creation context (the document, the last view and the template), and delete themselves
// when their window is gone.

#include <vector>

#include "platform/ScrollBar.h"
#include "platform/Window.h"

class CDocument;
class CDocTemplate;
class CFrameWnd;
class CView;

// Sent to a new view once its frame or parent has made it: the view's OnInitialUpdate.
inline constexpr UINT WM_INITIALUPDATE = 0x0364;

// What a view's creation is told: the view class to make, the document it shows, the
// view it follows (whose settings it may copy) and the document's template.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class PLATFORM_API CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    // The views still attached show no document from then on.
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // A view shows this document from then on (once, however often it is added).
    void AddView(CView* view);
    void RemoveView(CView* view);
    int GetViewCount() const { return static_cast<int>(m_views.size()); }
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    CDocTemplate* m_pDocTemplate = nullptr;

private:
    std::vector<CView*> m_views;
};

class PLATFORM_API CView : public CWnd {
    DECLARE_DYNAMIC(CView)
    DECLARE_MESSAGE_MAP()
public:
    CView();
    // Leaves its document's list.
    ~CView() override;

    // Makes the view's window; the context (may be null) reaches OnCreate, which adds the
    // view to the context's document. A view whose window cannot be made deletes itself:
    // after FALSE the object is gone.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, CCreateContext* context);
    using CWnd::Create;

    CDocument* GetDocument() const { return m_pDocument; }
    // The first frame window above the view, or null.
    CFrameWnd* GetParentFrame() const;

    // The first update after creation (WM_INITIALUPDATE): OnUpdate with nothing changed.
    virtual void OnInitialUpdate();
    // The document changed: the whole view is painted again.
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    // The frame made this view (or another) the active view: the activated view takes the
    // focus.
    virtual void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView);
    // The view's frame was activated or deactivated (state WA_INACTIVE); nothing here, a
    // view keeps or restores its own focus state.
    virtual void OnActivateFrame(UINT state, CFrameWnd* frame);
    // The scroll-bar control of the view's direction (SB_HORZ, SB_VERT) when its parent
    // shares controls among its panes: a pane (ids 0xE900 + 16 row + column) of a parent
    // with a visible control 0xEA00 + column (horizontal) or 0xEA10 + row (vertical).
    // Null otherwise: the view then scrolls with its own bars.
    virtual CWnd* GetScrollBarCtrl(int bar) const;

    // Scrolling by requests and by a distance (CScrollView); a plain view does not scroll
    // and answers FALSE.
    virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(SIZE size, BOOL doScroll = TRUE);

    // Painting: the context is prepared, then the view draws.
    virtual void OnPrepareDC(CDC* dc);
    virtual void OnDraw(CDC* dc) = 0;

    afx_msg int OnCreate(CREATESTRUCTA* create);
    // The handlers of the map, reached only through it.
    __attribute__((visibility("hidden"))) afx_msg void OnDestroy();
    __attribute__((visibility("hidden"))) afx_msg void OnPaint();
    __attribute__((visibility("hidden"))) afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam,
                                                                                 LPARAM lParam);
    __attribute__((visibility("hidden"))) afx_msg LRESULT OnMouseActivateMessage(WPARAM wParam,
                                                                                 LPARAM lParam);

protected:
    // Views live on the heap and go with their window.
    void PostNcDestroy() override;

    CDocument* m_pDocument = nullptr;

private:
    friend class CDocument;
    bool* m_pGone = nullptr; // set when the object deletes itself during Create
};

// A view larger than its window: the total size, a page and a line (device units, the
// MM_TEXT mapping) and a position kept in the scroll bars.
class PLATFORM_API CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
    DECLARE_MESSAGE_MAP()
public:
    CScrollView();

    // A page of 0 is a tenth of the total, a line of 0 a tenth of the page. The bars are
    // set for the window's size at once.
    void SetScrollSizes(int mapMode, SIZE total, SIZE page = SIZE{0, 0}, SIZE line = SIZE{0, 0});
    CSize GetTotalSize() const { return m_totalDev; }
    CPoint GetScrollPosition() const;

    // Scrolls by a request of each direction: the low byte of code is the horizontal one,
    // the high byte the vertical one (0xFF: none); pos is the thumb's position for
    // SB_THUMBTRACK and SB_THUMBPOSITION. TRUE when the position changed (or would, when
    // doScroll is FALSE).
    BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE) override;
    // Scrolls by a distance, clamped to the range. The same answer.
    BOOL OnScrollBy(SIZE size, BOOL doScroll = TRUE) override;
    // The wheel: three lines a notch (WHEEL_DELTA), vertically when the view has a
    // vertical bar, else horizontally; nothing with Shift or Ctrl held. TRUE when it
    // scrolled.
    BOOL DoMouseWheel(UINT flags, short delta, CPoint point);

    void OnPrepareDC(CDC* dc) override;

    // The handlers of the map, reached only through it.
    __attribute__((visibility("hidden"))) afx_msg void OnHScroll(UINT code, UINT pos,
                                                                 CScrollBar* bar);
    __attribute__((visibility("hidden"))) afx_msg void OnVScroll(UINT code, UINT pos,
                                                                 CScrollBar* bar);
    __attribute__((visibility("hidden"))) afx_msg BOOL OnMouseWheel(UINT flags, short delta,
                                                                    CPoint point);
    __attribute__((visibility("hidden"))) afx_msg void OnSize(UINT type, int cx, int cy);

protected:
    // The bars for the window's size: a direction whose total fits has no range.
    __attribute__((visibility("hidden"))) void UpdateBars();

    int m_nMapMode = 0;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;

private:
    // The direction's bar: the shared control, else the window's own bar.
    __attribute__((visibility("hidden"))) BOOL BarInfo(int bar, SCROLLINFO* info) const;
    __attribute__((visibility("hidden"))) void SetBarPos(int bar, int pos);
    // The largest position of the direction (0 when it does not scroll).
    __attribute__((visibility("hidden"))) int ScrollLimit(int bar) const;
};
