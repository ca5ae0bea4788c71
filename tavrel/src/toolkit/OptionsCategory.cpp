// The tree of options categories, the ready-made simple category and the blank page.

#include "tavrel/OptionsCategory.h"

#include "TavrelStrings.h"
#include "platform/MessageBox.h"
#include "tavrel/ResourceStrings.h"

// Builds the tree of option categories and decides how it is shown. A root with children opens a
// COptionsPropertySheet, which has the chosen category prepare its pages; a childless one goes
// through DoSoloCategory, where CheckSelectOK may refuse before a sheet is made.
// CSimpleOptionsCategory serves as a plain tree node whose page is blank.
IMPLEMENT_DYNAMIC(COptionsCategory, CObject)
IMPLEMENT_DYNAMIC(CSimpleOptionsCategory, COptionsCategory)
IMPLEMENT_DYNAMIC(PPage_OptionsMgrBlank, CWJPropertyPage)

COptionsCategory::COptionsCategory() = default;

// A category owns its children, so deleting the root frees the whole tree; a child must come from
// new and have a single parent.
COptionsCategory::~COptionsCategory() {
    for (COptionsCategory* child : m_children)
        delete child;
    m_children.RemoveAll();
}

void COptionsCategory::AddChild(COptionsCategory* child) {
    if (!child)
        return;
    m_children.Add(child);
    child->m_pParent = this;
}

void COptionsCategory::AddBlankPage(CWJPropertySheet& sheet) {
    sheet.AddPage(new PPage_OptionsMgrBlank);
}

BOOL COptionsCategory::ShowOptionsDialog(UINT captionId, CWnd* parent, CLogTarget* log) {
    if (!HasChildren())
        return DoSoloCategory(captionId, parent);
    COptionsPropertySheet sheet(captionId, this, parent, log);
    // Pages that categories create with new, the blank one included, are then deleted by the
    // sheet.
    sheet.SetAutoDeleteMode(TRUE);
    AddBlankPage(sheet);
    return sheet.DoModal() == IDOK;
}

BOOL COptionsCategory::DoSoloCategory(UINT captionId, CWnd* parent) {
    if (!CheckSelectOK(parent))
        return FALSE;
    // Not in auto-delete mode: the pages belong to whoever added them.
    CSoloCategoryPropSheet sheet(captionId, this, parent);
    return sheet.DoModal() == IDOK;
}

CSimpleOptionsCategory::CSimpleOptionsCategory(UINT titleId, BOOL hideIfRoot)
    : m_title(LoadResourceString(titleId)), m_bHideIfRoot(hideIfRoot) {}

void CSimpleOptionsCategory::PreparePages(CWnd*, CWJPropertySheet& sheet) {
    AddBlankPage(sheet);
}

PPage_OptionsMgrBlank::PPage_OptionsMgrBlank() : CWJPropertyPage(IDD_OPTIONS_MGR_BLANK, 0) {}
