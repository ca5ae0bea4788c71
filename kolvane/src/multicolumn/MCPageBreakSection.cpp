/*
 * Supplies the page-break kind of break section: it answers yes to breaking compatible sections
 * and to forcing a page break, and otherwise relies on CMCBreakSection.
 */
#include "kolvane/MCBreakSections.h"

IMPLEMENT_DYNAMIC(CMCPageBreakSection, CMCBreakSection)

CMCPageBreakSection::CMCPageBreakSection(CMultiColumnText* owner)
    : CMCBreakSection(owner, "CMCPageBreakSection") {}

CMCPageBreakSection::CMCPageBreakSection(CMultiColumnText* owner, const CMCPageBreakSection& other)
    : CMCBreakSection(owner, other) {}

int CMCPageBreakSection::BreaksCompatibleSections() {
    return 1;
}

int CMCPageBreakSection::ForcesPageBreak() {
    return 1;
}

int CMCPageBreakSection::GetSectionType() {
    return MC_SECTION_PAGE_BREAK;
}

// The caller receives a new section, built for the given owner.
CMCSection* CMCPageBreakSection::CreateClone(CMultiColumnText* owner) {
    return new CMCPageBreakSection(owner, *this);
}
