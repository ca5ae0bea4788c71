#pragma once

// CImportTarget: the receiver of an import, the mirror of CExportFilter. An importer calls
// its operations in the order of an export: Prepare, BeginFields, SetItemBreakState, the
// fields, EndFields, BeginText, the text (attributes, characters, hard returns, markers,
// presenters, events and columns in reading order), EndText, Complete. The concrete
// target builds a text object from them, which its creator then takes with DetachResult.
// Every call but DetachResult and AlignColumns returns a resultCode; codes 0 and 159 let
// the import go on, any other ends it and the importer passes it on. The order of the
// operations is the order of the virtual table, which importers built elsewhere rely on.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"

class CAudioClipTextEvent;
class CCGTextEvent;
class CDorvGraphicTextEvent;
class CExtMarkerTextEvent;
class CFontDescriptor;
class CMemoryStream;
class CMOSTextEvent;
class CPowerPointTextEvent;
class CProgressSink;
class CTextObject;
class CTimecode;
class CTR55TextEvent;
class CUserTextEvent;
class CVTRTextEvent;
class CVideoClipTextEvent;

class KOLVANE_API CImportTarget : public CObject {
    DECLARE_DYNAMIC(CImportTarget)
public:
    ~CImportTarget() override = default;

    // Start and end of an import; the sink may be null.
    virtual resultCode Prepare(CProgressSink* progress, int flag) = 0;
    virtual resultCode Complete() = 0;
    // The built text object, now the caller's; the target forgets it.
    virtual CTextObject* DetachResult() = 0;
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
    virtual resultCode WriteMOSTextEvent(CMOSTextEvent& event) = 0;
    virtual resultCode WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) = 0;
    // 0 the script column, else that many enabled columns to the right (positive) or to
    // the left (negative).
    virtual resultCode SetColumnRelative(int offset) = 0;
    // The n-th enabled column.
    virtual resultCode SetColumnIndex(int index) = 0;
    virtual void AlignColumns() = 0;

    // WriteChar for every unit of the null-terminated text, in order.
    resultCode WriteString(const WCHAR* text);
    // Single-column script text: characters, format codes, hard controls, font and locale
    // groups, presenter names and the events that text can hold. A group's data runs to
    // the next unit equal to its opener, or to the end of the text when there is none.
    // Selection codes cannot be imported: they end the parse with a bug check.
    resultCode WriteScriptFormatString(const WCHAR* text);

protected:
    CImportTarget() = default;

private:
    resultCode WriteFormatChar(WCHAR code);
    resultCode WriteFormatString(WCHAR code, const WCHAR* data);
};

// The units of text that the script targets of this thread (single-column and
// multi-column) have measured, in all, to fit the lines they fill: the work of filling
// lines, which grows with the text imported (but for the halvings' log factors), never
// with its square.
KOLVANE_API long long GetImportMeasuredUnits();

// What bounds that work. A line being filled keeps at most kImportUnsettledCap units past
// the place it last settled, measured again with each piece it takes: about half the cap
// a unit as that rest grows, as much again where what settles is measured apart, and
// twice the rest each time it settles anyway past the cap. What it measures again beyond
// that (from its start where what settled no longer holds, or whole to decide a fit) is
// held to kImportAgainPerUnit units a unit of it, and a text is measured whole once more
// where it is placed on a line of its own and where a line is left. A line left wider than
// its room is cut back after the last piece it took that fits, found by halving among its
// pieces: the line's length times log2 of its pieces. So the work is kImportMeasuredPerUnit
// units a unit but for that halving's factor, which only a line cut back pays. A target
// cuts a text too wide for an empty line by doubling and halving over its cut candidates:
// about a line's length times log2 of the candidates for each line it fills.
inline constexpr int kImportUnsettledCap = 32;
inline constexpr int kImportAgainPerUnit = 8;
inline constexpr long long kImportMeasuredPerUnit = kImportUnsettledCap + kImportAgainPerUnit;
