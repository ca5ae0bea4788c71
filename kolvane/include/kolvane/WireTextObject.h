#pragma once

// CWireTextObject: the text object of a wire story. Every document operation of
// CTextObject is mapped onto the wire operations below, which the one concrete kind,
// CStandardWireText, implements. The order of the operations is the order of the virtual
// table.
//
// _swtChar: one character of wire text, a 32-bit value: the UTF-16 unit in bits 0-15,
// bold, underline, italic and inverse in bits 16-19, the colour index in bits 20-23,
// the find-hit mark in bit 24, the selection in bit 25 and the special state in bits
// 29-31.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/TextObject.h"

class CFontDescriptor;

using _swtChar = DWORD;

enum eSWTCharBits : DWORD {
    swtCharCode = 0x0000FFFF,
    swtCharBold = 0x00010000,
    swtCharUnderline = 0x00020000,
    swtCharItalic = 0x00040000,
    swtCharInverse = 0x00080000,
    swtCharColour = 0x00F00000,
    swtCharFindHit = 0x01000000,
    swtCharSelected = 0x02000000,
    swtCharSpecialState = 0xE0000000,
};
constexpr int swtCharColourShift = 20;
constexpr int swtCharSpecialStateShift = 29;

class KOLVANE_API CWireTextObject : public CTextObject {
    DECLARE_DYNAMIC(CWireTextObject)
public:
    ~CWireTextObject() override;

    // Reads a text class GUID and the text of that kind after it; the caller owns the
    // result. Any GUID but the standard wire text's throws "Illegal text type class ID".
    static CWireTextObject* CreateFromData(CStream& stream);

    GUID GetClassID() override;
    UINT GetTypeNameIDS() override;
    void ReadStream(CStream& stream) override;
    // Wire text never lived in the older container format.
    void ReadStreamVer13(CStream& stream) override;
    void WriteStream(CStream& stream) override;
    CTextObject* CreateCopy() override;
    int CanExportToFilter() override;
    int GetExportFontScaleFactor() override;
    // The fields are not the text's to export.
    resultCode ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                              CProgressSink* progress) override;
    resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int flag,
                            int& changed, CFieldStore& fields, int option) override;
    int CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override;
    // Wire text derives no field from another: always a bug check.
    resultCode CalculateForChangedField(const CFieldStore& fields, int id) override;
    // Wire text embeds no events.
    void GetAutomationEvents(CTextEventList& events) override;
    void GetIndexWordList(CArray<StringW, const WCHAR*>& words) override;
    int GetBaseDirection(int flag) override;
    WORD GetDefaultLocale() override;
    int BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>& tokens) override;
    void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) override;

    // ---- The wire operations.

    virtual int CalcFields(CFieldWriteSink* sink) = 0;
    virtual resultCode ExportWireText(CExportFilter* filter, CProgressSink* progress) = 0;
    virtual int AllowExportWireToFilter() = 0;
    virtual resultCode Wire_ValidateData(CFontReplaceSink* fonts, CProgressSink* progress,
                                         int& changed) = 0;
    virtual void WriteWireStream(CStream& stream) = 0;
    virtual void ReadWireStream(CStream& stream) = 0;
    virtual WORD WireGetDefaultLocale() = 0;
    // Creation: BeginTextCreation, any mix of the setters, WriteChar and WriteHardReturn,
    // then EndTextCreation.
    virtual void BeginTextCreation(const CFontDescriptor& font, int rightAligned) = 0;
    virtual void EndTextCreation(CFieldStore* fields) = 0;
    virtual void SetBold(int on) = 0;
    virtual void SetUnderline(int on) = 0;
    virtual void SetItalic(int on) = 0;
    virtual void SetInverse(int on) = 0;
    virtual void SetColour(int colour) = 0;
    virtual void WriteHardReturn() = 0;
    virtual void WriteChar(WCHAR c) = 0;
    virtual void SetSpecialState(int state) = 0;
    // Global character positions: the paragraphs' characters one after the other.
    virtual int FindString(int start, const WCHAR* text, int matchCase) = 0;
    virtual int FindStringPattern(int start, const WCHAR* pattern) = 0;
    virtual CWireTextObject* CloneWireText() = 0;
    virtual UINT WireGetTypeNameIDS() = 0;
    virtual void WireGetIndexWordList(CArray<StringW, const WCHAR*>& words) = 0;
    // Hits are word numbers plus base.
    virtual void MarkHitsInText(const CArray<int, int>& hits, int base) = 0;
    virtual int FindNextHit(int& paragraph, int& offset, int base) = 0;
    virtual int FindPrevHit(int& paragraph, int& offset, int base) = 0;

    // WriteChar for each unit of a zero-terminated text (a null text writes nothing).
    void WriteString(const WCHAR* text);

protected:
    explicit CWireTextObject(const GUID& classId);
    CWireTextObject(const CWireTextObject& source);
    CWireTextObject& operator=(const CWireTextObject&) = delete;

private:
    GUID m_classId;
};
