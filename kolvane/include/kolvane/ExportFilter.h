#pragma once

// CExportFilter: the receiver of an export. A document and its fields are written to
// another format by calls in a fixed order: Prepare, BeginFields, SetItemBreakState, the
// fields, EndFields, BeginText, the document's own text, EndText, Complete. Each call
// returns a resultCode unless it says otherwise; codes 0 and 159 let the export go on.
// The order of the operations is the order of the virtual table, which filters built
// elsewhere rely on.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/Export.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/ResultCode.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "tavrel/Timecode.h"

class CAudioClipTextEvent;
class CFieldStore;
class CFileStream;
class CFontDescriptor;
class CMCLayout;
class CMemoryStream;
class CProgressSink;
class CStream;
class CTextObject;
class CVTRTextEvent;
class CVideoClipTextEvent;

class KOLVANE_API CExportFilter : public CObject {
    DECLARE_DYNAMIC(CExportFilter)
public:
    ~CExportFilter() override = default;

    // Start and end of an export; the sink may be null.
    virtual resultCode Prepare(CProgressSink* progress, int flag) = 0;
    virtual resultCode Complete() = 0;
    virtual resultCode BeginFields() = 0;
    virtual resultCode EndFields() = 0;
    // Whether the item is a break (field 90).
    virtual resultCode SetItemBreakState(int isBreak) = 0;
    virtual resultCode WriteField(int id, const GUID& value) = 0;
    virtual resultCode WriteField(int id, unsigned char* data, DWORD count) = 0;
    virtual resultCode WriteField(int id, const CTimecode& value) = 0;
    virtual resultCode WriteField(int id, const WCHAR* value) = 0;
    virtual resultCode WriteField(int id, int value) = 0;
    virtual resultCode DeleteField(int id) = 0;
    // The font scale factor in percent and the text's locale.
    virtual resultCode BeginText(int fontScale, WORD locale) = 0;
    virtual resultCode EndText() = 0;
    virtual resultCode SetBold(int on) = 0;
    virtual resultCode SetUnderline(int on) = 0;
    virtual resultCode SetItalic(int on) = 0;
    virtual resultCode SetInverse(int on) = 0;
    virtual resultCode SetNotPrompted(int on) = 0;
    virtual resultCode SetNotCaptioned(int on) = 0;
    virtual resultCode SetLocale(WORD locale) = 0;
    virtual resultCode SetFontDescriptor(const CFontDescriptor& font) = 0;
    virtual resultCode SetColour(int colour) = 0;
    virtual resultCode SetBGColour(int colour) = 0;
    virtual resultCode WriteChar(WCHAR c) = 0;
    virtual resultCode WriteHardReturn() = 0;
    virtual resultCode WriteMarker() = 0;
    virtual resultCode WritePresenterName(const WCHAR* name) = 0;
    virtual resultCode WriteTR55Code(CTR55TextEvent& event) = 0;
    virtual resultCode WriteCapGenEvent(CCGTextEvent& event) = 0;
    virtual resultCode WritePowerPointCode(CPowerPointTextEvent& event) = 0;
    virtual resultCode WriteUserTextEvent(CUserTextEvent& event) = 0;
    virtual resultCode WriteVideoClipTextEvent(CVideoClipTextEvent& event) = 0;
    virtual resultCode WriteVTRTextEvent(CVTRTextEvent& event) = 0;
    virtual resultCode WriteBitmap(CMemoryStream& bitmap) = 0;
    virtual resultCode WritePageBreak() = 0;
    virtual resultCode WriteAudioClipTextEvent(CAudioClipTextEvent& event) = 0;
    virtual resultCode WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& event) = 0;
    virtual resultCode WriteShotLock() = 0;
    virtual resultCode WriteMOSTextEvent(CMOSTextEvent& event) = 0;
    virtual resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) = 0;
    // Whether the filter wants font descriptors.
    virtual int IsFontRequired() = 0;
    virtual void SetLT(int flag) = 0;
    // The file stream the filter writes, or null.
    virtual CFileStream* GetFileStream() = 0;
    virtual void WriteEndToAppendFileExport(CStream* stream) = 0;
    virtual int MulticolumnExport() = 0;
    virtual int WantsDataPerColumn() = 0;
    virtual int WantsScriptColumnFirst() = 0;
    virtual void MoveColumn(int column) = 0;
    virtual void LineIsShotLocked(int locked) = 0;
    virtual void SetColumnWidths(const CArray<int, int>& widths) = 0;
    virtual resultCode WriteBreakSection(int flag) = 0;
    virtual resultCode WriteMultiColumnTextSectionLayout(const CMCLayout& layout) = 0;

    // A whole export of a document with its fields; flag non-zero exports at 100 percent
    // instead of the document's own font scale. The first failing step's result ends it.
    resultCode DoStandardExport(const CFieldStore& fields, CTextObject* text,
                                CProgressSink* progress, int flag);

protected:
    CExportFilter() = default;
};
