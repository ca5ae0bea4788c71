#pragma once

// One name-service lookup, handing out its records one at a time from a buffer inside
// the object.

#include "platform/Object.h"
#include "platform/Winsock.h"
#include "tavrel/Export.h"

class TAVREL_API XServiceQuery : public CObject {
    DECLARE_DYNAMIC(XServiceQuery)
public:
    static constexpr DWORD kBufferSize = 2108;

    XServiceQuery();
    ~XServiceQuery() override;

    XServiceQuery(const XServiceQuery&) = delete;
    XServiceQuery& operator=(const XServiceQuery&) = delete;

    BOOL StartQuery(WSAQUERYSETA* query, DWORD controlFlags);
    BOOL StartQuery(const char* serviceInstanceName, GUID* serviceClass, DWORD nameSpace,
                    const char* context, const char* queryString, AFPROTOCOLS* protocols,
                    DWORD controlFlags);
    // The next record, pointing into this object's buffer; FALSE at the end or on failure.
    BOOL GetNextRecord(WSAQUERYSETA*& record);
    void EndQuery();

private:
    HANDLE m_hLookup;
    alignas(8) BYTE m_buffer[kBufferSize];
};
