#pragma once

// CImportFilter: the reader of another format, the counterpart of CExportFilter. The
// libraries declare it for host programs and never call it themselves.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"

class CFieldStore;
class CProgressSink;
class CStream;
class CTextObject;

class KOLVANE_API CImportFilter : public CObject {
    DECLARE_DYNAMIC(CImportFilter)
public:
    ~CImportFilter() override = default;

    // The string id of the format's display name.
    virtual UINT GetFormatNameIDS() = 0;
    // Non-zero when the filter understands the data from the stream's position on.
    virtual int CanDecode(CStream& source) = 0;
    // Builds the fields and a new document (owned by the caller) from the data.
    virtual resultCode Decode(CStream& source, CFieldStore& fields, CTextObject*& text,
                              CProgressSink* progress) = 0;

protected:
    CImportFilter() = default;
};
