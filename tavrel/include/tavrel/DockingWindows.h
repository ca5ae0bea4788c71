#pragma once

// Docking for a host frame: resizable panels that dock on any side or float
// (CDockableWindow), dock bars that keep their bars within the frame and can draw a raised
// edge on each side (CDockBarEx, made by EnableExtendedDocking), and the places of a
// frame's bars kept in a property store (SaveControlBarStates, LoadControlBarStates).

#include "platform/Docking.h"
#include "tavrel/Export.h"

class CPropertyStore;

// A panel hosting one content window (the child AFX_IDW_PANE_FIRST) inset 6 pixels left
// and right and 4 at the top and bottom; every size it reports is the content size plus
// (12, 8). The host derives from it and supplies the content and its size rules.
class TAVREL_API CDockableWindow : public CControlBar {
    DECLARE_DYNAMIC(CDockableWindow)
    DECLARE_MESSAGE_MAP()
public:
    CDockableWindow();
    ~CDockableWindow() override;

    // The window class registered with the first object.
    static CString m_strClass;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    // Makes the content; > 0 for success (0 or less fails the window's creation).
    virtual int OnCreateContents(LPCREATESTRUCT createStruct, CCreateContext* context) = 0;
    // Content sizes: floating for a proposed size, docked for the most recent one, fixed.
    virtual CSize CalcFloatingSize(int width, int height) = 0;
    virtual CSize CalcDockedSize(BOOL horz, int width, int height) = 0;
    virtual CSize CalcFixedSize(BOOL stretch, BOOL horz) = 0;
    // The bar style is the style's control-bar bits (CBRS_ALL); rect's size is the first
    // floating and most recent size.
    virtual BOOL Create(CWnd* parent, UINT id, LPCSTR title, const RECT& rect, DWORD style,
                        CCreateContext* context = nullptr);
    using CWnd::Create;

    // Lays the content out for a client area of cx by cy.
    void ChangeSize(UINT type, int cx, int cy);

    CSize m_sizeFloating;
    CSize m_sizeMRU;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnSize(UINT type, int cx, int cy);

private:
    CCreateContext* m_pCreateContext = nullptr;
};

// A frame's dock bar that keeps its bars within the room the frame gives it and draws a
// raised edge, 6 pixels wide, on each side that asks for one.
class TAVREL_API CDockBarEx : public CDockBar {
    DECLARE_DYNAMIC(CDockBarEx)
    DECLARE_MESSAGE_MAP()
public:
    CDockBarEx();
    ~CDockBarEx() override;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;

    // For each side whose mask (CBRS_TOP, CBRS_BOTTOM, CBRS_LEFT, CBRS_RIGHT: align and
    // border bits) shares a bit with sides: 0 without an edge, else 2 with second, else 1.
    void SetEdgeBorder(DWORD sides, BOOL edge, BOOL second = FALSE);
    // The edge values of the left, top, right and bottom side.
    int GetEdge(int side) const { return m_nEdge[side]; }

    // The places of every bar of the frame into store (emptied first), and back. Loading
    // changes nothing when the store lacks "Count" or a usable "Screen Size".
    static void SaveControlBarStates(CPropertyStore& store, CFrameWnd* frame);
    static void LoadControlBarStates(const CPropertyStore& store, CFrameWnd* frame);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnPaint();
    void DrawEdges(CDC* dc);

    CPen m_penWhite;
    CPen m_penBlack;
    CPen m_penGrey;
    int m_nEdge[4] = {0, 0, 0, 0};
};

// Docking on the frame with CDockBarEx dock bars on the sides of dockStyle, made in the
// order top, bottom, left, right (a side whose id the frame already has is left as it
// is). Throws the resource exception when a dock bar cannot be made.
TAVREL_API void EnableExtendedDocking(CFrameWnd* frame, DWORD dockStyle);
// The frame's control bar with that id as a CDockBarEx (null when it is none).
TAVREL_API CDockBarEx* GetExtendedDockBar(CFrameWnd* frame, UINT id);
