#pragma once

// zelString, the Zel Platform's 8-bit string (UTF-8: one character may take several
// bytes), and zelStringArray, its array of texts. The platform keeps the text; Ostrel
// does the small and composite operations itself and hands the rest to the platform.
// Byte positions and counts are in bytes; "character" operations work on whole UTF-8
// sequences. A length of -1 means "up to the terminating zero".

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "ostrel/Export.h"
#include "ostrel/Interfaces.h"
#include "ostrel/Layout.h"

template <class T> class zelNumericArray;
using uint16_Array = zelNumericArray<std::uint16_t>;
using uint32_Array = zelNumericArray<std::uint32_t>;
class zelStringArray;

class OSTREL_API zelString {
public:
    zelString();
    zelString(const zelString& other);
    zelString(const char* text, int length);
    ~zelString();
    zelString& operator=(const zelString& other);

    const char* c_str() const { return m_data.psz; }
    int GetLength() const { return m_data.length; }
    bool IsEmpty() const { return m_data.length == 0; }
    // The byte at `index`; a zero byte for an index outside the text.
    char operator[](int index) const;

    void Empty();
    void Set(const char* text, int length = -1);
    void AppendString(const zelString& text);
    void AppendString(const char* text, int length = -1);
    // Appends (inserts) the UTF-8 form of the code point `code`, `repeat` times.
    void AppendChar(unsigned code, int repeat = 1);
    void InsertChar(int index, unsigned code, int repeat = 1);
    void InsertString(int index, const zelString& text);
    void InsertString(int index, const char* text, int length = -1);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintV(const char* format, va_list args);

    void SetUCS2(const unsigned short* units, int length = -1);
    void SetUCS4(const unsigned int* codes, int length = -1);
    void GetAsUCS2(uint16_Array& out) const;
    void GetAsUCS4(uint32_Array& out) const;

    // Room for `size` bytes to be written directly; UnlockBuffer then fixes the length
    // (-1: up to the first zero byte).
    char* LockBuffer(unsigned size);
    void UnlockBuffer(int length = -1);

    void SetMid(int start, int count);
    void SetLeft(int count);
    void SetRight(int count);
    void GetMid(zelString& out, int start, int count) const;
    void GetLeft(zelString& out, int count) const;
    void GetRight(zelString& out, int count) const;
    zelString Mid(int start, int count) const;
    zelString Left(int count) const;
    void TrimLeft();
    void TrimRight();
    void TrimBoth();

    int FindByte(char byte, int start = 0) const;
    int FindChar(unsigned code, int start = 0) const;
    // A start of -1 searches from the end.
    int ReverseFindByte(char byte, int start = -1) const;
    int ReverseFindChar(unsigned code, int start = -1) const;
    int FindString(const char* text, int start = 0) const;
    int ReverseFindString(const char* text, int start = -1) const;
    bool Contains(const char* text) const;

    int PrevCharIndex(int index) const;
    int LastCharIndex() const;
    int CharSizeAt(int index) const;
    unsigned CharAt(int index) const;
    unsigned CharAtEx(int index, int& size) const;
    unsigned CharAtInc(int& index) const;
    int GetLengthUCS4() const;
    unsigned LastChar() const;
    void TrimLastChar();

    // Splits at the first `byte` (the last with `fromEnd`): `out` takes the text before
    // it and the string keeps the text after it; false, and nothing changed, when absent.
    bool SplitAtByte(char byte, zelString& out, bool fromEnd);
    void ReplaceByte(unsigned char from, unsigned char to);
    void GetUppercase(zelString& out) const;
    void GetLowercase(zelString& out) const;
    void MakeUppercase();
    void MakeLowercase();

    int Compare(const zelString& other) const;
    int Compare(const char* other) const;
    int CompareNoCase(const zelString& other) const;
    int CompareNoCase(const char* other) const;
    int CompareN(const char* other, unsigned count) const;

    // A copy of the text from the platform's allocator; the caller frees it with
    // __zel__free.
    char* Duplicate() const;
    // Sets the string to the environment variable `name`; false, and the string
    // unchanged, when it does not exist.
    bool getenv(const char* name);

    bool ExtractFirstToken_WS(zelString& out);
    bool Tokenise_WS(zelStringArray& out) const;
    void TokeniseAtByte(char byte, bool skipEmpty, zelStringArray& out) const;
    void FormatInteger(std::int64_t value);
    void FormatUnsigned(std::uint64_t value);

    // File names: "/" separates folders, the last "." starts an extension.
    void FilePath(zelString& out) const;
    void FileName(zelString& out) const;
    void FileExtension(zelString& out) const;
    void FileSplitName(zelString& path, zelString& name) const;
    void FileSplitName(zelString& path, zelString& base, zelString& ext) const;
    void FileNameAndExt(zelString& base, zelString& ext) const;

    void Put(FILE* stream, bool newline) const;
    // Reads one line without its line feed; false at the end of input (the string then
    // holds what was read of an unterminated last line).
    bool GetLine(FILE* stream);

    // Texts from the platform's string tables, by table key and id.
    bool LoadString(const char* key, unsigned id);
    bool LoadStringEx(const char* key, unsigned id, const char* language);
    void Format(const char* key, unsigned id, IZELVariantList* list);
    void FormatString(const char* format, IZELVariantList* list);
    void FormatEx(const char* format, const char* second, IZELVariantList* list);
    // Up to ten texts; the first null argument ends the list.
    void Format(const char* key, unsigned id, const char* a1 = nullptr, const char* a2 = nullptr,
                const char* a3 = nullptr, const char* a4 = nullptr, const char* a5 = nullptr,
                const char* a6 = nullptr, const char* a7 = nullptr, const char* a8 = nullptr,
                const char* a9 = nullptr, const char* a10 = nullptr);
    void FormatString(const char* format, const char* a1 = nullptr, const char* a2 = nullptr,
                      const char* a3 = nullptr, const char* a4 = nullptr, const char* a5 = nullptr,
                      const char* a6 = nullptr, const char* a7 = nullptr, const char* a8 = nullptr,
                      const char* a9 = nullptr, const char* a10 = nullptr);

private:
    bool LoadOrKeep(zelString& loaded, const char* key, unsigned id);
    void FormatTexts(const char* format, const char* const* texts);
    friend struct ostrel::Words;

    zelStringData m_data;
};

// Formats into a temporary zelString and writes its text with fputs.
OSTREL_API void fixed_fprintf(FILE* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

class OSTREL_API zelStringArray {
public:
    zelStringArray();
    ~zelStringArray();
    zelStringArray(const zelStringArray&) = delete;
    zelStringArray& operator=(const zelStringArray&) = delete;

    unsigned GetCount() const { return m_data.count; }
    int GetUpperBound() const { return static_cast<int>(m_data.count) - 1; }
    bool IsEmpty() const { return m_data.count == 0; }
    // The item's text; an empty text for an index outside the array.
    const char* operator[](unsigned index) const;
    const char* GetAt(unsigned index) const;
    void GetAt(unsigned index, zelString& out) const;
    bool IsPresent(const char* text) const;
    int FindString(const char* text) const;

    void Empty();
    void Append(const char* text, int length = -1);
    void Append(const zelString& text);
    void Append(const zelStringArray& other);
    void InsertAt(unsigned index, const char* text, int length = -1);
    void RemoveAt(unsigned index, unsigned count = 1);
    void SetFromArgVec(int argc, char* const* argv);
    void SetFromVector(char* const* texts, unsigned count);
    void Copy(const zelStringArray& other);
    // `count` items of `other` from `index`; a negative count takes all to the end.
    void CopyPortion(const zelStringArray& other, unsigned index, int count);
    bool AddUnique(const char* text);
    bool RemoveUnique(const char* text);
    void Sort(bool ascending = true);
    void SortNoCase(bool ascending = true);
    void SortUsing(int (*compare)(const char*, const char*));

    bool Write(IZELDataSink* sink) const;
    bool Read(IZELDataSource* source);

private:
    void AddVector(char* const* texts, unsigned count);
    friend struct ostrel::Words;

    zelStringArrayData m_data;
};
