#pragma once

// A child window that divides its client area into a grid of panes separated by splitter
// bars: dynamic (the user splits one pane into rows and columns and joins them again),
// static (the owner makes a fixed grid of panes) or static extendable (the owner inserts and
// deletes whole rows and columns). Rows or columns may share scroll bars: one horizontal
// bar under each column, one vertical bar right of each row.
//
// The arithmetic of the layout, the hit test and the tracking rectangles is offered as
// static functions over plain values (SPLITTER_GEOMETRY), so that it can be checked without
// a window.

#include <memory>

#include "platform/CmdTarget.h"
#include "platform/FrameWnd.h"
#include "platform/Geometry.h"
#include "platform/ScrollBar.h"
#include "platform/View.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

// Window style bit of a dynamic splitter: only then do double-clicks and drags of the boxes
// split and join rows and columns.
inline constexpr DWORD SPLS_DYNAMIC_SPLIT = 0x0001;

// Ids of the children inside a splitter besides its panes (AFX_IDW_PANE_FIRST + 16 row +
// column).
inline constexpr int AFX_IDW_HSCROLL_FIRST = 0xEA00;
inline constexpr int AFX_IDW_VSCROLL_FIRST = 0xEA10;
inline constexpr int AFX_IDW_SIZE_BOX = 0xEA20;

// One row's or column's sizes, in this order.
struct SPLITTER_ROWCOL {
    int nMinSize;    // below this it is not shown
    int nIdealSize;  // asked for; 0 hides it
    int nPercentage; // share of the available size in per cent; negative: none
    int nCurSize;    // given by the last layout
};

// What the hit test and the tracking rectangles need to know of a splitter.
struct SPLITTER_GEOMETRY {
    RECT client; // the client rectangle reduced by the border
    RECT inside; // GetInsideRect
    int rows, columns, maxRows, maxColumns;
    BOOL hasHScroll, hasVScroll;
    int cxSplitter, cySplitter;
    int cxBorderShare, cyBorderShare;
    int cxSplitterGap, cySplitterGap;
    int cxBorder, cyBorder;
    BOOL newStyle;
    const SPLITTER_ROWCOL* rowInfo;
    const SPLITTER_ROWCOL* columnInfo;
};

class TAVREL_API CSplitterWndEx : public CWnd {
    DECLARE_DYNAMIC(CSplitterWndEx)
    DECLARE_MESSAGE_MAP()
public:
    enum ESplitType { splitBox = 0, splitBar = 1, splitIntersection = 2, splitBorder = 3 };

    // Hit codes: 0 nothing, 1 the row-split box, 2 the column-split box, 3 both (keyboard
    // only), 101 + r the bar below row r, 201 + c the bar right of column c, 301 + 15 r + c
    // their intersection.
    enum HitCode {
        noHit = 0,
        vSplitterBox = 1,
        hSplitterBox = 2,
        bothSplitterBox = 3,
        vSplitterBar1 = 101,
        hSplitterBar1 = 201,
        splitterIntersection1 = 301,
    };

    CSplitterWndEx();
    ~CSplitterWndEx() override;

    // Creation: the window is made at (0, 0) with no size; the owner places it. Maximums of
    // rows and columns must lie from 1 to 16 (pane ids hold 16 of each).
    BOOL Create(CWnd* parent, int maxRows, int maxColumns, SIZE minimum, CCreateContext* context,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                UINT id = AFX_IDW_PANE_FIRST);
    BOOL CreateStatic(CWnd* parent, int rows, int columns, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);
    // rows and columns may be 0 up to the maximums: the owner inserts the rest.
    BOOL CreateStaticExtendable(CWnd* parent, int rows, int columns, int maxRows, int maxColumns,
                                DWORD style = WS_CHILD | WS_VISIBLE, UINT id = AFX_IDW_PANE_FIRST);

    // Panes. Without a context the view follows the active pane's document; with no active
    // view it is made from its class alone, without a document. Either way it then gets its
    // initial update.
    virtual BOOL CreateView(int row, int column, const CRuntimeClass* viewClass, SIZE initial,
                            CCreateContext* context);
    virtual BOOL CreateScrollBarCtrl(DWORD style, UINT id);
    virtual void DeleteView(int row, int column);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    int GetMaxRowCount() const { return m_nMaxRows; }
    int GetMaxColumnCount() const { return m_nMaxCols; }
    static int IdFromRowCol(int row, int column) {
        return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + column;
    }
    CWnd* GetPane(int row, int column) const;
    // TRUE with the pane's row and column; otherwise both (where asked for) become -1.
    BOOL IsChildPane(CWnd* window, int* row, int* column) const;
    // x the row and y the column of the pane, or (-1, -1).
    CPoint GetPanePosition(CWnd* window) const;

    // Records of rows and columns, for any index within the maximums; others are refused
    // and leave the out values alone. Setting does not lay out (RecalcLayout does).
    void GetRowInfo(int row, int& current, int& minimum, int& percentage) const;
    void SetRowInfo(int row, int ideal, int minimum, int percentage);
    void GetColumnInfo(int column, int& current, int& minimum, int& percentage) const;
    void SetColumnInfo(int column, int ideal, int minimum, int percentage);

    DWORD GetScrollStyle() const;
    // Shows, hides and makes the shared bars and the size box; no layout follows. A bar that
    // cannot be made throws CResourceException.
    void SetScrollStyle(DWORD style);
    // Ideal sizes follow the per-cent shares from then on; creation clears it.
    void EnablePercentageMode() { m_bPercentageMode = TRUE; }
    BOOL IsPercentageMode() const { return m_bPercentageMode; }

    virtual void RecalcLayout();
    virtual BOOL SplitRow(int sizeBefore);
    virtual BOOL SplitColumn(int sizeBefore);
    virtual void DeleteRow(int row);
    virtual void DeleteColumn(int column);

    // The extendable grid: nothing is made, destroyed or laid out. Insertion at the
    // capacity and indexes outside the grid change nothing. A negative index inserts after
    // the last row or column.
    void Extend_InsertRow(int row);
    void Extend_InsertColumn(int column);
    void Extend_DeleteRow(int row);
    void Extend_DeleteColumn(int column);

    virtual void GetInsideRect(CRect& rect) const;
    virtual void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect);
    virtual void DrawAllSplitBars(CDC* dc, int insideRight, int insideBottom);

    // Tracking, input, scrolling and the active pane.
    virtual int HitTest(CPoint point) const;
    virtual void GetHitRect(int hit, CRect& rect);
    virtual void StartTracking(int hit);
    virtual void StopTracking(BOOL accept);
    virtual void TrackRowSize(int y, int row);
    virtual void TrackColumnSize(int x, int column);
    virtual void OnInvertTracker(const CRect& rect);
    virtual void SetSplitCursor(int hit);
    virtual BOOL DoKeyboardSplit();
    virtual BOOL DoScroll(CView* view, UINT code, BOOL doScroll);
    virtual BOOL DoScrollBy(CView* view, SIZE size, BOOL doScroll);
    virtual CWnd* GetActivePane(int* row = nullptr, int* column = nullptr);
    virtual void SetActivePane(int row, int column, CWnd* window = nullptr);
    virtual BOOL CanActivateNext(BOOL previous = FALSE);
    virtual void ActivateNext(BOOL previous = FALSE);

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // The window whose size the size box and the size command change: none in the classic
    // style; else this splitter or its parent, when thick-framed, not maximised and sharing
    // the splitter's bottom-right client corner.
    CWnd* GetSizingParent();
    BOOL IsTracking() const { return m_bTracking; }
    int GetTrackedHit() const { return m_htTrack; }
    CRect GetTrackerRect() const { return m_rectTracker; }
    CRect GetLimitRect() const { return m_rectLimit; }

    // ---- The arithmetic, over plain values.

    // Lays out one dimension: available size, gap between two, and the cache's border
    // widths. A count below 1 does nothing.
    static void LayoutRowCol(SPLITTER_ROWCOL* info, int count, int size, int gap, BOOL percentage,
                             int borderX, int borderY);
    // Shares after a drag, from the ideal sizes; the last takes 100 less the others.
    static void PercentagesFromIdeal(SPLITTER_ROWCOL* info, int count, int size);
    static int HitTest(const SPLITTER_GEOMETRY& geometry, POINT point);
    // The tracker of a hit, with the track offset it sets and the limit it narrows.
    static void GetHitRect(const SPLITTER_GEOMETRY& geometry, int hit, RECT& rect, POINT& offset,
                           RECT& limit);
    // The code a keyboard split tracks, 0 when there is nothing to split.
    static int KeyboardSplitCode(int rows, int columns, int maxRows, int maxColumns);
    // The window's values as the arithmetic takes them.
    SPLITTER_GEOMETRY GetGeometry() const;

    afx_msg LRESULT OnNcCreateMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg LRESULT OnDisplayChange(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnCancelMode();
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);

protected:
    BOOL CreateCommon(CWnd* parent, SIZE minimum, DWORD style, UINT id);
    // A shared bar's message, handed to every pane of its column or row.
    LRESULT ScrollShared(UINT message, WPARAM wParam, LPARAM lParam);
    // Places one child at a client rectangle inside a deferred positioning.
    void DeferClientPos(void* positions, HWND child, int x, int y, int cx, int cy, BOOL scrollBar);
    // The first frame window above the splitter, or null.
    CWnd* GetParentFrameWnd() const;

    const CRuntimeClass* m_pDynamicViewClass = nullptr;
    int m_nMaxRows = 0;
    int m_nMaxCols = 0;
    int m_cxSplitter = 0;
    int m_cySplitter = 0;
    int m_cxBorderShare = 0;
    int m_cyBorderShare = 0;
    int m_cxSplitterGap = 0;
    int m_cySplitterGap = 0;
    int m_cxBorder = 0;
    int m_cyBorder = 0;
    BOOL m_bPercentageMode = FALSE;
    int m_nRows = 0;
    int m_nCols = 0;
    BOOL m_bHasHScroll = FALSE;
    BOOL m_bHasVScroll = FALSE;
    std::unique_ptr<SPLITTER_ROWCOL[]> m_pColInfo;
    std::unique_ptr<SPLITTER_ROWCOL[]> m_pRowInfo;
    BOOL m_bTracking = FALSE;
    BOOL m_bTracking2 = FALSE;
    CPoint m_ptTrackOffset;
    CRect m_rectLimit;
    CRect m_rectTracker;
    CRect m_rectTracker2;
    int m_htTrack = 0;

private:
    // One direction of the grid, so that each operation on rows and its twin on columns share
    // one body. "Along" counts lines of this axis (rows for the rows), "across" those of the
    // other. The fields refer to the window's own, which the operations change as they go.
    struct GridAxis {
        bool rows; // the rows, stacked downwards, or the columns, side by side
        std::unique_ptr<SPLITTER_ROWCOL[]>& info;
        const std::unique_ptr<SPLITTER_ROWCOL[]>& infoAcross;
        int& count;
        const int& max;
        const int& countAcross;
        const int& border;
        const int& splitter;
        const BOOL& hasBar; // the shared scroll bars, one beside each line
        int firstBarId;
        DWORD barStyle;

        int Row(int along, int across) const { return rows ? along : across; }
        int Column(int along, int across) const { return rows ? across : along; }
        int PaneId(int along, int across) const {
            return IdFromRowCol(Row(along, across), Column(along, across));
        }
        // A size of `along` in this axis's direction and `across` in the other.
        CSize Size(int along, int across) const {
            return rows ? CSize(across, along) : CSize(along, across);
        }
    };
    GridAxis RowAxis();
    GridAxis ColumnAxis();
    BOOL SplitAlong(const GridAxis& axis, int sizeBefore);
    void DeleteAlong(const GridAxis& axis, int index);
    void ExtendInsertAlong(const GridAxis& axis, int index);
    void ExtendDeleteAlong(const GridAxis& axis, int index);
    void TrackSizeAlong(const GridAxis& axis, int position, int index);
};
