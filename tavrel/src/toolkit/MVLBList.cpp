// The multi-view list box's own list: item records with their cached texts and images,
// the drawing of the three views, the sort comparison and the drag of selected items.

#include <algorithm>

#include "platform/Dc.h"
#include "platform/ImageList.h"
#include "platform/SystemMetrics.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MultiViewListBox.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"

#include "Rects.h"

IMPLEMENT_DYNAMIC(CMVLBHeader, CHeaderCtrl)
IMPLEMENT_DYNAMIC(CMVLBList, CListBox)

BEGIN_MESSAGE_MAP(CMVLBHeader, CHeaderCtrl)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CMVLBHeader::OnSetFocus(CWnd*) {
    // The header does its own focus work first; then the owner is told, just as when the list
    // itself gets the focus.
    Default();
    if (m_owner)
        m_owner->OnListSetFocus();
}

namespace {

// Pixels the pointer may stray on each side of the press before a drag begins.
constexpr int kDragSlop = 2;
// The drag image is centred this many pixels below the pointer.
constexpr int kDragImageDrop = 50;
constexpr int kCaptionInset = 4;

} // namespace

BEGIN_MESSAGE_MAP(CMVLBList, CListBox)
ON_CONTROL_REFLECT(LBN_SELCHANGE, &CMVLBList::OnSelChange)
ON_CONTROL_REFLECT(LBN_DBLCLK, &CMVLBList::OnDblClk)
ON_CONTROL_REFLECT(LBN_SETFOCUS, &CMVLBList::OnListSetFocus)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_CAPTURECHANGED, &CMVLBList::OnCaptureChanged)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMVLBList::CMVLBList() = default;

CMVLBList::~CMVLBList() = default;

// Builds one renderer for each mix of bold, underline and italic, and takes the tallest as the
// line height. MeasureItem uses that height for the details and list views, so this has to run
// before their rows are measured.
void CMVLBList::MakeRenderers() {
    CFontDescriptor font;
    CUnicodeManager::GetObjectA()->GetControlsFontDescriptor(font);
    // plain, bold, underlined, italic, bold underlined, bold italic, underlined italic, all
    static const int kStyles[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                      {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    m_lineHeight = 0;
    for (int i = 0; i < 8; ++i) {
        m_renderers[i].CreateFromDescriptor(font, kStyles[i][0], kStyles[i][1], kStyles[i][2]);
        m_lineHeight = std::max(m_lineHeight, m_renderers[i].GetHeight());
    }
}

StringW CMVLBList::GetText(ItemRecord& record, int textNumber) {
    // Only the 32 slots are cached; any other number is asked for each time.
    if (textNumber < 0 || textNumber >= TextSlots)
        return m_owner->GetItemText(record.id, textNumber);
    // The pointer, not the text, tells whether a slot is filled, so an empty text is cached too
    // and the owner is not asked again. The owner must be set here; the callers check it.
    std::unique_ptr<StringW>& slot = record.texts[textNumber];
    if (!slot)
        slot = std::make_unique<StringW>(m_owner->GetItemText(record.id, textNumber));
    return *slot;
}

void CMVLBList::MeasureItem(LPMEASUREITEMSTRUCT measureItem) {
    // Without an owner the mode is -1, which falls to the default height of 20.
    switch (m_owner ? m_owner->GetViewMode() : -1) {
        case MVLB_MODE_IMAGEGRID:
            measureItem->itemHeight = static_cast<UINT>(m_owner->GridCellSize().cy);
            break;
        case MVLB_MODE_DETAILS:
        case MVLB_MODE_LIST:
            measureItem->itemHeight = static_cast<UINT>(m_lineHeight);
            break;
        default:
            measureItem->itemHeight = 20;
            break;
    }
}

int CMVLBList::CompareItem(LPCOMPAREITEMSTRUCT compareItem) {
    auto* first = reinterpret_cast<ItemRecord*>(compareItem->itemData1);
    auto* second = reinterpret_cast<ItemRecord*>(compareItem->itemData2);
    // A missing record or owner makes the two items equal, so no order is forced on them.
    if (!first || !second || !m_owner)
        return 0;
    // The sort column is a header index, used as the text number itself.
    int number = m_owner->SortColumn() == -1 ? 0 : m_owner->SortColumn();
    StringW a = GetText(*first, number);
    StringW b = GetText(*second, number);
    // Descending order swaps the operands rather than the sign. For "apple" and "Berry", ascending
    // gives -1 and descending gives 1.
    int order = m_owner->SortAscending() ? a.CompareNoCase(b) : b.CompareNoCase(a);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The records go before the window: its last letting-go of items may no longer reach this
// object.
void CMVLBList::OnDestroy() {
    if (m_dragState) {
        // Quietly: the owner may be going too.
        CImageList::DragLeave(AfxGetMainWnd());
        CImageList::EndDrag();
        // The drag is ended before the image list is freed, as the drag was begun from it.
        m_dragImages.reset();
        m_dragState = 0;
        ShowCursor(TRUE);
    }
    m_dragStart.reset();
    for (int i = 0; i < GetCount(); ++i) {
        delete reinterpret_cast<ItemRecord*>(GetItemData(i));
        // Zeroing the data keeps DeleteItem from freeing the same record twice when the window
        // later lets go of its items.
        SetItemData(i, 0);
    }
    Default();
}

void CMVLBList::DeleteItem(LPDELETEITEMSTRUCT deleteItem) {
    // Each record belongs to its list item and dies with it. After OnDestroy the data is 0, and
    // deleting null does nothing.
    delete reinterpret_cast<ItemRecord*>(deleteItem->itemData);
}

void CMVLBList::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    HDC dc = drawItem->hDC;
    CRect rect = drawItem->rcItem;
    auto* record = reinterpret_cast<ItemRecord*>(drawItem->itemData);
    // An empty list with the focus is drawn with item id -1; then nothing is painted here but the
    // focus rectangle at the end may be.
    if (static_cast<int>(drawItem->itemID) >= 0 && record && m_owner) {
        const CSysColourMetricCache& cache = SysColourMetricCache();
        bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
        COLORREF back = selected ? cache.m_highlight : cache.m_window;
        HBRUSH fill = CreateSolidBrush(back);
        ::FillRect(dc, &rect, fill);
        DeleteObject(fill);
        ::SetTextColor(dc, selected ? cache.m_highlightText : cache.m_windowText);
        ::SetBkColor(dc, back);
        CUniRender& render = m_renderers[0];
        // The renderer only borrows the DC for this item; the DetachDC after the switch pairs with
        // this, so the cases must break rather than return.
        render.AttachDC(dc);
        switch (m_owner->GetViewMode()) {
            case MVLB_MODE_DETAILS: {
                int x = rect.left;
                for (const CMultiViewListBox::Column& column : m_owner->Columns()) {
                    // Two pixels are left free on each side of a column. In a column 100 wide at x
                    // 0 the cell runs from 2 to 98; a text 40 wide starts at 2 when left aligned,
                    // at 30 when centred and at 58 when right aligned.
                    CRect cell(x + 2, rect.top, x + column.width - 2, rect.bottom);
                    StringW text = GetText(*record, column.textNumber);
                    int width = render.CalcLogicalStringSize(text, text.GetLength(), 0).cx;
                    int tx = cell.left;
                    // A text wider than its cell gets a start left of the cell when centred or
                    // right aligned, and the clipping then cuts off its beginning.
                    if (column.align == MVLB_ALIGN_CENTRE)
                        tx = cell.left + (Width(cell) - width) / 2;
                    else if (column.align == MVLB_ALIGN_RIGHT)
                        tx = cell.right - width;
                    render.DrawLogicalString(tx, cell.top, ETO_OPAQUE | ETO_CLIPPED, cell, text,
                                             text.GetLength(), 0);
                    x += column.width;
                }
                break;
            }
            case MVLB_MODE_LIST: {
                StringW text = GetText(*record, 0);
                render.DrawLogicalString(rect.left, rect.top, ETO_OPAQUE | ETO_CLIPPED, rect, text,
                                         text.GetLength(), 0);
                break;
            }
            case MVLB_MODE_IMAGEGRID: {
                StringW text = GetText(*record, 0);
                // The image is fetched at the first paint that needs it and kept with the record.
                // A failed fetch is not remembered, so the next paint asks again.
                if (!record->image) {
                    CDib image;
                    if (m_owner->GetItemImage(image, record->id)) {
                        record->image = std::make_unique<CDib>();
                        record->image->CopyFrom(image);
                    }
                }
                CSize imageSize = m_owner->GridImageSize();
                CRect imageRect(rect.left + (Width(rect) - imageSize.cx) / 2, rect.top, 0, 0);
                imageRect.right = imageRect.left + imageSize.cx;
                imageRect.bottom = imageRect.top + imageSize.cy;
                if (record->image && record->image->IsValid()) {
                    SIZE size = record->image->GetSize();
                    // An image already of the grid's size is drawn as it is; others are stretched
                    // to fill the rectangle, whatever their proportions.
                    if (size.cx == imageSize.cx && size.cy == imageSize.cy)
                        record->image->DrawBitmap(dc, CPoint(imageRect.left, imageRect.top));
                    else
                        record->image->StretchBitmap(dc, imageRect);
                }
                CSize extent = render.CalcLogicalStringSize(text, text.GetLength(), 0);
                // The caption is centred in the height left between the image and the bottom of
                // the cell.
                int y = imageRect.bottom + (rect.bottom - imageRect.bottom - extent.cy) / 2;
                CRect caption;
                // In a cell 100 wide, a caption 60 wide is centred at x 20, while one of 92 or
                // more starts at the inset of 4 and is clipped to 92 pixels.
                if (extent.cx < Width(rect) - 2 * kCaptionInset) {
                    int x = rect.left + (Width(rect) - extent.cx) / 2;
                    caption = CRect(x, y, x + extent.cx, y + extent.cy);
                } else {
                    caption = CRect(rect.left + kCaptionInset, y, rect.right - kCaptionInset,
                                    y + extent.cy);
                }
                render.DrawLogicalString(caption.left, caption.top, ETO_CLIPPED, caption, text,
                                         text.GetLength(), 0);
                break;
            }
            default:
                break;
        }
        render.DetachDC();
    }
    // Outside the record check, so that an empty list can show its focus too, and last, so that
    // the item's fill does not cover it.
    if (drawItem->itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &rect);
}

// ---- Notifications

void CMVLBList::OnSelChange() {
    if (m_owner)
        m_owner->OnSelChange();
}

void CMVLBList::OnDblClk() {
    if (m_owner)
        m_owner->OnItemDblClk(m_owner->GetSelItemID());
}

void CMVLBList::OnListSetFocus() {
    if (m_owner)
        m_owner->OnListSetFocus();
}

// ---- Dragging

void CMVLBList::CollectSelection(CArray<int, int>& ids) {
    if (m_owner)
        m_owner->GetSelItemIDList(ids);
}

// Turns a point in the list into the main window's client coordinates and shifts it to the image's
// top left corner. With the pointer at 200,100 there and a 32 by 32 image, the result is 184,134,
// so the image's centre is at 200,150.
CPoint CMVLBList::DragImagePoint(CPoint client) const {
    CPoint p = client;
    ClientToScreen(&p);
    if (CWnd* main = AfxGetMainWnd())
        main->ScreenToClient(&p);
    // Without an image list both sizes stay 0 and only the drop below the pointer is applied.
    int width = 0, height = 0;
    if (m_dragImages)
        ImageList_GetIconSize(m_dragImages->GetSafeHandle(), &width, &height);
    return CPoint(p.x - width / 2, p.y + kDragImageDrop - height / 2);
}

void CMVLBList::CancelDrag() {
    if (!m_dragState)
        return;
    CImageList::DragLeave(AfxGetMainWnd());
    CImageList::EndDrag();
    m_dragImages.reset();
    // The state is cleared before the capture is released, because ReleaseCapture sends
    // WM_CAPTURECHANGED at once and OnCaptureChanged would otherwise cancel the drag a second
    // time.
    m_dragState = 0;
    ::ReleaseCapture();
    // ShowCursor keeps a count, so each way out of a drag must match the one ShowCursor(FALSE)
    // made at its start.
    ShowCursor(TRUE);
    if (m_owner)
        m_owner->OnDragCancelled();
}

// The pointer taken away before the release (the person went to another program, which
// takes the release): the drag is cancelled, as no release will end it.
LRESULT CMVLBList::OnCaptureChanged(WPARAM, LPARAM lParam) {
    // Capture passing to this same window is no loss and leaves the drag running.
    if (m_dragState && reinterpret_cast<HWND>(lParam) != m_hWnd)
        CancelDrag();
    return Default();
}

void CMVLBList::ButtonDown(int button, UINT flags, CPoint point) {
    (void)flags;
    // Button 1 is the left and 2 the right, both here and in m_dragState, where 0 means no drag.
    // The dragging button pressed again is ignored; the other one cancels the drag and is then
    // handled as a fresh press.
    if (m_dragState == button)
        return;
    if (m_dragState)
        CancelDrag();
    if (m_owner && m_owner->DraggingEnabled()) {
        for (int i = GetCount() - 1; i >= 0; --i) {
            CRect r;
            if (CListBox::GetItemRect(i, &r) == LB_ERR || !Contains(r, point))
                continue;
            // GetSel gives -1 on an error, so the test is for more than 0 rather than for
            // non-zero.
            if (GetSel(i) > 0) {
                // A press on the selection may start a drag; it leaves the selection alone.
                // The left button's takes the keys as any press on the list does, and arms
                // nothing once the field left kept them or its box took the release.
                if (button == 1 && !::TakeFocusForPress(m_hWnd))
                    return;
                // Only arms the drag; OnMouseMove starts it once the pointer leaves this square. A
                // press at 100,50 gives the square from 98,48 to 102,52.
                m_dragStart = std::make_unique<CRect>(point.x - kDragSlop, point.y - kDragSlop,
                                                      point.x + kDragSlop, point.y + kDragSlop);
                m_pendingButton = button;
                return;
            }
            // A press on an unselected item goes to the list box below, which does its normal
            // selecting.
            break;
        }
    }
    Default();
}

void CMVLBList::ButtonUp(int button, UINT flags, CPoint point) {
    (void)flags;
    // Only the button that began the drag can drop; a release of the other one just disarms and
    // goes to the list box.
    if (m_dragState && m_dragState == button) {
        CImageList::DragLeave(AfxGetMainWnd());
        CImageList::EndDrag();
        m_dragImages.reset();
        // Cleared before the capture is released, so that OnCaptureChanged does not take the
        // finished drop for a cancelled drag.
        m_dragState = 0;
        CArray<int, int> ids;
        // The ids are gathered before the owner hears of the drop, so they are those selected at
        // the release even if OnDrop changes the list.
        CollectSelection(ids);
        ShowCursor(TRUE);
        ::ReleaseCapture();
        CPoint screen = point;
        ClientToScreen(&screen);
        // The owner gets screen coordinates, as the drop may be outside this window, and TRUE as
        // the last argument for a right button drag.
        if (m_owner)
            m_owner->OnDrop(screen.x, screen.y, ids, button == 2);
    }
    // A press released before the pointer left the square ends here without any drag.
    m_dragStart.reset();
    Default();
}

void CMVLBList::OnLButtonDown(UINT flags, CPoint point) {
    ButtonDown(1, flags, point);
}

void CMVLBList::OnRButtonDown(UINT flags, CPoint point) {
    ButtonDown(2, flags, point);
}

void CMVLBList::OnLButtonUp(UINT flags, CPoint point) {
    ButtonUp(1, flags, point);
}

void CMVLBList::OnRButtonUp(UINT flags, CPoint point) {
    ButtonUp(2, flags, point);
}

void CMVLBList::OnMouseMove(UINT flags, CPoint point) {
    if (m_dragStart && !m_dragState) {
        // The press that armed the drag was let go of where the list did not hear it.
        if (!(flags & (m_pendingButton == 2 ? MK_RBUTTON : MK_LBUTTON))) {
            m_dragStart.reset();
            Default();
            return;
        }
        // Moves inside the square are swallowed, so the list box does not act on them while a drag
        // is armed.
        if (Contains(*m_dragStart, point) || !m_owner)
            return;
        CArray<int, int> ids;
        CollectSelection(ids);
        // A refusal leaves the drag armed, so the next move outside the square asks the owner
        // again.
        if (!m_owner->OnBeginDrag(ids))
            return;
        // The capture brings in the moves and the release even when the pointer is outside the
        // list.
        SetCapture();
        m_dragImages = std::make_unique<CImageList>();
        m_owner->CreateDragImage(*m_dragImages);
        // The hot spot stays at 0,0 because DragImagePoint already does the centring. It reads the
        // image size, so the list must be filled before DragEnter.
        m_dragImages->BeginDrag(0, CPoint(0, 0));
        CImageList::DragEnter(AfxGetMainWnd(), DragImagePoint(point));
        ShowCursor(FALSE);
        // Set once the drag is fully started; from here on moves, releases and lost capture are
        // treated as part of it.
        m_dragState = m_pendingButton;
        m_dragStart.reset();
        return;
    }
    if (m_dragState) {
        // The drag image is hidden while the owner works out the effect, so that anything it
        // repaints does not leave traces of the image.
        CImageList::DragShowNolock(FALSE);
        CPoint screen = point;
        ClientToScreen(&screen);
        DWORD effect = m_owner->GetDragEffect(screen.x, screen.y);
        CImageList::DragShowNolock(TRUE);
        // Bits 16 to 23 are dropped before the effect is compared, so 0x00010002 counts as 2 and
        // shows image 2. Values other than 1 and 2, a 3 included, show image 0.
        DWORD kind = effect & ~0x00FF0000u;
        m_dragImages->SetDragCursorImage(kind == 1 ? 1 : kind == 2 ? 2 : 0, CPoint(0, 0));
        CImageList::DragMove(DragImagePoint(point));
        return;
    }
    Default();
}
