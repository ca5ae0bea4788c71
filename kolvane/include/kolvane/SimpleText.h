#pragma once

// CSimpleText: a text object of one plain UTF-16 text (lines separated by CR LF) and its
// locale, without formatting, events or fields of its own. It implements the text-object
// interface by forwarding what is particular to a kind to twelve further operations.
//
// Its stream record is the kind's own data first, then version 258, the locale (from
// 258) and the text (from 257).

#include "kolvane/TextObject.h"

class CUniRender;

class KOLVANE_API CSimpleText : public CTextObject {
    DECLARE_DYNAMIC(CSimpleText)
public:
    ~CSimpleText() override;

    // A copy of the text.
    StringW GetData() const { return m_text; }
    // A null text empties it.
    void SetData(const WCHAR* text);

    GUID GetClassID() override;
    UINT GetTypeNameIDS() override;
    // Throws the invalid-version exception for a version outside 256-258; fields that the
    // version does not carry keep their values.
    void ReadStream(CStream& stream) override;
    // The older container format held nothing of a simple text.
    void ReadStreamVer13(CStream& stream) override;
    void WriteStream(CStream& stream) override;
    CTextObject* CreateCopy() override;
    int CanExportToFilter() override;
    int GetExportFontScaleFactor() override;
    resultCode ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                              CProgressSink* progress) override;
    // Nothing to check; the changed flag is left alone.
    resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int flag,
                            int& changed, CFieldStore& fields, int option) override;
    int CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) override;
    // Not a question a simple text can answer: always a bug check.
    resultCode CalculateForChangedField(const CFieldStore& fields, int id) override;
    void GetAutomationEvents(CTextEventList& events) override;
    void GetIndexWordList(CArray<StringW, const WCHAR*>& words) override;
    // Whether the Unicode manager holds the locale to run right to left; the argument is
    // not used.
    int GetBaseDirection(int flag) override;
    WORD GetDefaultLocale() override;
    // Sets the position to -1, empties the tokens and returns 0.
    int BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>& tokens) override;
    void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) override;

    // ---- What a kind supplies.

    virtual CSimpleText* CreateSimpleTextCopy() = 0;
    virtual int DoCalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) = 0;
    // The kind's own record, which comes before the simple text's version word.
    virtual void ReadTypeSpecificData(CStream& stream) = 0;
    virtual void WriteTypeSpecificData(CStream& stream) = 0;
    virtual UINT GetSpecificTypeName() = 0;
    virtual GUID GetSpecificClassID() = 0;
    virtual resultCode ExportAssignmentText(CExportFilter* filter, const CFieldStore& fields,
                                            CProgressSink* progress) = 0;
    virtual int AllowExportAssignmentToFilter() = 0;
    // Printing: the meaning of the integers is the kind's.
    virtual void PreparePrintLines(int value1, CUniRender& render, int value2, int value3) = 0;
    virtual int GetPrintLine(int index, StringW& line) = 0;
    virtual int GetPrintLinesCount() = 0;
    // The kind's own direct calculation. It hides CTextObject's operation of the same
    // form, which a call through a CTextObject reference still reaches.
    virtual int CalculateFieldsDirect(CFieldStore& fields) = 0;

protected:
    // Empty text in the current keyboard locale of the Unicode manager.
    CSimpleText();
    // Copies the text and the locale; the copy has a lock of its own.
    CSimpleText(const CSimpleText& source);
    CSimpleText& operator=(const CSimpleText&) = delete;

private:
    StringW m_text;
    WORD m_locale;
};
