#pragma once

// CStandardWireText: the wire text of a news-agency story, a list of paragraphs of
// characters that carry their own formatting bits (_swtChar), built by a wire feed
// through the creation operations, searched, indexed by its words, marked with search
// hits, streamed and exported.
//
// Stream (version 257): u32 version, the font record, u32 paragraph count and each
// paragraph (u32 count and its characters as u32 words), the index words as a wide-string
// array, u32 position count and per position u32 paragraph, offset and length, and u32
// right-aligned flag (from 257). Hits and the creation state are not streamed.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "kolvane/WireTextObject.h"
#include "tavrel/FontDescriptor.h"

class CStandardWireTextDraw;

class KOLVANE_API CSWTParagraph : public CObject {
    DECLARE_DYNAMIC(CSWTParagraph)
public:
    CSWTParagraph();
    CSWTParagraph(const CSWTParagraph& source);
    ~CSWTParagraph() override;
    CSWTParagraph& operator=(const CSWTParagraph&) = delete;

    void AddChar(_swtChar c) { m_chars.Add(c); }
    int GetSize() const { return static_cast<int>(m_chars.GetSize()); }
    // 0 for an index outside the paragraph.
    _swtChar GetChar(int index) const {
        return index >= 0 && index < GetSize() ? m_chars[index] : _swtChar{0};
    }
    // The characters of the range that exist (empty when count is 0 or less).
    void GetChars(CArray<_swtChar, _swtChar>& out, int start, int count) const;
    // A white-space unit without a special state; 0 outside the paragraph.
    int IsCharSpace(int index) const;
    int IsCharFindHit(int index) const;
    // Both do nothing outside the paragraph.
    void SetSelected(int index, int on);
    void SetAsFindHit(int index);
    // The offset of the first match at or after start, or -1; without matchCase both
    // sides are upper-cased. A negative start searches from 0.
    int FindString(int start, const WCHAR* text, int matchCase) const;
    // 1 when the pattern matches, letter case ignored, somewhere from start on; else 0.
    int FindStringPattern(int start, const WCHAR* pattern) const;

    void WriteStream(CStream& stream) const;
    // Replaces the characters; the version is not consulted. A failed read leaves the
    // paragraph as it was.
    void ReadStream(CStream& stream, DWORD version);

private:
    friend class CStandardWireText;
    // The search with its text already prepared (upper-cased without matchCase), so a
    // whole-text search prepares it once.
    int FindUnits(int start, const WCHAR* wanted, int wantedLength, int matchCase) const;

    CArray<_swtChar, _swtChar> m_chars;
};

class KOLVANE_API CStandardWireText : public CWireTextObject {
    DECLARE_DYNCREATE(CStandardWireText)
public:
    // {8184C600-EA84-11D1-9638-00AA00ACC8DB}
    static const GUID kClassId;

    // No paragraphs, the default font, not right-aligned.
    CStandardWireText();
    // Everything but the hits, which the copy starts without.
    CStandardWireText(const CStandardWireText& source);
    ~CStandardWireText() override;

    CFontDescriptor GetFont() const { return m_font; }
    int GetNumberOfParagraphs() const { return static_cast<int>(m_paragraphs.size()); }
    // Null for an index out of range.
    CSWTParagraph* GetParagraph(int index) const {
        return index >= 0 && index < GetNumberOfParagraphs()
                   ? m_paragraphs[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    int IsRightAligned() const { return m_rightAligned; }

    int CalcFields(CFieldWriteSink* sink) override;
    // Under the document lock for the whole export; the progress sink is not used.
    resultCode ExportWireText(CExportFilter* filter, CProgressSink* progress) override;
    int AllowExportWireToFilter() override;
    // The font through the replacement sink, replacement allowed.
    resultCode Wire_ValidateData(CFontReplaceSink* fonts, CProgressSink* progress,
                                 int& changed) override;
    void WriteWireStream(CStream& stream) override;
    // Versions 256 and 257. The stream's text replaces the whole text and clears the
    // hits; a failed read leaves the text as it was.
    void ReadWireStream(CStream& stream) override;
    WORD WireGetDefaultLocale() override;
    // Sets the font, clears the current state and opens a new paragraph.
    void BeginTextCreation(const CFontDescriptor& font, int rightAligned) override;
    // Rebuilds the index words; with a field store, sets its field 10 (word count).
    void EndTextCreation(CFieldStore* fields) override;
    void SetBold(int on) override;
    void SetUnderline(int on) override;
    void SetItalic(int on) override;
    void SetInverse(int on) override;
    void SetColour(int colour) override;
    void WriteHardReturn() override;
    // A carriage return opens a paragraph; any other unit goes to the last paragraph with
    // the current state (a paragraph is opened when there is none yet).
    void WriteChar(WCHAR c) override;
    void SetSpecialState(int state) override;
    int FindString(int start, const WCHAR* text, int matchCase) override;
    // 1 found, 0 not found, -1 when start lies beyond the text.
    int FindStringPattern(int start, const WCHAR* pattern) override;
    CWireTextObject* CloneWireText() override;
    UINT WireGetTypeNameIDS() override;
    void WireGetIndexWordList(CArray<StringW, const WCHAR*>& words) override;
    // Keeps the hits whose word exists and marks their characters; a word's range is
    // limited to its paragraph's characters.
    void MarkHitsInText(const CArray<int, int>& hits, int base) override;
    // Hits whose word does not start inside an existing paragraph are passed over.
    int FindNextHit(int& paragraph, int& offset, int base) override;
    int FindPrevHit(int& paragraph, int& offset, int base) override;

    // The number of the word that holds a global character position (words split at
    // spaces only), or -1 beyond the text.
    int ReturnWordIndexForDremedia(int position);

private:
    struct sWordPosition {
        LONG paragraph;
        LONG offset;
        LONG length;
    };

    void RebuildIndexWords();
    void WriteWords(CStream& stream) const;
    // The word of a hit when it starts inside an existing paragraph, else null.
    const sWordPosition* HitWord(int hit, int base) const;

    CFontDescriptor m_font;
    std::vector<std::unique_ptr<CSWTParagraph>> m_paragraphs;
    CArray<StringW, const WCHAR*> m_indexWords;
    std::vector<sWordPosition> m_wordPositions;
    CArray<int, int> m_hits;
    int m_rightAligned;
    _swtChar m_currentState;
};
