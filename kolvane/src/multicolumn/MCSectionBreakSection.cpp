/*
 * A section kind that reports its own type and clones itself; it answers no both to forcing a page
 * and to breaking compatible sections, and takes the rest of its behaviour from CMCBreakSection.
 */
#include "kolvane/MCBreakSections.h"

IMPLEMENT_DYNAMIC(CMCSectionBreakSection, CMCBreakSection)

CMCSectionBreakSection::CMCSectionBreakSection(CMultiColumnText* owner)
    : CMCBreakSection(owner, "CMCSectionBreakSection") {}

CMCSectionBreakSection::CMCSectionBreakSection(CMultiColumnText* owner,
                                               const CMCSectionBreakSection& other)
    : CMCBreakSection(owner, other) {}

// With 0 here, CMCTextSection::GetStateAtTop gives a text section after this break fresh defaults
// instead of the state above it.
int CMCSectionBreakSection::BreaksCompatibleSections() {
    return 0;
}

int CMCSectionBreakSection::ForcesPageBreak() {
    return 0;
}

int CMCSectionBreakSection::GetSectionType() {
    return MC_SECTION_SECTION_BREAK;
}

CMCSection* CMCSectionBreakSection::CreateClone(CMultiColumnText* owner) {
    return new CMCSectionBreakSection(owner, *this);
}
