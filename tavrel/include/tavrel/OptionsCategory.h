#pragma once

// An options dialog organised as a tree of categories. The host builds a tree of
// COptionsCategory objects, each of which puts its own pages into a sheet, says whether it
// may be opened, saves what its pages committed and discards it. ShowOptionsDialog on the
// root shows one sheet with the categories' tree on its left and the selected category's
// pages on its right, or, when the root has no children, a plain sheet with the root's
// pages. Changing category ends the one before: its changes are saved (the user is asked
// unless the sheet can no longer be cancelled) or cancelled.
//
// The options sheet writes its steps to a log target, when it has one, at the Information
// level.

#include "platform/Collections.h"
#include "platform/TreeView.h"
#include "tavrel/Export.h"
#include "tavrel/WJPropertySheet.h"

class CLogTarget;

class TAVREL_API COptionsCategory : public CObject {
    DECLARE_DYNAMIC(COptionsCategory)
public:
    COptionsCategory();
    // Deletes every child.
    ~COptionsCategory() override;
    COptionsCategory(const COptionsCategory&) = delete;
    COptionsCategory& operator=(const COptionsCategory&) = delete;

    // The label of the category's tree item.
    virtual CString GetTitle() = 0;
    // May the category be opened now; FALSE shows the blank page (for a root without
    // children: no dialog at all).
    virtual BOOL CheckSelectOK(CWnd* parent) = 0;
    // Adds the category's pages to the sheet.
    virtual void PreparePages(CWnd* parent, CWJPropertySheet& sheet) = 0;
    // Stores what the pages committed; FALSE keeps the dialog open.
    virtual BOOL SavePageData(CWnd* parent) = 0;
    // Discards what the pages hold.
    virtual void Cancel(CWnd* parent) = 0;
    // TRUE: the root has no tree item of its own; its children are the top items.
    virtual BOOL HideIfRootCategory() = 0;

    // The category takes the child over.
    void AddChild(COptionsCategory* child);
    COptionsCategory* GetParent() const { return m_pParent; }
    CArray<COptionsCategory*, COptionsCategory*>& GetChildArray() { return m_children; }
    BOOL HasChildren() const { return !m_children.IsEmpty(); }

    // Runs the dialog; TRUE when it ended with OK.
    BOOL ShowOptionsDialog(UINT captionId, CWnd* parent, CLogTarget* log);

protected:
    // Adds a new blank page to the sheet.
    void AddBlankPage(CWJPropertySheet& sheet);

private:
    BOOL DoSoloCategory(UINT captionId, CWnd* parent);

    CArray<COptionsCategory*, COptionsCategory*> m_children;
    COptionsCategory* m_pParent = nullptr;
};

// A category with a title (from the string table) that shows only the blank page.
class TAVREL_API CSimpleOptionsCategory : public COptionsCategory {
    DECLARE_DYNAMIC(CSimpleOptionsCategory)
public:
    CSimpleOptionsCategory(UINT titleId, BOOL hideIfRoot);

    CString GetTitle() override { return m_title; }
    BOOL CheckSelectOK(CWnd*) override { return TRUE; }
    void PreparePages(CWnd* parent, CWJPropertySheet& sheet) override;
    BOOL SavePageData(CWnd*) override { return TRUE; }
    void Cancel(CWnd*) override {}
    BOOL HideIfRootCategory() override { return m_bHideIfRoot; }

private:
    CString m_title;
    BOOL m_bHideIfRoot;
};

// The page on view while no category's pages are.
class TAVREL_API PPage_OptionsMgrBlank : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_OptionsMgrBlank)
public:
    PPage_OptionsMgrBlank();

    void LoadInitialData() override {}
    BOOL CommitData() override { return TRUE; }
    void SetControlStates() override {}
};

// The sheet with the tree of categories (control 1400) on its left.
class TAVREL_API COptionsPropertySheet : public CWJPropertySheet {
    DECLARE_DYNAMIC(COptionsPropertySheet)
    DECLARE_MESSAGE_MAP()
public:
    COptionsPropertySheet(UINT captionId, COptionsCategory* root, CWnd* parent, CLogTarget* log);

    BOOL OnInitDialog() override;

    // The tree item whose category's pages are on view, null while none is.
    HTREEITEM GetCurrentItem() const { return m_hCurrentItem; }
    CTreeCtrl& GetTree() { return m_tree; }

protected:
    afx_msg void OnSelChangedOptionsList(NMHDR* header, LRESULT* result);
    afx_msg void OnOK();
    afx_msg void OnCancel();

private:
    void Trace(const WCHAR* text);
    void FillTree();
    void InsertCategory(COptionsCategory* category, HTREEITEM parent, HTREEITEM after);
    // The current category's data exchange, commit and save; FALSE when one fails.
    BOOL SaveCurrent();
    BOOL ActivateCategory(HTREEITEM item);
    COptionsCategory* CategoryOf(HTREEITEM item);

    CLogTarget* m_pLog;
    CTreeCtrl m_tree;
    HTREEITEM m_hCurrentItem = nullptr;
    COptionsCategory* m_pRoot;
};

// The plain sheet of a root without children.
class TAVREL_API CSoloCategoryPropSheet : public CWJPropertySheet {
    DECLARE_DYNAMIC(CSoloCategoryPropSheet)
    DECLARE_MESSAGE_MAP()
public:
    CSoloCategoryPropSheet(UINT captionId, COptionsCategory* category, CWnd* parent);
    // Deletes the blank pages it holds (the library's own); other pages stay the host's.
    ~CSoloCategoryPropSheet() override;

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnOK();
    afx_msg void OnCancel();

private:
    COptionsCategory* m_pCategory;
};
