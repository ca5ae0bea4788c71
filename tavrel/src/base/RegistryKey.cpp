/*
 * Owns one open registry key and reads, writes, enumerates and deletes what lies under it. Typed
 * setters build the bytes and pass them to Set, while typed getters check the registry type and
 * size before they touch the caller's variable. Create, Close and the setters throw on failure;
 * Open, the getters and the enumerators return FALSE. Both enumerators and the recursive delete
 * get their names from EnumName, which grows its buffers as needed. A key taken in by Create,
 * Open, OpenRemoteKey or Attach replaces the one held before, and the destructor closes the last
 * one.
 */
#include "tavrel/RegistryKey.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Guid.h"
#include "tavrel/ChainedException.h"
#include "tavrel/StringW.h"
#include "tavrel/detail/ByteOrder.h"
#include "TavrelStrings.h"

using namespace ByteOrder;

IMPLEMENT_DYNAMIC(CRegistryKey, CObject)

const REGSAM CRegistryKey::DefaultSAM = KEY_READ | KEY_WRITE;

namespace {

// The registry functions return their error code, so it is passed in here and becomes the cause
// beneath the message with the given id.
[[noreturn]] void ThrowRegistryError(UINT id, LONG code) {
    ThrowChainedException(GetLastErrorException(static_cast<DWORD>(code)), id);
}

// Gives 0 to 15, for example 15 for 'f' or 'F', and -1 for other characters. The terminator gives
// -1 too, so a scan stops at the end of the string.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Value names run to 16,383 characters: start from the longest name the key reports and
// grow when one is longer still (it may have been added since).
constexpr DWORD kMaxNameBuffer = 32768;

// The lengths come without the terminator, so the caller adds one. A failed query gives 0, which
// the caller's minimum size covers.
DWORD LongestName(HKEY key, bool subkeys) {
    DWORD longestKey = 0, longestValue = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &longestKey, nullptr, nullptr,
                         &longestValue, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return subkeys ? longestKey : longestValue;
}

// The name (and, when asked, the class) at an index, in buffers grown until they fit.
LONG EnumName(HKEY key, bool subkeys, DWORD index, std::vector<char>& name, DWORD& nameSize,
              std::vector<char>* className, DWORD* classSize, DWORD* type, FILETIME* time) {
    for (;;) {
        // The size goes in as capacity and comes out as length, so it must be set again before
        // each try.
        nameSize = static_cast<DWORD>(name.size());
        if (classSize)
            *classSize = static_cast<DWORD>(className->size());
        LONG result = subkeys
                          ? RegEnumKeyExA(key, index, name.data(), &nameSize, nullptr,
                                          className ? className->data() : nullptr, classSize, time)
                          : RegEnumValueA(key, index, name.data(), &nameSize, nullptr, type,
                                          nullptr, nullptr);
        // Too small a buffer is the only result worth another try. At the limit even that one goes
        // back to the caller, which ends the loop.
        if (result != ERROR_MORE_DATA || name.size() >= kMaxNameBuffer)
            return result;
        // The result does not say which buffer was too small, so both grow. A name buffer of 512
        // reaches the limit after six doublings; it must not start empty, as doubling zero gets
        // nowhere.
        name.resize(name.size() * 2);
        if (className)
            className->resize(std::min<size_t>(className->size() * 2, kMaxNameBuffer));
    }
}

// Names of the values (or subkeys) of a key, up to the first index without one.
std::vector<CString> CollectNames(HKEY key, bool subkeys) {
    std::vector<CString> names;
    // One more for the terminator, and at least 256: a longest name of 20 gives 256, one of 300
    // gives 301.
    std::vector<char> name(std::max<DWORD>(LongestName(key, subkeys) + 1, 256));
    for (DWORD index = 0;; ++index) {
        DWORD size = 0;
        if (EnumName(key, subkeys, index, name, size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // On success size is the length without the terminator.
        names.emplace_back(name.data(), static_cast<int>(size));
    }
    return names;
}

} // namespace

CRegistryKey::CRegistryKey() : m_hKey(nullptr) {}

// The member must be null before Attach runs, because Attach first closes whatever the member
// holds.
CRegistryKey::CRegistryKey(HKEY key) : m_hKey(nullptr) {
    Attach(key);
}

// Uses the quiet form because Close can throw, and an exception leaving a destructor ends the
// program.
CRegistryKey::~CRegistryKey() {
    CloseQuietly();
}

void CRegistryKey::CloseQuietly() {
    if (m_hKey)
        RegCloseKey(m_hKey);
    m_hKey = nullptr;
}

// Opens the key if it exists and creates it otherwise. The new handle stays in a local until that
// has worked, so a failure leaves the present key open.
void CRegistryKey::Create(HKEY root, const char* path, DWORD options, REGSAM access,
                          SECURITY_ATTRIBUTES* security) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    LONG result = RegCreateKeyExA(root, path, 0, "", options, access, security, &key, &disposition);
    if (result != ERROR_SUCCESS)
        ThrowRegistryError(IDS_REGISTRY_CREATE_KEY_FAILED, result);
    if (m_hKey) {
        // As Close does; a failure there must not leak the new key.
        try {
            Close();
        } catch (...) {
            // Close has cleared the member before it throws, so the new key can move in here. The
            // caller gets the exception, yet the object holds the new key.
            m_hKey = key;
            throw;
        }
    }
    m_hKey = key;
}

// The old key is closed only after the new one is open. A failure therefore changes nothing, and
// root may be the very key this object holds.
BOOL CRegistryKey::Open(HKEY root, const char* path, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path, 0, access, &key) != ERROR_SUCCESS)
        return FALSE;
    CloseQuietly();
    m_hKey = key;
    return TRUE;
}

BOOL CRegistryKey::OpenRemoteKey(const char* machine, HKEY root) {
    CString name = machine ? machine : "";
    // The machine name may come with or without its two leading backslashes; they are added only
    // when missing.
    if (name.Left(2) != "\\\\")
        name = "\\\\" + name;
    HKEY key = nullptr;
    if (RegConnectRegistryA(name, root, &key) != ERROR_SUCCESS)
        return FALSE;
    CloseQuietly();
    m_hKey = key;
    return TRUE;
}

// Opens a second handle to the same key, so the caller still owns the one passed in and must close
// it. When that open fails, the object is left without a key.
void CRegistryKey::Attach(HKEY key) {
    CloseQuietly();
    HKEY second = nullptr;
    if (RegOpenKeyExA(key, "", 0, DefaultSAM, &second) == ERROR_SUCCESS)
        m_hKey = second;
}

// The caller takes over the handle and must close it; the destructor then has nothing left to
// close.
HKEY CRegistryKey::Detach() {
    HKEY key = m_hKey;
    m_hKey = nullptr;
    return key;
}

void CRegistryKey::Close() {
    HKEY key = m_hKey;
    // Cleared before the call, so that after an exception the destructor does not close the same
    // handle again.
    m_hKey = nullptr;
    LONG result = RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        ThrowRegistryError(IDS_REGISTRY_CLOSE_KEY_FAILED, result);
}

// All setters end here, which gives them one way to fail. For REG_SZ the size must include the
// terminator.
void CRegistryKey::Set(const char* name, DWORD type, const void* data, DWORD size) {
    LONG result = RegSetValueExA(m_hKey, name, 0, type, static_cast<const BYTE*>(data), size);
    if (result != ERROR_SUCCESS)
        ThrowRegistryError(IDS_REGISTRY_SET_VALUE_FAILED, result);
}

void CRegistryKey::SetValue(const char* name, const char* text) {
    const char* t = text ? text : "";
    // "abc" is stored as 4 bytes. Null text is stored as an empty string, which is 1 byte.
    Set(name, REG_SZ, t, static_cast<DWORD>(std::strlen(t) + 1));
}

void CRegistryKey::SetValue(const char* name, int value) {
    SetValue(name, static_cast<unsigned int>(value));
}

void CRegistryKey::SetValue(const char* name, unsigned int value) {
    BYTE bytes[4];
    // REG_DWORD is defined as a little-endian 32-bit number.
    PutLittleEndian<DWORD>(bytes, value);
    Set(name, REG_DWORD, bytes, 4);
}

void CRegistryKey::SetValue(const char* name, const void* data, DWORD length) {
    Set(name, REG_BINARY, data, length);
}

void CRegistryKey::SetValue(const char* name, const CByteArray& bytes) {
    Set(name, REG_BINARY, bytes.GetData(), static_cast<DWORD>(bytes.GetSize()));
}

// Stored as REG_SZ text in braces; the matching getter parses it back.
void CRegistryKey::SetValue(const char* name, const GUID& guid) {
    LPOLESTR text = nullptr;
    HRESULT hr = StringFromCLSID(guid, &text);
    if (FAILED(hr))
        ThrowRegistryError(IDS_REGISTRY_SET_VALUE_FAILED, hr);
    CString narrow(static_cast<const WCHAR*>(text));
    // The text was allocated by COM and must be freed this way, after the copy has been made.
    CoTaskMemFree(text);
    SetValue(name, static_cast<const char*>(narrow));
}

void CRegistryKey::SetValue(const char* name, const CRect& rect) {
    BYTE bytes[16];
    // Left, top, right, bottom is the order the getter expects. Negative values survive the cast:
    // -1 is stored as FF FF FF FF.
    PutLittleEndian<DWORD>(bytes, static_cast<DWORD>(rect.left));
    PutLittleEndian<DWORD>(bytes + 4, static_cast<DWORD>(rect.top));
    PutLittleEndian<DWORD>(bytes + 8, static_cast<DWORD>(rect.right));
    PutLittleEndian<DWORD>(bytes + 12, static_cast<DWORD>(rect.bottom));
    Set(name, REG_BINARY, bytes, 16);
}

void CRegistryKey::SetValue(const char* name, ULONGLONG value) {
    BYTE bytes[8];
    PutLittleEndian<ULONGLONG>(bytes, value);
    Set(name, REG_BINARY, bytes, 8);
}

void CRegistryKey::SetHexString(const char* name, const char* text) {
    // Pairs of hexadecimal digits, each followed by one separator: "0A-1B-FF".
    CString source = text ? text : "";
    // Gives the last pair a separator too, so that each byte takes three characters. "0A-1B-FF"
    // grows from 8 to 9 characters and yields 3 bytes: 10, 27 and 255. Empty text yields none,
    // since 1 / 3 is 0.
    source += "-";
    int count = source.GetLength() / 3;
    std::vector<BYTE> bytes(static_cast<size_t>(count));
    const char* p = source;
    for (int i = 0; i < count; ++i, p += 3) {
        int value = 0;
        // Stops at the first character that is not a digit and keeps what it has: "1G" gives 1 and
        // "G1" gives 0.
        for (int k = 0; k < 2 && HexDigit(p[k]) >= 0; ++k)
            value = value * 16 + HexDigit(p[k]);
        bytes[static_cast<size_t>(i)] = static_cast<BYTE>(value);
    }
    Set(name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// Asks for type and size only, by passing no data buffer.
BOOL CRegistryKey::Query(const char* name, DWORD& type, DWORD& size) const {
    return RegQueryValueExA(m_hKey, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

BOOL CRegistryKey::GetValue(const char* name, CString& text) const {
    DWORD type = 0, size = 0;
    if (!Query(name, type, size) || type != REG_SZ)
        return FALSE;
    // At least one byte, because a null data pointer would turn the read into another size query.
    std::vector<BYTE> data(size ? size : 1);
    DWORD read = size;
    // The value may change after the size query. If it has grown, this call fails; if its type has
    // changed, the check after it refuses it.
    if (RegQueryValueExA(m_hKey, name, nullptr, &type, data.data(), &read) != ERROR_SUCCESS ||
        type != REG_SZ)
        return FALSE;
    const char* chars = reinterpret_cast<const char*>(data.data());
    // Registry strings need not be terminated, so the search for the end is bounded by the bytes
    // read. "abc" gives length 3 with or without its terminator.
    text = CString(chars, static_cast<int>(strnlen(chars, read)));
    return TRUE;
}

// One call is enough because the size is fixed: a longer value makes the call fail, and a shorter
// one is refused by the size check.
BOOL CRegistryKey::ReadDword(const char* name, DWORD& value) const {
    DWORD type = 0;
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(m_hKey, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != 4)
        return FALSE;
    value = GetLittleEndian<DWORD>(bytes);
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, int& value) const {
    DWORD v = 0;
    if (!ReadDword(name, v))
        return FALSE;
    value = static_cast<int>(v);
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, unsigned int& value) const {
    DWORD v = 0;
    if (!ReadDword(name, v))
        return FALSE;
    value = v;
    return TRUE;
}

// The value must be REG_BINARY. One larger than the buffer is refused with the buffer untouched,
// while 8 stored bytes read into a buffer of 16 fill its first half and still return FALSE.
BOOL CRegistryKey::GetValue(const char* name, void* buffer, DWORD size) const {
    DWORD type = 0, stored = 0;
    if (!Query(name, type, stored) || type != REG_BINARY || stored > size)
        return FALSE;
    // The stored size is given as capacity, so a value that has grown since the query makes the
    // read fail.
    DWORD read = stored;
    if (RegQueryValueExA(m_hKey, name, nullptr, &type, static_cast<BYTE*>(buffer), &read) !=
        ERROR_SUCCESS)
        return FALSE;
    // A shorter value is copied all the same, but does not count as read.
    return read == size;
}

BOOL CRegistryKey::GetValue(const char* name, CRect& rect) const {
    BYTE bytes[16];
    if (!GetValue(name, bytes, 16))
        return FALSE;
    rect.left = static_cast<LONG>(GetLittleEndian<DWORD>(bytes));
    rect.top = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 4));
    rect.right = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 8));
    rect.bottom = static_cast<LONG>(GetLittleEndian<DWORD>(bytes + 12));
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, ULONGLONG& value) const {
    BYTE bytes[8];
    if (!GetValue(name, bytes, 8))
        return FALSE;
    value = GetLittleEndian<ULONGLONG>(bytes);
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, GUID& guid) const {
    CString text;
    if (!GetValue(name, text))
        return FALSE;
    StringW wide(static_cast<const char*>(text));
    // Parsed into a local first, so text that is not a GUID leaves the caller's variable as it
    // was.
    GUID parsed;
    if (FAILED(CLSIDFromString(wide, &parsed)))
        return FALSE;
    guid = parsed;
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, CByteArray& bytes) const {
    DWORD type = 0, size = 0;
    if (!Query(name, type, size) || type != REG_BINARY)
        return FALSE;
    bytes.SetSize(size);
    DWORD read = size;
    if (RegQueryValueExA(m_hKey, name, nullptr, &type, bytes.GetData(), &read) != ERROR_SUCCESS ||
        type != REG_BINARY) {
        // The array has already been resized, so it is emptied rather than left with bytes that
        // were never read.
        bytes.RemoveAll();
        return FALSE;
    }
    // Cuts the array to what was really read, in case the value has shrunk since the query.
    bytes.SetSize(read);
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, CArray<int, int>& values) const {
    CByteArray bytes;
    DWORD type = 0, size = 0;
    // The size is tested before and after the read because the value may change in between. 12
    // bytes give 3 numbers; 10 bytes are refused, since 10 % 4 is 2.
    if (!Query(name, type, size) || type != REG_BINARY || size % 4 != 0 || !GetValue(name, bytes) ||
        bytes.GetSize() % 4 != 0)
        return FALSE;
    values.SetSize(bytes.GetSize() / 4);
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        values[i] = static_cast<int>(GetLittleEndian<DWORD>(bytes.GetData() + 4 * i));
    return TRUE;
}

BOOL CRegistryKey::GetValue(const char* name, CWordArray& values) const {
    CByteArray bytes;
    DWORD type = 0, size = 0;
    // As for the int array, with 2 bytes per element: 6 bytes give 3 words, 5 are refused.
    if (!Query(name, type, size) || type != REG_BINARY || size % 2 != 0 || !GetValue(name, bytes) ||
        bytes.GetSize() % 2 != 0)
        return FALSE;
    values.SetSize(bytes.GetSize() / 2);
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        values[i] = GetLittleEndian<WORD>(bytes.GetData() + 2 * i);
    return TRUE;
}

LONG CRegistryKey::DeleteValue(const char* name) {
    return RegDeleteValueA(m_hKey, name);
}

// Returns the system's code instead of throwing. The system refuses to delete a key that still has
// subkeys; DeleteSubKeys must clear those first.
LONG CRegistryKey::DeleteKey(const char* name) {
    return RegDeleteKeyA(m_hKey, name);
}

void CRegistryKey::DeleteContents() {
    // The names are collected before the first delete, because deleting shifts the indexes and an
    // enumeration running at the same time would skip entries.
    for (const CString& name : CollectNames(m_hKey, false))
        RegDeleteValueA(m_hKey, name);
    DeleteSubKeys();
}

void CRegistryKey::DeleteSubKeys() {
    for (const CString& name : CollectNames(m_hKey, true)) {
        CRegistryKey child;
        child.Open(m_hKey, name, DefaultSAM);
        // Calls DeleteSubKeys for the child in turn, so the tree is removed from the leaves
        // upwards and each key has been emptied before its own delete.
        child.DeleteContents();
        child.Close(); // throws IDS_REGISTRY_CLOSE_KEY_FAILED when the subkey could not be opened
        RegDeleteKeyA(m_hKey, name);
    }
}

// The output arguments are written only on success; lastWrite may be null.
BOOL CRegistryKey::EnumKey(int index, CString& name, CString& className,
                           FILETIME* lastWrite) const {
    if (index < 0)
        return FALSE;
    std::vector<char> nameBuffer(512), classBuffer(512);
    DWORD nameSize = 0, classSize = 0;
    FILETIME time;
    if (EnumName(m_hKey, true, static_cast<DWORD>(index), nameBuffer, nameSize, &classBuffer,
                 &classSize, nullptr, &time) != ERROR_SUCCESS)
        return FALSE;
    name = CString(nameBuffer.data(), static_cast<int>(nameSize));
    className = CString(classBuffer.data(), static_cast<int>(classSize));
    if (lastWrite)
        *lastWrite = time;
    return TRUE;
}

BOOL CRegistryKey::EnumValue(int index, CString& name, DWORD& type) const {
    if (index < 0)
        return FALSE;
    std::vector<char> nameBuffer(512);
    DWORD nameSize = 0;
    DWORD valueType = 0;
    if (EnumName(m_hKey, false, static_cast<DWORD>(index), nameBuffer, nameSize, nullptr, nullptr,
                 &valueType, nullptr) != ERROR_SUCCESS)
        return FALSE;
    name = CString(nameBuffer.data(), static_cast<int>(nameSize));
    type = valueType;
    return TRUE;
}

// Counts by enumerating until an index fails, so a key with 3 subkeys takes 4 calls.
int CRegistryKey::GetSubkeyCount() const {
    CString name, className;
    int count = 0;
    while (EnumKey(count, name, className, nullptr))
        ++count;
    return count;
}
