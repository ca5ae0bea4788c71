// CMultiColumnText: plain text and the export servers' line lists, section by section.

#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"

// Sections add their text in document order. The first one that returns 0 ends the walk with 0,
// and text then keeps what was gathered up to that point, so a caller must check the result before
// using it.
int CMultiColumnText::GetAsSimpleString(StringW& text) {
    text.Empty();
    for (CMCSection* section : m_sections) {
        if (!section->AppendSimpleString(text))
            return 0;
    }
    return 1;
}

void CMultiColumnText::GenerateGZXCompatibilityData(unsigned int codePage,
                                                    CArray<StringA, const char*>& leftSide,
                                                    CArray<StringA, const char*>& scriptLines) {
    // Both lists are emptied once, ahead of the loop, because every section is handed the same two
    // arrays; emptying them inside the loop would lose the lines of earlier sections.
    leftSide.RemoveAll();
    scriptLines.RemoveAll();
    for (CMCSection* section : m_sections)
        section->GenerateGZXCompatibilityData(codePage, leftSide, scriptLines);
}

void CMultiColumnText::GenerateExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                                CArray<StringW, const WCHAR*>& scriptLines,
                                                int withTimings, CVideoClipInterface* clips) {
    leftSide.RemoveAll();
    scriptLines.RemoveAll();
    for (CMCSection* section : m_sections)
        section->GenerateExportServerData(leftSide, scriptLines, withTimings, clips);
}

void CMultiColumnText::GenerateMosExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                                   CArray<StringW, const WCHAR*>& paragraphs,
                                                   int withTimings,
                                                   CArray<StringW, const WCHAR*>& mediaItems) {
    // Only leftSide and paragraphs are emptied here. mediaItems goes to the sections as the caller
    // left it, so a caller that wants a fresh list must empty it first.
    leftSide.RemoveAll();
    paragraphs.RemoveAll();
    for (CMCSection* section : m_sections)
        section->GenerateMosExportServerData(leftSide, paragraphs, withTimings, mediaItems);
}
