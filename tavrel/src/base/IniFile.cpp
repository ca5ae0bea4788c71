/*
 * Reads and writes typed settings in a Windows INI file, each stored as text under a section and a
 * key. The setters format their value and hand it to SetString; the getters other than GetString
 * fetch the text through ReadValue, then parse it, and answer FALSE or the caller's default when
 * there is none. The path is the only state and nothing is cached here, so each call goes to the
 * profile functions again. A key with empty text counts as absent when read.
 */
#include "tavrel/IniFile.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Guid.h"
#include "platform/Io.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "platform/SystemInfo.h"
#include "tavrel/ChainedException.h"
#include "tavrel/SystemInfo.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CIniFile, CObject)

namespace {

// Only "0"-"9" and "A"-"F" are digits here; anything else counts as 0.
int UpperHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The longest run of decimal digits at the start, after leading white space.
bool TakeNumber(const char*& p, int& value) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    size_t length = std::strspn(p, "0123456789");
    if (length == 0)
        return false;
    // For "99999" v runs 9, 99, 999 and is then cut to 1000 twice. The digits past the cut are
    // still consumed, so p ends behind the whole number.
    long long v = 0;
    for (size_t i = 0; i < length; ++i) {
        v = v * 10 + (p[i] - '0');
        if (v > 1000)
            v = 1000; // anything this large is out of range; stop growing
    }
    value = static_cast<int>(v);
    p += length;
    return true;
}

} // namespace

CIniFile::CIniFile() = default;

CIniFile::CIniFile(const char* path) : m_path(path) {}

CIniFile::~CIniFile() = default;

void CIniFile::Attach(const char* path, int mustExist) {
    m_path = path;
    if (!mustExist)
        return;
    // A bare name is checked where the profile calls look for it: in the Windows folder.
    CString where = m_path;
    // "app.ini" is looked for in the Windows folder, while "C:app.ini" and "sub/app.ini" are
    // checked as they stand.
    if (m_path.FindOneOf("\\/") < 0 && !(m_path.GetLength() >= 2 && m_path[1] == ':'))
        where = SysInfo().GetWindowsDirectoryA() + "/" + m_path;
    // An empty path is tested by itself, since it would otherwise turn into the Windows folder,
    // which exists.
    if (m_path.IsEmpty() || _access(where, _A_READ) != 0)
        ThrowChainedException(nullptr, IDS_INI_FILE_MISSING);
}

// The profile call shows a cut value only by returning the buffer size less one. With 512 bytes,
// up to 510 characters are taken as whole, while 511 may be a cut text and is read again with
// 1024.
BOOL CIniFile::ReadValue(const char* section, const char* key, CString& text) const {
    std::vector<char> buffer(512);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, key, "", buffer.data(),
                                           static_cast<DWORD>(buffer.size()), m_path);
        if (n + 1 < buffer.size()) {
            if (n == 0)
                return FALSE;
            text = CString(buffer.data(), static_cast<int>(n));
            return TRUE;
        }
        buffer.resize(buffer.size() * 2);
    }
}

BOOL CIniFile::GetString(const char* section, const char* key, CString& text) const {
    char buffer[256];
    DWORD n = GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, m_path);
    if (n == 0)
        return FALSE;
    text = CString(buffer, static_cast<int>(n));
    return TRUE;
}

void CIniFile::SetString(const char* section, const char* key, const char* text) {
    // A null text would make the profile call delete the key, so it is written as empty text
    // instead.
    WritePrivateProfileStringA(section, key, text ? text : "", m_path);
}

BOOL CIniFile::GetBoolean(const char* section, const char* key, BOOL defaultValue) const {
    CString text;
    if (!ReadValue(section, key, text))
        return defaultValue;
    if (!text.CompareNoCase("True") || !text.CompareNoCase("Yes") || !text.CompareNoCase("On"))
        return TRUE;
    if (!text.CompareNoCase("False") || !text.CompareNoCase("No") || !text.CompareNoCase("Off"))
        return FALSE;
    return defaultValue;
}

void CIniFile::SetBoolean(const char* section, const char* key, BOOL value) {
    SetString(section, key, value ? "True" : "False");
}

// Base 0 lets the prefix choose the notation: "0x10" gives 16, while "010" is octal and gives 8.
// Text that does not start with a number gives 0, not the default.
int CIniFile::GetInteger(const char* section, const char* key, int defaultValue) const {
    CString text;
    if (!ReadValue(section, key, text))
        return defaultValue;
    // The run-time's strtol on a 32-bit long: out-of-range values stop at the limits.
    long long v = std::strtoll(text, nullptr, 0);
    if (v > 0x7FFFFFFFLL)
        return 0x7FFFFFFF;
    if (v < -0x80000000LL)
        return static_cast<int>(-0x7FFFFFFFLL - 1);
    return static_cast<int>(v);
}

void CIniFile::SetInteger(const char* section, const char* key, int value) {
    CString text;
    text.Format("%d", value);
    SetString(section, key, text);
}

DWORD CIniFile::GetHex(const char* section, const char* key, DWORD defaultValue) const {
    CString text;
    if (!ReadValue(section, key, text))
        return defaultValue;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // strtoull negates after a minus sign, so "-1" becomes all ones in 64 bits and its low half,
    // 0xFFFFFFFF, is the answer. Without the sign, a value too large for 32 bits, such as
    // "100000000", stops at 0xFFFFFFFF.
    bool negative = *p == '-';
    unsigned long long v = std::strtoull(text, nullptr, 16);
    if (!negative && v > 0xFFFFFFFFull)
        return 0xFFFFFFFF;
    return static_cast<DWORD>(v);
}

void CIniFile::SetHex(const char* section, const char* key, DWORD value) {
    CString text;
    text.Format("%08X", static_cast<unsigned int>(value));
    SetString(section, key, text);
}

BOOL CIniFile::GetClassID(const char* section, const char* key, GUID* guid) const {
    CString text;
    if (!guid || !ReadValue(section, key, text))
        return FALSE;
    StringW wide(static_cast<const char*>(text));
    // Parsed into a local, so the caller's GUID changes only on success.
    GUID parsed;
    if (FAILED(CLSIDFromString(wide, &parsed)))
        return FALSE;
    *guid = parsed;
    return TRUE;
}

void CIniFile::SetClassID(const char* section, const char* key, const GUID& guid) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(guid, &text)))
        return;
    CString narrow(static_cast<const WCHAR*>(text));
    CoTaskMemFree(text);
    SetString(section, key, narrow);
}

// The text must hold exactly two digits for each byte, so 16 bytes need 32 characters; otherwise
// the buffer stays untouched. "1F" gives 1 * 16 + 15 = 31, but lower-case "1f" gives 16, because
// UpperHexDigit takes the f as 0.
BOOL CIniFile::GetDataBlock(const char* section, const char* key, void* buffer, int length) const {
    CString text;
    if (!ReadValue(section, key, text) || length <= 0 ||
        static_cast<long long>(text.GetLength()) != 2LL * length)
        return FALSE;
    auto* out = static_cast<BYTE*>(buffer);
    for (int i = 0; i < length; ++i)
        out[i] =
            static_cast<BYTE>(UpperHexDigit(text[2 * i]) * 16 + UpperHexDigit(text[2 * i + 1]));
    return TRUE;
}

void CIniFile::SetDataBlock(const char* section, const char* key, const void* data, int length) {
    std::string text;
    const auto* bytes = static_cast<const BYTE*>(data);
    for (int i = 0; i < length; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    SetString(section, key, text.c_str());
}

// "255, 128, 0" gives 255 | 128 << 8 | 0 = 0x80FF, with red in the lowest byte as COLORREF has it.
// Text after the third number is ignored.
COLORREF CIniFile::GetRGB(const char* section, const char* key, COLORREF defaultValue) const {
    CString text;
    if (!ReadValue(section, key, text))
        return defaultValue;
    const char* p = text;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        if (!TakeNumber(p, parts[i]) || parts[i] > 255)
            return defaultValue;
        if (i < 2) {
            if (*p == 0)
                return defaultValue; // no separator, so no next number either
            // One character of any kind is the separator, and TakeNumber then skips white space.
            // "255 , 128, 0" gives the default: the space is taken as the separator and the comma
            // is no digit.
            ++p;
        }
    }
    return static_cast<COLORREF>(parts[0] | (parts[1] << 8) | (parts[2] << 16));
}

void CIniFile::SetRGB(const char* section, const char* key, COLORREF colour) {
    CString text;
    text.Format("%d, %d, %d", static_cast<int>(colour & 0xFF),
                static_cast<int>((colour >> 8) & 0xFF), static_cast<int>((colour >> 16) & 0xFF));
    SetString(section, key, text);
}

// The format is the number of UTF-16 units, '!', then four upper-case hex digits for each unit:
// "2!00480069" has 8 digits, 8 / 4 = 2, and gives "Hi". "0!" is a valid empty string, so it can be
// told from a missing key.
BOOL CIniFile::GetUnicodeString(const char* section, const char* key, StringW& text) const {
    CString value;
    if (!ReadValue(section, key, value))
        return FALSE;
    int bang = value.Find('!');
    if (bang < 1)
        return FALSE;
    // strtoll saturates where atoll overflows; the count is then compared with the digits
    // the value holds, never multiplied, so no count can pass for a shorter value.
    CString countText = value.Left(bang);
    long long count = std::strtoll(countText, nullptr, 10);
    const char* digits = static_cast<const char*>(value) + bang + 1;
    size_t length = std::strlen(digits);
    if (count < 0 || length % 4 != 0 || static_cast<unsigned long long>(count) != length / 4)
        return FALSE;
    text.Empty();
    for (long long i = 0; i < count; ++i) {
        const char* d = digits + 4 * i;
        int unit = 0;
        for (int k = 0; k < 4; ++k)
            unit = unit * 16 + UpperHexDigit(d[k]);
        text += static_cast<WCHAR>(unit);
    }
    return TRUE;
}

void CIniFile::SetUnicodeString(const char* section, const char* key, const WCHAR* text) {
    size_t count = 0;
    while (text && text[count])
        ++count;
    CString value;
    value.Format("%d!", static_cast<int>(count));
    std::string digits;
    // Shifts of 12, 8, 4 and 0 write the highest digit first, so "A" is stored as "1!0041". A null
    // text is stored like an empty one, as "0!".
    for (size_t i = 0; i < count; ++i)
        for (int shift = 12; shift >= 0; shift -= 4)
            digits += kHexDigits[(text[i] >> shift) & 15];
    value += digits.c_str();
    SetString(section, key, value);
}

// Expands %name% from the user name, the computer name or an environment variable; %name!Tn% keeps
// only the first n characters, so "%UserName!T3%" gives three at most. A FALSE from inside the
// loop leaves the part expanded so far in text.
BOOL CIniFile::GetMacroString(const char* section, const char* key, CString& text) const {
    CString source;
    if (!ReadValue(section, key, source))
        return FALSE;
    source.TrimLeft();
    source.TrimRight();
    text.Empty();
    int pos = 0;
    int length = source.GetLength();
    while (pos < length) {
        if (source[pos] != '%') {
            text += source[pos++];
            continue;
        }
        ++pos;
        int close = source.Find('%', pos);
        // An unclosed '%' takes the rest as its name: in "a%TEMP" close becomes 6, the name is
        // "TEMP" and the loop ends.
        if (close < 0)
            close = length;
        CString name = source.Mid(pos, close - pos);
        pos = close < length ? close + 1 : length;

        CString modifier;
        bool hasModifier = false;
        int bang = name.Find('!');
        if (bang >= 1) {
            modifier = name.Mid(bang + 1);
            name = name.Left(bang);
            hasModifier = true;
        }

        CString value;
        if (!name.CompareNoCase("UserName")) {
            value = SysInfo().GetUserNameA();
        } else if (!name.CompareNoCase("ComputerName")) {
            value = SysInfo().GetComputerNameA();
        } else {
            char buffer[1024];
            DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
            // An empty variable also returns 0, so only the error code tells that the name is
            // unknown.
            if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                return FALSE;
            if (n < sizeof buffer) {
                value = CString(buffer, static_cast<int>(n));
            } else {
                // Longer than the buffer: take it whole rather than a cut or stale text.
                std::vector<char> big(n);
                // The first call returned the size needed, terminator included. Should the
                // variable have grown since, got is no longer below n and the value is left empty.
                DWORD got = GetEnvironmentVariableA(name, big.data(), n);
                value = CString(big.data(), static_cast<int>(got < n ? got : 0));
            }
        }

        if (hasModifier) {
            if (modifier.IsEmpty() || (modifier[0] != 'T' && modifier[0] != 't'))
                return FALSE;
            int keep = std::atoi(static_cast<const char*>(modifier) + 1);
            value = keep > 0 ? value.Left(keep) : CString();
        }
        text += value;
    }
    return TRUE;
}

void CIniFile::DeleteSection(const char* section) {
    // A null key removes the section with all its entries.
    WritePrivateProfileStringA(section, nullptr, nullptr, m_path);
}

void CIniFile::DeleteEntry(const char* section, const char* key) {
    WritePrivateProfileStringA(section, key, nullptr, m_path);
}
