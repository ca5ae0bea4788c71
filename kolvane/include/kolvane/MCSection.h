#pragma once

// CMCSection: a section of a multi-column script, one of three kinds: text (type 0), hard
// page break (1) and section break (2). It knows its document, its index there and its
// vertical position, and keeps the tables that the locale field (64 entries) and the font
// field (128 entries) of its items' flag words index. Text sections separated only by page
// breaks continue one another's text state, so a new locale or font is appended to every
// text section of such a chain at the same index.
//
// Stream record (version 256): u32 version, u32 locale count, the locales as u16, u32
// font count, the fonts' records, then the kind's own data. A free locale entry is 0; a
// free font entry is a descriptor without faces, written and read as such. A record
// with more than 64 locales or 128 fonts (counting what the tables already hold) is
// refused with "Data is corrupt.".

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/MCCursor.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCItem.h"
#include "kolvane/ResultCode.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

class CFieldStore;
class CFontReplaceSink;
class CMCEntry;
class CMCLayout;
class CMCScriptDraw;
class CMCShotInfoHelper;
class CMultiColumnPromptText;
class CMultiColumnText;
class CPresenterTable;
class CVideoClipInterface;
class CProgressSink;
class CStream;
class CTextEventList;

enum eMCSectionType {
    MC_SECTION_TEXT = 0,
    MC_SECTION_PAGE_BREAK = 1,
    MC_SECTION_SECTION_BREAK = 2,
};

class KOLVANE_API CMCSection : public CObject {
    DECLARE_DYNAMIC(CMCSection)
public:
    ~CMCSection() override;
    CMCSection(const CMCSection&) = delete;
    CMCSection& operator=(const CMCSection&) = delete;

    CMultiColumnText* GetOwner() const { return m_owner; }
    int GetSectionNumber() const { return m_sectionNumber; }
    void SetSectionNumber(int number) { m_sectionNumber = number; }
    int GetSectionPos() const { return m_sectionPos; }
    void SetSectionPos(int position) { m_sectionPos = position; }
    int GetLocaleCount() const { return static_cast<int>(m_locales.GetSize()); }
    int GetFontCount() const { return static_cast<int>(m_fonts.GetSize()); }

    // The locale of a table entry; 0 <= index < GetLocaleCount() is the caller's limit.
    WORD TranslateLocale(int index) const { return static_cast<WORD>(m_locales[index]); }
    // The table index of a locale or a font, added when needed: into a free entry, or
    // appended and spread along the chain of compatible sections. A full table answers 0.
    int GetLocaleEntry(WORD locale);
    int MapFont(const CFontDescriptor& font);
    // 0 outside the table or for a free entry.
    int GetFontByIndex(int index, CFontDescriptor& out) const;
    // The same font where the table keeps it; null where GetFontByIndex answers 0.
    const CFontDescriptor* FontAt(int index) const;
    // Every font gets the size, and face 0 replaced when face is not null.
    void SetEditorFont(int size, const char* face);

    CMCEntry* GetEntry(const CMCCursor& cursor) { return GetEntry(cursor.column, cursor.line); }
    CMCEntry* GetEntryCreate(const CMCCursor& cursor) {
        return GetEntryCreate(cursor.column, cursor.line);
    }

    void WriteStream(CStream& stream);
    // Appends to the tables; then the kind's data.
    void ReadStream(CStream& stream);

    // ---- What each kind answers.

    virtual CMCEntry* GetEntry(int column, int line) = 0;
    virtual CMCEntry* GetEntryCreate(int column, int line) = 0;
    virtual void DeleteEntry(int column, int line, CMCCursor& caret) = 0;
    virtual int GetEditorWidth() = 0;
    virtual int GetEditorHeight() = 0;
    virtual CSize GetSize() = 0;
    virtual int GetPrintWidth(int scriptColumnOnly) = 0;
    virtual int AllowBold() = 0;
    virtual int AllowUnderline() = 0;
    virtual int AllowItalic() = 0;
    virtual int AllowInverse() = 0;
    virtual int AllowColour() = 0;
    virtual int AllowFont() = 0;
    virtual int AllowJustify() = 0;
    virtual int GetLineCount() = 0;
    virtual int GetLineHeight(int line) = 0;
    virtual int GetLinePos(int line) = 0;
    virtual void GetStateAtTop(int column, __mc_item_flags& state, const CFieldStore& fields) = 0;
    virtual void GetStateAtBottom(int column, __mc_item_flags& state,
                                  const CFieldStore& fields) = 0;
    virtual void GetDirectionStatus(int column, int line, __mc_direction_state& state) = 0;
    virtual void UpdateIndex() = 0;
    // -1 above the first line.
    virtual int FindLineFromYPos(int y) = 0;
    virtual int AllowsFocus() = 0;
    virtual int AllowsDeleteByKey() = 0;
    // Whether the text state runs on across this section (only a page break does).
    virtual int BreaksCompatibleSections() = 0;
    virtual int ForcesPageBreak() = 0;
    virtual int GetSectionType() = 0;

protected:
    virtual void WriteSectionData(CStream& stream) = 0;
    virtual void ReadSectionData(CStream& stream) = 0;

public:
    // A copy of the same kind for another document, owned by the caller.
    virtual CMCSection* CreateClone(CMultiColumnText* owner) = 0;
    // The text from `at` down as a new section for the caller to insert after this one.
    virtual CMCSection* SplitAndCreate(CMCScriptDraw& draw, const CMCCursor& at) = 0;
    // Appends the next section's text and deletes that section.
    virtual void MergeAndDelete(CMCScriptDraw& draw, const CMCCursor& at, CMCSection* next,
                                int rewrap, CMCCursor& caret) = 0;
    virtual void InsertEntry(int column, int line) = 0;
    // Replaces the data of the control `code` at the position; 0 when it is not there.
    virtual int UpdateControl(CMCCursor at, const WCHAR* oldData, const WCHAR* data,
                              WCHAR code) = 0;

    virtual int IsMCTextSection();
    virtual int ColumnEnabled(int column);
    virtual int GetEnabledColumnCount();
    virtual int GetLineSpacing(int column);
    virtual int GetMaxLineSpacing();
    virtual int GetScriptColumn();
    virtual CMCLayout* GetLayout();
    virtual int ColumnFromXCoord(int x);
    virtual int ColumnBarFromXCoord(int x);
    virtual int GetColumnLeftEdge(int column);
    virtual int GetColumnRightEdge(int column);
    virtual int GetColumnWidth(int column);
    // ---- Painting, page breaks, fields, validation and wrapping. The base answers as
    // both break kinds do: nothing to draw, wrap or count, no soft page breaks (-1 found),
    // a section that prints at once and validates successfully.

    virtual void PaintEditor(CMCScriptDraw& draw, const CRect& sectionRect, const CRect& clipRect,
                             int selectionMode, const CMCCursor& selectionStart,
                             const CMCCursor& selectionEnd, unsigned char columnMask,
                             int pageOffset, int pageUnit);
    virtual int CalculateSoftPageBreaks(const CRect& firstPage, const CRect& page, int& y,
                                        int enabled);
    virtual int GetSoftBreakCount();
    virtual int CalculateScriptColumnSoftPageBreaks(const CRect& firstPage, const CRect& page,
                                                    int& y, int enabled, int lastLine, int& count);
    virtual int PaintPrinter(int measureOnly, CMCScriptDraw& draw, int& line, const CRect& page,
                             int& y, int borders, int scriptColumnOnly, int, int);
    virtual void CalculateFields(int firstLine, int firstOffset, int lastLine, int lastOffset,
                                 int& readTime, int& wordCount, int& sotDuration,
                                 int& voiceOverDuration, const CFieldStore& fields,
                                 CPresenterTable* presenters, int& audioDuration,
                                 int& characterCount);
    virtual void DASN_FirstColumnSequential(CMCScriptDraw& draw, int& shotNumber);
    virtual resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress,
                                    int& modified);
    virtual resultCode RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                           CPresenterTable* presenters,
                                                           CProgressSink* progress);
    virtual int Wrap_EntryFitsInColumn(int column, int line);
    virtual int Wrap_DataFitsInColumn(int column, const CMCItemArray& items, CSize size);
    virtual int WrapData(CMCScriptDraw& draw, int column, int firstLine, int lastLine,
                         CMCCursor& t1, CMCCursor& t2);
    virtual void CalculateAllEntrySizesAndReWrap(CMCScriptDraw& draw, CProgressSink* progress,
                                                 CMCCursor& caret);

    virtual StringW FindNextShotLine(int& line);
    virtual resultCode CollectShotInformation(CMCShotInfoHelper* helper, int value,
                                              const WCHAR* text, int flag);

    // ---- Prompt text.
    // Adds the section's prompter lines to the prompt text being built; triggerLetter is
    // the letter of the next automation trigger (0: none are made).
    virtual resultCode AddToPromptText(CMultiColumnPromptText* promptText, int fontScalePercent,
                                       unsigned short& triggerLetter, int limitBlankLines,
                                       int maxBlankLines, int breakAtFullStops) = 0;
    // ---- Searches, navigation, word lists and automation events. Each works on this
    // section alone; a break section finds nothing (the padded text gets CR LF).
    virtual int FindString(const WCHAR* pattern, int scriptColumnOnly, int matchCase,
                           CMCCursor& position, CMCCursor& matchEnd, int useLimit, CMCCursor limit);
    virtual int FindPreviousString(const WCHAR* pattern, int scriptColumnOnly, int matchCase,
                                   CMCCursor& position, CMCCursor& matchEnd);
    virtual StringW FindNextCameraCard(CMCCursor& position, int anyColumn);
    virtual int FindNextCaptionControl(CMCCursor& position, StringW& text);
    virtual int FindNextControl(CMCCursor& position, StringW& text, WCHAR code);
    virtual void GetAutomationEvents(CTextEventList& events);
    virtual int FindNextAudioClipControl(CMCCursor& position, StringW& text, WCHAR code);
    virtual void MakeAudioClipEventIDsUnique();
    virtual void MakeMOSTextEventIDsUnique();
    virtual int GetNextSpellCheckWord(const CMCCursor& from, StringW& word, CMCCursor& wordStart,
                                      CMCCursor& wordEnd, int includeEventText, int& fromEventText);
    virtual void GenerateArchiveWordList(CArray<StringW, const WCHAR*>& words,
                                         CArray<CMCCursor, CMCCursor&>& positions);
    virtual int FindNextHitWord(CMCCursor& position);
    virtual int FindPreviousHitWord(CMCCursor& position);
    virtual int GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR* pattern, bool& found,
                                            int wildcards);
    // Text for export servers (MCTextSectionExportServer.cpp); a break section adds nothing
    // to the lists and a line break (CR LF) to the simple text.
    virtual int AppendSimpleString(StringW& text);
    virtual void GenerateExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                          CArray<StringW, const WCHAR*>& scriptLines,
                                          int withTimings, CVideoClipInterface* clips);
    virtual void GenerateMosExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                             CArray<StringW, const WCHAR*>& paragraphs,
                                             int withTimings,
                                             CArray<StringW, const WCHAR*>& mediaItems);
    virtual void GenerateGZXCompatibilityData(unsigned int codePage,
                                              CArray<StringA, const char*>& leftSide,
                                              CArray<StringA, const char*>& scriptLines);

protected:
    // Empty tables, not yet numbered.
    explicit CMCSection(CMultiColumnText* owner);
    // Copies number, position and tables for another document.
    CMCSection(CMultiColumnText* owner, const CMCSection& other);

    // Copies the other section's tables over this one's.
    void CopyTablesFrom(const CMCSection& other);
    // A font table entry for validation in place; 0 <= index < GetFontCount().
    CFontDescriptor& FontEntry(int index) { return m_fonts[index]; }

private:
    // The sections of the chain that run on from this one, each with the same call.
    template <class Spread> void SpreadToCompatibleSections(Spread spread);

    CMultiColumnText* m_owner;
    int m_sectionNumber;
    int m_sectionPos;
    CArray<int, int> m_locales;
    CArray<CFontDescriptor, const CFontDescriptor&> m_fonts;
};
