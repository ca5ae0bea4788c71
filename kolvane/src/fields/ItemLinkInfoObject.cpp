/*
 * Holds a list of links, each a queue name paired with an item id, with lookup by index, removal
 * by value and streaming. Names are compared exactly, including case, through SameText. The stream
 * form is a version, a count and then the pairs, and reading accepts only the version that writing
 * produces.
 */
#include "kolvane/ItemLinks.h"

#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CItemLinkInfoObject, CObject)

namespace {

constexpr DWORD kVersion = 256;

// A null b matches only an empty a. The final test catches a longer b: for "AB" against "ABC" the
// loop passes both units, then b[2] is 'C' and the result is false. A shorter b fails inside the
// loop at its terminator.
bool SameText(const StringW& a, const WCHAR* b) {
    const WCHAR* x = a;
    if (!b)
        return a.IsEmpty();
    int i = 0;
    for (; i < a.GetLength(); ++i) {
        if (x[i] != b[i])
            return false;
    }
    return b[i] == 0;
}

} // namespace

CItemLinkInfoObject::CItemLinkInfoObject() = default;

CItemLinkInfoObject::CItemLinkInfoObject(const CItemLinkInfoObject& other)
    : CObject(), m_links(other.m_links) {}

CItemLinkInfoObject& CItemLinkInfoObject::operator=(const CItemLinkInfoObject& other) {
    if (this != &other)
        m_links = other.m_links;
    return *this;
}

CItemLinkInfoObject::~CItemLinkInfoObject() = default;

// No duplicate check is made here, which matters to DeleteListItem, as it removes just the first
// match.
void CItemLinkInfoObject::AddItem(const WCHAR* queue, int id) {
    m_links.Add(StringW(queue), id);
}

StringW CItemLinkInfoObject::GetQueue(int index) const {
    if (index < 0 || index >= m_links.GetSize())
        return StringW();
    return m_links.GetFirst(index);
}

int CItemLinkInfoObject::GetItemID(int index) const {
    // An index out of range gives -1 here and an empty string from GetQueue, so callers may probe
    // without checking the size.
    if (index < 0 || index >= m_links.GetSize())
        return -1;
    return m_links.GetSecond(index);
}

void CItemLinkInfoObject::GetLinkedItemsList(CDataPairArray<StringW, int>& links) const {
    links = m_links;
}

bool CItemLinkInfoObject::DeleteListItem(const WCHAR* queue, int id) {
    for (int i = 0; i < m_links.GetSize(); ++i) {
        if (m_links.GetSecond(i) == id && SameText(m_links.GetFirst(i), queue)) {
            m_links.RemoveAt(i);
            return true;
        }
    }
    return false;
}

bool CItemLinkInfoObject::DeleteAllListItemFromQueue(const WCHAR* queue) {
    bool removed = false;
    // Runs from the end so that RemoveAt shifts only entries already visited. Going forward, the
    // entry after a removed one would be skipped.
    for (int i = m_links.GetSize(); i-- > 0;) {
        if (SameText(m_links.GetFirst(i), queue)) {
            m_links.RemoveAt(i);
            removed = true;
        }
    }
    return removed;
}

void CItemLinkInfoObject::DeleteList() {
    m_links.RemoveAll();
}

void CItemLinkInfoObject::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    stream.write_uint32(static_cast<DWORD>(m_links.GetSize()));
    for (int i = 0; i < m_links.GetSize(); ++i) {
        stream.Write(static_cast<const WCHAR*>(m_links.GetFirst(i)));
        stream.write_int32(m_links.GetSecond(i));
    }
}

void CItemLinkInfoObject::ReadStream(CStream& stream) {
    DWORD version;
    stream.read_uint32(version);
    // Checked before anything else is read, since the layout that follows is only known for this
    // version.
    if (version != kVersion)
        ThrowInvalidVersionException("CItemLinkInfoObject", version, kVersion);
    DWORD count;
    stream.read_uint32(count);
    // Grown pair by pair: a count the data cannot hold ends in the stream's exception.
    CDataPairArray<StringW, int> links;
    for (DWORD i = 0; i < count; ++i) {
        StringW queue;
        stream.Read(queue);
        LONG id;
        stream.read_int32(id);
        links.Add(queue, id);
    }
    // Assigned only after the last pair is read, so an exception on the way leaves the previous
    // list intact.
    m_links = links;
}
