// The Unicode list control: entries owned in the order they were added, list-view items
// pointing at them, drawing through four renderers.

#include "tavrel/UnicodeListCtrl.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Dc.h"
#include "platform/Keyboard.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringA.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"
#include "tavrel/WildCard.h"

IMPLEMENT_DYNAMIC(CUnicodeListCtrl, CListCtrl)

BEGIN_MESSAGE_MAP(CUnicodeListCtrl, CListCtrl)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

constexpr UINT kOwnerDrawFixed = 0x0400;
constexpr UINT kKeyA = 65;
constexpr UINT kKeyNumpad1 = 97;

} // namespace

CUnicodeListCtrl::CUnicodeListCtrl() {
    // The rows are painted in the cached window colours, which must have been read.
    UpdateSysColourMetricCache();
}

CUnicodeListCtrl::~CUnicodeListCtrl() = default;

BOOL CUnicodeListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    CREATESTRUCTA cs{};
    cs.style = static_cast<LONG>(style | WS_CHILD);
    cs.hwndParent = parent ? parent->GetSafeHwnd() : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    if (!PreCreateWindow(cs))
        return FALSE;
    // The renderers need their fonts before the window exists, as an owner-drawn list can be asked
    // for its row height during creation.
    PreSubclassWindow();
    return CWnd::Create(WC_LISTVIEWA, nullptr, static_cast<DWORD>(cs.style), rect, parent, id);
}

BOOL CUnicodeListCtrl::SubclassWindow(HWND window) {
    if (m_hWnd || !::IsWindow(window))
        return FALSE;
    PreSubclassWindow();
    return CWnd::SubclassWindow(window);
}

BOOL CUnicodeListCtrl::PreCreateWindow(CREATESTRUCTA& cs) {
    // The list view leaves its rows to DrawItem only with this style. SubclassWindow does not pass
    // through here, so a window attached that way must already have it.
    cs.style |= static_cast<LONG>(kOwnerDrawFixed);
    return TRUE;
}

void CUnicodeListCtrl::PreSubclassWindow() {
    CFontDescriptor font;
    CUnicodeManager::GetObjectA()->GetControlsFontDescriptor(font);
    // Bits 0 and 1 of the index become two separate flags: renderer 1 gets 1 and 0, renderer 2
    // gets 0 and 1, renderer 3 gets both.
    for (int i = 0; i < 4; ++i)
        m_renderers[i].CreateFromDescriptor(font, i & 1, 0, (i & 2) >> 1);
    // Zero marks the height as unmeasured, so MeasureItem takes it from the new fonts.
    m_rowHeight = 0;
}

// Maps a style to one of the four renderers by its magnitude, capped at 3: -2 gives 2 and 7 gives
// 3. The widening lets even the smallest int be negated without overflow.
int CUnicodeListCtrl::FontIndex(eULCItemStyle style) {
    long long magnitude = std::llabs(static_cast<long long>(style));
    return static_cast<int>(std::min<long long>(magnitude, 3));
}

// Turns a display index into its entry, or null when out of range. The getters rely on this to
// answer a -1 from GetCurSel with an empty text or 0.
CUnicodeListCtrl::Entry* CUnicodeListCtrl::EntryAt(int index) const {
    if (index < 0 || index >= CListCtrl::GetItemCount())
        return nullptr;
    return reinterpret_cast<Entry*>(CListCtrl::GetItemData(index));
}

int CUnicodeListCtrl::IndexOfEntry(const Entry* entry) const {
    int count = CListCtrl::GetItemCount();
    for (int i = 0; i < count; ++i)
        if (reinterpret_cast<const Entry*>(CListCtrl::GetItemData(i)) == entry)
            return i;
    return -1;
}

int CUnicodeListCtrl::InsertEntry(int index, const StringW& text, eULCItemStyle style, int data) {
    auto entry = std::make_unique<Entry>();
    entry->text = text;
    CUnicodeManager::GetObjectA()->ConvertToGlyphs(text, text.GetLength(), entry->glyphs);
    entry->style = style;
    entry->data = data;
    // The list view's own text is the entry's in the ANSI code page: letters typed find it.
    const StringA ansi(static_cast<const WCHAR*>(text));
    LVITEMA item{};
    item.mask = LVIF_PARAM | LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<LPSTR>(static_cast<const char*>(ansi));
    item.lParam = reinterpret_cast<LPARAM>(entry.get());
    // Moving the pointer into the list keeps the entry's address, so the one stored in lParam
    // stays valid. The entry is owned before the row is inserted, and a failed insertion takes it
    // off the end again.
    m_entries.push_back(std::move(entry));
    int at = CListCtrl::InsertItem(&item);
    if (at < 0)
        m_entries.pop_back();
    return at;
}

int CUnicodeListCtrl::AddString(const StringW& text, eULCItemStyle style, int data) {
    return InsertEntry(CListCtrl::GetItemCount(), text, style, data);
}

int CUnicodeListCtrl::InsertString(int index, const StringW& text, eULCItemStyle style, int data) {
    InsertEntry(index, text, style, data);
    return index;
}

void CUnicodeListCtrl::DeleteString(int index) {
    // Read before the row goes, because the pointer is kept in the row. The row is deleted ahead
    // of the entry so that the list view holds no pointer to freed memory.
    Entry* entry = EntryAt(index);
    CListCtrl::DeleteItem(index);
    if (!entry)
        return;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [entry](const std::unique_ptr<Entry>& e) { return e.get() == entry; });
    if (it != m_entries.end())
        m_entries.erase(it);
}

void CUnicodeListCtrl::ResetContent() {
    CListCtrl::DeleteAllItems();
    m_entries.clear();
}

int CUnicodeListCtrl::GetCount() const {
    return static_cast<int>(m_entries.size());
}

StringW CUnicodeListCtrl::GetText(int index) const {
    StringW text;
    GetText(index, text);
    return text;
}

void CUnicodeListCtrl::GetText(int index, StringW& text) const {
    const Entry* entry = EntryAt(index);
    text = entry ? entry->text : StringW();
}

eULCItemStyle CUnicodeListCtrl::GetItemStyle(int index) const {
    const Entry* entry = EntryAt(index);
    return entry ? entry->style : ULC_STYLE_PLAIN;
}

int CUnicodeListCtrl::GetItemData(int index) const {
    const Entry* entry = EntryAt(index);
    return entry ? entry->data : 0;
}

// By display index, as every other call here: the entry list's own order is the order of
// adding, which an insertion before the end no longer matches.
void CUnicodeListCtrl::SetItemData(int index, int data) {
    if (Entry* entry = EntryAt(index))
        entry->data = data;
}

// Gives -1 unless exactly one row is selected, so with several selected GetSelection is empty and
// GetSelectedItemData is 0.
int CUnicodeListCtrl::GetCurSel() const {
    if (CListCtrl::GetSelectedCount() != 1)
        return -1;
    return CListCtrl::GetNextItem(-1, LVNI_SELECTED);
}

StringW CUnicodeListCtrl::GetSelection() const {
    return GetText(GetCurSel());
}

int CUnicodeListCtrl::GetSelectedItemData() const {
    return GetItemData(GetCurSel());
}

void CUnicodeListCtrl::SetCurSel(int index) {
    for (int i = CListCtrl::GetNextItem(-1, LVNI_SELECTED); i >= 0;
         i = CListCtrl::GetNextItem(i, LVNI_SELECTED))
        if (i != index)
            CListCtrl::SetItemState(i, 0, LVIS_SELECTED);
    // The entry chosen is shown, as a list box shows the one it selects.
    if (index >= 0 && index < CListCtrl::GetItemCount()) {
        CListCtrl::SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        CListCtrl::EnsureVisible(index, FALSE);
    }
}

// Searches in the order of adding, so of several matches the earliest added wins, even when it
// stands lower in the list. Without a match the selection is cleared.
BOOL CUnicodeListCtrl::SelectString(const StringW& pattern) {
    for (const auto& entry : m_entries) {
        if (MatchWildCardString(entry->text, pattern, 1) >= 0) {
            SetCurSel(IndexOfEntry(entry.get()));
            return TRUE;
        }
    }
    SetCurSel(-1);
    return FALSE;
}

// Searches from the entry added last: when two carry the data 5, the newer one's row is returned,
// and DeleteItemByData removes that one.
int CUnicodeListCtrl::FindItemByData(int data) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if ((*it)->data == data)
            return IndexOfEntry(it->get());
    return -1;
}

BOOL CUnicodeListCtrl::SelectByItemData(int data) {
    int index = FindItemByData(data);
    // The mark is where a Shift selection starts, so it follows the row selected here.
    if (index >= 0)
        CListCtrl::SetSelectionMark(index);
    SetCurSel(index);
    return index >= 0;
}

BOOL CUnicodeListCtrl::DeleteItemByData(int data) {
    int index = FindItemByData(data);
    if (index < 0)
        return FALSE;
    DeleteString(index);
    return TRUE;
}

// The list view handles the press first, so OnListLButtonDown finds the selection already changed.
// The message is rebuilt from the arguments, where Default would repeat the one being handled.
void CUnicodeListCtrl::LeftButtonDown(UINT flags, CPoint point) {
    DefWindowProc(WM_LBUTTONDOWN, flags,
                  MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
    OnListLButtonDown(flags, point.x, point.y);
}

void CUnicodeListCtrl::MeasureItem(LPMEASUREITEMSTRUCT measureItem) {
    // Takes the tallest of the four renderers, so a row fits any style: heights of 13, 16, 13 and
    // 16 give 16. The result is kept until PreSubclassWindow clears it.
    if (!m_rowHeight)
        for (CUniRender& renderer : m_renderers)
            m_rowHeight = std::max(m_rowHeight, renderer.GetHeight());
    measureItem->itemHeight = static_cast<UINT>(m_rowHeight);
}

// Both item values are entry pointers; with either missing the rows count as equal. Letter case
// does not affect the order.
int CUnicodeListCtrl::CompareItem(LPCOMPAREITEMSTRUCT compareItem) {
    auto* first = reinterpret_cast<const Entry*>(compareItem->itemData1);
    auto* second = reinterpret_cast<const Entry*>(compareItem->itemData2);
    if (!first || !second)
        return 0;
    return first->text.CompareNoCase(second->text);
}

void CUnicodeListCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    HDC dc = drawItem->hDC;
    int saved = ::SaveDC(dc);
    auto* entry = reinterpret_cast<const Entry*>(drawItem->itemData);
    const CSysColourMetricCache& cache = SysColourMetricCache();
    if (static_cast<int>(drawItem->itemID) >= 0) {
        bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
        ::SetTextColor(dc, selected ? cache.m_highlightText : cache.m_windowText);
        ::SetBkColor(dc, selected ? cache.m_highlight : cache.m_window);
    }
    if (entry) {
        CUniRender& renderer = m_renderers[FontIndex(entry->style)];
        renderer.AttachDC(dc);
        int x = drawItem->rcItem.left;
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH;
        // Ends when GetColumn fails, past the last column. Cells are inset by 2 pixels: in a row
        // from 0 to 80, a first column 100 wide gives 2 to 80, and the next would start at 102,
        // past the row's end, and is skipped.
        for (int c = 0; CListCtrl::GetColumn(c, &column); ++c) {
            // Cut at the row's right, which the list's client area ends: nothing of a wider
            // column is drawn over the list's scroll bar or frame.
            CRect cell(x + 2, drawItem->rcItem.top,
                       std::min<LONG>(x + column.cx - 2, drawItem->rcItem.right),
                       drawItem->rcItem.bottom);
            x += column.cx;
            if (cell.right <= cell.left)
                continue;
            // What is painted comes from GetColumnText by the entry's data, not from the entry's
            // own text, which serves searching and comparing.
            StringW text = GetColumnText(entry->data, c);
            StringW glyphs;
            CUnicodeManager::GetObjectA()->ConvertToGlyphs(text, text.GetLength(), glyphs);
            CArray<int, int> classes;
            renderer.DrawGlyphString(cell.left, cell.top, ETO_OPAQUE | ETO_CLIPPED, cell, glyphs,
                                     classes, glyphs.GetLength(), 0);
        }
        renderer.DetachDC();
    }
    if (drawItem->itemState & ODS_FOCUS)
        ::DrawFocusRect(dc, &drawItem->rcItem);
    ::RestoreDC(dc, saved);
}

void CUnicodeListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Ctrl with either key selects every row and ends here, so neither OnListKeyDown nor the list
    // view's own handling gets the key.
    if (GetKeyState(VK_CONTROL) < 0 && (key == kKeyA || key == kKeyNumpad1)) {
        for (int i = 0; i < GetCount(); ++i)
            CListCtrl::SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
        return;
    }
    // Called before Default, so the handler sees the selection as it was before the key moves it,
    // the reverse of the mouse handlers.
    OnListKeyDown(key, repeat, flags);
    Default();
}

void CUnicodeListCtrl::OnChar(UINT ch, UINT repeat, UINT flags) {
    OnListChar(ch, repeat, flags);
    Default();
}

void CUnicodeListCtrl::OnLButtonDown(UINT flags, CPoint point) {
    LeftButtonDown(flags, point);
}

void CUnicodeListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    // As with a single press, the list view acts before the handler is told.
    Default();
    OnListLButtonDblClk(flags, point.x, point.y);
}
