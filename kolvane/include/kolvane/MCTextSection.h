#pragma once

// CMCTextSection: the section kind that holds text (type 0): a layout, one column object
// per enabled layout column, and what the editor derives from them: the x edges of each
// column's cell and the y position and height of every line.
//
// Shot lines: in the script column an entry holding the shot lock (U+F102) starts a shot;
// the locked entries on the same line in the columns to its left belong to it. A shot
// group spans a number of slots that the spacings of all its columns divide (the group
// size), and every insertion and deletion of slots keeps groups whole.
//
// Data record (version 256): u32 version, the layout's record, then one column record
// for each column object in index order.
//
// Every constructor reads the read-rate settings of the key "Unicode Support" under
// HKEY_LOCAL_MACHINE "Software\Brevant" ("Use Seconds Per Line" 0, "Lines" 3, "Seconds" 10,
// "Characters Per Line" 15 when absent), creating the key when it is missing; a key that
// can be neither opened nor created throws out of the constructor.

#include <memory>
#include <vector>

#include "kolvane/DirectionState.h"
#include "kolvane/MCColumn.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCSection.h"
#include "tavrel/UniqueIntList.h"

class CWnd;

class KOLVANE_API CMCTextSection : public CMCSection {
    DECLARE_DYNAMIC(CMCTextSection)
public:
    using CMCSection::GetEntry;
    using CMCSection::GetEntryCreate;
    using CMCSection::InsertEntry;
    using CMCSection::Wrap_DataFitsInColumn;

    // No columns and a layout without values: for a reader.
    explicit CMCTextSection(CMultiColumnText* owner);
    // The layout's columns, each with one empty entry.
    CMCTextSection(CMultiColumnText* owner, const CMCLayout& layout);
    // A deep copy for another document.
    CMCTextSection(CMultiColumnText* owner, const CMCTextSection& other);
    ~CMCTextSection() override;

    CMCSection* CreateClone(CMultiColumnText* owner) override;
    // A new section of this document with the layout and copies of this section's tables;
    // the caller inserts it.
    CMCTextSection* CreateSimilarSection(CMCLayout& layout);

    // Null outside 0-7 or for a column the layout does not enable.
    CMCColumn* GetColumn(int column) const;

    // The read-rate settings of the field calculation.
    int GetUseSecondsPerLine() const { return m_useSecondsPerLine; }
    int GetReadRateLines() const { return m_readLines; }
    int GetReadRateSeconds() const { return m_seconds; }
    int GetCharactersPerLine() const { return m_charactersPerLine; }

    // ---- Prompt text.
    // The script column's lines, line by line: automation events beside a line in the
    // columns to its left become trigger items (with triggerLetter non-zero), fonts and
    // locales are translated into the prompt text's tables (fonts scaled by the percentage),
    // items not prompted are dropped, blank lines beyond maxBlankLines are skipped (with
    // limitBlankLines) and lines are cut after full stops (with breakAtFullStops). A bug
    // check without a script column, or at an item whose font is not in the section's
    // table (the lines before it stay added).
    resultCode AddToPromptText(CMultiColumnPromptText* promptText, int fontScalePercent,
                               unsigned short& triggerLetter, int limitBlankLines,
                               int maxBlankLines, int breakAtFullStops) override;

    // The group size at a line: the script column's spacing, raised to a multiple of the
    // spacing of each column whose entry at the line is locked, walking left from the
    // script column until one is not.
    int CalculateLCDForLockedColumns(int line);

    // Recomputes the column edges from the layout.
    void SetupTable();

    CMCEntry* GetEntry(int column, int line) override;
    CMCEntry* GetEntryCreate(int column, int line) override;
    // Removes the line's slots, keeping shot groups whole; the caret follows its text.
    void DeleteEntry(int column, int line, CMCCursor& caret) override;
    int GetEditorWidth() override;
    int GetEditorHeight() override;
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
    // 0 outside the lines.
    int GetLineHeight(int line) override;
    int GetLinePos(int line) override;
    void GetStateAtTop(int column, __mc_item_flags& state, const CFieldStore& fields) override;
    void GetStateAtBottom(int column, __mc_item_flags& state, const CFieldStore& fields) override;
    // Every line starts neutral: both words 0.
    void GetDirectionStatus(int column, int line, __mc_direction_state& state) override;
    // Rebuilds the line index, then the document's section index.
    void UpdateIndex() override;
    // While an import lays text in line by line, the indexes are rebuilt once when it ends
    // rather than after every line it inserts: with deferred set, UpdateIndex only brings
    // the number of lines up to date (heights and positions stay as they were, new lines
    // 0) and notes that it was asked; clearing it rebuilds them if it was.
    void SetIndexDeferred(bool deferred);
    int FindLineFromYPos(int y) override;
    int AllowsFocus() override;
    int AllowsDeleteByKey() override;
    int BreaksCompatibleSections() override;
    int ForcesPageBreak() override;
    int GetSectionType() override;
    // Moves the slots from at.line down into a new section; a spacing group cut by the
    // line loses its remainder there.
    CMCSection* SplitAndCreate(CMCScriptDraw& draw, const CMCCursor& at) override;
    // Appends next's columns below this section's, its items' fonts mapped into this
    // section's table; next is detached from the document and deleted. With rewrap set
    // the line at `at` is wrapped again.
    void MergeAndDelete(CMCScriptDraw& draw, const CMCCursor& at, CMCSection* next, int rewrap,
                        CMCCursor& caret) override;
    // Inserts a line's slots, keeping shot groups whole.
    void InsertEntry(int column, int line) override;
    int UpdateControl(CMCCursor at, const WCHAR* oldData, const WCHAR* data, WCHAR code) override;

    int IsMCTextSection() override;
    int ColumnEnabled(int column) override;
    int GetEnabledColumnCount() override;
    int GetLineSpacing(int column) override;
    int GetMaxLineSpacing() override;
    int GetScriptColumn() override;
    CMCLayout* GetLayout() override;
    int ColumnFromXCoord(int x) override;
    int ColumnBarFromXCoord(int x) override;
    int GetColumnLeftEdge(int column) override;
    int GetColumnRightEdge(int column) override;
    int GetColumnWidth(int column) override;

    // ---- Word wrap and layout changes. Widths are measured by the drawer in the editor
    // layout target; the drawer has the document attached.

    // No column object: never. A positive wrap character count n: at most n items.
    // Otherwise a single item always fits, a longer run when it is no wider than the
    // column's layout width.
    int Wrap_DataFitsInColumn(int column, const CMCItemArray& items, CSize size) override;
    int Wrap_DataFitsInColumn(int column, const CArray<CMCItem, CMCItem&>& items, CSize size);
    // Wrap_DataFitsInColumn for a line of count items.
    int DataOfCountFitsInColumn(int column, INT_PTR count, CSize size);
    // An empty slot or a line of at most one item fits; otherwise the line's stored size.
    int Wrap_EntryFitsInColumn(int column, int line) override;
    // Wraps the column's lines firstLine to lastLine, and on past lastLine while text keeps
    // flowing; 1 when anything moved. t1 and t2 follow their text.
    int WrapData(CMCScriptDraw& draw, int column, int firstLine, int lastLine, CMCCursor& t1,
                 CMCCursor& t2) override;
    // Measures every line of every enabled column again and re-wraps them all.
    void CalculateAllEntrySizesAndReWrap(CMCScriptDraw& draw, CProgressSink* progress,
                                         CMCCursor& caret) override;
    void ChangeColumnWidth(int column, int width, CProgressSink* progress, CMCScriptDraw& draw,
                           CMCCursor& caret);
    // Applies a new layout, asking (when ask is set) before deleting text for a new line
    // spacing and before moving the script column's text; a spacing that is not changed
    // is written back into layout. Always 1.
    int FormatSection(CWnd* parent, CMCScriptDraw& draw, CMCCursor& caret, CMCLayout& layout,
                      int ask, int deleteWithoutAsking);
    // 1 when a column enabled in both layouts holds text and layout changes its spacing.
    int LineSpacingDifferenceRequiresDelete(CMCLayout& layout);
    // Numbers the locked lines of the first enabled column from shotNumber on.
    void DASN_FirstColumnSequential(CMCScriptDraw& draw, int& shotNumber) override;
    // A shot lock that moves from `line` to a later line: makes room in the script column
    // for its group and moves the locked entries with it.
    void CheckAndShiftDownColumns(CMCScriptDraw& draw, int column, int line, int spacing,
                                  CMCCursor& t1, CMCCursor& t2, CMCCursor& t3);

    // ---- Painting and page breaks. With pageUnit > 0 the editor draws document y at
    // device y - pageOffset * pageUnit; clipRect is in device coordinates.

    void PaintEditor(CMCScriptDraw& draw, const CRect& sectionRect, const CRect& clipRect,
                     int selectionMode, const CMCCursor& selectionStart,
                     const CMCCursor& selectionEnd, unsigned char columnMask, int pageOffset,
                     int pageUnit) override;
    // Records the lines after which a printed page ends, starting at y on the first page;
    // y is left below the last line. 1 when a page ends inside the section.
    int CalculateSoftPageBreaks(const CRect& firstPage, const CRect& page, int& y,
                                int enabled) override;
    int GetSoftBreakCount() override;
    // Whether a printed page ends after the line, by the last calculation.
    bool IsSoftPageBreak(int line) { return m_softBreaks.IsPresent(line) != 0; }
    // Counts the page ends up to lastLine into count without recording them.
    int CalculateScriptColumnSoftPageBreaks(const CRect& firstPage, const CRect& page, int& y,
                                            int enabled, int lastLine, int& count) override;
    // Prints from `line` down into the page at y: 1 when the section is done, 0 when the
    // page is full (line and y tell where the next page goes on). A line taller than a
    // page is printed clipped on a page of its own.
    int PaintPrinter(int measureOnly, CMCScriptDraw& draw, int& line, const CRect& page, int& y,
                     int borders, int scriptColumnOnly, int, int) override;
    // Finds the run of highlight-boxed lines that `line` starts, so that all its lines are
    // boxed to the widest of them.
    void HandleMultiHighlightBoxes(CMCScriptDraw& draw, int& nextLineStartsBoxed,
                                   int& commonBoxWidth, int& boxEndLine, int column, int line,
                                   __mc_direction_state& dir, int baseDir);

    // ---- Fields and validation.

    // Adds this section's read time, words, typed SOT/DUR and VO/ULAY times and audio-clip
    // durations to the totals; characterCount is this call's alone. The offsets limit
    // what is counted in the script column on the first and last line (-1: to the end).
    // In seconds-per-line mode the section adds its time by lines instead of by words.
    void CalculateFields(int firstLine, int firstOffset, int lastLine, int lastOffset,
                         int& readTime, int& wordCount, int& sotDuration, int& voiceOverDuration,
                         const CFieldStore& fields, CPresenterTable* presenters, int& audioDuration,
                         int& characterCount) override;
    // Checks the section's fonts and the layout's through the sink; the first failure is
    // answered.
    resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress,
                            int& modified) override;
    // Gives every item of the script column the attributes the presenter table locks:
    // those of the presenter in force (changed by presenter controls) or of the state at
    // the column's top.
    resultCode RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                   CPresenterTable* presenters,
                                                   CProgressSink* progress) override;

    // ---- Searches and navigation (MCTextSectionSearch.cpp), archive words, automation
    // events and shot information (MCTextSectionEvents.cpp).
    int FindString(const WCHAR* pattern, int scriptColumnOnly, int matchCase, CMCCursor& position,
                   CMCCursor& matchEnd, int useLimit, CMCCursor limit) override;
    int FindPreviousString(const WCHAR* pattern, int scriptColumnOnly, int matchCase,
                           CMCCursor& position, CMCCursor& matchEnd) override;
    StringW FindNextCameraCard(CMCCursor& position, int anyColumn) override;
    int FindNextCaptionControl(CMCCursor& position, StringW& text) override;
    int FindNextControl(CMCCursor& position, StringW& text, WCHAR code) override;
    void GetAutomationEvents(CTextEventList& events) override;
    int FindNextAudioClipControl(CMCCursor& position, StringW& text, WCHAR code) override;
    void MakeAudioClipEventIDsUnique() override;
    void MakeMOSTextEventIDsUnique() override;
    int GetNextSpellCheckWord(const CMCCursor& from, StringW& word, CMCCursor& wordStart,
                              CMCCursor& wordEnd, int includeEventText,
                              int& fromEventText) override;
    void GenerateArchiveWordList(CArray<StringW, const WCHAR*>& words,
                                 CArray<CMCCursor, CMCCursor&>& positions) override;
    int FindNextHitWord(CMCCursor& position) override;
    int FindPreviousHitWord(CMCCursor& position) override;
    int GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR* pattern, bool& found,
                                    int wildcards) override;
    // The shot column's entry at the line must be locked; see MCTextSectionEvents.cpp.
    // Export-server, MOS and compatibility lines and the plain text of the script column;
    // see MCTextSectionExportServer.cpp. The export-server form reads "Extended Mode" at
    // each call.
    int AppendSimpleString(StringW& text) override;
    void GenerateExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                  CArray<StringW, const WCHAR*>& scriptLines, int withTimings,
                                  CVideoClipInterface* clips) override;
    void GenerateMosExportServerData(CArray<StringW, const WCHAR*>& leftSide,
                                     CArray<StringW, const WCHAR*>& paragraphs, int withTimings,
                                     CArray<StringW, const WCHAR*>& mediaItems) override;
    void GenerateGZXCompatibilityData(unsigned int codePage, CArray<StringA, const char*>& leftSide,
                                      CArray<StringA, const char*>& scriptLines) override;
    StringW FindNextShotLine(int& line) override;
    resultCode CollectShotInformation(CMCShotInfoHelper* helper, int line, const WCHAR* shotNo,
                                      int useCameraControls) override;

protected:
    void WriteSectionData(CStream& stream) override;
    // A record whose layout is refused leaves the section without columns.
    void ReadSectionData(CStream& stream) override;

    // The editing primitives with three trackers: t1 and t2 (caret and selection end)
    // follow the text when their section and column match, t3 (a range end) when its
    // column matches.
    void InsertEntry(int column, int line, CMCCursor& t1, CMCCursor& t2, CMCCursor& t3);
    void DeleteEntry(int column, int line, CMCCursor& t1, CMCCursor& t2, CMCCursor& t3);

private:
    // The left-side text beside a line, added to entry index of leftSide; true when there
    // was any. mediaItems may be null.
    bool GXSD_LeftSide(int line, CArray<StringW, const WCHAR*>& leftSide, int index,
                       int withTimings, CVideoClipInterface* clips,
                       CArray<StringW, const WCHAR*>* mediaItems, bool extended);

    struct Trackers {
        CMCCursor& t1;
        CMCCursor& t2;
        CMCCursor& t3;
    };
    struct Geometry {
        int left = 0;
        int right = 0;
        int width = 0;
    };
    struct Line {
        int position = 0;
        int height = 0;
    };

    // Searching: whether the pattern matches the items from start on (end: the items of
    // the first line); words; renewal of event ids in one column.
    static int MayHaveString(const CMCItemArray& items, int start, int end, const WCHAR* pattern,
                             int matchCase);
    static int IsPunctExtended(WCHAR ch);
    void MakeAutomationEventIDsUnique(WCHAR code, int column);

    void ReadRegistrySettings();
    bool ValidColumn(int column) const { return column >= 0 && column < MC_MAX_COLUMNS; }
    int Spacing(int column) const;
    CMCEntry* EntryAt(int column, int line) const;
    bool HoldsShotLock(int column, int line) const;
    bool IsLockedAt(int column, int line) const;
    int SlotCount(int column) const;

    // Slot changes with the trackers' updates.
    void InsertSlots(int column, int line, Trackers& t);
    void DeleteSlots(int column, int line, Trackers& t);
    void SwapSlots(int column, int a, int b, Trackers& t);
    void PadColumn(int column, int count);

    void InsertEntryInScript(int line, Trackers& t);
    void InsertEntryInOther(int column, int line, Trackers& t);
    void MoveDownLockedColumns(int line, Trackers& t);
    void DeleteEntryInScript(int line, Trackers& t);
    void DeleteEntryInOther(int column, int line, Trackers& t);
    int DragUpLockedColumns(int column, int line, int chain, int includeColumn, Trackers& t,
                            int insertOnFailure);

    // Wrapping steps; each advances `line` (setting dir for it) or leaves it to try again.
    int WrapEntry(CMCScriptDraw& draw, int column, int& line, __mc_direction_state& dir,
                  Trackers& t);
    int TryMergeNextEntry(CMCScriptDraw& draw, int column, int& line, __mc_direction_state& dir,
                          Trackers& t);
    void WrapOversizeEntry(CMCScriptDraw& draw, int column, int& line, __mc_direction_state& dir,
                           Trackers& t);
    void CheckAndShiftDownColumns(CMCScriptDraw& draw, int column, int line, int spacing,
                                  Trackers& t);
    void ForceShotLockDown(CMCScriptDraw& draw, int line, Trackers& t);
    CSize Measure(CMCScriptDraw& draw, int column, const CMCItemArray& items,
                  __mc_direction_state& dir);
    // The size of items followed by moreCount items from more on, as one line.
    CSize Measure(CMCScriptDraw& draw, int column, const CMCItemArray& items, const CMCItem* more,
                  int moreCount, __mc_direction_state& dir);
    // The size of the items as one line where they fit the column; where they do not, that of
    // the first piece of them found too wide, measuring pieces that double in length from
    // the start: enough for a line whose wrap follows at once and measures what it keeps
    // afresh, at the cost of about what fits, not of the whole.
    CSize MeasureToFit(CMCScriptDraw& draw, int column, const CMCItemArray& items,
                       const __mc_direction_state& dir);
    static bool ForceBreakAfterData(const CMCItemArray& items);
    static bool DataContainsControl(const CMCItemArray& items, WCHAR code);

    // Layout changes.
    void ValidateColumnData(int column);
    void ValidateScriptColumnData(int column);
    void ValidateAllLockedEntries();
    void DismantleShot(int line);
    // Painting.
    struct BoxState {
        int boxEndLine = -1;
        int commonBoxWidth = 0;
        int nextLineStartsBoxed = 0;
        int lineEndsBoxed = 0;
    };
    void PrintColumnBorders(CMCScriptDraw& draw, const CRect& rect, int top);
    int BaseDirection(int column);

    // Typed times: a label's reader matches the label from `position` and reads the time
    // after it into total, moving position past what it read.
    using ItemArray = CArray<CMCItem, const CMCItem&>;
    static int MayHaveSOT(const ItemArray& items, int& position, int end, int& total);
    static int MayHaveDUR(const ItemArray& items, int& position, int end, int& total);
    static int MayHaveVO(const ItemArray& items, int& position, int end, int& total);
    static int MayHaveULAY(const ItemArray& items, int& position, int end, int& total);
    static int DecodeTimeField(const ItemArray& items, int start, int& position, int end,
                               int& total);

    // The column object moved to another index, its text lines re-spaced to that column's
    // spacing.
    std::unique_ptr<CMCColumn> RehomeColumn(std::unique_ptr<CMCColumn> column, int index);

    std::unique_ptr<CMCColumn> m_columns[MC_MAX_COLUMNS];
    Geometry m_geometry[MC_MAX_COLUMNS];
    std::vector<Line> m_lineIndex;
    CUniqueIntList m_softBreaks;
    CMCLayout m_layout;
    int m_totalWidth;
    int m_totalHeight;
    int m_softBreakCount;
    int m_useSecondsPerLine;
    int m_readLines;
    int m_seconds;
    int m_charactersPerLine;
    bool m_indexDeferred = false;
    bool m_indexOwed = false;
};
