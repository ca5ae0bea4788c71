// The options sheet: the tree of categories beside the pages, the change of category with
// its save or cancel, and OK and Cancel, which the sheet handles itself.

#include <algorithm>
#include <cstring>

#include "TavrelStrings.h"
#include "platform/MessageBox.h"
#include "tavrel/LogTarget.h"
#include "tavrel/OptionsCategory.h"
#include "tavrel/ResourceStrings.h"

// Runs the options dialog in which a tree picks the category whose pages are shown. FillTree
// stores a category pointer in every tree item and CategoryOf reads it back, so the categories
// must outlive the sheet. A change of selection first settles the category being left, by
// SaveCurrent or by its Cancel, and then ActivateCategory swaps the pages. m_hCurrentItem ties
// these steps together: it marks the category whose pages are on view and moves only once the new
// ones are in place. OK and Cancel settle just that category, as earlier ones were settled when
// left.
IMPLEMENT_DYNAMIC(COptionsPropertySheet, CWJPropertySheet)

namespace {

constexpr UINT kTreeId = 1400;
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS |
                             TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP |
                             TVS_SHOWSELALWAYS;
constexpr UINT kIconQuestion = 0x20;
// The insertion buffer's size: a longer title is cut to one byte less.
constexpr size_t kTitleBuffer = 1024;

// A window's rectangle in its parent's client coordinates (the screen's at the top).
RECT PlaceOf(HWND window) {
    RECT r{0, 0, 0, 0};
    ::GetWindowRect(window, &r);
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
    // parent, so a child's two corner points are mapped first.
    if (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)
        ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void MoveRight(HWND window, int by) {
    const RECT r = PlaceOf(window);
    ::MoveWindow(window, r.left + by, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

BEGIN_MESSAGE_MAP(COptionsPropertySheet, CWJPropertySheet)
ON_NOTIFY(TVN_SELCHANGEDA, kTreeId, &COptionsPropertySheet::OnSelChangedOptionsList)
ON_NOTIFY(TVN_SELCHANGEDW, kTreeId, &COptionsPropertySheet::OnSelChangedOptionsList)
ON_COMMAND(IDOK, &COptionsPropertySheet::OnOK)
ON_COMMAND(IDCANCEL, &COptionsPropertySheet::OnCancel)
END_MESSAGE_MAP()

COptionsPropertySheet::COptionsPropertySheet(UINT captionId, COptionsCategory* root, CWnd* parent,
                                             CLogTarget* log)
    : CWJPropertySheet(captionId, parent, 0), m_pLog(log), m_pRoot(root) {}

void COptionsPropertySheet::Trace(const WCHAR* text) {
    if (m_pLog)
        m_pLog->LogMessage(LOG_LEVEL_INFORMATION, text);
}

BOOL COptionsPropertySheet::OnInitDialog() {
    const BOOL result = CWJPropertySheet::OnInitDialog();

    // Room for the tree: the sheet grows by 100 on each side, its tabs and pages move right.
    RECT sheet = PlaceOf(m_hWnd);
    // A sheet from 300 to 800 becomes 200 to 900: its centre stays, and the 200 gained in width
    // all go to the left side once tab and pages have moved right by 200. The tree, from 15 to
    // 185, fits in that strip.
    sheet.left -= 100;
    sheet.right += 100;
    ::MoveWindow(m_hWnd, sheet.left, sheet.top, sheet.right - sheet.left, sheet.bottom - sheet.top,
                 TRUE);
    HWND tab = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0));
    if (tab)
        MoveRight(tab, 200);
    // A page without a window has nothing to move yet.
    for (int i = 0; i < GetPageCount(); ++i)
        if (CPropertyPage* page = GetPage(i); page && page->m_hWnd)
            MoveRight(page->m_hWnd, 200);

    // Read after the move, so that the tree lines up with the top and bottom of the tab control.
    const RECT tabPlace = tab ? PlaceOf(tab) : RECT{0, 0, 0, 0};
    m_tree.Create(kTreeStyle, RECT{15, tabPlace.top, 185, tabPlace.bottom}, this, kTreeId);
    if (HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)))
        m_tree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // With no current item, the first selection goes straight to ActivateCategory, as there is no
    // category to save or cancel.
    m_hCurrentItem = nullptr;
    FillTree();
    Trace(u"1. COptionsPropertySheet::Init done");
    return result;
}

// Inserts the category and then, by recursion, its children under the new item, so the tree shows
// them in the order of the child array.
void COptionsPropertySheet::InsertCategory(COptionsCategory* category, HTREEITEM parent,
                                           HTREEITEM after) {
    char title[kTitleBuffer];
    const CString text = category->GetTitle();
    const size_t length = std::min(std::strlen(text), kTitleBuffer - 1);
    std::memcpy(title, static_cast<LPCSTR>(text), length);
    title[length] = '\0';
    TVINSERTSTRUCTA insert{parent, after, {}};
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = title;
    insert.item.cChildren = category->HasChildren() ? 1 : 0;
    insert.item.lParam = reinterpret_cast<LPARAM>(category);
    HTREEITEM item = m_tree.InsertItem(&insert);
    for (COptionsCategory* child : category->GetChildArray())
        InsertCategory(child, item, TVI_LAST);
}

void COptionsPropertySheet::FillTree() {
    if (!m_pRoot)
        return;
    // A hidden root gets no item of its own: its children stand at the top level, and the root
    // itself can never be selected.
    if (m_pRoot->HideIfRootCategory()) {
        for (COptionsCategory* child : m_pRoot->GetChildArray())
            InsertCategory(child, TVI_ROOT, TVI_LAST);
        return;
    }
    char title[kTitleBuffer];
    const CString text = m_pRoot->GetTitle();
    const size_t length = std::min(std::strlen(text), kTitleBuffer - 1);
    std::memcpy(title, static_cast<LPCSTR>(text), length);
    title[length] = '\0';
    TVINSERTSTRUCTA insert{TVI_ROOT, TVI_SORT, {}};
    insert.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = title;
    insert.item.cChildren = 1;
    insert.item.lParam = reinterpret_cast<LPARAM>(m_pRoot);
    HTREEITEM root = m_tree.InsertItem(&insert);
    for (COptionsCategory* child : m_pRoot->GetChildArray())
        InsertCategory(child, root, TVI_LAST);
    if (root)
        m_tree.Expand(root, TVE_EXPAND);
}

COptionsCategory* COptionsPropertySheet::CategoryOf(HTREEITEM item) {
    return item ? reinterpret_cast<COptionsCategory*>(m_tree.GetItemData(item)) : nullptr;
}

// Each step runs only if the one before succeeded: the controls' values reach the pages' members,
// the pages commit them, and the category saves last. A FALSE tells the caller to stay on the
// current category.
BOOL COptionsPropertySheet::SaveCurrent() {
    COptionsCategory* category = CategoryOf(m_hCurrentItem);
    // A page or category that throws has failed the save: the user sees why once, and the
    // category stays on view.
    try {
        return UpdateDataAllPages(TRUE) && CommitAllPages() &&
               (!category || category->SavePageData(this));
    } catch (CException* e) {
        // A user's cancellation has been told already.
        if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
            e->ReportError();
        // The exception was caught by pointer, so the handler has to dispose of it.
        e->Delete();
    }
    return FALSE;
}

void COptionsPropertySheet::OnSelChangedOptionsList(NMHDR*, LRESULT* result) {
    *result = 0;
    Trace(u"2. COptionsPropertySheet::OnSelChangedOptionsList STARTS:");
    HTREEITEM selected = m_tree.GetSelectedItem();
    Trace(u"3. COptionsPropertySheet::Got Selected Item.");
    // The second test also ends the nested call that arises when a failed save selects the current
    // item again below; without it that call would settle and reload the same category.
    if (!selected || selected == m_hCurrentItem)
        return;
    // A page control holding the focus gives it up (and settles its text) before its page
    // is judged and taken down. The tree keeps it: a person walking the categories with the
    // keys goes on from where the page change leaves them.
    const bool treeHadFocus = ::GetFocus() == m_tree.m_hWnd;
    if (!treeHadFocus)
        SetFocus();
    Trace(u"4. COptionsPropertySheet::Focus Set");
    const auto keepTreeFocus = [&] {
        if (treeHadFocus && ::IsWindow(m_tree.m_hWnd) && ::GetFocus() != m_tree.m_hWnd)
            m_tree.SetFocus();
    };
    if (m_hCurrentItem) {
        COptionsCategory* current = CategoryOf(m_hCurrentItem);
        bool save = false;
        // Unchanged data is never saved. Changed data is saved without asking when cancelling is
        // disabled; otherwise the user decides, and No leads to the category's Cancel.
        if (DataChanged())
            save = CancelDisabled() || StockMessageBox(this, IDS_SAVE_CATEGORY_CHANGES,
                                                       MB_YESNO | kIconQuestion) == IDYES;
        if (save) {
            Trace(u"5. COptionsPropertySheet::Previous data changed and saved.");
            if (!SaveCurrent()) {
                // The tree already shows the new selection, while m_hCurrentItem still marks the
                // old category, so the highlight is put back to match the pages on view.
                m_tree.SelectItem(m_hCurrentItem);
                keepTreeFocus();
                return;
            }
        } else {
            Trace(u"6. COptionsPropertySheet::No previous data changes or not saved.");
            if (current)
                current->Cancel(this);
        }
    }
    const BOOL activated = ActivateCategory(selected);
    keepTreeFocus();
    if (activated)
        Trace(u"18. COptionsPropertySheet::DONE - LINE 158.");
}

// Expects the earlier category to be settled already, since its pages are removed here. A category
// that refuses selection still counts as activated, with a blank page; FALSE comes back only when
// the item has no category, and then the pages and m_hCurrentItem stay as they were.
BOOL COptionsPropertySheet::ActivateCategory(HTREEITEM item) {
    Trace(u"8. COptionsPropertySheet::Loading of category started.");
    COptionsCategory* category = CategoryOf(item);
    if (!category) {
        Trace(u"9a. COptionsPropertySheet::pCat==NULL.");
        StockMessageBox(this, "Failed to get the category entry, aborting!", MB_OK);
        return FALSE;
    }
    // The flag still speaks for the category being left; if kept, it would make the next change of
    // category ask about pages nobody had touched.
    SetDataChanged(FALSE);
    Trace(u"9. COptionsPropertySheet::Sheet properties set.");
    if (!category->CheckSelectOK(this)) {
        Trace(u"10. COptionsPropertySheet::The Select is NOT OK!");
        RemoveAllPages();
        Trace(u"11. COptionsPropertySheet::Removed all pages adding a blank page.");
        AddPage(new PPage_OptionsMgrBlank);
        Trace(u"12. COptionsPropertySheet::Blank page added.");
        SetDataChanged(FALSE);
        Trace(u"13. COptionsPropertySheet::Sheet properties set, line 299.");
    } else {
        Trace(u"14. COptionsPropertySheet::The Select is OK!");
        RemoveAllPages();
        Trace(u"15. COptionsPropertySheet::Pages removed, preparing pages...");
        category->PreparePages(this, *this);
        Trace(u"16. COptionsPropertySheet::Pages prepared, line 313.");
    }
    SetActivePage(0);
    Trace(u"17. COptionsPropertySheet::Active page set.");
    // Set for a refused category too, so its Cancel can be called later although its PreparePages
    // never ran.
    m_hCurrentItem = item;
    return TRUE;
}

// Changed pages must save before the dialog closes, and a failed save keeps it open. With nothing
// changed, the category gets Cancel even though the dialog answers IDOK.
void COptionsPropertySheet::OnOK() {
    if (m_hCurrentItem) {
        if (DataChanged()) {
            if (!SaveCurrent())
                return;
        } else if (COptionsCategory* category = CategoryOf(m_hCurrentItem)) {
            category->Cancel(this);
        }
    }
    EndDialog(IDOK);
}

// Only the category on view is cancelled; what was saved on earlier changes of category stays
// saved.
void COptionsPropertySheet::OnCancel() {
    if (COptionsCategory* category = CategoryOf(m_hCurrentItem))
        category->Cancel(this);
    EndDialog(IDCANCEL);
}
