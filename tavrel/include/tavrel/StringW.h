#pragma once

// StringW: the system's string of UTF-16 units (surrogate pairs are two units). One
// pointer wide, reference counted and copied on write, so passing it by value costs one
// atomic increment.

#include <cstdarg>

#include "platform/Types.h"
#include "platform/Variant.h"
#include "tavrel/Export.h"

// The header in front of a StringW's units (12 bytes, then allocated length + 1 units).
struct StringWData {
    LONG m_refCount;   // strings sharing the buffer; -1: locked, or the empty block
    int m_length;      // units in use, terminator not counted
    int m_allocLength; // units the buffer holds, terminator not counted

    WCHAR* GetChars() { return reinterpret_cast<WCHAR*>(this + 1); }
};
static_assert(sizeof(StringWData) == 12);

class TAVREL_API StringW {
public:
    StringW();
    StringW(const StringW& source);
    StringW(const WCHAR* text);
    StringW(const char* text); // converted from the ANSI code page
    StringW(const unsigned char* text);
    StringW(WCHAR c, int count);
    StringW(const WCHAR* text, int count); // count units, zeros included
    // The text of the variant's BSTR up to its first zero unit; a variant that holds no
    // string gives the empty string.
    StringW(const VARIANT& variant);
    ~StringW();

    StringW& operator=(const StringW& source);
    StringW& operator=(const WCHAR* text);
    StringW& operator=(const char* text);
    StringW& operator=(const unsigned char* text);
    StringW& operator=(WCHAR c);
    StringW& operator=(char c); // through the ANSI code page

    // Valid until the string next changes or goes.
    operator const WCHAR*() const { return m_chars; }

    int GetLength() const { return GetData()->m_length; }
    int GetAllocLength() const { return GetData()->m_allocLength; }
    BOOL IsEmpty() const { return GetData()->m_length == 0; }
    // Outside 0..length the result is 0 and SetAt does nothing.
    WCHAR GetAt(int index) const {
        return index >= 0 && index < GetLength() ? m_chars[index] : WCHAR(0);
    }
    WCHAR operator[](int index) const { return GetAt(index); }
    void SetAt(int index, WCHAR c);
    void Empty();

    StringW& operator+=(const StringW& s);
    StringW& operator+=(const WCHAR* text);
    StringW& operator+=(WCHAR c);
    StringW& operator+=(char c); // through the ANSI code page

    friend TAVREL_API StringW operator+(const StringW& a, const StringW& b);
    friend TAVREL_API StringW operator+(const StringW& a, const WCHAR* b);
    friend TAVREL_API StringW operator+(const WCHAR* a, const StringW& b);
    friend TAVREL_API StringW operator+(const StringW& a, WCHAR b);
    friend TAVREL_API StringW operator+(WCHAR a, const StringW& b);
    friend TAVREL_API StringW operator+(const StringW& a, char b);
    friend TAVREL_API StringW operator+(char a, const StringW& b);

    StringW Mid(int first) const;
    StringW Mid(int first, int count) const;
    StringW Left(int count) const;
    StringW Right(int count) const;
    StringW SpanIncluding(const WCHAR* set) const;
    StringW SpanExcluding(const WCHAR* set) const;

    int Find(WCHAR c) const;
    int Find(WCHAR c, int start) const;
    int Find(const WCHAR* text) const;
    int Find(const WCHAR* text, int start) const;
    int ReverseFind(WCHAR c) const;
    int FindOneOf(const WCHAR* set) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    void TrimLeft();
    void TrimRight();
    // Replaces every oldChar; the count replaced (0 and the buffer untouched when the two
    // are equal).
    int Replace(WCHAR oldChar, WCHAR newChar);

    int Compare(const WCHAR* text) const;
    int CompareNoCase(const WCHAR* text) const;
    int Collate(const WCHAR* text) const;

    // %s and %c take UTF-16, %S and %C 8-bit text; the result is never cut.
    void Format(const WCHAR* format, ...);
    void Format(UINT formatId, ...);

    WCHAR* GetBuffer(int minLength);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void FreeExtra();
    WCHAR* LockBuffer();
    void UnlockBuffer();

    // Entry id of the process's string tables, loaded as 8-bit text and converted; empty
    // when there is none. Always 1.
    BOOL LoadStringA(UINT id);

    // Clears the variant, then stores a new VT_BSTR copy of the text.
    void StoreToVariant(VARIANT& variant) const;
    operator VARIANT() const;

protected:
    StringWData* GetData() const { return reinterpret_cast<StringWData*>(m_chars) - 1; }
    void Init();
    static int SafeStrlen(const WCHAR* text);
    void FormatV(const WCHAR* format, va_list args);

private:
    WCHAR* m_chars;
};

TAVREL_API const StringW& AfxGetEmptyStringW();

// Ordinal comparison by unit value, of the text up to its first zero unit.
TAVREL_API bool operator==(const StringW& a, const StringW& b);
TAVREL_API bool operator==(const StringW& a, const WCHAR* b);
TAVREL_API bool operator==(const WCHAR* a, const StringW& b);
TAVREL_API bool operator!=(const StringW& a, const StringW& b);
TAVREL_API bool operator!=(const StringW& a, const WCHAR* b);
TAVREL_API bool operator!=(const WCHAR* a, const StringW& b);
TAVREL_API bool operator<(const StringW& a, const StringW& b);
TAVREL_API bool operator<(const StringW& a, const WCHAR* b);
TAVREL_API bool operator<(const WCHAR* a, const StringW& b);
TAVREL_API bool operator>(const StringW& a, const StringW& b);
TAVREL_API bool operator>(const StringW& a, const WCHAR* b);
TAVREL_API bool operator>(const WCHAR* a, const StringW& b);
TAVREL_API bool operator<=(const StringW& a, const StringW& b);
TAVREL_API bool operator<=(const StringW& a, const WCHAR* b);
TAVREL_API bool operator<=(const WCHAR* a, const StringW& b);
TAVREL_API bool operator>=(const StringW& a, const StringW& b);
TAVREL_API bool operator>=(const StringW& a, const WCHAR* b);
TAVREL_API bool operator>=(const WCHAR* a, const StringW& b);
