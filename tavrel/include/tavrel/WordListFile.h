#pragma once

// A persistent dictionary from words to non-zero 32-bit values, in a block-mapped file of
// 4096-byte blocks: sorted word blocks of 64 entries found through a master index of block
// numbers. Words are stored and looked up normalised: trimmed of white space at both ends
// and upper-cased through CUnicodeCharTypes, so the stored bytes do not depend on any
// locale. A value of 0 marks a free entry and means "not found", so it is never stored.

#include <string>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/BlockMappedFile.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"

class TAVREL_API CWordListFile : public CObject {
    DECLARE_DYNAMIC(CWordListFile)
public:
    CWordListFile() = default;
    ~CWordListFile() override;

    CWordListFile(const CWordListFile&) = delete;
    CWordListFile& operator=(const CWordListFile&) = delete;

    // A new file of 64 blocks; 0 when the path exists or cannot be created.
    BOOL Create(const char* path);
    // 0 when the block-mapped file cannot be opened, or when its word-list header or
    // master index names blocks outside the file or blocks it cannot own.
    BOOL Open(const char* path);
    void Close();
    void Flush();
    BOOL IsOpen() const { return m_file.IsOpen(); }

    // The value now stored for the word: value for a new word, the stored value for a word
    // already there (left unchanged). 0 when nothing is stored: a word of 30 units or
    // more, or a value of 0 (which would mark the entry free); the latter only looks the
    // word up. A failed growth throws the not-supported exception.
    DWORD AddWord(const WCHAR* word, DWORD value);
    DWORD FindWord(const WCHAR* word) const;
    // Empties values and appends the value of every word matching the pattern ("*", "?").
    BOOL FindPattern(const WCHAR* pattern, CDWordArray& values) const;

    // The words of the text: runs of alphanumerics and "/" (and "*", "?" with
    // allowWildCards), case kept. Uses no file.
    static void ConvertStringToWords(const WCHAR* text, CArray<StringW, const WCHAR*>& words,
                                     int allowWildCards);

private:
    struct Layout;
    bool ReadLayout(Layout& layout) const;
    BYTE* WordBlock(const Layout& layout, DWORD position) const;
    long FindBlockPosition(const Layout& layout, const std::u16string& word) const;
    void MakeRoomInIndex();
    void SetBlockAt(DWORD position, DWORD block);

    CBlockMappedFile m_file;
};
