#pragma once

// The framework's 8-bit string, in the ANSI code page.

#include <cstdarg>
#include <string>

#include "platform/Types.h"

class PLATFORM_API CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* text);             // null gives the empty string
    CString(const char* text, int length); // length characters, zeros kept
    CString(const unsigned char* text);
    CString(const WCHAR* text); // converted through the ANSI code page
    CString(char c, int repeat = 1);
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(const WCHAR* text);
    CString& operator=(char c);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const { return m_text[static_cast<size_t>(index)]; }
    char operator[](int index) const { return GetAt(index); }
    void SetAt(int index, char c) { m_text[static_cast<size_t>(index)] = c; }
    operator const char*() const { return m_text.c_str(); }

    CString& operator+=(const CString& s);
    CString& operator+=(const char* text);
    CString& operator+=(char c);
    friend PLATFORM_API CString operator+(const CString& a, const CString& b);
    friend PLATFORM_API CString operator+(const CString& a, const char* b);
    friend PLATFORM_API CString operator+(const char* a, const CString& b);
    friend PLATFORM_API CString operator+(const CString& a, char b);

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;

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
    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    int Replace(const char* oldText, const char* newText);
    int Replace(char oldChar, char newChar);
    int Remove(char c);

    void Format(const char* format, ...);
    void Format(UINT formatId, ...);
    void FormatV(const char* format, va_list args);
    BOOL LoadString(UINT id); // FALSE (and empty) when no module of the chain has it

    // Direct access: room for at least minLength characters; ReleaseBuffer fixes the
    // length afterwards (-1: up to the first zero).
    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

PLATFORM_API bool operator==(const CString& a, const CString& b);
PLATFORM_API bool operator==(const CString& a, const char* b);
PLATFORM_API bool operator==(const char* a, const CString& b);
PLATFORM_API bool operator!=(const CString& a, const CString& b);
PLATFORM_API bool operator!=(const CString& a, const char* b);
PLATFORM_API bool operator!=(const char* a, const CString& b);
PLATFORM_API bool operator<(const CString& a, const CString& b);

// Replaces "%1" (and "%2") in the string-table text id with the inserts.
PLATFORM_API void AfxFormatString1(CString& result, UINT id, const char* insert1);
PLATFORM_API void AfxFormatString2(CString& result, UINT id, const char* insert1,
                                   const char* insert2);
