#pragma once

// CLinkFilterExportToImport: an export filter that hands every export call to an import
// target, so that exporting one text object through it builds another through the target
// a text kind's CreateImportTarget made. Arguments pass unchanged and the target's result
// comes back unchanged. Not passed on: shot locks, section breaks and section layouts
// (they answer success), and the filter's own queries (no fonts wanted, no file, not a
// multi-column export, nothing per column); column moves, shot-locked lines and column
// widths are dropped. The target is not owned: the caller takes the built object from it
// with DetachResult and deletes it. A filter made without a target (dynamic creation)
// answers every passed-on call with a bug check.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ExportFilter.h"

class CImportTarget;

class KOLVANE_API CLinkFilterExportToImport : public CExportFilter {
    DECLARE_DYNCREATE(CLinkFilterExportToImport)
public:
    explicit CLinkFilterExportToImport(CImportTarget* target);
    // Leaves the target alone.
    ~CLinkFilterExportToImport() override;
    CLinkFilterExportToImport(const CLinkFilterExportToImport&) = delete;
    CLinkFilterExportToImport& operator=(const CLinkFilterExportToImport&) = delete;

    CImportTarget* GetTarget() const { return m_target; }

    resultCode Prepare(CProgressSink* progress, int flag) override;
    resultCode Complete() override;
    resultCode BeginFields() override;
    resultCode EndFields() override;
    resultCode SetItemBreakState(int isBreak) override;
    resultCode WriteField(int id, const GUID& value) override;
    resultCode WriteField(int id, unsigned char* data, DWORD count) override;
    resultCode WriteField(int id, const CTimecode& value) override;
    resultCode WriteField(int id, const WCHAR* value) override;
    resultCode WriteField(int id, int value) override;
    resultCode DeleteField(int id) override;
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
    // Success; the target has no shot locks.
    resultCode WriteShotLock() override;
    resultCode WriteMOSTextEvent(CMOSTextEvent& event) override;
    resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) override;
    // 0.
    int IsFontRequired() override;
    void SetLT(int flag) override;
    // Null.
    CFileStream* GetFileStream() override;
    void WriteEndToAppendFileExport(CStream* stream) override;
    // All three 0: a multi-column text exports its single-column form through the link.
    int MulticolumnExport() override;
    int WantsDataPerColumn() override;
    int WantsScriptColumnFirst() override;
    void MoveColumn(int column) override;
    void LineIsShotLocked(int locked) override;
    void SetColumnWidths(const CArray<int, int>& widths) override;
    // Success; not passed on.
    resultCode WriteBreakSection(int flag) override;
    resultCode WriteMultiColumnTextSectionLayout(const CMCLayout& layout) override;

private:
    // Dynamic creation only.
    CLinkFilterExportToImport();

    template <class Call> resultCode Pass(const char* function, Call call);

    CImportTarget* m_target;
};
