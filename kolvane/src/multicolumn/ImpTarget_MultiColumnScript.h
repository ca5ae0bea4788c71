#pragma once

// CImpTarget_MultiColumnScript: the import target that builds a multi-column document.
// BeginText makes the document (one text section with the owner's default layout); text
// then goes into the columns of that section, into the script column unless the import
// chooses another, and is word-wrapped to each column's width as it arrives, measured
// exactly as the editor measures. Field writes go into the caller's store.
//
// Every operation answers success, except text calls made while there is no document
// (before BeginText, or after DetachResult): they change nothing and answer a bug check
// naming the operation. Made only by CMultiColumnText::CreateImportTarget.

#include <cstdint>
#include <memory>

#include "platform/Collections.h"
#include "platform/Geometry.h"
#include "kolvane/DirectionState.h"
#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCItem.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/PresenterTable.h"

class CMCEntry;
class CMCScriptOwnerInterface;
class CMCTextSection;
class CMultiColumnText;
class CTextEvent;

class CImpTarget_MultiColumnScript : public CImportTarget {
    DECLARE_DYNAMIC(CImpTarget_MultiColumnScript)
public:
    CImpTarget_MultiColumnScript();
    // A document not yet detached goes with the target.
    ~CImpTarget_MultiColumnScript() override;
    CImpTarget_MultiColumnScript(const CImpTarget_MultiColumnScript&) = delete;
    CImpTarget_MultiColumnScript& operator=(const CImpTarget_MultiColumnScript&) = delete;

    // Neither is owned; without a store field writes are dropped.
    resultCode Initialise(CFieldStore* fields, CMCScriptOwnerInterface* owner);

    resultCode Prepare(CProgressSink* progress, int flag) override;
    // Places what is still pending, then lays out the document and calculates its fields.
    resultCode Complete() override;
    CTextObject* DetachResult() override;
    resultCode BeginFields() override;
    resultCode EndFields() override;
    resultCode SetItemBreakState(int isBreak) override;
    resultCode WriteField(int id, const GUID& value) override;
    resultCode WriteField(int id, unsigned char* data, DWORD count) override;
    resultCode WriteField(int id, const CTimecode& value) override;
    resultCode WriteField(int id, const WCHAR* value) override;
    resultCode WriteField(int id, int value) override;
    resultCode DeleteField(int id) override;
    // A new document; one not yet detached is deleted first.
    resultCode BeginText(int fontScale, WORD locale) override;
    resultCode EndText() override;
    resultCode SetBold(int on) override;
    resultCode SetUnderline(int on) override;
    resultCode SetItalic(int on) override;
    resultCode SetInverse(int on) override;
    resultCode SetNotPrompted(int on) override;
    resultCode SetNotCaptioned(int on) override;
    resultCode SetLocale(WORD locale) override;
    resultCode SetFontDescriptor(const CFontDescriptor& font) override;
    resultCode SetColour(int colour) override;
    resultCode SetBGColour(int colour) override;
    resultCode WriteChar(WCHAR c) override;
    resultCode WriteHardReturn() override;
    resultCode WriteMarker() override;
    resultCode WritePresenterName(const WCHAR* name) override;
    resultCode WriteTR55Code(CTR55TextEvent& event) override;
    resultCode WriteCapGenEvent(CCGTextEvent& event) override;
    resultCode WritePowerPointCode(CPowerPointTextEvent& event) override;
    resultCode WriteUserTextEvent(CUserTextEvent& event) override;
    resultCode WriteVideoClipTextEvent(CVideoClipTextEvent& event) override;
    resultCode WriteVTRTextEvent(CVTRTextEvent& event) override;
    resultCode WriteBitmap(CMemoryStream& bitmap) override;
    resultCode WritePageBreak() override;
    resultCode WriteAudioClipTextEvent(CAudioClipTextEvent& event) override;
    resultCode WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& event) override;
    resultCode WriteMOSTextEvent(CMOSTextEvent& event) override;
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) override;
    resultCode SetColumnRelative(int offset) override;
    resultCode SetColumnIndex(int index) override;
    void AlignColumns() override;

private:
    using Run = CArray<CMCItem, CMCItem&>;

    resultCode NoDocument(const char* operation, int line) const;
    const CFieldStore& Fields() const { return m_fields ? *m_fields : m_noFields; }
    bool Locked(DWORD lock) const { return (m_locks & lock) != 0; }
    __mc_item_flags& State() { return m_columnState[m_currentColumn]; }
    resultCode SetAttribute(const char* operation, int line, int on, DWORD bit, DWORD lock);
    resultCode AddEvent(const char* operation, int line, WCHAR code, CTextEvent& event);
    void ReleaseDocument();
    void SelectColumn(int column);

    void AppendCharacter(WCHAR ch);
    void AddCharItem(WCHAR ch);
    void AddEventItem(WCHAR code, CTextEvent& event);
    void WrapPending();
    void AdvanceLine();
    // Leaves the current line for the next (LeaveLine), placing what it lost there.
    void NextLine();
    // The entry being filled is left, where it is the current column's line: its stored
    // size is the entry measured whole; one that does not fit the column so is cut back,
    // and what it lost goes before the pending items, for a line of its own after it
    // (true).
    bool LeaveLine();
    CSize Measure(const Run& items, __mc_direction_state& dir);
    bool Fits(const Run& items, CSize size);
    static bool BidiEnabled();
    // The current column's base direction for measuring.
    int BaseDirection();
    static bool AnyBoxed(const CMCItem* items, INT_PTR count);
    // Whether the ordering starts the current column's line on an even level without an
    // override.
    bool StartsInOrder();
    void ResetDirectionScans();
    // Measures the current column's lines again in its direction, once its first strong
    // character sets it.
    void MeasureLinesAgain(int baseDir);
    // The size of the entry's items followed by the pending ones: the line the pending
    // items were last joined to is measured by the growing line, as far as a join can
    // change it.
    CSize MeasureJoined(CMCEntry& entry, __mc_direction_state& dir);
    // Places pending items too wide for the empty entry, and what follows them, line by
    // line; measuring in logical order.
    void WrapLongRun(CMCEntry* entry);

    CFieldStore* m_fields;
    CFieldStore m_noFields;
    CMCScriptOwnerInterface* m_owner;
    CMultiColumnText* m_document;
    CMCTextSection* m_section;
    CMCScriptDraw m_draw;
    CPresenterTable m_presenters;
    DWORD m_locks;
    int m_fontScalePercent;
    int m_scriptColumn;
    int m_currentColumn;
    int m_lineSpacing;
    __mc_item_flags m_columnState[MC_MAX_COLUMNS];
    __mc_direction_state m_columnDirection[MC_MAX_COLUMNS];
    int m_linesDirection[MC_MAX_COLUMNS]; // the direction its lines were measured in, or -1
    int m_linePosition[MC_MAX_COLUMNS];
    Run m_pending;
    // The entry text was last joined to, as the growing line reads and measures it.
    class CFilledEntry;
    std::unique_ptr<CFilledEntry> m_filled;
    // How far BaseDirection read each column: the line and item it stopped at, and the
    // line the column was writing at then.
    struct sDirectionScan {
        int line = 0;
        int read = 0;
        const CMCEntry* entry = nullptr;
        int position = 0;
        int fallback = -1; // the direction of a column without a strongly directed character
    } m_directionScan[MC_MAX_COLUMNS];
};
