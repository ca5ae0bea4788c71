#pragma once

// The framework's control bars: windows along an edge of a frame (FrameWnd.h) that take
// their strip of its client area when the frame lays itself out. A bar's own styles
// (CBRS_*) are kept apart from its window styles: Create takes both in one value and
// keeps the CBRS_ALL bits as the bar style. The bars here:
//  - CToolBar: a row of buttons, each a command id with an image of the bar's image list;
//    a press sends the command to the frame;
//  - CStatusBar: panes of text along the bottom, the first one showing the frame's
//    messages (the idle text AFX_IDS_IDLEMESSAGE);
//  - CDialogBar: a bar made from a dialog template, its controls' commands going to the
//    frame.
// A bar asks the frame's command routing for the state of its items when the frame
// idles (OnUpdateCmdUI). Bars made with new delete themselves when their window is
// destroyed (m_bAutoDelete), as toolbars and status bars made by a frame are.
//
// Tool tips: a bar with CBRS_TOOLTIPS answers what its tool under a point says
// (GetToolTipText): it sends TTN_NEEDTEXT (the text form, TOOLTIPTEXTA, an 80-character
// buffer) to itself, and when its own map does not answer, to its frame, which answers
// with the second part of the tool's string (after the line feed).

#include <memory>
#include <vector>

#include "platform/Controls.h"
#include "platform/FrameWnd.h"
#include "platform/ImageList.h"

class CDC;
// The docking engine's dock bar and drag context (with the docking classes).
class CDockBar;
class CDockContext;

// ---- Bar styles

inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
inline constexpr DWORD CBRS_BORDER_3D = 0x0080;
inline constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
inline constexpr DWORD CBRS_FLOATING = 0x0001;
inline constexpr DWORD CBRS_GRIPPER = 0x00400000;
inline constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
inline constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
inline constexpr DWORD CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT;
inline constexpr DWORD CBRS_ALL = 0x0040FFFF;
inline constexpr DWORD CBRS_NOALIGN = 0;
inline constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// ---- Layout modes of CalcDynamicLayout

inline constexpr DWORD LM_STRETCH = 0x01;  // stretch along the whole side
inline constexpr DWORD LM_HORZ = 0x02;     // horizontal
inline constexpr DWORD LM_MRUWIDTH = 0x04; // the most recent width
inline constexpr DWORD LM_HORZDOCK = 0x08; // docked on a horizontal side
inline constexpr DWORD LM_VERTDOCK = 0x10; // docked on a vertical side
inline constexpr DWORD LM_LENGTHY = 0x20;  // length is the height
inline constexpr DWORD LM_COMMIT = 0x40;   // keep the size as the most recent

// ---- Tool tips

inline constexpr UINT TTN_FIRST = 0U - 520U;
inline constexpr UINT TTN_NEEDTEXTA = TTN_FIRST - 0;
inline constexpr UINT TTN_NEEDTEXT = TTN_NEEDTEXTA;
// The tool is a window: idFrom is its handle.
inline constexpr UINT TTF_IDISHWND = 0x0001;

// The text form of a tip request: answer in szText (79 characters and the terminator) or
// point lpszText at a text of one's own.
struct TOOLTIPTEXTA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};

class PLATFORM_API CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
    DECLARE_MESSAGE_MAP()
public:
    CControlBar();
    ~CControlBar() override;

    // The bar's size: fixed (stretch: along the whole side; horz: lying horizontally),
    // and for a layout mode of LM_* bits, which this one answers with the fixed size.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    // Brings the states of the bar's items up to date through target's command routing.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
    virtual BOOL IsDockBar() const { return FALSE; }

    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD style);
    // Records the sides the bar may be docked on (CBRS_ALIGN_*) and CBRS_FLOAT_MULTI; the
    // docking engine reads it.
    void EnableDocking(DWORD dockStyle);
    BOOL IsFloating() const;
    // Visible, or to be shown at the next layout.
    BOOL IsVisible() const;
    friend class CDockBar;
    // Shows or hides the bar at the next layout.
    virtual void DelayShow(BOOL show);
    // The frame the bar belongs to.
    CFrameWnd* GetDockingFrame() const { return m_pDockSite; }

    // Room inside the bar's border lines.
    void SetBorders(int left, int top, int right, int bottom);
    CRect GetBorders() const;
    // Takes the border lines of the bar style and the borders off a rectangle.
    void CalcInsideRect(CRect& rect, BOOL horz) const;

    // The tool under a point of the client area: its id (a window's handle with
    // TTF_IDISHWND in flags). This one finds a child window.
    virtual BOOL HitTestTool(CPoint point, UINT_PTR& tool, UINT& flags) const;
    // The tip of the tool under the point, asked as the description above says; FALSE when
    // the bar shows no tips, there is no tool there or nobody answers.
    BOOL GetToolTipText(CPoint point, CString& text);

    // Messages of the bar's controls that its own map does not take go to the frame.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    CDockBar* m_pDockBar = nullptr;
    CDockContext* m_pDockContext = nullptr;
    BOOL m_bAutoDelete = FALSE;
    // The most recent width of a dynamically sized bar.
    int m_nMRUWidth = 32767;
    int m_cxLeftBorder = 0;
    int m_cxRightBorder = 0;
    int m_cyTopBorder = 0;
    int m_cyBottomBorder = 0;
    // A show or hide waiting for the next layout.
    enum { delayHide = 1, delayShow = 2 };
    UINT m_nStateFlags = 0;

protected:
    // Makes the bar's window as a child of parent (window styles and CBRS_* bits in one
    // style) and finds its frame.
    BOOL CreateBar(DWORD exStyle, LPCSTR className, DWORD style, const RECT& rect, CWnd* parent,
                   UINT id);
    // Paints the border lines and the bar's own content (DoPaint).
    virtual void DoPaint(CDC* dc);
    __attribute__((visibility("hidden"))) void DrawBorders(CDC* dc, CRect& rect);
    // The window's styles after the delayed show or hide is applied.
    __attribute__((visibility("hidden"))) DWORD RecalcDelayShow(AFX_SIZEPARENTPARAMS* layout);

    // The handlers are the layer's own until a derived class outside calls one.
    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnDestroy();
    afx_msg __attribute__((visibility("hidden"))) void OnPaint();
    afx_msg __attribute__((visibility("hidden"))) BOOL OnEraseBkgnd(CDC* dc);
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnSizeParent(WPARAM wParam,
                                                                       LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnIdleUpdateCmdUI(WPARAM wParam,
                                                                            LPARAM lParam);
    // Presses outside the bar's items: the docking engine starts its drag here once it is
    // there; until then they get the default processing.
    afx_msg __attribute__((visibility("hidden"))) void OnLButtonDown(UINT flags, CPoint point);
    afx_msg __attribute__((visibility("hidden"))) void OnLButtonDblClk(UINT flags, CPoint point);
};

// ---- Toolbar buttons

inline constexpr BYTE TBSTATE_CHECKED = 0x01;
inline constexpr BYTE TBSTATE_PRESSED = 0x02;
inline constexpr BYTE TBSTATE_ENABLED = 0x04;
inline constexpr BYTE TBSTATE_HIDDEN = 0x08;
inline constexpr BYTE TBSTYLE_BUTTON = 0x00;
inline constexpr BYTE TBSTYLE_SEP = 0x01;
inline constexpr BYTE TBSTYLE_CHECK = 0x02;
// The same as one value (style in the low byte, state in the high byte), as
// GetButtonStyle and SetButtonStyle take it.
inline constexpr UINT TBBS_BUTTON = TBSTYLE_BUTTON;
inline constexpr UINT TBBS_SEPARATOR = TBSTYLE_SEP;
inline constexpr UINT TBBS_CHECKBOX = TBSTYLE_CHECK;
inline constexpr UINT TBBS_CHECKED = TBSTATE_CHECKED << 8;
inline constexpr UINT TBBS_PRESSED = TBSTATE_PRESSED << 8;
inline constexpr UINT TBBS_DISABLED = 0x0400;

struct TBBUTTON {
    int iBitmap; // the image (for a separator, its width; 0 gives the default)
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[6];
    DWORD_PTR dwData;
    INT_PTR iString;
};

class PLATFORM_API CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
    DECLARE_MESSAGE_MAP()
public:
    CToolBar();
    ~CToolBar() override;

    // Window styles and CBRS_* bits in style; the bar deletes itself with its window when
    // it was made with new (m_bAutoDelete is set by the caller that wants it).
    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                        UINT id = AFX_IDW_TOOLBAR);
    using CWnd::Create;

    // Button and image sizes (default 23 x 22 and 16 x 15). The image size applies to
    // images added from then on. FALSE for an image larger than the button allows.
    BOOL SetSizes(SIZE button, SIZE image);
    CSize GetButtonSize() const { return m_sizeButton; }
    CSize GetImageSize() const { return m_sizeImage; }

    // Cuts a bitmap into count images side by side (imageWidth pixels each, or width /
    // count when 0; the bitmap's height) and adds them to the bar's images; the index of
    // the first, or -1 when the bitmap does not hold them. Images keep their own size, so
    // a bar holds small and large images at once. The bitmap stays the caller's.
    int AddBitmap(int count, HBITMAP bitmap, int imageWidth = 0);
    int GetImageCount() const { return m_nImages; }

    // Buttons by position.
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    // index may be the count (appends). FALSE for an index out of range.
    BOOL InsertButton(int index, const TBBUTTON& button);
    BOOL DeleteButton(int index);
    BOOL GetButton(int index, TBBUTTON* button) const;
    // Replaces the buttons by one per id (ID_SEPARATOR: a separator), images 0, 1, ... in
    // order.
    BOOL SetButtons(const UINT* ids, int count);
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    // The button's rectangle in the bar's client coordinates.
    void GetItemRect(int index, LPRECT rect) const;
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    UINT GetButtonStyle(int index) const;
    void SetButtonStyle(int index, UINT style);
    // The button under a point of the client area, or -1.
    int HitTest(CPoint point) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    // A button: its command id.
    BOOL HitTestTool(CPoint point, UINT_PTR& tool, UINT& flags) const override;

protected:
    // Lays out the buttons for the orientation; the bar's size.
    __attribute__((visibility("hidden"))) CSize Layout(BOOL horz) const;
    void DoPaint(CDC* dc) override;
    // Presses on a button go to the bar's window procedure (which tracks the button and
    // sends its command); others to the control bar.
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);

    // Draws image index centred in the rectangle; a disabled button's embossed.
    __attribute__((visibility("hidden"))) void DrawImage(CDC* dc, int index, const RECT& rect,
                                                         bool disabled = false) const;

    // Each bitmap added is a list of its own: (list, index of its first image, count).
    struct ImageStrip {
        HIMAGELIST list;
        int first;
        int count;
    };
    std::vector<ImageStrip> m_strips;
    int m_nImages = 0;
    std::vector<TBBUTTON> m_buttons;
    CSize m_sizeButton{23, 22};
    CSize m_sizeImage{16, 15};
    BOOL m_bHorz = TRUE;

    int m_nPressed = -1;

public:
    // The bar's window procedure: presses, releases and moves of the mouse on buttons.
    __attribute__((visibility("hidden"))) LRESULT TrackButtons(UINT message, WPARAM wParam,
                                                               LPARAM lParam);
};

// ---- Status bar

inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr UINT SBPS_OWNERDRAW = 0x1000;
inline constexpr UINT SBPS_DISABLED = 0x04000000;
inline constexpr UINT SBPS_STRETCH = 0x08000000;

class PLATFORM_API CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
    DECLARE_MESSAGE_MAP()
public:
    CStatusBar();
    ~CStatusBar() override;

    virtual BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT id = AFX_IDW_STATUS_BAR);
    using CWnd::Create;

    // One pane per id, its text the id's string and its width that text's; an
    // ID_SEPARATOR pane stretches, without borders. The first pane starts with the idle
    // text when it is a separator. FALSE when a pane's string is missing (the pane stays,
    // empty).
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    // An SBPS_OWNERDRAW pane is drawn here (itemData the pane's text pointer).
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

protected:
    struct Pane {
        UINT id;
        UINT style;
        int width;
        CString text;
    };
    void DoPaint(CDC* dc) override;
    // The panes' rectangles for the bar's present width.
    __attribute__((visibility("hidden"))) std::vector<CRect> PaneRects() const;
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg __attribute__((visibility("hidden"))) void OnSize(UINT type, int cx, int cy);

    std::vector<Pane> m_panes;
    HFONT m_hFont = nullptr;
};

// ---- Dialog bar

class PLATFORM_API CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    CDialogBar();
    ~CDialogBar() override;

    // The bar from a dialog template: its controls, its size (the template's), the bar
    // style (CBRS_* bits of style) and the id. FALSE when the template is missing or a
    // window cannot be made.
    virtual BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id);
    using CWnd::Create;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    // The controls ask target's routing for their states.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    // The template's size in pixels.
    CSize m_sizeDefault;

protected:
    HFONT m_hFont = nullptr;
};
