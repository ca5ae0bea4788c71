#pragma once

// CImpTarget_SingleColumnScript: the import target that builds a single-column document.
// Attribute calls become in-band format codes, characters, hard returns, markers,
// presenter names and events become script text, and the text is wrapped into lines of
// the owner's prompt width as it arrives, measured by a renderer of its own on a memory
// context. While the import addresses a column other than the script column, text and
// attribute calls are dropped. Every operation answers success.
//
// Font scale of BeginText: 0 makes fonts 7 times their size, a negative scale keeps them,
// n gives n x 7 percent (so the single-column export's factor 14 gives 98 percent).

#include <memory>

#include "platform/Dc.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/ScriptState.h"
#include "kolvane/TextColourTable.h"
#include "tavrel/StringW.h"

class CFieldStore;
class CSCTextOwnerInterface;
class CSingleColumnText;
class SCTEntry;
struct sScriptElement;

class KOLVANE_API CImpTarget_SingleColumnScript : public CImportTarget {
    DECLARE_DYNCREATE(CImpTarget_SingleColumnScript)
public:
    CImpTarget_SingleColumnScript();
    // A document never detached is deleted.
    ~CImpTarget_SingleColumnScript() override;
    CImpTarget_SingleColumnScript(const CImpTarget_SingleColumnScript&) = delete;
    CImpTarget_SingleColumnScript& operator=(const CImpTarget_SingleColumnScript&) = delete;

    // Neither is owned; a null store takes no fields.
    resultCode Initialise(CFieldStore* fields, CSCTextOwnerInterface* owner);

    resultCode Prepare(CProgressSink* progress, int flag) override;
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
    // Starts a new document (one not yet detached is deleted first).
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
    // Colours 0-4 of the index's low three bits; 5-7 have no code and change nothing.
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
    bool InScript() const { return m_document != nullptr && !m_otherColumn; }
    void SetRequestedFlag(DWORD bit, int on, DWORD lock);
    void EmitStateChanges();
    void AddElement(WCHAR code);
    void AddEvent(WCHAR code, const StringW& data);
    // Leaves the line being filled for the next (LeaveLine), placing what it lost there.
    void NextLine();
    // The current line moves on to the next.
    void Advance();
    // The line being filled is left: its stored size is the line measured whole; one wider
    // than the width is cut back, and what it lost goes before the pending text, for a
    // line of its own after it (true).
    bool LeaveLine();
    void Flush();
    // The line the pending text goes into: the last line while the current line is it,
    // otherwise a new line inserted at the current line.
    SCTEntry* LineToFill();
    // The document's base direction, as GetBaseDirection answers it once the pending text
    // is placed; pending, where not kUnread, is what LineBaseDirection answers for the
    // pending text.
    static constexpr int kUnread = -2;
    int BaseDirection(int pending = kUnread);
    // Measures the lines again in the document's direction, once its first strong
    // character sets it.
    void MeasureLinesAgain(int baseLevel);
    // CSingleColumnText::LineBaseDirection of the last line, read on from where the last
    // call stopped.
    int LastLineDirection(const SCTEntry& line);
    // The size of the line with the pending text joined to it, measured by the growing
    // line (the pending text is added to its copy of the line).
    CSize MeasureJoined(SCTEntry& line, int baseLevel);
    // Whether the bidirectional ordering starts the line on an even level, without an
    // override.
    static bool StartsInOrder(const CScriptState& state, int baseLevel);
    // Places pending text too wide for the empty line, and whatever follows it, line by
    // line.
    void WrapLongPending(SCTEntry* line, int width, int baseLevel);
    void ReleaseDocument();

    CSingleColumnText* m_document;
    CFieldStore* m_fields;
    CSCTextOwnerInterface* m_owner;
    CScriptRenderer m_renderer;
    CDC m_dc;
    CPresenterTable m_presenters;
    CTextColourTable m_colours;
    DWORD m_locks;
    int m_line;
    int m_fontScale;
    StringW m_pending;
    CScriptState m_written;
    CScriptState m_requested;
    CScriptState m_emitted;
    bool m_otherColumn;
    bool m_textOpen;
    bool m_attached;
    // The import only ever changes the document's last line: the lines before it that hold
    // no strongly directed character are not read again for the base direction.
    int m_neutralLines = 0;
    int m_emptyDirection = 0;                  // the document's base direction without lines
    int m_linesDirection = 0;                  // the direction the lines were measured in
    const SCTEntry* m_directionLine = nullptr; // the line LastLineDirection read
    int m_directionRead = 0;                   // and how far
    // The line text was last put into, and its measure: joining more to it measures only
    // what the join can change.
    class CFilledLine;
    std::unique_ptr<CFilledLine> m_filled;
};
