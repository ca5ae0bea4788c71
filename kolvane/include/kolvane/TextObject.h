#pragma once

// CTextObject: the script document every kind of text derives from. Its lock is the
// critical section of CCriticalObject; the documents take it in their own operations.
// The order of the operations is the order of the virtual table.

#include "platform/Collections.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/StringW.h"

class CExportFilter;
class CFieldStore;
class CFieldWriteSink;
class CFontReplaceSink;
class CProgressSink;
class CStream;
class CTextEventList;

class KOLVANE_API CTextObject : public CCriticalObject {
    DECLARE_DYNAMIC(CTextObject)
public:
    ~CTextObject() override = default;

    // The class GUID that names the kind in streams and containers.
    virtual GUID GetClassID() = 0;
    virtual UINT GetTypeNameIDS() = 0;
    virtual void ReadStream(CStream& stream) = 0;
    // The record of the older container format.
    virtual void ReadStreamVer13(CStream& stream) = 0;
    virtual void WriteStream(CStream& stream) = 0;
    // A new deep copy, owned by the caller.
    virtual CTextObject* CreateCopy() = 0;
    virtual int CanExportToFilter() = 0;
    // Percent, passed to the filter's BeginText.
    virtual int GetExportFontScaleFactor() = 0;
    // The text alone; the caller exports the fields.
    virtual resultCode ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                                      CProgressSink* progress) = 0;
    virtual resultCode ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int flag,
                                    int& changed, CFieldStore& fields, int option) = 0;
    virtual int CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) = 0;
    virtual resultCode CalculateForChangedField(const CFieldStore& fields, int id) = 0;
    virtual void GetAutomationEvents(CTextEventList& events) = 0;
    virtual void GetIndexWordList(CArray<StringW, const WCHAR*>& words) = 0;
    virtual int GetBaseDirection(int flag) = 0;
    virtual WORD GetDefaultLocale() = 0;
    virtual int BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>& tokens) = 0;
    virtual void GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) = 0;

    // Calculates the text's fields straight into the store, through a direct write sink
    // over it; the result is CalculateFields'. Not virtual: a kind's operation of the same
    // name is reached only through the kind.
    int CalculateFieldsDirect(CFieldStore& fields);
    // The Adler-32 checksum of the stream record, so a host can see whether a text changed.
    // The lock is not taken: a caller checksumming a text another thread edits holds it.
    DWORD CalculateChecksum();

protected:
    CTextObject() = default;
};
