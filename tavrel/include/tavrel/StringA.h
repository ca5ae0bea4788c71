#pragma once

// StringA: the system's 8-bit string, in the ANSI code page. One pointer wide, reference
// counted and copied on write, so passing it by value costs one atomic increment.

#include <cstdarg>

#include "platform/Types.h"
#include "tavrel/Export.h"

// The header in front of a StringA's characters (12 bytes, then allocated length + 1
// characters).
struct StringAData {
    LONG m_refCount;   // strings sharing the buffer; -1: locked, or the empty block
    int m_length;      // characters in use, terminator not counted
    int m_allocLength; // characters the buffer holds, terminator not counted

    char* GetChars() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(StringAData) == 12);

class TAVREL_API StringA {
public:
    StringA();
    StringA(const StringA& source);
    StringA(const char* text);
    StringA(const unsigned char* text);
    StringA(const WCHAR* text);
    StringA(char c, int count);
    StringA(const char* text, int count); // count characters, zeros included
    ~StringA();

    StringA& operator=(const StringA& source);
    StringA& operator=(const char* text);
    StringA& operator=(const unsigned char* text);
    StringA& operator=(const WCHAR* text);
    StringA& operator=(char c);

    // Valid until the string next changes or goes.
    operator const char*() const { return m_chars; }

    int GetLength() const { return GetData()->m_length; }
    int GetAllocLength() const { return GetData()->m_allocLength; }
    BOOL IsEmpty() const { return GetData()->m_length == 0; }
    // Outside 0..length the result is 0 and SetAt does nothing.
    char GetAt(int index) const { return index >= 0 && index < GetLength() ? m_chars[index] : 0; }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char c);
    void Empty();

    StringA& operator+=(const StringA& s);
    StringA& operator+=(const char* text);
    StringA& operator+=(char c);
    StringA& operator+=(WCHAR c); // converted to the ANSI code page first

    friend TAVREL_API StringA operator+(const StringA& a, const StringA& b);
    friend TAVREL_API StringA operator+(const StringA& a, const char* b);
    friend TAVREL_API StringA operator+(const char* a, const StringA& b);
    friend TAVREL_API StringA operator+(const StringA& a, char b);
    friend TAVREL_API StringA operator+(char a, const StringA& b);
    friend TAVREL_API StringA operator+(const StringA& a, WCHAR b);
    friend TAVREL_API StringA operator+(WCHAR a, const StringA& b);

    StringA Mid(int first) const;
    StringA Mid(int first, int count) const;
    StringA Left(int count) const;
    StringA Right(int count) const;
    StringA SpanIncluding(const char* set) const;
    StringA SpanExcluding(const char* set) const;

    int Find(char c) const;
    int Find(char c, int start) const;
    int Find(const char* text) const;
    int Find(const char* text, int start) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    void TrimLeft();
    void TrimRight();

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int Collate(const char* text) const;

    // %s and %c take 8-bit text, %S and %C UTF-16; the result is never cut.
    void Format(const char* format, ...);
    void Format(UINT formatId, ...);

    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void FreeExtra();
    char* LockBuffer();
    void UnlockBuffer();

    // Entry id of the process's string tables; empty when there is none. Always 1.
    BOOL LoadStringA(UINT id);

protected:
    StringAData* GetData() const { return reinterpret_cast<StringAData*>(m_chars) - 1; }
    void Init();
    static int SafeStrlen(const char* text);
    void FormatV(const char* format, va_list args);

private:
    char* m_chars;
};

TAVREL_API const StringA& AfxGetEmptyStringA();

// Ordinal comparison of the text up to its first zero, bytes as unsigned values.
TAVREL_API bool operator==(const StringA& a, const StringA& b);
TAVREL_API bool operator==(const StringA& a, const char* b);
TAVREL_API bool operator==(const char* a, const StringA& b);
TAVREL_API bool operator!=(const StringA& a, const StringA& b);
TAVREL_API bool operator!=(const StringA& a, const char* b);
TAVREL_API bool operator!=(const char* a, const StringA& b);
TAVREL_API bool operator<(const StringA& a, const StringA& b);
TAVREL_API bool operator<(const StringA& a, const char* b);
TAVREL_API bool operator<(const char* a, const StringA& b);
TAVREL_API bool operator>(const StringA& a, const StringA& b);
TAVREL_API bool operator>(const StringA& a, const char* b);
TAVREL_API bool operator>(const char* a, const StringA& b);
TAVREL_API bool operator<=(const StringA& a, const StringA& b);
TAVREL_API bool operator<=(const StringA& a, const char* b);
TAVREL_API bool operator<=(const char* a, const StringA& b);
TAVREL_API bool operator>=(const StringA& a, const StringA& b);
TAVREL_API bool operator>=(const StringA& a, const char* b);
TAVREL_API bool operator>=(const char* a, const StringA& b);
