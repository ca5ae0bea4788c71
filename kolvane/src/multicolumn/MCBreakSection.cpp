/*
 * Gives a section that only separates others its behaviour: a bar with a height but no lines,
 * entries or text attributes. Most overrides therefore answer zero or null or leave their
 * arguments alone, and the real work lies in sizing, painting and storing the bar. The height is
 * the state these share: it starts at a default, is copied with the section, and is replaced when
 * section data is read.
 */
#include "kolvane/MCBreakSections.h"

#include "kolvane/MCScriptDraw.h"
#include "kolvane/MultiColumnText.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CMCBreakSection, CMCSection)

namespace {

// The reader accepts this value alone, so raising it makes data written with the old one
// unreadable unless ReadSectionData learns to take both.
constexpr DWORD kVersion = 256;
constexpr int kInitialHeight = 2;
constexpr int kEditorWidth = 50;

} // namespace

CMCBreakSection::CMCBreakSection(CMultiColumnText* owner, const char* className)
    : CMCSection(owner), m_className(className), m_height(kInitialHeight) {}

CMCBreakSection::CMCBreakSection(CMultiColumnText* owner, const CMCBreakSection& other)
    : CMCSection(owner, other), m_className(other.m_className), m_height(other.m_height) {}

CMCEntry* CMCBreakSection::GetEntry(int, int) {
    return nullptr;
}

// Creates nothing, so callers must expect null here just as from GetEntry.
CMCEntry* CMCBreakSection::GetEntryCreate(int, int) {
    return nullptr;
}

void CMCBreakSection::DeleteEntry(int, int, CMCCursor&) {}

int CMCBreakSection::GetEditorWidth() {
    return kEditorWidth;
}

int CMCBreakSection::GetEditorHeight() {
    return m_height;
}

// The width follows the owner's widest section, or is 0 without an owner; GetEditorWidth stays
// fixed whatever the owner holds.
CSize CMCBreakSection::GetSize() {
    const int width = GetOwner() != nullptr ? GetOwner()->GetMaxSectionWidthEditor() : 0;
    return CSize(width, m_height);
}

int CMCBreakSection::GetPrintWidth(int) {
    return 0;
}

int CMCBreakSection::AllowBold() {
    return 0;
}

int CMCBreakSection::AllowUnderline() {
    return 0;
}

int CMCBreakSection::AllowItalic() {
    return 0;
}

int CMCBreakSection::AllowInverse() {
    return 0;
}

int CMCBreakSection::AllowColour() {
    return 0;
}

int CMCBreakSection::AllowFont() {
    return 0;
}

int CMCBreakSection::AllowJustify() {
    return 0;
}

int CMCBreakSection::GetLineCount() {
    return 0;
}

int CMCBreakSection::GetLineHeight(int) {
    return m_height;
}

int CMCBreakSection::GetLinePos(int) {
    return 0;
}

// The caller's flags stay untouched, so the state passed in comes out unchanged on the other side
// of the break.
void CMCBreakSection::GetStateAtTop(int, __mc_item_flags&, const CFieldStore&) {}

void CMCBreakSection::GetStateAtBottom(int, __mc_item_flags&, const CFieldStore&) {}

void CMCBreakSection::GetDirectionStatus(int, int, __mc_direction_state&) {}

void CMCBreakSection::UpdateIndex() {}

int CMCBreakSection::FindLineFromYPos(int) {
    return 0;
}

int CMCBreakSection::AllowsFocus() {
    return 0;
}

int CMCBreakSection::AllowsDeleteByKey() {
    return 1;
}

CMCSection* CMCBreakSection::SplitAndCreate(CMCScriptDraw&, const CMCCursor&) {
    return nullptr;
}

void CMCBreakSection::MergeAndDelete(CMCScriptDraw&, const CMCCursor&, CMCSection*, int,
                                     CMCCursor&) {}

void CMCBreakSection::InsertEntry(int, int) {}

int CMCBreakSection::UpdateControl(CMCCursor, const WCHAR*, const WCHAR*, WCHAR) {
    return 0;
}

void CMCBreakSection::PaintEditor(CMCScriptDraw& draw, const CRect& sectionRect,
                                  const CRect& clipRect, int, const CMCCursor&, const CMCCursor&,
                                  unsigned char, int pageOffset, int pageUnit) {
    CRect rect = sectionRect;
    // Moves the bar up by pageOffset whole units, keeping its place within the unit: with pageUnit
    // 1000, pageOffset 1 and top 2300, the new top is (2 - 1) * 1000 + 300 = 1300. A pageUnit of 0
    // skips this, and with it the division.
    if (pageUnit > 0) {
        const int top = static_cast<int>(rect.top);
        const int height = static_cast<int>(rect.bottom - rect.top);
        rect.top = (top / pageUnit - pageOffset) * pageUnit + top % pageUnit;
        // Built from the saved height, not mapped like the top, so a bar that crosses a unit
        // boundary keeps its size.
        rect.bottom = rect.top + height;
    }
    if (GetSectionType() == MC_SECTION_PAGE_BREAK)
        draw.Editor_DrawHardPageBreak(rect);
    else
        draw.Editor_DrawSectionBreak(rect);
    // Uses the moved rect, so the filler lines up with the bar.
    if (rect.right < clipRect.right)
        draw.Editor_DrawUnusedArea(CRect(rect.right, rect.top, clipRect.right, rect.bottom));
}

void CMCBreakSection::WriteSectionData(CStream& stream) {
    stream.write_DWORD(kVersion);
    stream.write_DWORD(static_cast<DWORD>(m_height));
}

void CMCBreakSection::ReadSectionData(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // Checked before the height is read, so a mismatch leaves m_height as it was.
    if (version != kVersion)
        ThrowInvalidVersionException(m_className, version, kVersion);
    DWORD height = 0;
    stream.read_DWORD(height);
    m_height = static_cast<int>(height);
}
