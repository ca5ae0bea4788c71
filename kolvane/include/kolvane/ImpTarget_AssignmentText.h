#pragma once

// CImpTarget_AssignmentText: the import target that builds an assignment text: the
// characters and hard returns of the import as plain text with CR LF line breaks, and the
// fields into the store given. Formatting, presenters and events leave no trace. Every
// operation answers success. A text never detached is deleted with the target; a second
// BeginText replaces the text not yet detached; EndText without BeginText does nothing.

#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ImportTarget.h"
#include "tavrel/StringW.h"

class CAssignmentText;
class CFieldStore;

class KOLVANE_API CImpTarget_AssignmentText : public CImportTarget {
    DECLARE_DYNCREATE(CImpTarget_AssignmentText)
public:
    CImpTarget_AssignmentText();
    ~CImpTarget_AssignmentText() override;
    CImpTarget_AssignmentText(const CImpTarget_AssignmentText&) = delete;
    CImpTarget_AssignmentText& operator=(const CImpTarget_AssignmentText&) = delete;

    // The store is not owned; a null store takes no fields.
    resultCode Initialise(CFieldStore* fields);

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
    CFieldStore* m_fields;
    CAssignmentText* m_text;
    StringW m_collected;
};
