// The check list box: the checks live beside the items, kept in step by watching the list
// box's own messages as they pass through the object.

#include "platform/CheckListBox.h"

#include <algorithm>
#include <string>

#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

BOOL CCheckListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // LBS_OWNERDRAWFIXED brings the measure and draw requests to MeasureItem and DrawItem, and
    // LBS_HASSTRINGS makes the list keep the text that DrawItem reads back with GetText.
    return CListBox::Create(style | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, rect, parent, id);
}

// Answers 0 or 1, or -1 for an index outside the list. Though const, it also grows m_checks to the
// item count: with 3 items and 1 check, two zeros are added.
int CCheckListBox::GetCheck(int index) const {
    int count = GetCount();
    if (index < 0 || index >= count)
        return -1;
    if (static_cast<size_t>(count) > m_checks.size())
        m_checks.resize(static_cast<size_t>(count), 0);
    return m_checks[static_cast<size_t>(index)];
}

void CCheckListBox::SetCheck(int index, int check) {
    // GetCheck both rejects a bad index and sizes m_checks, so the subscript below is in range.
    if (GetCheck(index) < 0)
        return;
    m_checks[static_cast<size_t>(index)] = check ? 1 : 0;
    RECT r;
    // No erase is needed, since DrawItem fills the whole item rectangle itself.
    if (GetItemRect(index, &r) != LB_ERR)
        ::InvalidateRect(m_hWnd, &r, FALSE);
}

void CCheckListBox::Toggle(int index) {
    int check = GetCheck(index);
    if (check < 0)
        return;
    // The check is stored before the parent hears of it, so a CLBN_CHKCHANGE handler reads the new
    // value. SetCheck on its own sends nothing.
    SetCheck(index, !check);
    ::SendMessageA(::GetParent(m_hWnd), WM_COMMAND,
                   MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), CLBN_CHKCHANGE),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CCheckListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            // This has to come before the item is added. Afterwards the count would include the
            // new item, and it would get one check here and a second from the insert below.
            GetCheck(0); // bring the checks up to the items already there
            LRESULT at = CListBox::WindowProc(message, wParam, lParam);
            // The list's answer is used, not wParam, because sorting or an index of -1 decides the
            // place only inside the list. Errors are negative and insert nothing.
            if (at >= 0 && static_cast<size_t>(at) <= m_checks.size())
                m_checks.insert(m_checks.begin() + at, 0);
            return at;
        }
        case LB_DELETESTRING: {
            GetCheck(0);
            LRESULT left = CListBox::WindowProc(message, wParam, lParam);
            // Checks after the erased one move down by one, as the items do.
            if (left != LB_ERR && wParam < m_checks.size())
                m_checks.erase(m_checks.begin() + static_cast<std::ptrdiff_t>(wParam));
            return left;
        }
        case LB_RESETCONTENT:
            m_checks.clear();
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The low word is the nearest item and the high word is nonzero for a point outside,
            // so both are tested.
            LRESULT hit = ::SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
            int index = LOWORD(hit);
            if (HIWORD(hit) == 0 && p.x >= 0 && p.x < kBoxSpace && IsWindowEnabled())
                Toggle(index);
            // The press still goes on to the list box, which moves the selection and the focus.
            break;
        }
        case WM_KEYDOWN:
            if (wParam == VK_SPACE) {
                Toggle(GetCaretIndex());
                return 0;
            }
            break;
        case WM_CHAR:
            // The space key also arrives as a character, which the list would take as a search for
            // an item.
            if (wParam == ' ')
                return 0;
            break;
        default:
            break;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT measureItem) {
    measureItem->itemHeight = std::max<UINT>(measureItem->itemHeight, kBoxSpace);
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    // An empty list that has the focus shows it where its first item would be.
    if (static_cast<int>(drawItem->itemID) < 0) {
        if (drawItem->itemState & ODS_FOCUS)
            ::DrawFocusRect(drawItem->hDC, &drawItem->rcItem);
        return;
    }
    HDC dc = drawItem->hDC;
    const RECT& item = drawItem->rcItem;
    const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
    const bool disabled = (drawItem->itemState & ODS_DISABLED) != 0;
    int index = static_cast<int>(drawItem->itemID);

    RECT box{item.left + 2, item.top + 1, item.left + kBoxSpace - 2, item.bottom - 1};
    int side = std::min(box.right - box.left, box.bottom - box.top);
    // Centres a square in the space: 12 wide and 16 high gives a side of 12, moved down by (16 -
    // 12) / 2 = 2. The top must move before bottom is set from it.
    box.top += (box.bottom - box.top - side) / 2;
    box.bottom = box.top + side;
    box.right = box.left + side;
    RECT back{item.left, item.top, item.left + kBoxSpace, item.bottom};
    // The strip behind the box keeps the window colour even when the item is selected; only the
    // text part is highlighted.
    FillRect(dc, &back, GetSysColorBrush(COLOR_WINDOW));
    ::DrawFrameControl(dc, &box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (GetCheck(index) > 0 ? DFCS_CHECKED : 0) |
                           (disabled ? DFCS_INACTIVE : 0));

    RECT text{item.left + kBoxSpace, item.top, item.right, item.bottom};
    FillRect(dc, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    CString label;
    GetText(index, label);
    SetBkMode(dc, TRANSPARENT);
    // Disabled outranks selected, so such an item shows gray text on the highlight.
    SetTextColor(dc, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                 : selected ? COLOR_HIGHLIGHTTEXT
                                            : COLOR_WINDOWTEXT));
    ExtTextOutA(dc, text.left + 2, text.top, ETO_CLIPPED, &text, label,
                static_cast<UINT>(label.GetLength()), nullptr);
    if (drawItem->itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &text);
}
