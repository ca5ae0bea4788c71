#pragma once

// The two break kinds of multi-column section: a hard page break (type 1), across which
// the text state of the text sections on either side runs on, and a section break (type
// 2), which ends that chain. Both hold a height (2 when made) and answer every section
// operation in a fixed way. Their data record: u32 version 256, u32 height.

#include "kolvane/MCSection.h"

// What both kinds share; only the type, the chain rule and the class name differ.
class KOLVANE_API CMCBreakSection : public CMCSection {
    DECLARE_DYNAMIC(CMCBreakSection)
public:
    using CMCSection::GetEntry;
    using CMCSection::GetEntryCreate;

    void SetHeight(int height) { m_height = height; }

    CMCEntry* GetEntry(int column, int line) override;
    CMCEntry* GetEntryCreate(int column, int line) override;
    void DeleteEntry(int column, int line, CMCCursor& caret) override;
    int GetEditorWidth() override;
    int GetEditorHeight() override;
    // The document's widest text section by the height.
    CSize GetSize() override;
    int GetPrintWidth(int scriptColumnOnly) override;
    int AllowBold() override;
    int AllowUnderline() override;
    int AllowItalic() override;
    int AllowInverse() override;
    int AllowColour() override;
    int AllowFont() override;
    int AllowJustify() override;
    int GetLineCount() override;
    int GetLineHeight(int line) override;
    int GetLinePos(int line) override;
    void GetStateAtTop(int column, __mc_item_flags& state, const CFieldStore& fields) override;
    void GetStateAtBottom(int column, __mc_item_flags& state, const CFieldStore& fields) override;
    void GetDirectionStatus(int column, int line, __mc_direction_state& state) override;
    void UpdateIndex() override;
    int FindLineFromYPos(int y) override;
    int AllowsFocus() override;
    int AllowsDeleteByKey() override;
    CMCSection* SplitAndCreate(CMCScriptDraw& draw, const CMCCursor& at) override;
    void MergeAndDelete(CMCScriptDraw& draw, const CMCCursor& at, CMCSection* next, int rewrap,
                        CMCCursor& caret) override;
    void InsertEntry(int column, int line) override;
    int UpdateControl(CMCCursor at, const WCHAR* oldData, const WCHAR* data, WCHAR code) override;
    // The break's bar over the section's rectangle, then the unused area right of it.
    void PaintEditor(CMCScriptDraw& draw, const CRect& sectionRect, const CRect& clipRect,
                     int selectionMode, const CMCCursor& selectionStart,
                     const CMCCursor& selectionEnd, unsigned char columnMask, int pageOffset,
                     int pageUnit) override;

protected:
    CMCBreakSection(CMultiColumnText* owner, const char* className);
    CMCBreakSection(CMultiColumnText* owner, const CMCBreakSection& other);

    void WriteSectionData(CStream& stream) override;
    void ReadSectionData(CStream& stream) override;

private:
    const char* m_className;
    int m_height;
};

class KOLVANE_API CMCPageBreakSection : public CMCBreakSection {
    DECLARE_DYNAMIC(CMCPageBreakSection)
public:
    explicit CMCPageBreakSection(CMultiColumnText* owner);
    CMCPageBreakSection(CMultiColumnText* owner, const CMCPageBreakSection& other);

    int BreaksCompatibleSections() override;
    int ForcesPageBreak() override;
    int GetSectionType() override;
    CMCSection* CreateClone(CMultiColumnText* owner) override;
};

class KOLVANE_API CMCSectionBreakSection : public CMCBreakSection {
    DECLARE_DYNAMIC(CMCSectionBreakSection)
public:
    explicit CMCSectionBreakSection(CMultiColumnText* owner);
    CMCSectionBreakSection(CMultiColumnText* owner, const CMCSectionBreakSection& other);

    int BreaksCompatibleSections() override;
    int ForcesPageBreak() override;
    int GetSectionType() override;
    CMCSection* CreateClone(CMultiColumnText* owner) override;
};
