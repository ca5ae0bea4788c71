// CMultiColumnText: padded text, archive and index words, search-hit marks and the moves
// between them, and the speech-following tokens.

#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "tavrel/CriticalObject.h"

// The same found flag is handed to each section and is not reset here, so the caller must set it
// beforehand. A section that returns 0 ends the walk with text only partly filled.
int CMultiColumnText::GetAsPaddedStringAndMatchAC(StringW& text, const WCHAR* pattern, bool& found,
                                                  int wildcards) {
    text.Empty();
    for (CMCSection* section : m_sections) {
        if (!section->GetAsPaddedStringAndMatchAC(text, pattern, found, wildcards))
            return 0;
    }
    return 1;
}

// Does not empty the two arrays, so words already in them stay; GetIndexWordList empties its word
// list first and discards the positions.
void CMultiColumnText::GenerateArchiveWordList(CArray<StringW, const WCHAR*>& words,
                                               CArray<CMCCursor, CMCCursor&>& positions) {
    CCriticalLock lock(this);
    for (CMCSection* section : m_sections)
        section->GenerateArchiveWordList(words, positions);
}

void CMultiColumnText::GetIndexWordList(CArray<StringW, const WCHAR*>& words) {
    CCriticalLock lock(this);
    words.RemoveAll();
    CArray<CMCCursor, CMCCursor&> positions;
    for (CMCSection* section : m_sections)
        section->GenerateArchiveWordList(words, positions);
}

// Sets the search-hit flag on the items of one hit. Positions outside the document are ignored, as
// is a range that does not fit the entry: in an entry of 10 items, offset 7 with length 3 marks 7,
// 8 and 9, while length 4 marks nothing.
void CMultiColumnText::MarkHit(const CMCCursor& position, int length) {
    if (length == 0 || position.section < 0 || position.section >= GetSectionCount() ||
        position.column < 0 || position.column >= MC_MAX_COLUMNS || position.line < 0 ||
        position.offset < 0)
        return;
    CMCEntry* entry = m_sections[position.section]->GetEntry(position.column, position.line);
    if (entry == nullptr || position.offset >= entry->GetCharCount())
        return;
    // Reads the flags, changes one and writes them back, so the item's other flags survive.
    const auto mark = [&](int index) {
        __mc_item_flags flags = entry->Item(index).GetFlags();
        flags.SetSearchHit(true);
        entry->Item(index).SetFlags(flags);
    };
    // A control item is a hit by itself: it alone is marked, whatever non-zero length was given,
    // even a negative one. That is why the length check comes after this.
    if (entry->Item(position.offset).IsControl()) {
        mark(position.offset);
        return;
    }
    // Comparing with the room left, rather than adding offset and length, keeps a very large
    // length from overflowing.
    if (length < 0 || length > entry->GetCharCount() - position.offset)
        return;
    for (int i = position.offset; i < position.offset + length; ++i)
        mark(i);
}

int CMultiColumnText::FindNextHitWord(CMCCursor& position) {
    // Noted before the loop because the sections receive position by reference. It limits the wrap
    // to one more pass: the second call starts at 0, 0, 0, 0, finds this true and returns 0 if
    // there is still no hit.
    const bool fromStart = position == CMCCursor(0, 0, 0, 0);
    for (int s = position.section < 0 ? 0 : position.section; s < GetSectionCount(); ++s) {
        if (m_sections[s]->FindNextHitWord(position))
            return 1;
    }
    if (fromStart)
        return 0;
    position = CMCCursor(0, 0, 0, 0);
    return FindNextHitWord(position);
}

// Mirror of FindNextHitWord: a position of four -1 values means from the end of the document, and
// reaching the front without a hit restarts from there once.
int CMultiColumnText::FindPreviousHitWord(CMCCursor& position) {
    const bool wrapped = position == CMCCursor(-1, -1, -1, -1);
    int s = position.section;
    // A section number outside the document, such as the -1 of the wrap, starts at the last
    // section. With no sections s becomes -1 and the loop does not run.
    if (s < 0 || s >= GetSectionCount())
        s = GetSectionCount() - 1;
    for (; s >= 0; --s) {
        if (m_sections[s]->FindPreviousHitWord(position))
            return 1;
    }
    if (wrapped)
        return 0;
    position = CMCCursor(-1, -1, -1, -1);
    return FindPreviousHitWord(position);
}

// Rebuilds the token list from the script column of the first section only, splitting each line at
// spaces. Numbering starts one above the incoming tokenNumber: coming in with 0, a line of three
// words takes 1 to 3, a second line of two takes 4 and 5, and tokenNumber leaves as 5.
int CMultiColumnText::BuildNaloScriptTokenList(int& tokenNumber, CArray<StringW, const WCHAR*>&) {
    m_scriptTokens.RemoveAll();
    ++tokenNumber;
    int first = tokenNumber;
    int last = 0;
    if (GetSectionCount() == 0)
        return 1;
    CMCSection* section = m_sections[0];
    const int column = section->GetScriptColumn();
    // A spacing of 0 or less is replaced by 1; otherwise the line loop would not move forward.
    const int spacing = section->GetLineSpacing(column) > 0 ? section->GetLineSpacing(column) : 1;
    const int lines = section->GetLineCount();
    if (lines == 0)
        return 1;
    for (int line = 0; line < lines; line += spacing) {
        StringW padded;
        if (const CMCEntry* entry = section->GetEntry(column, line))
            entry->GetAsPaddedString(padded, 0);
        StringA text(static_cast<const WCHAR*>(padded));
        text.TrimLeft();
        text.TrimRight();
        // A line with no entry or only blanks gives no tokens and uses up no numbers.
        if (text.GetLength() == 0)
            continue;
        int words = 0;
        StringA word;
        // Closes the current word. Several spaces in a row produce empty words, which are dropped
        // here and not counted.
        const auto end = [&] {
            word.TrimLeft();
            word.TrimRight();
            if (word.GetLength() > 0) {
                m_scriptTokens.Add(word);
                ++words;
            }
            word = StringA();
        };
        for (int i = 0; i < text.GetLength(); ++i) {
            const char c = text[i];
            if (c == ' ') {
                // The line was trimmed, so its last character is not a space; the next branch
                // therefore has to close the final word itself.
                end();
            } else if (i == text.GetLength() - 1) {
                word += c;
                end();
            } else {
                word += c;
            }
        }
        last = first + words - 1;
        first = last + 1;
    }
    tokenNumber = last;
    return 1;
}

// Hands out the tokens of the latest BuildNaloScriptTokenList call, widened again from the narrow
// strings they are stored as.
void CMultiColumnText::GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>& tokens) {
    tokens.RemoveAll();
    for (const StringA& token : m_scriptTokens)
        tokens.Add(StringW(static_cast<const char*>(token)));
}
