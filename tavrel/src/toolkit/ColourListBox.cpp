/*
 * Keeps a list box in which each row has its own text colour. Create forces owner drawing with
 * stored strings, the two insert methods put the colour in the row's item data, and DrawItem reads
 * text and colour back when Windows asks for a row. Measuring and drawing share one font and
 * height, which ItemHeight sets up on first use.
 */
#include "tavrel/SmallControls.h"
#include "tavrel/SysColourMetricCache.h"

IMPLEMENT_DYNAMIC(CColourListBox, CListBox)

namespace {

constexpr int kTabStop = 8;

// Tabs become spaces up to the next multiple of eight output characters (at least one).
CString ExpandTabs(const CString& text) {
    CString out;
    // Counts output characters, not input ones: in "ab\tc" the tab starts at column 2, gives six
    // spaces and puts c at column 8.
    int column = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == '\t') {
            do {
                out += ' ';
                ++column;
            } while (column % kTabStop != 0);
        } else {
            out += text[i];
            ++column;
        }
    }
    return out;
}

} // namespace

CColourListBox::CColourListBox() {
    UpdateSysColourMetricCache();
}

CColourListBox::~CColourListBox() = default;

BOOL CColourListBox::Create(LPCSTR /*className*/, LPCSTR windowName, DWORD style, const RECT& rect,
                            CWnd* parent, UINT id) {
    // The item data holds the colour, so the control itself must keep the text for GetText. The
    // two owner-draw styles exclude each other, hence the cleared one.
    style = (style | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS) & ~LBS_OWNERDRAWFIXED;
    return CListBox::Create("LISTBOX", windowName, style, rect, parent, id);
}

int CColourListBox::ItemHeight() {
    if (!m_font) {
        m_font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
        CClientDC dc(this);
        CFont* before = dc.SelectObject(CFont::FromHandle(m_font));
        TEXTMETRIC metrics{};
        dc.GetTextMetrics(&metrics);
        dc.SelectObject(before);
        m_itemHeight = metrics.tmHeight;
    }
    return m_itemHeight;
}

int CColourListBox::AddString(DWORD colour, const char* text) {
    int index = CListBox::AddString(text);
    if (index < 0)
        return index;
    SetItemData(index, colour);
    // In a sorted box index 0 can also be a later string that sorts to the top; the selection
    // moves to it too.
    if (index == 0)
        SetCurSel(0);
    return index;
}

int CColourListBox::InsertString(int index, DWORD colour, const char* text) {
    int at = CListBox::InsertString(index, text);
    if (at >= 0)
        SetItemData(at, colour);
    return at;
}

void CColourListBox::MeasureItem(LPMEASUREITEMSTRUCT measureItem) {
    measureItem->itemHeight = static_cast<UINT>(ItemHeight());
}

void CColourListBox::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    const int item = static_cast<int>(drawItem->itemID);
    // An empty list box sends item -1 when it takes the focus.
    if (item < 0 || item >= GetCount())
        return;
    const CSysColourMetricCache& colours = SysColourMetricCache();
    CDC dc;
    dc.Attach(drawItem->hDC);
    const int saved = dc.SaveDC();
    ItemHeight();
    dc.SelectObject(CFont::FromHandle(m_font));
    dc.SetTextColor(static_cast<COLORREF>(GetItemData(item)));
    dc.SetBkColor((drawItem->itemState & ODS_SELECTED) ? colours.m_highlight : colours.m_window);
    CString text;
    GetText(item, text);
    text = ExpandTabs(text);
    const RECT& r = drawItem->rcItem;
    dc.ExtTextOut(r.left, r.top, ETO_CLIPPED | ETO_OPAQUE, &r, text,
                  static_cast<UINT>(text.GetLength()), nullptr);
    if (drawItem->itemState & ODS_FOCUS)
        dc.DrawFocusRect(&r);
    dc.RestoreDC(saved);
    // The DC belongs to the sender of the message; without the detach, the CDC destructor would
    // delete it.
    dc.Detach();
}
