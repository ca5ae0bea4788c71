/*
 * Lets the user edit a section layout in a property sheet and then applies it to several text
 * sections: either all of the document's or the group between two section breaks. Both paths copy
 * the layout of one starting section, let the sheet's pages change the copy and set a modified
 * flag, and pass the copy to FormatSection. If that flag is still 0 when the sheet closes, no
 * section is touched.
 */
#include "kolvane/MCLayout.h"
#include "kolvane/MCLayoutPages.h"
#include "kolvane/MCSection.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "KolvaneStrings.h"

namespace {

// Combines the range, null and type checks, so callers can pass any index and the downcast is made
// only for a text section.
CMCTextSection* TextSectionAt(const CMultiColumnText& document, int index) {
    if (index < 0 || index >= document.GetSectionCount())
        return nullptr;
    CMCSection* section = document.GetSection(index);
    if (section == nullptr || section->GetSectionType() != MC_SECTION_TEXT)
        return nullptr;
    return static_cast<CMCTextSection*>(section);
}

// Does no range check of its own; the loops in FormatSectionGroup test the bounds first and rely
// on && to stop before this call.
bool IsSectionBreak(const CMultiColumnText& document, int index) {
    CMCSection* section = document.GetSection(index);
    return section != nullptr && section->GetSectionType() == MC_SECTION_SECTION_BREAK;
}

} // namespace

// Section 0 supplies the starting layout, so a document that is empty or does not begin with a
// text section returns 0 without showing the sheet.
int CMultiColumnText::FormatAllTextSections(CWnd* parent, CConfigStore* store, CMCScriptDraw& draw,
                                            CMCCursor& caret, int ask, int fontDialogFlag) {
    CMCTextSection* first = TextSectionAt(*this, 0);
    if (first == nullptr)
        return 0;
    CWJPropertySheet sheet(IDS_SECTION_LAYOUT, parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    CMCLayout layout(*first->GetLayout());
    // The page gets the address of this flag, so the variable must outlive DoModal and its value
    // counts only after that call.
    int modified = 0;
    layout.AddColumnPropertyPage(sheet, store, 1, &modified, fontDialogFlag);
    sheet.DoModal();
    if (!modified)
        return 0;
    for (int i = GetSectionCount() - 1; i >= 0; --i)
        if (CMCTextSection* text = TextSectionAt(*this, i))
            text->FormatSection(parent, draw, caret, layout, ask, 0);
    return 1;
}

void CMultiColumnText::FormatSectionGroup(CWnd* parent, int section, CConfigStore* store,
                                          CMCScriptDraw& draw, CMCCursor& caret, int ask,
                                          int fontDialogFlag) {
    CMCTextSection* chosen = TextSectionAt(*this, section);
    if (chosen == nullptr)
        return;
    CWJPropertySheet sheet(IDS_SECTION_LAYOUT, parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    CMCLayout layout(*chosen->GetLayout());
    int modified = 0;
    layout.AddPropertyPages(sheet, store, 1, &modified, fontDialogFlag);
    sheet.DoModal();
    if (!modified)
        return;
    // Widens the range both ways from the chosen section until a section break or the end of the
    // document. With text, text, break, text, text and section 3 chosen, begin stops at 3 because
    // 2 is a break, and end reaches 4.
    int begin = section;
    while (begin > 0 && !IsSectionBreak(*this, begin - 1))
        --begin;
    int end = section;
    while (end + 1 < GetSectionCount() && !IsSectionBreak(*this, end + 1))
        ++end;
    // Sections in the range that are not text come back as null and are skipped; they do not end
    // the group.
    for (int i = begin; i <= end; ++i)
        if (CMCTextSection* text = TextSectionAt(*this, i))
            text->FormatSection(parent, draw, caret, layout, ask, 0);
}
