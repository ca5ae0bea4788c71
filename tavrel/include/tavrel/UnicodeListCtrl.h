#pragma once

// CUnicodeListCtrl: an owner-drawn report-style list view whose items carry a UTF-16 text,
// a style (the font: plain, bold, italic or bold italic) and a 32-bit data value. The
// texts of its columns come from a derived class, by the item's data value and the column
// index, and are drawn through the Unicode renderer. Ctrl+A selects every item.
//
// Each list-view item holds a pointer to its entry as its item data and carries no text of
// its own. Indexes are display indexes throughout.

#include <memory>
#include <vector>

#include "platform/ListView.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"
#include "tavrel/UniRender.h"

// The absolute value, limited to 3, picks the font.
enum eULCItemStyle : int {
    ULC_STYLE_PLAIN = 0,
    ULC_STYLE_BOLD = 1,
    ULC_STYLE_ITALIC = 2,
    ULC_STYLE_BOLD_ITALIC = 3,
};

class TAVREL_API CUnicodeListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CUnicodeListCtrl)
    DECLARE_MESSAGE_MAP()
public:
    CUnicodeListCtrl();
    ~CUnicodeListCtrl() override;

    // Creates the control with the owner-drawn-fixed style added (PreCreateWindow), then
    // makes the renderers (PreSubclassWindow).
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes over a list view made elsewhere (a dialog's), making the renderers first. The
    // list view needs the owner-drawn-fixed style from its template.
    BOOL SubclassWindow(HWND window);
    virtual BOOL PreCreateWindow(CREATESTRUCTA& cs);
    virtual void PreSubclassWindow();

    int AddString(const StringW& text, eULCItemStyle style, int data);
    int InsertString(int index, const StringW& text, eULCItemStyle style, int data);
    void DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    StringW GetText(int index) const;
    void GetText(int index, StringW& text) const;
    eULCItemStyle GetItemStyle(int index) const;
    int GetItemData(int index) const;
    void SetItemData(int index, int data);
    int GetCurSel() const;
    StringW GetSelection() const;
    int GetSelectedItemData() const;
    void SetCurSel(int index);
    BOOL SelectString(const StringW& pattern);
    int FindItemByData(int data) const;
    BOOL SelectByItemData(int data);
    BOOL DeleteItemByData(int data);
    void LeftButtonDown(UINT flags, CPoint point);

protected:
    virtual StringW GetColumnText(int data, int column) = 0;
    virtual void OnListKeyDown(UINT key, UINT repeat, UINT flags) = 0;
    virtual void OnListChar(UINT ch, UINT repeat, UINT flags) = 0;
    virtual void OnListLButtonDown(UINT flags, int x, int y) = 0;
    virtual void OnListLButtonDblClk(UINT flags, int x, int y) = 0;

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;
    int CompareItem(LPCOMPAREITEMSTRUCT compareItem) override;

    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);

private:
    struct Entry {
        StringW text;
        StringW glyphs;
        eULCItemStyle style;
        int data;
    };

    Entry* EntryAt(int index) const;
    int IndexOfEntry(const Entry* entry) const;
    int InsertEntry(int index, const StringW& text, eULCItemStyle style, int data);
    static int FontIndex(eULCItemStyle style);

    std::vector<std::unique_ptr<Entry>> m_entries; // in the order they were added
    CUniRender m_renderers[4];                     // plain, bold, italic, bold italic
    int m_rowHeight = 0;
};
