/*
 * Identifies a place by a location GUID plus a path, and can compare, copy and stream that pair.
 * Equality ignores the case of the path, while copying and streaming keep its spelling. Both
 * stream methods use the same order, GUID first.
 */
#include <cstring>

#include "kolvane/ItemLinks.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeCharTypes.h"

IMPLEMENT_DYNAMIC(CLocDescriptor, CObject)

CLocDescriptor::CLocDescriptor() : m_locationId{} {}

CLocDescriptor::CLocDescriptor(const GUID& locationId, const WCHAR* path)
    : m_locationId(locationId), m_path(path) {}

CLocDescriptor::CLocDescriptor(const CLocDescriptor& other)
    : CObject(), m_locationId(other.m_locationId), m_path(other.m_path) {}

CLocDescriptor& CLocDescriptor::operator=(const CLocDescriptor& other) {
    m_locationId = other.m_locationId;
    m_path = other.m_path;
    return *this;
}

CLocDescriptor::~CLocDescriptor() = default;

bool CLocDescriptor::operator==(const CLocDescriptor& other) const {
    // Different lengths end the comparison early, which also keeps the index below valid for both
    // paths.
    if (!(m_locationId == other.m_locationId) || m_path.GetLength() != other.m_path.GetLength())
        return false;
    for (int i = 0; i < m_path.GetLength(); ++i) {
        // Upper-cases unit by unit, so "News\A" equals "news\a" without building converted copies.
        if (CUnicodeCharTypes::MakeUpper(m_path[i]) !=
            CUnicodeCharTypes::MakeUpper(other.m_path[i]))
            return false;
    }
    return true;
}

void CLocDescriptor::WriteStream(CStream& stream) const {
    stream.Write(m_locationId);
    stream.Write(static_cast<const WCHAR*>(m_path));
}

void CLocDescriptor::ReadStream(CStream& stream) {
    // Reads into locals first, so a stream exception leaves the descriptor with its old GUID and
    // path together.
    GUID locationId;
    stream.Read(locationId);
    StringW path;
    stream.Read(path);
    m_locationId = locationId;
    m_path = path;
}
