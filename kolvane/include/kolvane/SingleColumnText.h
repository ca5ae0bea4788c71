#pragma once

// CSingleColumnText: the single-column script document, an ordered list of lines
// (SCTEntry) of text with in-band control characters, wrapped to a prompt width. It asks
// its owner for the prompt width, the presenter table, the default font and the default
// read rate; a document without an owner answers through a built-in one (width 0, an
// empty presenter table, the default font, read rate 0).
//
// Positions, for line i of n with height cy(i) and prompt adjustment a:
//   edit position   E(i) = cy(0) + ... + cy(i-1)
//   prompt position P(i) = (cy(0) + a) + ... + (cy(i-1) + a)
//   scan line       S(i) = P(i) x spacing (truncated) with a line spacing, P(i) + i x extra
//                   with extra scan lines, else P(i).
// E and P are kept in each line; S is computed on demand.
//
// Stream record, version 257: u32 version, u32 width, u32 prompt adjustment, u16 top
// locale, the default font's record, u32 presenter-table version stamp (from 257), u32
// total edit height, u32 total prompt height, u32 line count, then each line's record.
// Reading replaces the lines held; a record that fails to read leaves the document as it
// was.

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "platform/Types.h"
#include "kolvane/ResultCode.h"
#include "kolvane/SCTEntry.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/ScriptState.h"
#include "kolvane/TextObject.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

class CFieldStore;
class CImportTarget;
class CPresenterTable;
class CPromptText;
class CTextEvent;

class KOLVANE_API CSingleColumnText : public CTextObject {
    DECLARE_DYNAMIC(CSingleColumnText)
public:
    static const GUID kClassId;

    explicit CSingleColumnText(CSCTextOwnerInterface* owner);
    // A deep copy of the lines, their caches included; the source's lock is not taken.
    CSingleColumnText(const CSingleColumnText& other);
    CSingleColumnText& operator=(const CSingleColumnText&) = delete;
    // Deletes the lines, the last first.
    ~CSingleColumnText() override;

    // ---- The text-object operations.

    GUID GetClassID() override;
    UINT GetTypeNameIDS() override;
    // Versions 256 and 257.
    void ReadStream(CStream& stream) override;
    // The older container's record: versions 256 to 258 (258 read as 257); no lock.
    void ReadStreamVer13(CStream& stream) override;
    void WriteStream(CStream& stream) override;
    CTextObject* CreateCopy() override;
    int CanExportToFilter() override;
    int GetExportFontScaleFactor() override;
    // The column-top state, the presenter of field 7 when there is one, then each line.
    resultCode ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                              CProgressSink* progress) override;
    resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int forceRewrap,
                            int& rewrapped, CFieldStore& fields, int allowReplace) override;
    // Words (10), seconds (11), the time (36), the user (37) and the computer (38).
    int CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override;
    // Field 7 re-applies the presenter table; any other id answers code 17.
    resultCode CalculateForChangedField(const CFieldStore& fields, int id) override;
    // U+F302 and U+F303 events, at the position of their line.
    void GetAutomationEvents(CTextEventList& events) override;
    void GetIndexWordList(CArray<StringW, const WCHAR*>& words) override;
    // The first strong character outside groups decides; else the top locale's direction.
    int GetBaseDirection(int flag) override;
    // What a line's text gives GetBaseDirection: 0 or 1 from its first strongly directed
    // character (groups skipped), -1 when it has none and the lines after it decide.
    static int LineBaseDirection(const StringW& text);
    WORD GetDefaultLocale() override;
    // Sets the position to -1, empties the tokens and answers 0.
    int BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>& tokens) override;
    void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) override;

    // ---- Creation and the owner.

    // Width, adjustment 2, totals 0, the locale (the keyboard's for 0) and font; with
    // addEndLine, one file-end line of size (0, 60). Lines already held stay.
    void CreateNew(int width, const CFontDescriptor& font, int addEndLine, WORD locale);
    void ChangeOwnerInterface(CSCTextOwnerInterface* owner) { m_owner = owner; }
    CSCTextOwnerInterface* GetOwnerInterface() const { return m_owner; }
    void SetDefaultFont(const CFontDescriptor& font);
    CFontDescriptor GetDefaultFont() const { return m_defaultFont; }
    WORD GetTopLocale() const { return m_topLocale; }
    int GetWidth() const { return m_width; }
    DWORD GetPresenterTableVersionStamp() const { return m_versionStamp; }

    // ---- Lines. None of these recalculates positions.

    int GetLineCount() const { return static_cast<int>(m_lines.GetSize()); }
    // Null outside 0 .. count - 1.
    SCTEntry* GetLine(int index) const;
    // The document takes the line over.
    void InsertLine(int index, SCTEntry* line);
    // A new empty line with the justify mode of the line now at the index (of the last
    // line at the end).
    void InsertEmptyLine(int index);
    void DeleteLine(int index);

    // ---- Positions.

    void CalculatePositions(int from);
    void SetPromptAdjustment(int adjustment);
    int GetPromptAdjustment() const { return m_promptAdjustment; }
    // A value above 0 clears the other setting; otherwise 0 is kept.
    void SetPromptLineSpacing(float spacing);
    void SetExtraScanlines(int extra);
    float GetPromptLineSpacing() const { return m_lineSpacing; }
    int GetExtraScanlines() const { return m_extraScanlines; }
    int GetLineEditPos(int line) const;
    int GetLineEditHeight(int line) const;
    int GetTotalEditHeight() const { return m_totalEditHeight; }
    // a + cy(line), unscaled.
    int GetLinePromptHeight(int line) const;
    // S(line).
    int GetLinePromptPos(int line) const;
    int GetTotalPromptHeight() const;
    // The last line whose E (or S) is at most the value; -1 without one.
    int LineFromEditPos(int y);
    int LineFromPromptPos(int scanLine);
    // S of the next (previous) line after (before) the line at the scan line that holds a
    // marker (U+F101) or an external marker (U+F312); -1 without one.
    int FindNextMarkerPrompt(int scanLine);
    int FindPreviousMarkerPrompt(int scanLine);

    // ---- Text queries.

    void GetColumnTopState(CScriptState& state);
    // The captioned text of a line; empty for a line out of range.
    StringW GetPromptCaptionText(int line) const;
    // U+F312 events at (unit offset << 32) + line; the list is emptied first.
    void GetExtMarkerList(CTextEventList& markers);

    // ---- Text events of the codes U+F302, U+F303 and U+F312.

    static CTextEvent* MakeTextEventForControl(WCHAR code);
    static GUID GetTextEventClassID(WCHAR code);
    // The event of the text's first unit, given the rest as its data; null for any other
    // code.
    static CTextEvent* MakeTextEventFromData(const WCHAR* text);

    // ---- Import.

    // A new single-column import target for the owner and the field store (neither
    // owned); the caller owns it and takes the built document with DetachResult.
    static CImportTarget* CreateImportTarget(CSCTextOwnerInterface* owner, CFieldStore* fields);

    // ---- The prompt text.

    // A new CSingleColumnPromptText of this document; a result other than 0 and 159 from
    // its initialisation deletes it and is answered. Takes no lock.
    resultCode CreatePromptText(CPromptText*& result, int value1, int value2,
                                const CFieldStore& fields, int value3, int value4, int value5,
                                float lineSpacing, int extraScanlines);

    // ---- Layout, fields and validation.

    // Stores a new width and rewraps to it.
    void SetNewPromptWidth(int width, const CFieldStore& fields);
    void RecalculateForChangedPresenterTable(const CFieldStore& fields, CProgressSink* progress);
    // Fields 47, 401, 46, 539, 540 and 30; 1 when any value changed.
    int CalculateFieldsFromPosToEnd(int line, int offset, CFieldStore& fields, int value,
                                    int addToRest, int addToSegment);
    // Every U+F200 group goes and every line is measured again. No lock, no rewrap.
    void RemoveAllFontChanges();
    // The state at the start of a line, computed from the nearest valid cache above it
    // (from the column-top state with field 7's presenter at line 0).
    void UpdateCachedState(CScriptRenderer& renderer, eScriptDrawMode mode, int line,
                           const CFieldStore& fields);
    // Cuts and pulls every line to the width with a measuring renderer, then lays out.
    void CompleteRewrap(CScriptRenderer& renderer, const CFieldStore& fields);

private:
    friend class CSingleColumnPromptText;
    struct sWordCount;
    struct sLaidOutLine;

    CSCTextOwnerInterface* Owner() const;
    void DeleteLines();
    template <class ReadFn> void ReadRecord(CStream& stream, DWORD version, ReadFn readStamp);
    int ScanLine(int line) const;
    StringW PresenterField(const CFieldStore& fields) const;
    void FullRemeasure(CScriptRenderer& renderer, const CFieldStore& fields, bool presenters);
    // Cuts the line to the width: the new line holding what was cut off (the caller's to
    // place below it and own), or null when nothing moves.
    // laid: what the last cut or pull of this rewrap knows of the line it left below.
    SCTEntry* CutLine(CScriptRenderer& renderer, int line, int baseLevel, const CFieldStore& fields,
                      sLaidOutLine& laid);
    // Pulls the start of next (the line below) up: true when all of it fits, the caller
    // then deleting next.
    bool PullLine(CScriptRenderer& renderer, int line, SCTEntry& next, int baseLevel,
                  const CFieldStore& fields, sLaidOutLine& laid);
    int ReadRateFor(const CFieldStore& fields, const StringW* presenter, int current) const;
    void CountWords(int line, int offset, const CFieldStore& fields, sWordCount& count) const;

    int m_width;
    int m_promptAdjustment;
    DWORD m_versionStamp;
    CArray<SCTEntry*, SCTEntry*> m_lines;
    WORD m_topLocale;
    CFontDescriptor m_defaultFont;
    int m_totalEditHeight;
    int m_totalPromptHeight;
    float m_lineSpacing;
    int m_extraScanlines;
    CSCTextOwnerInterface* m_owner;
};
