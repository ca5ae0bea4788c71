/*
 * Paints a status bar and lets a caller take over its first pane with a text in white on navy. One
 * flag ties this together: SetFirstPaneText sets it, WindowProc and DrawPane act on it, and
 * ResetFirstPaneText clears it and brings back the idle message. DoPaint draws the background and
 * each pane's border, leaves the inside to DrawPane and adds the size grip last.
 */
#include "tavrel/WJStatusBar.h"

#include <initializer_list>

#include "platform/FrameWnd.h"
#include "platform/SystemMetrics.h"

IMPLEMENT_DYNAMIC(CWJStatusBar, CStatusBar)

namespace {

constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kDisabledGrey = 0x808080;

} // namespace

CWJStatusBar::~CWJStatusBar() = default;

void CWJStatusBar::SetFirstPaneText(const char* text) {
    m_firstPaneReplaced = TRUE;
    SetPaneText(0, text ? text : "");
}

void CWJStatusBar::ResetFirstPaneText() {
    if (!m_firstPaneReplaced)
        return;
    m_firstPaneReplaced = FALSE;
    CString idle;
    idle.LoadString(AFX_IDS_IDLEMESSAGE);
    SetPaneText(0, idle);
}

LRESULT CWJStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A status bar puts WM_SETTEXT into its first pane, so the message is dropped while that pane
    // is taken over.
    if (message == WM_SETTEXT && m_firstPaneReplaced)
        return 0;
    return CStatusBar::WindowProc(message, wParam, lParam);
}

void CWJStatusBar::DrawPane(int pane, CDC* dc) {
    CRect rect;
    GetItemRect(pane, rect);
    // One pixel in on each side spares the border DoPaint has just drawn: for a pane 100 by 20 at
    // 0, 0 the lines lie at x 0 and 100, y 0 and 19, and the fill covers x 1 to 98, y 1 to 18.
    rect = CRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    const bool replaced = pane == 0 && m_firstPaneReplaced;
    CBrush fill(replaced ? kNavy : GetSysColor(COLOR_BTNFACE));
    dc->FillRect(rect, &fill);
    dc->SetBkMode(TRANSPARENT);
    COLORREF text = GetSysColor(COLOR_MENUTEXT);
    if (GetPaneStyle(pane) & SBPS_DISABLED)
        text = kDisabledGrey;
    else if (replaced)
        text = kWhite;
    dc->SetTextColor(text);
    dc->DrawText(GetPaneText(pane), rect, 0);
}

void CWJStatusBar::DoPaint(CDC* dc) {
    CRect client;
    GetClientRect(client);
    CBrush face(GetSysColor(COLOR_BTNFACE));
    dc->FillRect(client, &face);
    const COLORREF background = dc->GetBkColor();
    CFont font;
    font.CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                    VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    CFont* before = dc->SelectObject(&font);

    CPen shadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen white(PS_SOLID, 1, kWhite);
    CPen highlight(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen* pen = dc->SelectObject(&shadow);
    for (int i = 0; i < GetCount(); ++i) {
        if (!(GetPaneStyle(i) & SBPS_NOBORDERS)) {
            CRect r;
            GetItemRect(i, r);
            r.bottom -= 1;
            dc->SelectObject(&shadow);
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.left, r.bottom);
            dc->MoveTo(r.left, r.top);
            dc->LineTo(r.right, r.top);
            dc->SelectObject(&white);
            dc->MoveTo(r.left, r.bottom);
            dc->LineTo(r.right, r.bottom);
            dc->LineTo(r.right, r.top);
        }
        DrawPane(i, dc);
    }

    // A maximised frame cannot be sized, so it shows no grip.
    CWnd* parent = GetParent();
    if (!parent || !::IsZoomed(parent->m_hWnd)) {
        CRect window;
        GetWindowRect(window);
        const int right = window.right - window.left;
        const int bottom = window.bottom - window.top;
        const auto lines = [&](CPen* linePen, std::initializer_list<int> ks) {
            dc->SelectObject(linePen);
            for (int k : ks) {
                // Each k is a diagonal across the corner: in a bar 200 by 20, k = 15 runs from
                // (185, 20) to (200, 5).
                dc->MoveTo(right - k, bottom);
                dc->LineTo(right, bottom - k);
            }
        };
        lines(&highlight, {15, 11, 7, 3});
        lines(&shadow, {14, 10, 6, 2});
        lines(&shadow, {13, 9, 5, 1});
    }
    // The caller's pen and font go back before the local ones are destroyed, as a GDI object must
    // not be deleted while selected.
    dc->SelectObject(pen);
    dc->SetBkColor(background);
    dc->SelectObject(before);
}
