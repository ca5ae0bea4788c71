/*
 * Wraps a report-mode list control as an automation-driven list box with four text styles. Calls
 * from the host enter through Member, which works on the inner list directly. User input reaches
 * the list's WindowProc, which compares the selection before and after the message and fires
 * events through the owner. Each row carries a serial number from the owner as its item data, and
 * drawing goes from that number back to the row's text. The list exists only after OnCreate
 * succeeds, so the other methods test for it or its window first.
 */
#include "dialogs/controls/UnicodeListBoxStandIn.h"

#include <algorithm>
#include <cstdlib>

#include "tavrel/FontDescriptor.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeListCtrl.h"
#include "tavrel/UnicodeManager.h"

namespace dialogs {

namespace {
constexpr DISPID kEventSelectionChanged = 1;
constexpr DISPID kEventDoubleClick = -601;
} // namespace

// The list control: its one column shows each item's own text; the user's clicks and keys
// are watched for a changed selection and double clicks on an entry.
class UnicodeListBoxStandIn::List final : public CUnicodeListCtrl {
public:
    // Keeps a reference to the owner, which holds this list in m_list and so outlives it.
    explicit List(UnicodeListBoxStandIn& owner) : m_owner(owner) {}

    // Looks the row up by its serial number, not its position. This works because AddString gives
    // no two rows the same number.
    StringW GetColumnText(int data, int) override { return GetText(FindItemByData(data)); }
    void PreSubclassWindow() override {
        CUnicodeListCtrl::PreSubclassWindow();
        CFontDescriptor font;
        CUnicodeManager::GetObjectA()->GetControlsFontDescriptor(font);
        // Bit 0 of the index asks for bold and bit 1 for italic, so index 2 is italic alone and 3
        // is both. DrawItem picks a renderer by item style and relies on this order.
        for (int i = 0; i < 4; ++i)
            m_renderers[i].CreateFromDescriptor(font, i & 1, 0, (i & 2) >> 1);
    }
    // These four hooks do nothing here, since WindowProc does the watching for keys and clicks.
    void OnListKeyDown(UINT, UINT, UINT) override {}
    void OnListChar(UINT, UINT, UINT) override {}
    void OnListLButtonDown(UINT, int, int) override {}
    void OnListLButtonDblClk(UINT, int, int) override {}

protected:
    // Each cell's text is drawn as logical text: reordered for display once (when
    // bidirectional support is on) before it is shaped, so that right-to-left scripts that
    // join, as those that do not, show in their visual order.
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override {
        HDC dc = drawItem->hDC;
        const int saved = ::SaveDC(dc);
        // An itemID of all ones becomes -1 here, which means no row; then no text is drawn and
        // only the focus rectangle may be.
        const int index = static_cast<int>(drawItem->itemID);
        const CSysColourMetricCache& cache = SysColourMetricCache();
        if (index >= 0) {
            const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
            ::SetTextColor(dc, selected ? cache.m_highlightText : cache.m_windowText);
            ::SetBkColor(dc, selected ? cache.m_highlight : cache.m_window);
        }
        if (index >= 0 && index < GetCount()) {
            // The style comes from the caller unchecked, so it is forced into the four renderers'
            // range: -1 gives 1 and 7 gives 3.
            const int style = std::min(std::abs(static_cast<int>(GetItemStyle(index))), 3);
            CUniRender& renderer = m_renderers[style];
            renderer.AttachDC(dc);
            const int data = GetItemData(index);
            int x = drawItem->rcItem.left;
            LVCOLUMNA column{};
            column.mask = LVCF_WIDTH;
            // Walks the columns from left to right until GetColumn finds no more. Each cell keeps
            // a margin of 2 on both sides: a column 100 wide at x = 0 gives a cell from 2 to 98.
            for (int c = 0; GetColumn(c, &column); ++c) {
                // Cut at the row's right, which the list's client area ends: nothing of a
                // wider column is drawn over the list's scroll bar or frame.
                const CRect cell(x + 2, drawItem->rcItem.top,
                                 std::min<LONG>(x + column.cx - 2, drawItem->rcItem.right),
                                 drawItem->rcItem.bottom);
                // Moved on before the test below, so that a column too narrow to draw still takes
                // up its width.
                x += column.cx;
                if (cell.right <= cell.left)
                    continue;
                const StringW text = GetColumnText(data, c);
                renderer.DrawLogicalString(cell.left, cell.top, ETO_OPAQUE | ETO_CLIPPED, cell,
                                           text, text.GetLength(), 0);
            }
            // The renderer lets go of the DC before RestoreDC puts the caller's font and colours
            // back.
            renderer.DetachDC();
        }
        if (drawItem->itemState & ODS_FOCUS)
            ::DrawFocusRect(dc, &drawItem->rcItem);
        ::RestoreDC(dc, saved);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // A right press selects the row pressed, as a left one does, so it is told alike.
        const bool input = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                           message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK ||
                           message == WM_KEYDOWN || message == WM_CHAR;
        if (!input)
            return CUnicodeListCtrl::WindowProc(message, wParam, lParam);
        // Read before the base class handles the input, because afterwards the old selection is
        // gone. Selections set through Member do not come in as input messages, so they fire
        // nothing here.
        const int before = GetCurSel();
        LRESULT answer = CUnicodeListCtrl::WindowProc(message, wParam, lParam);
        // Handling the input may have destroyed the window; the selection can then no longer be
        // asked for.
        if (!m_hWnd)
            return answer;
        if (GetCurSel() != before)
            m_owner.Fire(kEventSelectionChanged);
        // A double click on the blank area below the rows hits no entry and fires nothing.
        if (message == WM_LBUTTONDBLCLK &&
            HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) >= 0)
            m_owner.Fire(kEventDoubleClick);
        return answer;
    }

private:
    UnicodeListBoxStandIn& m_owner;
    CUniRender m_renderers[4]; // plain, bold, italic, bold italic
};

UnicodeListBoxStandIn::UnicodeListBoxStandIn() = default;
// Defined here, where List is a complete type, because the unique_ptr member needs that to delete
// it.
UnicodeListBoxStandIn::~UnicodeListBoxStandIn() = default;

// Focus belongs to the inner list; the outer window stands in while there is no list.
HWND UnicodeListBoxStandIn::FocusWindow() {
    return m_list ? m_list->m_hWnd : m_window;
}

bool UnicodeListBoxStandIn::OnCreate() {
    m_list = std::make_unique<List>(*this);
    RECT client;
    ::GetClientRect(m_window, &client);
    if (!m_list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT |
                            LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER,
                        client, CWnd::FromHandle(m_window), 1)) {
        // Dropped on failure, so that a null m_list tells the other methods there is no control.
        m_list.reset();
        return false;
    }
    // The column starts 4 narrower than the client area: 196 for a client width of 200.
    m_list->InsertColumn(0, "", LVCFMT_LEFT, client.right - client.left - 4);
    return true;
}

void UnicodeListBoxStandIn::OnSize(int cx, int cy) {
    if (m_list && m_list->m_hWnd) {
        m_list->MoveWindow(0, 0, cx, cy);
    }
}

void UnicodeListBoxStandIn::OnEnable(bool enable) {
    if (m_list && m_list->m_hWnd)
        m_list->EnableWindow(enable);
}

// Each method checks the argument count first, then the argument types, and only then touches the
// list, so a refused call changes nothing.
HRESULT UnicodeListBoxStandIn::Member(const DispatchCall& call) {
    if (!m_list || !m_list->m_hWnd)
        return static_cast<HRESULT>(0x8000FFFFu); // the control has no window
    List& list = *m_list;
    LONG index = 0;
    switch (call.dispid) {
        case 1:
            return BoolProperty(call, m_disableNoScroll);
        case 2:
            return BoolProperty(call, m_verticalScroll);
        case 3:
            return BoolProperty(call, m_horizontalScroll);
        case 4:
            return BoolProperty(call, m_autoSort);
        case 5: // ResetContents
            if (!call.Method(0))
                return DISP_E_BADPARAMCOUNT;
            list.ResetContent();
            return S_OK;
        case 6: // GetCount
            if (!call.Method(0))
                return DISP_E_BADPARAMCOUNT;
            call.ReturnI4(list.GetCount());
            return S_OK;
        case 7: // GetCurSel
            if (!call.Method(0))
                return DISP_E_BADPARAMCOUNT;
            call.ReturnI4(list.GetCurSel());
            return S_OK;
        case 8: // GetItemStyle
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            if (!call.I4(0, index))
                return DISP_E_TYPEMISMATCH;
            // An index outside the list answers style 0 and not an error.
            call.ReturnI2(static_cast<SHORT>(
                index >= 0 && index < list.GetCount() ? list.GetItemStyle(index) : 0));
            return S_OK;
        case 9: // GetItemString
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            if (!call.I4(0, index))
                return DISP_E_TYPEMISMATCH;
            call.ReturnVariant(list.GetText(index));
            return S_OK;
        case 10: // SetCurSel
        case 11: // DeleteString
            if (!call.Method(1))
                return DISP_E_BADPARAMCOUNT;
            if (!call.I4(0, index))
                return DISP_E_TYPEMISMATCH;
            // Only deletion checks the range here: an index outside the list deletes nothing and
            // still answers S_OK.
            if (call.dispid == 10)
                list.SetCurSel(index);
            else if (index >= 0 && index < list.GetCount())
                list.DeleteString(index);
            return S_OK;
        case 12: { // AddString
            SHORT style = 0;
            if (!call.Method(2))
                return DISP_E_BADPARAMCOUNT;
            if (!call.I2(1, style))
                return DISP_E_TYPEMISMATCH;
            const StringW text = call.Variant(0);
            // Without sorting the entry goes to the end.
            int at = list.GetCount();
            // Finds the first entry greater than the text, ignoring case, so equal entries keep
            // the order they were added in. With "apple" and "Pear" present, "pear" passes both
            // and goes in at 2. Entries already there are not sorted again when the property is
            // turned on; the scan just stops at the first greater one.
            if (m_autoSort) {
                at = 0;
                while (at < list.GetCount() && list.GetText(at).CompareNoCase(text) <= 0)
                    ++at;
            }
            // The serial number moves on with every call and is not set back by ResetContents or
            // DeleteString, so a removed row's number is not given to a later one. The caller
            // receives the position InsertString answers.
            call.ReturnI4(
                list.InsertString(at, text, static_cast<eULCItemStyle>(style), m_nextData++));
            return S_OK;
        }
        case 13: { // SelectString: exact (ignoring case) or as the beginning of an entry
            bool exact = false;
            if (!call.Method(2))
                return DISP_E_BADPARAMCOUNT;
            if (!call.Bool(1, exact))
                return DISP_E_TYPEMISMATCH;
            const StringW text = call.Variant(0);
            int found = -1;
            // Stops at the first match. "ab" finds "Abacus" as a beginning but not when exact is
            // asked for; an empty text matches the first entry as a beginning, since cutting any
            // entry to length 0 leaves nothing.
            for (int i = 0; i < list.GetCount() && found < 0; ++i) {
                StringW entry = list.GetText(i);
                if (exact ? entry.CompareNoCase(text) == 0
                          : entry.Left(text.GetLength()).CompareNoCase(text) == 0)
                    found = i;
            }
            // Without a match this passes -1. The call returns no value, so a caller learns the
            // outcome through GetCurSel.
            list.SetCurSel(found);
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace dialogs
