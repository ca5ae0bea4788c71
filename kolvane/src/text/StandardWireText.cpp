/*
 * Holds a formatted text as a list of paragraphs whose characters carry their formatting in the
 * high bits and the code unit in the low 16. A text is built by BeginTextCreation, then state
 * setters mixed with WriteChar, then EndTextCreation, which derives the index words and their
 * positions; or it is read whole from a stream. The word list and the position list run in
 * parallel, so a hit number less its base finds an entry in both. MarkHitsInText has to run before
 * FindNextHit and FindPrevHit, which walk the hit list it stores. Searches count characters over
 * all paragraphs, with nothing counted for a paragraph break.
 */
#include "kolvane/StandardWireText.h"

#include <algorithm>
#include <string>

#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/SWTextExportHelper.h"
#include "KolvaneStrings.h"
#include "WireStreamCounts.h"
#include "platform/Crt.h"
#include "tavrel/ChainedException.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNCREATE(CStandardWireText, CWireTextObject)

const GUID CStandardWireText::kClassId = {
    0x8184C600, 0xEA84, 0x11D1, {0x96, 0x38, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};

namespace {

// Version 256 ends after the word positions; version 257 adds the right-align value. Both are
// read, and 257 is written.
constexpr DWORD kFirstVersion = 256;
constexpr DWORD kVersion = 257;
// The field under which EndTextCreation stores the number of index words.
constexpr int kWordCountField = 10;
// Words and word positions go through the stream in blocks.
constexpr DWORD kPositionBlock = 256;
constexpr size_t kWordBlock = 4096;
constexpr INT_PTR kWordPrefetch = 8;

// Formatting bits that a written character takes from the current state.
constexpr DWORD kStateBits = 0xFFFF0000;

// The lowest bit of on decides, so 1 and 3 set the bit while 0 and 2 clear it.
void SetBit(_swtChar& state, DWORD bit, int on) {
    state = (on & 1) != 0 ? (state | bit) : (state & ~bit);
}

} // namespace

CStandardWireText::CStandardWireText()
    : CWireTextObject(kClassId), m_rightAligned(0), m_currentState(0) {}

// The paragraphs are copied one by one, so the two objects share none. The hit list is not taken
// over: the copy finds no hits until its own MarkHitsInText.
CStandardWireText::CStandardWireText(const CStandardWireText& source)
    : CWireTextObject(source), m_font(source.m_font), m_indexWords(source.m_indexWords),
      m_wordPositions(source.m_wordPositions), m_rightAligned(source.m_rightAligned),
      m_currentState(0) {
    m_paragraphs.reserve(source.m_paragraphs.size());
    for (const auto& paragraph : source.m_paragraphs)
        m_paragraphs.push_back(std::make_unique<CSWTParagraph>(*paragraph));
}

CStandardWireText::~CStandardWireText() {
    // Last first, as the paragraphs were always given back.
    while (!m_paragraphs.empty())
        m_paragraphs.pop_back();
}

int CStandardWireText::CalcFields(CFieldWriteSink*) {
    return 0;
}

// The lock is held to the end, on the failing returns too. The first failure stops the export and
// is handed back, and whatever the filter took before it stays with the filter.
resultCode CStandardWireText::ExportWireText(CExportFilter* filter, CProgressSink*) {
    CCriticalLock lock(this);
    CSWTextExportHelper helper;
    resultCode result = helper.Initialise(filter, this);
    if (result.Failed())
        return result;
    // The opening state comes from the first character there is, past any empty paragraphs. With
    // no characters at all it is 0, plain formatting.
    _swtChar first = 0;
    for (const auto& paragraph : m_paragraphs) {
        if (paragraph->GetSize() > 0) {
            first = paragraph->GetChar(0);
            break;
        }
    }
    result = helper.ExportState(first);
    if (result.Failed())
        return result;
    result = filter->SetFontDescriptor(m_font);
    if (result.Failed())
        return result;
    for (const auto& paragraph : m_paragraphs) {
        // The last index is inclusive: five characters go as 0 to 4, and an empty paragraph as 0
        // to -1, so it still reaches the helper.
        result = helper.ExportParaData(paragraph.get(), 0, paragraph->GetSize() - 1);
        if (result.Failed())
            return result;
    }
    return resultCode();
}

int CStandardWireText::AllowExportWireToFilter() {
    return 1;
}

resultCode CStandardWireText::Wire_ValidateData(CFontReplaceSink* fonts, CProgressSink*,
                                                int& changed) {
    return CFontReplaceSink::ValidateFont(fonts, m_font, changed, 1);
}

// The order of the parts is the format and must stay in step with ReadWireStream: version, font,
// paragraphs, words, positions, right-align value. Each list is led by its count.
void CStandardWireText::WriteWireStream(CStream& stream) {
    stream.write_DWORD(kVersion);
    m_font.WriteStream(stream);
    stream.write_DWORD(static_cast<DWORD>(m_paragraphs.size()));
    for (const auto& paragraph : m_paragraphs)
        paragraph->WriteStream(stream);
    WriteWords(stream);
    const auto positionCount = static_cast<DWORD>(m_wordPositions.size());
    stream.write_DWORD(positionCount);
    BYTE block[kPositionBlock * 12];
    // Each position takes 12 bytes, three little-endian values of four. 600 positions go out as
    // blocks of 256, 256 and 88.
    for (DWORD done = 0; done < positionCount;) {
        const DWORD n = std::min<DWORD>(kPositionBlock, positionCount - done);
        for (DWORD i = 0; i < n; ++i) {
            const sWordPosition& position = m_wordPositions[done + i];
            ByteOrder::PutLittleEndian(block + 12 * i, position.paragraph);
            ByteOrder::PutLittleEndian(block + 12 * i + 4, position.offset);
            ByteOrder::PutLittleEndian(block + 12 * i + 8, position.length);
        }
        stream.Write(block, 12 * n);
        done += n;
    }
    stream.write_DWORD(static_cast<DWORD>(m_rightAligned));
}

void CStandardWireText::WriteWords(CStream& stream) const {
    // The stream's wide-string array form (u32 count, then per word a u16 count of the
    // units up to the first zero and the units), gathered into blocks.
    stream.write_DWORD(static_cast<DWORD>(m_indexWords.GetSize()));
    BYTE block[kWordBlock];
    size_t used = 0;
    const StringW* words = m_indexWords.GetData();
    const INT_PTR wordCount = m_indexWords.GetSize();
    for (INT_PTR w = 0; w < wordCount; ++w) {
        // Each word's units live in a block of their own: ask for a later one early.
        if (w + kWordPrefetch < wordCount)
            __builtin_prefetch(static_cast<const WCHAR*>(words[w + kWordPrefetch]));
        const StringW& word = words[w];
        const WCHAR* units = word;
        const WCHAR* end = std::find(units, units + word.GetLength(), WCHAR{0});
        const auto count = static_cast<WORD>(end - units);
        // A word needs two bytes for its count and two per unit, so five units take 12. With 4090
        // bytes used only 6 are left, and the block is written out before the word goes in.
        if (2 + 2 * size_t{count} > sizeof block - used) {
            stream.Write(block, static_cast<DWORD>(used));
            used = 0;
        }
        // A word of more than 2047 units does not fit even an empty block and goes straight to the
        // stream. The test above has already sent the gathered words, so the order holds.
        if (2 + 2 * size_t{count} > sizeof block) {
            stream.Write(units);
            continue;
        }
        ByteOrder::PutLittleEndian(block + used, count);
        used += 2;
        for (WORD i = 0; i < count; ++i, used += 2)
            ByteOrder::PutLittleEndian(block + used, static_cast<WORD>(units[i]));
    }
    // Sends what the last block still holds.
    stream.Write(block, static_cast<DWORD>(used));
}

// Reads what WriteWireStream wrote, for both versions. A version outside the range throws before
// anything in the object is touched.
void CStandardWireText::ReadWireStream(CStream& stream) {
    DWORD version;
    stream.read_DWORD(version);
    if (version < kFirstVersion || version > kVersion)
        ThrowInvalidVersionException("CStandardWireText", version, kVersion);

    // The stream's text replaces the whole text, so its words always match its
    // positions; everything but the words is read aside and taken over at the end, and a
    // failed read changes nothing.
    CFontDescriptor font;
    font.ReadStream(stream);

    DWORD count;
    // The factor is 64 bits wide: a count of 0x40000000 gives 2^32, where a 32-bit product would
    // wrap to 0 and ask for nothing.
    stream.read_DWORD(count);
    // Each paragraph takes at least its count word.
    WireStreamCounts::Require(stream, 4ull * count);
    std::vector<std::unique_ptr<CSWTParagraph>> paragraphs;
    // The list grows as paragraphs are read, and each is owned by the local vector, so an
    // exception part way frees them all.
    for (DWORD i = 0; i < count; ++i) {
        auto paragraph = std::make_unique<CSWTParagraph>();
        paragraph->ReadStream(stream, version);
        paragraphs.push_back(std::move(paragraph));
    }

    // The words are read in place (one string each, no copies) and put back if a later
    // part of the record fails.
    CArray<StringW, const WCHAR*> wordsBefore;
    if (!m_indexWords.IsEmpty())
        wordsBefore.Copy(m_indexWords);
    std::vector<sWordPosition> positions;
    DWORD rightAligned = 0;
    // From here m_indexWords holds half-read data, so each exception must pass through the handler
    // below. The other parts are still in locals.
    try {
        stream.read_DWORD(count);
        // Each word takes at least its length.
        WireStreamCounts::Require(stream, 2ull * count);
        m_indexWords.SetSize(static_cast<INT_PTR>(count));
        for (StringW& word : m_indexWords)
            stream.Read(word);

        stream.read_DWORD(count);
        WireStreamCounts::Require(stream, 12ull * count);
        // Sized after the stream has been asked for 12 bytes a position, so a wrong count is met
        // before the memory is taken.
        positions.resize(count);
        BYTE block[kPositionBlock * 12];
        for (DWORD done = 0; done < count;) {
            const DWORD n = std::min<DWORD>(kPositionBlock, count - done);
            stream.Read(block, 12 * n);
            for (DWORD i = 0; i < n; ++i) {
                sWordPosition& position = positions[done + i];
                position.paragraph = ByteOrder::GetLittleEndian<LONG>(block + 12 * i);
                position.offset = ByteOrder::GetLittleEndian<LONG>(block + 12 * i + 4);
                position.length = ByteOrder::GetLittleEndian<LONG>(block + 12 * i + 8);
            }
            done += n;
        }

        // A version 256 record has no such value and leaves it 0, not right aligned.
        if (version >= kVersion)
            stream.read_DWORD(rightAligned);
    } catch (...) {
        m_indexWords.Copy(wordsBefore);
        throw;
    }

    // Nothing is read from the stream any more. The swaps pass the old paragraphs and positions to
    // the locals, which free them on return.
    m_font = font;
    m_paragraphs.swap(paragraphs);
    m_wordPositions.swap(positions);
    m_rightAligned = static_cast<int>(rightAligned);
    // Hits are numbers of words in the old list and would point at other words in the new one.
    m_hits.RemoveAll();
}

WORD CStandardWireText::WireGetDefaultLocale() {
    return 0;
}

// Adds a paragraph and removes none: on an object that already holds text, the new text follows
// it. The state starts plain, so formatting left from an earlier feed does not leak in.
void CStandardWireText::BeginTextCreation(const CFontDescriptor& font, int rightAligned) {
    m_font = font;
    m_currentState = 0;
    m_paragraphs.push_back(std::make_unique<CSWTParagraph>());
    m_rightAligned = rightAligned;
}

// Characters written after this call are missing from the words and positions until
// RebuildIndexWords runs again. fields may be null; the words are still built.
void CStandardWireText::EndTextCreation(CFieldStore* fields) {
    RebuildIndexWords();
    if (fields != nullptr)
        fields->SetValue(kWordCountField, static_cast<int>(m_indexWords.GetSize()));
}

// This and the setters below change m_currentState alone: characters already written keep the bits
// they got, and later ones take the new state.
void CStandardWireText::SetBold(int on) {
    SetBit(m_currentState, swtCharBold, on);
}

void CStandardWireText::SetUnderline(int on) {
    SetBit(m_currentState, swtCharUnderline, on);
}

void CStandardWireText::SetItalic(int on) {
    SetBit(m_currentState, swtCharItalic, on);
}

void CStandardWireText::SetInverse(int on) {
    SetBit(m_currentState, swtCharInverse, on);
}

// The low four bits are kept, so colour 17 is stored as 1. The old colour is cleared first, as
// putting 2 over 1 would otherwise give 3.
void CStandardWireText::SetColour(int colour) {
    m_currentState =
        (m_currentState & ~swtCharColour) | (static_cast<DWORD>(colour & 15) << swtCharColourShift);
}

// The formatting state carries on into the new paragraph. Two returns in a row leave an empty
// paragraph between them.
void CStandardWireText::WriteHardReturn() {
    m_paragraphs.push_back(std::make_unique<CSWTParagraph>());
}

// A carriage return (13) starts a paragraph and is not stored; a line feed (10) is stored like
// other characters.
void CStandardWireText::WriteChar(WCHAR c) {
    if (c == 13) {
        WriteHardReturn();
        return;
    }
    // A feed that skipped BeginTextCreation still has somewhere to write.
    if (m_paragraphs.empty())
        m_paragraphs.push_back(std::make_unique<CSWTParagraph>());
    // The mask keeps the state out of the low 16 bits, which belong to the code unit.
    m_paragraphs.back()->AddChar((m_currentState & kStateBits) | c);
}

// Three bits are kept, so 9 is stored as 1.
void CStandardWireText::SetSpecialState(int state) {
    m_currentState = (m_currentState & ~swtCharSpecialState) |
                     (static_cast<DWORD>(state & 7) << swtCharSpecialStateShift);
}

// Returns the position of the match counted from the start of the text, or -1 if there is none or
// start lies past the end. A negative start counts as 0.
int CStandardWireText::FindString(int start, const WCHAR* text, int matchCase) {
    start = std::max(start, 0);
    long long base = 0;
    size_t index = 0;
    // Finds the paragraph that holds start. With paragraphs of 10 and 5 characters, start 12 gives
    // index 1 and base 10, hence offset 2 below. Empty paragraphs are passed over.
    for (; index < m_paragraphs.size(); ++index) {
        const int length = m_paragraphs[index]->GetSize();
        if (start < base + length)
            break;
        base += length;
    }
    if (index == m_paragraphs.size())
        return -1;
    // Upper-cased only for a search without match case; otherwise the caller's units.
    StringW upper;
    const WCHAR* wanted = text ? text : u"";
    if (!matchCase) {
        // upper is declared outside this block because wanted points into it for the rest of the
        // search.
        upper = wanted;
        upper.MakeUpper();
        wanted = upper;
    }
    const auto wantedLength = static_cast<int>(std::char_traits<WCHAR>::length(wanted));
    int offset = static_cast<int>(start - base);
    for (; index < m_paragraphs.size(); ++index) {
        // Each paragraph is searched by itself, so a match cannot run from one into the next.
        const int found = m_paragraphs[index]->FindUnits(offset, wanted, wantedLength, matchCase);
        if (found >= 0)
            return static_cast<int>(base + found);
        base += m_paragraphs[index]->GetSize();
        offset = 0;
    }
    return -1;
}

// Unlike FindString it gives no position: 1 for a match, 0 for none, and -1 when start lies past
// the end of the text.
int CStandardWireText::FindStringPattern(int start, const WCHAR* pattern) {
    start = std::max(start, 0);
    long long base = 0;
    size_t index = 0;
    for (; index < m_paragraphs.size(); ++index) {
        const int length = m_paragraphs[index]->GetSize();
        if (start < base + length)
            break;
        base += length;
    }
    if (index == m_paragraphs.size())
        return -1;
    int offset = static_cast<int>(start - base);
    for (; index < m_paragraphs.size(); ++index) {
        if (m_paragraphs[index]->FindStringPattern(offset, pattern))
            return 1;
        offset = 0;
    }
    return 0;
}

CWireTextObject* CStandardWireText::CloneWireText() {
    return new CStandardWireText(*this);
}

UINT CStandardWireText::WireGetTypeNameIDS() {
    return IDS_STANDARD_WIRE_TEXT;
}

void CStandardWireText::WireGetIndexWordList(CArray<StringW, const WCHAR*>& words) {
    words.Copy(m_indexWords);
}

// Words are runs without spaces or punctuation. "Hi, you" gives Hi at offset 0, length 2, and you
// at offset 4, length 3.
void CStandardWireText::RebuildIndexWords() {
    m_indexWords.RemoveAll();
    m_wordPositions.clear();
    std::u16string word;
    for (size_t p = 0; p < m_paragraphs.size(); ++p) {
        const CSWTParagraph& paragraph = *m_paragraphs[p];
        const int length = paragraph.GetSize();
        int start = -1;
        // Runs one step past the last character, so that a word reaching the paragraph's end is
        // closed too. The length test comes first in inWord and keeps that step from reading a
        // character.
        for (int i = 0; i <= length; ++i) {
            const bool inWord = i < length && !paragraph.IsCharSpace(i) &&
                                !iswpunct(static_cast<WCHAR>(paragraph.GetChar(i) & swtCharCode));
            if (inWord) {
                if (start < 0) {
                    start = i;
                    word.clear();
                }
                word.push_back(static_cast<WCHAR>(paragraph.GetChar(i) & swtCharCode));
            } else if (start >= 0) {
                // The word and its position are added together; the lists must stay equally long
                // for hits to find their place.
                m_indexWords.Add(StringW(word.data(), static_cast<int>(word.size())));
                m_wordPositions.push_back(sWordPosition{
                    static_cast<LONG>(p), static_cast<LONG>(start), static_cast<LONG>(i - start)});
                start = -1;
            }
        }
    }
}

// Turns a hit number into a word's position: hit 105 with base 100 is word 5. It gives null for a
// number outside the list, and for a position whose paragraph or first character the text does not
// have.
const CStandardWireText::sWordPosition* CStandardWireText::HitWord(int hit, int base) const {
    const long long word = static_cast<long long>(hit) - base;
    if (word < 0 || word >= static_cast<long long>(m_wordPositions.size()))
        return nullptr;
    const sWordPosition& position = m_wordPositions[static_cast<size_t>(word)];
    const CSWTParagraph* paragraph = GetParagraph(position.paragraph);
    if (paragraph == nullptr || position.offset < 0 || position.offset >= paragraph->GetSize())
        return nullptr;
    return &position;
}

void CStandardWireText::MarkHitsInText(const CArray<int, int>& hits, int base) {
    m_hits.Copy(hits);
    // Goes from the end so that RemoveAt moves only entries already dealt with.
    for (INT_PTR i = m_hits.GetSize() - 1; i >= 0; --i) {
        const long long word = static_cast<long long>(m_hits[i]) - base;
        if (word < 0 || word >= static_cast<long long>(m_wordPositions.size())) {
            m_hits.RemoveAt(i);
            continue;
        }
        // Positions come from streams: only the characters that exist are marked.
        const sWordPosition& position = m_wordPositions[static_cast<size_t>(word)];
        CSWTParagraph* paragraph = GetParagraph(position.paragraph);
        // The hit stays in the list; HitWord passes over it later.
        if (paragraph == nullptr)
            continue;
        // A position at offset 8 with length 5, in a paragraph of 10 characters, marks 8 and 9.
        // Sums are made in 64 bits so that large stream values do not wrap.
        const long long first = std::max<long long>(position.offset, 0);
        const long long end = std::min<long long>(static_cast<long long>(position.offset) +
                                                      std::max<LONG>(position.length, 0),
                                                  paragraph->GetSize());
        for (long long c = first; c < end; ++c)
            paragraph->SetAsFindHit(static_cast<int>(c));
    }
}

// Takes the first listed hit that lies after the given place, which is the nearest one if the hits
// are in ascending order. A hit at the very place does not count, so repeated calls move on. On 0
// the two references are unchanged.
int CStandardWireText::FindNextHit(int& paragraph, int& offset, int base) {
    for (INT_PTR i = 0; i < m_hits.GetSize(); ++i) {
        const sWordPosition* word = HitWord(m_hits[i], base);
        if (word == nullptr)
            continue;
        if (word->paragraph > paragraph ||
            (word->paragraph == paragraph && word->offset > offset)) {
            paragraph = word->paragraph;
            offset = word->offset;
            return 1;
        }
    }
    return 0;
}

// The mirror of FindNextHit: from the end of the list, the first hit that lies before the given
// place.
int CStandardWireText::FindPrevHit(int& paragraph, int& offset, int base) {
    for (INT_PTR i = m_hits.GetSize() - 1; i >= 0; --i) {
        const sWordPosition* word = HitWord(m_hits[i], base);
        if (word == nullptr)
            continue;
        if (word->paragraph < paragraph ||
            (word->paragraph == paragraph && word->offset < offset)) {
            paragraph = word->paragraph;
            offset = word->offset;
            return 1;
        }
    }
    return 0;
}

// Counts the words that end before the character at position. Words are split at spaces alone,
// unlike in RebuildIndexWords: "well-known" is one here and two there.
int CStandardWireText::ReturnWordIndexForDremedia(int position) {
    long long counter = 0;
    int words = 0;
    for (const auto& paragraph : m_paragraphs) {
        bool inWord = false;
        const int length = paragraph->GetSize();
        for (int i = 0; i < length; ++i, ++counter) {
            // Tested before the character is counted: in "ab cd" the space at 2 still gives 0, and
            // the c at 3 gives 1.
            if (counter == position)
                return words;
            if (!paragraph->IsCharSpace(i)) {
                inWord = true;
            } else if (inWord) {
                inWord = false;
                ++words;
            }
        }
        // A paragraph's end closes a word as a space does.
        if (inWord)
            ++words;
    }
    // Reached for a negative position or one past the last character.
    return -1;
}
