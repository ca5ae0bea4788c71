/*
 * Runs a Winsock name service lookup and owns its handle: StartQuery begins it, repeated
 * GetNextRecord calls step through the results, and EndQuery or the destructor closes it. Starting
 * again first ends a lookup that is still open. Records live in the object's own m_buffer, so a
 * further GetNextRecord overwrites the one before.
 */
#include "tavrel/ServiceQuery.h"

#include <cstring>

#include "tavrel/SocketApi.h"

IMPLEMENT_DYNAMIC(XServiceQuery, CObject)

XServiceQuery::XServiceQuery() : m_hLookup(INVALID_HANDLE_VALUE) {
    std::memset(m_buffer, 0, sizeof m_buffer);
}

XServiceQuery::~XServiceQuery() {
    if (m_hLookup != INVALID_HANDLE_VALUE)
        EndQuery();
}

BOOL XServiceQuery::StartQuery(WSAQUERYSETA* query, DWORD controlFlags) {
    if (m_hLookup != INVALID_HANDLE_VALUE)
        EndQuery();
    HANDLE lookup = nullptr;
    // The handle goes into a local first, so m_hLookup stays INVALID_HANDLE_VALUE when the start
    // fails.
    if (XSocketApi::WSALookupServiceBeginA(query, controlFlags, &lookup) != 0)
        return FALSE;
    m_hLookup = lookup;
    return TRUE;
}

BOOL XServiceQuery::StartQuery(const char* serviceInstanceName, GUID* serviceClass, DWORD nameSpace,
                               const char* context, const char* queryString, AFPROTOCOLS* protocols,
                               DWORD controlFlags) {
    WSAQUERYSETA query{};
    query.dwSize = sizeof query;
    query.lpszServiceInstanceName = const_cast<LPSTR>(serviceInstanceName);
    query.lpServiceClassId = serviceClass;
    query.dwNameSpace = nameSpace;
    query.lpszContext = const_cast<LPSTR>(context);
    query.lpszQueryString = const_cast<LPSTR>(queryString);
    if (protocols) {
        query.dwNumberOfProtocols = 1;
        query.lpafpProtocols = protocols;
    }
    return StartQuery(&query, controlFlags);
}

BOOL XServiceQuery::GetNextRecord(WSAQUERYSETA*& record) {
    if (m_hLookup == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD length = kBufferSize;
    auto* results = reinterpret_cast<WSAQUERYSETA*>(m_buffer);
    if (XSocketApi::WSALookupServiceNextA(m_hLookup, 0, &length, results) != 0)
        return FALSE;
    // The record and the pointers inside it refer to m_buffer. EndQuery leaves that memory alone,
    // so they outlive the lookup but not this object.
    record = results;
    return TRUE;
}

void XServiceQuery::EndQuery() {
    if (m_hLookup != INVALID_HANDLE_VALUE)
        XSocketApi::WSALookupServiceEnd(m_hLookup);
    m_hLookup = INVALID_HANDLE_VALUE;
}
