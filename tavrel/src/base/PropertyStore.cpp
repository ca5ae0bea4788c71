/*
 * Keeps named values and named child stores in two vectors, so that stores form a tree, and saves
 * and loads that tree through a stream. Setters turn their value into little-endian bytes and hand
 * them to SetFixed or SetWhole. Fixed-size getters fetch them back through GetPrefix, which
 * accepts longer data, or GetBinaryValue, which wants the exact size. Each caller of FindValue or
 * FindChild holds the object's lock while it uses the index it got. Stores go in and out as deep
 * copies, and WriteStream and ReadLevel must agree on one layout.
 */
#include "tavrel/PropertyStore.h"

#include <algorithm>
#include <cstring>

#include "platform/Crt.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/detail/ByteOrder.h"

using namespace ByteOrder;

namespace {

// Stands at the head of each store in a stream, nested ones included; ReadLevel accepts no other
// number.
constexpr DWORD kVersion = 256;
// Values are read in pieces of this size, so a length field larger than the data that
// follows costs no more memory than the data itself before the stream gives out.
constexpr DWORD kReadPiece = 65536;

// Folds only the ASCII letters, whatever the locale: "Width" equals "WIDTH", while bytes above 127
// must match exactly.
bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y)
            return false;
        // The bytes are equal here, so a zero means that both names end together. "Width" and
        // "Width2" already differ one step earlier, zero against '2'.
        if (x == 0)
            return true;
    }
}

} // namespace

CPropertyStore::CPropertyStore() = default;

// The base is default-constructed, not copied, so the new store starts with a lock state of its
// own.
CPropertyStore::CPropertyStore(const CPropertyStore& other) : CCriticalObject() {
    CopyFrom(other);
}

CPropertyStore& CPropertyStore::operator=(const CPropertyStore& other) {
    // Without this test, assigning a store to itself would empty the source before it is copied.
    if (this != &other) {
        Empty();
        CopyFrom(other);
    }
    return *this;
}

CPropertyStore::~CPropertyStore() {
    Empty();
}

// Values are replaced but children are appended, so the store must have no children yet, or names
// would appear twice. Each child is cloned through the copy constructor, which comes back here for
// the level below.
void CPropertyStore::CopyFrom(const CPropertyStore& other) {
    m_values = other.m_values;
    m_children.reserve(m_children.size() + other.m_children.size());
    for (const ChildEntry& child : other.m_children)
        m_children.push_back({child.name, std::make_unique<CPropertyStore>(*child.store)});
}

// Returns -1 when no name matches, and treats a null name as the empty one. The index holds only
// until an entry is erased, so callers keep the lock while they use it.
int CPropertyStore::FindValue(const char* name) const {
    // Searching from the end makes the newest entry win when a stream held the same name twice.
    for (int i = static_cast<int>(m_values.size()) - 1; i >= 0; --i)
        if (SameName(m_values[static_cast<size_t>(i)].name, name ? name : ""))
            return i;
    return -1;
}

int CPropertyStore::FindChild(const char* name) const {
    for (int i = static_cast<int>(m_children.size()) - 1; i >= 0; --i)
        if (SameName(m_children[static_cast<size_t>(i)].name, name ? name : ""))
            return i;
    return -1;
}

// Serves the integer and GUID setters. Writing an int over a stored GUID changes the first 4 of
// its 16 bytes and leaves the other 12 and the type PSE_GUID as they were.
void CPropertyStore::SetFixed(const char* name, ePSEntryType type, const BYTE* bytes, size_t size) {
    CCriticalLock lock(this);
    int index = FindValue(name);
    if (index < 0) {
        m_values.push_back({StringA(name), type, std::vector<BYTE>(bytes, bytes + size)});
        return;
    }
    // Over the start of what is there; size and type stay.
    std::vector<BYTE>& data = m_values[static_cast<size_t>(index)].data;
    // Shorter data must grow first, or the copy would run past its end: 2 stored bytes become 4
    // before an int goes in.
    if (data.size() < size)
        data.resize(size);
    std::copy(bytes, bytes + size, data.begin());
}

// Unlike SetFixed, replaces the whole content, so the length follows the new value. An entry that
// already exists keeps its type and the spelling of its name; the type argument counts only for a
// new one.
void CPropertyStore::SetWhole(const char* name, ePSEntryType type, const BYTE* bytes, size_t size) {
    CCriticalLock lock(this);
    int index = FindValue(name);
    if (index < 0)
        m_values.push_back({StringA(name), type, std::vector<BYTE>(bytes, bytes + size)});
    else
        m_values[static_cast<size_t>(index)].data.assign(bytes, bytes + size);
}

void CPropertyStore::SetValue(const char* name, int value) {
    SetValue(name, static_cast<unsigned int>(value));
}

void CPropertyStore::SetValue(const char* name, unsigned int value) {
    BYTE bytes[4];
    // A fixed byte order keeps the stored bytes, and so the stream, independent of the machine.
    PutLittleEndian<DWORD>(bytes, value);
    SetFixed(name, PSE_INTEGER, bytes, 4);
}

void CPropertyStore::SetValue(const char* name, const GUID& value) {
    BYTE bytes[16];
    PutGuid(bytes, value);
    SetFixed(name, PSE_GUID, bytes, 16);
}

void CPropertyStore::SetValue(const char* name, const WCHAR* text) {
    // Two bytes per unit and no terminator: "Hi" takes 4 bytes. Null text gives no bytes, and then
    // the loop never touches the pointer.
    std::vector<BYTE> bytes(2 * (text ? wcslen(text) : 0));
    for (size_t i = 0; i < bytes.size() / 2; ++i)
        PutLittleEndian<WCHAR>(&bytes[2 * i], text[i]);
    SetWhole(name, PSE_STRING, bytes.data(), bytes.size());
}

void CPropertyStore::SetValue(const char* name, const char* text) {
    StringW wide(text ? text : "");
    // The cast picks the WCHAR overload, so narrow and wide text end up in the same stored form.
    SetValue(name, static_cast<const WCHAR*>(wide));
}

void CPropertyStore::SetBinaryValue(const char* name, const void* data, DWORD length) {
    SetWhole(name, PSE_BINARY, static_cast<const BYTE*>(data), length);
}

void CPropertyStore::SetValue(const char* name, const CByteArray& bytes) {
    SetBinaryValue(name, bytes.GetData(), static_cast<DWORD>(bytes.GetSize()));
}

// Stored as PSE_BINARY, like SIZE, POINT and RECT, so the entry type does not tell these apart;
// only the length separates 8 bytes from 16.
void CPropertyStore::SetValue(const char* name, ULONGLONG value) {
    BYTE bytes[8];
    PutLittleEndian<ULONGLONG>(bytes, value);
    SetBinaryValue(name, bytes, 8);
}

void CPropertyStore::SetValue(const char* name, SIZE value) {
    BYTE bytes[8];
    // The order of the fields is part of the stored format. A SIZE of 640 by 480 becomes 80 02 00
    // 00 E0 01 00 00.
    PutLittleEndian<DWORD>(bytes, static_cast<DWORD>(value.cx));
    PutLittleEndian<DWORD>(bytes + 4, static_cast<DWORD>(value.cy));
    SetBinaryValue(name, bytes, 8);
}

void CPropertyStore::SetValue(const char* name, POINT value) {
    BYTE bytes[8];
    PutLittleEndian<DWORD>(bytes, static_cast<DWORD>(value.x));
    PutLittleEndian<DWORD>(bytes + 4, static_cast<DWORD>(value.y));
    SetBinaryValue(name, bytes, 8);
}

void CPropertyStore::SetValue(const char* name, RECT value) {
    BYTE bytes[16];
    PutLittleEndian<DWORD>(bytes, static_cast<DWORD>(value.left));
    PutLittleEndian<DWORD>(bytes + 4, static_cast<DWORD>(value.top));
    PutLittleEndian<DWORD>(bytes + 8, static_cast<DWORD>(value.right));
    PutLittleEndian<DWORD>(bytes + 12, static_cast<DWORD>(value.bottom));
    SetBinaryValue(name, bytes, 16);
}

// Copies the first size bytes of a value of whatever type. Longer data is accepted, so an int read
// from a stored ULONGLONG yields its low 32 bits.
BOOL CPropertyStore::GetPrefix(const char* name, BYTE* out, size_t size) const {
    // The lock takes a non-const pointer, hence the cast here and in the other const methods; the
    // stored entries are not changed.
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    int index = FindValue(name);
    if (index < 0)
        return FALSE;
    const std::vector<BYTE>& data = m_values[static_cast<size_t>(index)].data;
    // Data that is too short fails before anything is written to out, so the typed getters leave
    // the caller's variable alone.
    if (data.size() < size)
        return FALSE;
    std::copy(data.begin(), data.begin() + static_cast<ptrdiff_t>(size), out);
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, int& value) const {
    BYTE bytes[4];
    if (!GetPrefix(name, bytes, 4))
        return FALSE;
    value = static_cast<int>(GetLittleEndian<DWORD>(bytes));
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, unsigned int& value) const {
    BYTE bytes[4];
    if (!GetPrefix(name, bytes, 4))
        return FALSE;
    value = GetLittleEndian<DWORD>(bytes);
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, GUID& value) const {
    BYTE bytes[16];
    if (!GetPrefix(name, bytes, 16))
        return FALSE;
    value = GetGuid(bytes);
    return TRUE;
}

// Reads the bytes of a value of whatever type as 16-bit units. The number 65, stored as 41 00 00
// 00, comes back as the letter A followed by a zero unit.
BOOL CPropertyStore::GetValue(const char* name, StringW& text) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    int index = FindValue(name);
    if (index < 0)
        return FALSE;
    const std::vector<BYTE>& data = m_values[static_cast<size_t>(index)].data;
    // Rounds down, so an odd last byte is dropped: 5 bytes give 2 units.
    std::vector<WCHAR> units(data.size() / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = GetLittleEndian<WCHAR>(&data[2 * i]);
    // The length is passed along because the stored text has no terminator.
    text = StringW(units.data(), static_cast<int>(units.size()));
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, CString& text) const {
    StringW wide;
    if (!GetValue(name, wide))
        return FALSE;
    text = static_cast<const WCHAR*>(wide);
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, StringA& text) const {
    StringW wide;
    if (!GetValue(name, wide))
        return FALSE;
    text = static_cast<const WCHAR*>(wide);
    return TRUE;
}

// Succeeds only when the stored length equals the one asked for. The type is not compared, so 8
// bytes set as a SIZE can also be read as a POINT or a ULONGLONG.
BOOL CPropertyStore::GetBinaryValue(const char* name, void* buffer, DWORD length) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    int index = FindValue(name);
    if (index < 0)
        return FALSE;
    const std::vector<BYTE>& data = m_values[static_cast<size_t>(index)].data;
    if (data.size() != length)
        return FALSE;
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0)
        std::memcpy(buffer, data.data(), length);
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, ULONGLONG& value) const {
    BYTE bytes[8];
    if (!GetBinaryValue(name, bytes, 8))
        return FALSE;
    value = GetLittleEndian<ULONGLONG>(bytes);
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, SIZE& value) const {
    BYTE bytes[8];
    if (!GetBinaryValue(name, bytes, 8))
        return FALSE;
    value.cx = static_cast<LONG>(GetLittleEndian<DWORD>(bytes));
    value.cy = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 4));
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, POINT& value) const {
    BYTE bytes[8];
    if (!GetBinaryValue(name, bytes, 8))
        return FALSE;
    value.x = static_cast<LONG>(GetLittleEndian<DWORD>(bytes));
    value.y = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 4));
    return TRUE;
}

BOOL CPropertyStore::GetValue(const char* name, RECT& value) const {
    BYTE bytes[16];
    if (!GetBinaryValue(name, bytes, 16))
        return FALSE;
    value.left = static_cast<LONG>(GetLittleEndian<DWORD>(bytes));
    value.top = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 4));
    value.right = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 8));
    value.bottom = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 12));
    return TRUE;
}

// Takes a value of whatever type and length; this is the way to get binary data whose size is not
// known beforehand.
BOOL CPropertyStore::GetValue(const char* name, CByteArray& bytes) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    int index = FindValue(name);
    if (index < 0)
        return FALSE;
    const std::vector<BYTE>& data = m_values[static_cast<size_t>(index)].data;
    bytes.SetSize(static_cast<INT_PTR>(data.size()));
    std::copy(data.begin(), data.end(), bytes.GetData());
    return TRUE;
}

// A missing name is ignored. Later entries move down by one, so a loop that deletes while it walks
// by index should run from the end.
void CPropertyStore::DeleteValue(const char* name) {
    CCriticalLock lock(this);
    int index = FindValue(name);
    if (index >= 0)
        m_values.erase(m_values.begin() + index);
}

int CPropertyStore::GetPropertyStoreValueCount() const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return static_cast<int>(m_values.size());
}

// The index must lie between 0 and the value count minus one; it is not checked here.
StringA CPropertyStore::GetPropertyStoreValueName(int index) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return m_values[static_cast<size_t>(index)].name;
}

ePSEntryType CPropertyStore::GetPropertyStoreValueType(int index) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return m_values[static_cast<size_t>(index)].type;
}

// PSE_NOTFOUND tells a missing name from a stored one, without reading the data.
ePSEntryType CPropertyStore::GetPropertyStoreValueType(const char* name) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    int index = FindValue(name);
    return index < 0 ? PSE_NOTFOUND : m_values[static_cast<size_t>(index)].type;
}

void CPropertyStore::GetPropertyStoreValueNames(CArray<StringA, const char*>& names) const {
    int count = GetPropertyStoreValueCount();
    for (int i = 0; i < count; ++i)
        names.Add(m_values[static_cast<size_t>(i)].name);
}

void CPropertyStore::SetPropertyStore(const char* name, const CPropertyStore& store) {
    // Copied first, so a store may be set as a child of itself or of its own child.
    CPropertyStore copy(store);
    CCriticalLock lock(this);
    int index = FindChild(name);
    // The existing entry keeps its place and spelling: setting "WINDOW" over "Window" changes only
    // the content.
    if (index >= 0) {
        *m_children[static_cast<size_t>(index)].store = copy;
        return;
    }
    m_children.push_back({StringA(name), std::make_unique<CPropertyStore>(copy)});
}

// Returns a deep copy, so changes to it reach this store only through SetPropertyStore. A missing
// name gives an empty store; PropertyStoreExists tells the two cases apart.
CPropertyStore CPropertyStore::GetPropertyStore(const char* name) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    int index = FindChild(name);
    if (index < 0)
        return CPropertyStore();
    return *m_children[static_cast<size_t>(index)].store;
}

CPropertyStore CPropertyStore::GetPropertyStore(int index) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return *m_children[static_cast<size_t>(index)].store;
}

StringA CPropertyStore::GetPropertyStoreName(int index) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return m_children[static_cast<size_t>(index)].name;
}

void CPropertyStore::GetPropertyStoreNames(CArray<StringA, const char*>& names) const {
    int count = GetPropertyStoreCount();
    for (int i = 0; i < count; ++i)
        names.Add(m_children[static_cast<size_t>(i)].name);
}

int CPropertyStore::GetPropertyStoreCount() const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return static_cast<int>(m_children.size());
}

BOOL CPropertyStore::PropertyStoreExists(const char* name) const {
    CCriticalLock lock(const_cast<CPropertyStore*>(this));
    return FindChild(name) >= 0;
}

// The index must be in range. The entry owns its store, so the whole subtree below it goes too.
void CPropertyStore::DeletePropertyStore(int index) {
    CCriticalLock lock(this);
    m_children.erase(m_children.begin() + index);
}

void CPropertyStore::DeletePropertyStore(const char* name) {
    CCriticalLock lock(this);
    int index = FindChild(name);
    if (index >= 0)
        m_children.erase(m_children.begin() + index);
}

// Destroying a child runs its destructor, which calls this method in turn, so the tree is freed
// level by level.
void CPropertyStore::Empty() {
    CCriticalLock lock(this);
    m_values.clear();
    m_children.clear();
}

// Layout: version, child count, each child as its name and a complete nested store, value count,
// then each value as name, type, length and bytes. An empty store is the three numbers 256, 0, 0.
// ReadLevel reads in this very order, so both must change together.
void CPropertyStore::WriteStream(CStream& stream) const {
    stream.write_uint32(kVersion);
    stream.write_uint32(static_cast<DWORD>(m_children.size()));
    for (const ChildEntry& child : m_children) {
        stream.Write(static_cast<const char*>(child.name));
        child.store->WriteStream(stream);
    }
    stream.write_uint32(static_cast<DWORD>(m_values.size()));
    for (const ValueEntry& value : m_values) {
        stream.Write(static_cast<const char*>(value.name));
        stream.write_uint32(value.type);
        stream.write_uint32(static_cast<DWORD>(value.data.size()));
        // ReadLevel likewise reads nothing for a length of zero.
        if (!value.data.empty())
            stream.Write(value.data.data(), static_cast<DWORD>(value.data.size()));
    }
}

void CPropertyStore::ReadStream(CStream& stream) {
    ReadLevel(stream, 0);
}

// Appends to what the store already holds. An exception passes to the caller and leaves the
// entries completed so far in place.
void CPropertyStore::ReadLevel(CStream& stream, int depth) {
    DWORD version = 0;
    stream.read_uint32(version);
    // Checked before anything else is read, since the rest only makes sense in this layout. Nested
    // stores are checked in the same way.
    if (version != kVersion)
        ThrowInvalidVersionException("CPropertyStore", version, kVersion);

    // Counts are not trusted for reserving: each entry is read before it is added, so a
    // count larger than the data ends in the stream's own end-of-data exception.
    DWORD childCount = 0;
    stream.read_uint32(childCount);
    for (DWORD i = 0; i < childCount; ++i) {
        StringA name;
        stream.Read(name);
        // The outermost store has depth 0, so MaxReadDepth levels of children are accepted. The
        // limit bounds the recursion, which would otherwise go as deep as the stream says.
        if (depth + 1 > MaxReadDepth)
            ThrowChainedException(nullptr, "[Property Store] Child stores are nested too deeply.");
        // The child is filled before it is added, so when its data breaks off the unique_ptr frees
        // it and no half-read child stays in the list.
        auto child = std::make_unique<CPropertyStore>();
        child->ReadLevel(stream, depth + 1);
        m_children.push_back({name, std::move(child)});
    }

    DWORD valueCount = 0;
    stream.read_uint32(valueCount);
    for (DWORD i = 0; i < valueCount; ++i) {
        StringA name;
        stream.Read(name);
        DWORD type = 0;
        DWORD length = 0;
        stream.read_uint32(type);
        stream.read_uint32(length);
        std::vector<BYTE> data;
        for (DWORD done = 0; done < length;) {
            // A length of 150000 is read as 65536, 65536 and 18928 bytes. A piece is never larger
            // than what remains, so done ends exactly at length.
            DWORD piece = std::min(length - done, kReadPiece);
            data.resize(done + piece);
            stream.Read(data.data() + done, piece);
            done += piece;
        }
        // The type number is kept as read, so WriteStream puts out the same number again.
        m_values.push_back({name, static_cast<ePSEntryType>(type), std::move(data)});
    }
}
