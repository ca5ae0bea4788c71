#pragma once

// CMultiColumnPromptText: a multi-column script as the prompter shows it, only the script
// column, as one run of lines wrapped to the prompt width. The document's sections feed
// their script lines in through AddData while Initialise runs; the runs are cut into
// wrappable chunks and packed into lines (each a CMCEntry) that the prompt text's own
// drawer measures and later draws.
//
// For every line the prompt text keeps where in the script it begins: the line start
// (section << 32 | line index in the script column) and the line start word (how many
// wrappable chunks of that script line come before it). A re-wrap for a new width moves
// the lines only: the line starts, automation triggers and token ranges keep the values
// of the first wrap, and a line start looked up past their end answers 0.
//
// The items' font and locale indexes name this object's own tables (at most 128 fonts and
// 64 locales; further ones map to index 0), filled by the sections as they translate
// their own indexes.
//
// One thread uses a prompt text; it takes no lock.

#include <vector>

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Types.h"
#include "kolvane/DirectionState.h"
#include "kolvane/Export.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCItem.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/PromptText.h"
#include "kolvane/ResultCode.h"
#include "kolvane/TextColourTable.h"
#include "tavrel/FontDescriptor.h"

class CFieldStore;
class CMultiColumnText;

class KOLVANE_API CMultiColumnPromptText : public CPromptText, public CMCPromptFontSource {
    DECLARE_DYNAMIC(CMultiColumnPromptText)
public:
    static constexpr int kMaxLocales = 64;
    static constexpr int kMaxFonts = 128;

    CMultiColumnPromptText();
    // Deletes the lines, the last first.
    ~CMultiColumnPromptText() override;

    // Builds the lines from every section of the document; the first failing section's
    // result is answered and what was built stays (the caller deletes the object). The
    // field store is not read.
    resultCode Initialise(CMultiColumnText* text, int fontScalePercent, int promptWidth,
                          const CFieldStore& fields, int makeTriggers, int limitBlankLines,
                          int maxBlankLines, int breakAtFullStops, int useOverrideFont,
                          const CString& overrideFontFace, int overrideFontSize);
    // A run of items of one script line (consumed): the source entry's alignment, the
    // section number, the line index in the script column and the column's line spacing.
    virtual void AddData(CMCItemArray& items, int alignment, int section, int line,
                         int lineSpacing);
    // Buffers the sections copy their lines through while building, kept from section to
    // section so that they keep their storage.
    CMCItemArray& GetLineBuffer() { return m_lineBuffer; }
    CMCItemArray& GetTriggerLineBuffer() { return m_triggerLineBuffer; }

    // ---- Tables.

    // The index of the locale, added when new; 0 once 64 are held.
    virtual int GetLocaleEntry(WORD locale);
    // The locale of an index; 0 outside the table.
    WORD TranslateLocale(int index) const;
    // The index of the font (the override font instead, when set), added when new; 0 once
    // 128 are held.
    virtual int MapFont(const CFontDescriptor& font);
    // The font at percent of its size. Sections mostly share their fonts, so the last one
    // scaled is kept; the answer holds until the next call.
    const CFontDescriptor& ScaledFont(const CFontDescriptor& font, int percent);
    // 0 outside the table or for a free slot.
    int GetFontByIndex(int index, CFontDescriptor& out) const override;
    const CFontDescriptor* FontAt(int index) const override;
    int GetLocaleCount() const { return static_cast<int>(m_locales.size()); }
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    CFontDescriptor GetControlFont() const { return m_controlFont; }

    // ---- Lines.

    void AddEntry(CMCEntry* entry);
    // Deletes line i; last follows the lines after it.
    void DeleteEntry(int i, int& last);
    // An empty slot at i; last follows the lines after it.
    void InsertEntry(int i, int& last);
    // Null outside the lines or for an empty slot.
    CMCEntry* GetEntry(int i) const;
    // Creates the entry (and the slots up to it) when there is none.
    CMCEntry* GetEntryCreate(int i);
    void ReCalculate();
    // Line gap + 14 for a line without a measured entry or outside the lines.
    int GetLineHeight(int line) const;
    // Line starts and line start words; 0 past their end.
    int GetLineStartCount() const { return static_cast<int>(m_lineStarts.size()); }
    ULONGLONG GetLineStart(int index) const;
    int GetLineStartWord(int index) const;
    int GetTypicalItemCount() const { return m_typicalItemCount; }
    int GetPromptWidth() const { return m_promptWidth; }
    // The code unit U+F301 of the line's first line code; null when it has none.
    const WCHAR* GetLineCode(int line) const;

    // ---- The prompt-text operations.

    void Prepare(int lineGap, CTextColourTable* colours) override;
    void ChangeColourTable(CTextColourTable* colours) override;
    int GetHeight() override { return m_totalHeight; }
    void SetNewPromptWidth(int width) override;
    // softwarePrompt non-zero draws for the software prompter, which pads short lines up
    // to the typical item count when pad is above 0.
    void RenderData(int scanTop, int scanHeight, HDC dc, int x, int y, int width,
                    int softwarePrompt, int pad) override;
    ULONGLONG GetNormalTextLineNumber(int scanLine) override;
    int GetNormalWordNumber(int scanLine) override;
    int GetPromptTextOffset(ULONGLONG position, int wordNumber) override;
    int GetPromptTextLineNumberFromScanLine(int scanLine) override;
    StringW GetPromptCaptionText(int line, int withColours) override;
    StringW GetTarvoPromptCaptionText(int from, int to, int stopAtHardReturn,
                                      int withColours) override;
    int GetCharOffsetToNextHardReturn(int n) override;
    int GetPreviousMarkerScanLine(int scanLine) override;
    int GetNextMarkerScanLine(int scanLine) override;
    int GetLastMarkerScanLine() override;
    int GetBaseDirection() override;
    int GetAverageLineHeight() override;
    int GetAutomationTriggerCount(int line) override;
    ULONGLONG GetAutomationTriggerPos(int line, int n) override;
    int GetFirstAutomationTriggerPos(ULONGLONG& position) override;
    int GetLineHeightPlusText(int line, int& height, CString& text) override;
    int GetLineHeightFromText(int& height, CString text) override;
    int GetLineStartEndToken(int line, int& first, int& last) override;
    int BuildNaloSpeechTokenList(int& tokenNumber, CStringArray& tokens) override;
    void GetNaloTokenArray(CStringArray& tokens) override;
    void GetLineFromToken(int& line, int token) override;
    int LineContainsNotCaptionedText(int line) override;
    int GetLineCount() override { return static_cast<int>(m_geometry.size()); }
    int GetScanlineFromLineNumber(int line, int& scanLine) override;
    void GetExtMarkerList(CTextEventList& markers) override;

private:
    struct LineGeometry {
        int top = 0;
        int height = 0;
    };
    struct Trigger {
        ULONGLONG position = 0;
        int line = 0;
    };
    struct TokenRange {
        int first = 0;
        int last = 0;
    };

    // ---- Building.
    void DisconnectFirstWrappableChunk(CMCItemArray& source, CMCItemArray& chunk);
    static int ForceBreakBefore(const CMCItemArray& items);
    static int ForceBreakAfter(const CMCItemArray& items);
    void CommitCurrentData(CMCItemArray& remainder);
    // Cuts lines off pending items too wide for a line, handing what fits at last back in
    // front of the remainder.
    void CutPending(CMCItemArray& remainder);
    // Makes the pending items a line, whatever their width.
    void CommitPending();
    // Moves items [first, end) to the pending run.
    void TakeItems(CMCItemArray& items, INT_PTR first, INT_PTR end);
    // The base direction lines are measured on: the building's, the re-wrap's or the text's.
    int MeasuringBase();
    CSize Measure(const CMCItemArray& items, __mc_direction_state& state);
    // The size of items followed by more, as one line.
    CSize Measure(const CMCItemArray& items, const CMCItemArray& more, __mc_direction_state& state);
    // Takes the triggers of a line being committed and moves them to its front.
    void TakeAutomationTriggers(CMCItemArray& items, int line);
    // Moves the triggers taken back to their places and forgets them.
    void PutBackAutomationTriggers();
    // The base direction while lines are only appended: lines already passed over are not
    // walked again.
    int BuildingBaseDirection();

    // ---- Re-wrap.
    int WrapData(int first, int last);
    int WrapEntry(int& i, int& last, __mc_direction_state& state);
    int TryMergeNextEntry(int& i, int& last, __mc_direction_state& state);
    int WrapOversizeEntry(int& i, int& last, __mc_direction_state& state);
    bool Wrap_EntryFits(int i) const;

    // ---- Queries.
    int LineTop(int line) const;
    int LineHeightOf(int line) const;
    bool HoldsMarker(int line) const;
    // The line's padded text in the ANSI code page.
    CString PaddedText(int line) const;

    CArray<CMCEntry*, CMCEntry*> m_lines;
    std::vector<LineGeometry> m_geometry;
    int m_totalHeight = 0;
    int m_promptWidth = 0;
    int m_fontScale = 100;
    int m_breakAtFullStops = 0;
    int m_lineGap = 0;
    int m_typicalItemCount = 0;
    CFontDescriptor m_controlFont;
    CMCScriptDraw m_draw;
    CTextColourTable m_colours;
    std::vector<DWORD> m_locales;
    std::vector<CFontDescriptor> m_fonts;
    std::vector<ULONGLONG> m_lineStarts;
    std::vector<int> m_lineStartWords;
    CMCItemArray m_pending;
    CMCItemArray m_lineBuffer;
    CMCItemArray m_triggerLineBuffer;
    // Whether a pending item may be a string item (and so a trigger).
    bool m_pendingHoldsStrings = false;
    // Where the committed lines held their trigger items before these moved to the front
    // (line, then item index, in order), while the building goes on.
    struct TriggerPlace {
        int line;
        int item;
    };
    std::vector<TriggerPlace> m_triggerPlaces;
    CSize m_pendingSize;
    int m_pendingAlignment = 0;
    int m_currentSection = -1;
    int m_currentLine = -1;
    int m_chunkCounter = -1;
    __mc_direction_state m_committedState;
    __mc_direction_state m_workingState;
    std::vector<int> m_hyphenRows;
    int m_useOverrideFont = 0;
    CFontDescriptor m_overrideFont;
    // The last font ScaledFont scaled, the percent and the answer.
    bool m_haveScaled = false;
    CFontDescriptor m_scaledFrom;
    int m_scaledPercent = 0;
    CFontDescriptor m_scaled;
    std::vector<Trigger> m_triggers;
    std::vector<TokenRange> m_tokenRanges;
    std::vector<CString> m_speechTokens;
    // The building base direction: lines walked so far and the answer once found.
    int m_baseScanned = 0;
    int m_baseFound = -1;
    bool m_building = false;
    // The base direction while a re-wrap runs.
    int m_wrapBaseDirection = 0;
    bool m_wrapping = false;
};
