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
    CString(const WCHAR* text);            // converted through the ANSI code page
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(const WCHAR* text);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char GetAt(int index) const { return m_text[static_cast<size_t>(index)]; }
    char operator[](int index) const { return GetAt(index); }
    operator const char*() const { return m_text.c_str(); }

    CString& operator+=(const CString& s);
    CString& operator+=(const char* text);
    CString& operator+=(char c);
    friend PLATFORM_API CString operator+(const CString& a, const CString& b);
    friend PLATFORM_API CString operator+(const CString& a, const char* b);
    friend PLATFORM_API CString operator+(const char* a, const CString& b);

    int CompareNoCase(const char* text) const;

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;

    int Find(char c) const;
    int Find(char c, int start) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;

    void MakeUpper();
    void TrimLeft();
    void TrimRight();

    void Format(const char* format, ...);
    void Format(UINT formatId, ...);
    BOOL LoadString(UINT id); // FALSE (and empty) when no module of the chain has it

    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

PLATFORM_API bool operator==(const CString& a, const char* b);
PLATFORM_API bool operator!=(const CString& a, const char* b);

// Replaces "%1" (and "%2") in the string-table text id with the inserts.
PLATFORM_API void AfxFormatString1(CString& result, UINT id, const char* insert1);
PLATFORM_API void AfxFormatString2(CString& result, UINT id, const char* insert1,
                                   const char* insert2);
