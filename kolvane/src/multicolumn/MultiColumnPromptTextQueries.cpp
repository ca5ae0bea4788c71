// The prompt text's drawing and its queries: scan lines and script positions, markers,
// caption text, automation triggers, line texts and speech tokens.
#include <algorithm>

#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/TextEventList.h"

namespace {

// Every caption count in this file rests on this one test, so a character number means the same in
// each query. Control items, string items and characters below the space are left out of the
// count.
bool IsCaptionCharacter(const CMCItem& item) {
    return !item.IsControl() && !item.IsString() && item.GetChar() >= 0x0020;
}

bool IsHardReturn(const CMCItem& item) {
    return item.IsControl() && !item.IsString() && item.GetChar() == MC_HARD_RETURN;
}

// The not-captioned flag holds back only the character itself. With colours asked for, its colour
// code still goes out, so codes and characters need not pair up one to one.
void AppendCaption(StringW& out, const CMCItem& item, int withColours) {
    const __mc_item_flags flags = item.GetFlags();
    if (withColours != 0) {
        const int colour = flags.GetColour();
        // Colours 0 to 4 become the digits '1' to '5', so colour 2 writes '3'. Anything above 4
        // shares the single code 0x000E.
        out += colour <= 4 ? static_cast<WCHAR>(u'1' + colour) : WCHAR(0x000E);
    }
    if (!flags.IsNotCaptioned())
        out += item.GetChar();
}

// A fixed list rather than the C library's test, which depends on the locale and is undefined for
// negative char values.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Works on the half-open range from begin to end, so text that is all white space meets in the
// middle and gives an empty string. For " ab\t" begin stops at 1 and end at 3, leaving "ab".
CString Trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return CString(text.data() + begin, static_cast<int>(end - begin));
}

} // namespace

// ---- Drawing.

void CMultiColumnPromptText::RenderData(int scanTop, int scanHeight, HDC dc, int x, int y,
                                        int width, int softwarePrompt, int pad) {
    // The context stays attached until the DetachDC at the end. The loop leaves by break and not
    // by return, so that call is still reached.
    m_draw.AttachDC(dc);
    const int first = GetPromptTextLineNumberFromScanLine(scanTop);
    // Summed in 64 bits, since a large scanTop plus the height could overflow an int.
    const long long bottom = static_cast<long long>(scanTop) + scanHeight;
    // One state object is handed to each line's draw call in turn, so it has to live outside the
    // loop.
    __mc_direction_state state;
    const int base = GetBaseDirection();
    for (int line = first; line < GetLineCount(); ++line) {
        const LineGeometry& g = m_geometry[static_cast<size_t>(line)];
        // Stopping here relies on line tops that never decrease down the text.
        if (g.top >= bottom)
            break;
        // The first line may start above the window: with scanTop 100 and a line top of 90 it is
        // drawn 10 above y.
        const int top = y + (g.top - scanTop);
        const CRect rect(x, top, x + width, top + g.height);
        CMCEntry* entry = GetEntry(line);
        if (softwarePrompt == 0)
            m_draw.Prompt_DrawTextEntry(entry, rect, state, base);
        else
            m_draw.SoftwarePrompt_DrawTextEntry(entry, rect, state, base,
                                                pad > 0 ? m_typicalItemCount : 0);
    }
    m_draw.DetachDC();
}

// ---- Scan lines and positions.

int CMultiColumnPromptText::LineTop(int line) const {
    return m_geometry[static_cast<size_t>(line)].top;
}

int CMultiColumnPromptText::LineHeightOf(int line) const {
    return m_geometry[static_cast<size_t>(line)].height;
}

int CMultiColumnPromptText::GetPromptTextLineNumberFromScanLine(int scanLine) {
    for (int line = GetLineCount() - 1; line >= 0; --line)
        if (LineTop(line) < scanLine)
            return line;
    return 0;
}

int CMultiColumnPromptText::GetScanlineFromLineNumber(int line, int& scanLine) {
    if (line < 0 || line >= GetLineCount())
        return 0;
    // The middle is used, not the top, because the strict comparison in
    // GetPromptTextLineNumberFromScanLine would put a top on the line before. A line at 40 with
    // height 30 gives 55.
    scanLine = LineTop(line) + LineHeightOf(line) / 2;
    return 1;
}

ULONGLONG CMultiColumnPromptText::GetNormalTextLineNumber(int scanLine) {
    if (m_lineStarts.empty())
        return 0;
    return GetLineStart(GetPromptTextLineNumberFromScanLine(scanLine));
}

int CMultiColumnPromptText::GetNormalWordNumber(int scanLine) {
    if (m_lineStartWords.empty())
        return 0;
    return GetLineStartWord(GetPromptTextLineNumberFromScanLine(scanLine));
}

// A position carries the section in its high 32 bits and the script line in its low 32. One script
// line can start several prompt lines; the search runs from the end and so lands on the last of
// them, which is the answer when wordNumber is -1.
int CMultiColumnPromptText::GetPromptTextOffset(ULONGLONG position, int wordNumber) {
    // k indexes both the line starts and the geometry, so it must stay within the shorter of the
    // two.
    const int count = std::min(GetLineCount(), GetLineStartCount());
    int k = count - 1;
    while (k >= 0 && GetLineStart(k) != position)
        --k;
    if (k >= 0) {
        if (wordNumber != -1) {
            // Steps back to the prompt line that contains the word. If a script line's prompt
            // lines start at words 0, 6 and 12, word 8 passes over the one at 12 and stops at the
            // one at 6.
            while (GetLineStart(k) == position && wordNumber < GetLineStartWord(k)) {
                if (--k < 0)
                    return 0;
            }
        }
        return LineTop(k) + LineHeightOf(k) / 2;
    }
    // A script line that starts no prompt line falls back to the nearest one above it in
    // the same section that does (any word): found directly rather than line by line.
    const DWORD line = static_cast<DWORD>(position & 0xFFFFFFFFULL);
    if (static_cast<int>(line) < 1)
        return 0;
    const ULONGLONG section = position & 0xFFFFFFFF00000000ULL;
    bool found = false;
    DWORD best = 0;
    for (int i = 0; i < count; ++i) {
        const ULONGLONG start = GetLineStart(i);
        const DWORD startLine = static_cast<DWORD>(start & 0xFFFFFFFFULL);
        if ((start & 0xFFFFFFFF00000000ULL) == section && startLine < line &&
            (!found || startLine > best)) {
            found = true;
            best = startLine;
        }
    }
    if (!found)
        return 0;
    // This recurses once at most: the position was just read from the same table, so the search at
    // the top finds it.
    return GetPromptTextOffset(section | best, -1);
}

// ---- Markers.

bool CMultiColumnPromptText::HoldsMarker(int line) const {
    const CMCEntry* entry = GetEntry(line);
    if (entry == nullptr)
        return false;
    for (const CMCItem& item : entry->GetArray())
        if (item.IsControl() && !item.IsString() && item.GetChar() == MC_MARKER)
            return true;
    return false;
}

int CMultiColumnPromptText::GetPreviousMarkerScanLine(int scanLine) {
    for (int line = GetPromptTextLineNumberFromScanLine(scanLine); line >= 1; --line)
        if (HoldsMarker(line))
            return LineTop(line);
    return 0;
}

int CMultiColumnPromptText::GetNextMarkerScanLine(int scanLine) {
    const int from = GetPromptTextLineNumberFromScanLine(scanLine + 1);
    for (int line = from + 1; line < GetLineCount(); ++line)
        if (HoldsMarker(line))
            return LineTop(line);
    return -1;
}

int CMultiColumnPromptText::GetLastMarkerScanLine() {
    for (int line = GetLineCount() - 1; line >= 1; --line)
        if (HoldsMarker(line))
            return LineTop(line);
    return 0;
}

// The first matching string item wins; null means the line has no entry or no such item.
const WCHAR* CMultiColumnPromptText::GetLineCode(int line) const {
    const CMCEntry* entry = GetEntry(line);
    if (entry == nullptr)
        return nullptr;
    for (const CMCItem& item : entry->GetArray())
        if (item.IsString() && item.GetCode() == MC_LINE_CODE)
            return item.GetString();
    return nullptr;
}

// ---- Captions.

StringW CMultiColumnPromptText::GetPromptCaptionText(int line, int withColours) {
    StringW out;
    const CMCEntry* entry = line < GetLineCount() ? GetEntry(line) : nullptr;
    if (entry == nullptr)
        return out;
    for (const CMCItem& item : entry->GetArray())
        if (IsCaptionCharacter(item))
            AppendCaption(out, item, withColours);
    return out;
}

// Caption characters are numbered from 1 across all lines, and from and to are both included: 3 to
// 5 of "abcdefg" gives "cde". Not-captioned characters take a number although AppendCaption drops
// them. With stopAtHardReturn set, to is ignored and the first hard return met ends the text.
StringW CMultiColumnPromptText::GetTarvoPromptCaptionText(int from, int to, int stopAtHardReturn,
                                                          int withColours) {
    StringW out;
    int n = 0;
    for (const CMCEntry* entry : m_lines) {
        if (entry == nullptr)
            continue;
        for (const CMCItem& item : entry->GetArray()) {
            if (!IsCaptionCharacter(item)) {
                if (stopAtHardReturn != 0 && IsHardReturn(item))
                    return out;
                continue;
            }
            ++n;
            if (n < from)
                continue;
            if (n > to && stopAtHardReturn == 0)
                return out;
            AppendCaption(out, item, withColours);
        }
    }
    return out;
}

// Counts from the nth caption character, itself included, to the next hard return: for n = 3 and
// "abcde" before the return the answer is 3. Hard returns before the nth character are passed
// over, and without a later one the count runs to the end of the text.
int CMultiColumnPromptText::GetCharOffsetToNextHardReturn(int n) {
    int counted = 0;
    int answer = 0;
    for (const CMCEntry* entry : m_lines) {
        if (entry == nullptr)
            continue;
        for (const CMCItem& item : entry->GetArray()) {
            if (IsCaptionCharacter(item)) {
                if (++counted >= n)
                    ++answer;
            } else if (IsHardReturn(item) && counted >= n) {
                return answer;
            }
        }
    }
    return answer;
}

int CMultiColumnPromptText::LineContainsNotCaptionedText(int line) {
    const CMCEntry* entry = GetEntry(line);
    if (entry == nullptr)
        return 0;
    // Looks at every item, control and string items included, unlike the caption queries.
    for (const CMCItem& item : entry->GetArray())
        if (item.GetFlags().IsNotCaptioned())
            return 1;
    return 0;
}

// ---- Automation triggers.

int CMultiColumnPromptText::GetAutomationTriggerCount(int line) {
    if (line < 0 || line >= GetLineCount())
        return 0;
    return static_cast<int>(std::count_if(m_triggers.begin(), m_triggers.end(),
                                          [&](const Trigger& t) { return t.line == line; }));
}

ULONGLONG CMultiColumnPromptText::GetAutomationTriggerPos(int line, int n) {
    if (line < 0 || line >= GetLineCount() || n < 0)
        return ~0ULL;
    int seen = 0;
    // seen advances only for triggers on this line, because the second test runs only when the
    // first holds; n therefore counts from 0 within the line. All bits set means there is no such
    // trigger.
    for (const Trigger& t : m_triggers)
        if (t.line == line && seen++ == n)
            return t.position;
    return ~0ULL;
}

// Takes the front of the list as it is stored and leaves position untouched when the list is
// empty.
int CMultiColumnPromptText::GetFirstAutomationTriggerPos(ULONGLONG& position) {
    if (m_triggers.empty())
        return 0;
    position = m_triggers.front().position;
    return 1;
}

// ---- Line texts.

CString CMultiColumnPromptText::PaddedText(int line) const {
    StringW text;
    if (const CMCEntry* entry = GetEntry(line))
        entry->GetAsPaddedString(text, 0);
    return CString(static_cast<const WCHAR*>(text));
}

int CMultiColumnPromptText::GetLineHeightPlusText(int line, int& height, CString& text) {
    // A bad line number overwrites both outputs, whereas GetLineHeightFromText leaves height as it
    // was when it fails.
    if (line < 0 || line >= GetLineCount()) {
        height = -1;
        text.Empty();
        return 0;
    }
    height = GetLineHeight(line);
    text = PaddedText(line);
    return 1;
}

int CMultiColumnPromptText::GetLineHeightFromText(int& height, CString text) {
    const int count = GetLineCount();
    // A text of one line or none is refused before any comparison.
    if (count <= 1)
        return 0;
    for (int line = 0; line < count; ++line) {
        // The whole padded text must match exactly; of several equal lines the first gives the
        // height.
        if (PaddedText(line).str() == text.str()) {
            height = GetLineHeight(line);
            return 1;
        }
    }
    return 0;
}

// ---- Speech tokens.

int CMultiColumnPromptText::BuildNaloSpeechTokenList(int& tokenNumber, CStringArray&) {
    // tokenNumber comes in as the number before this text's first token, so numbering starts at
    // base + 1.
    const int base = tokenNumber;
    int start = base + 1;
    tokenNumber = start;
    int last = 0;
    for (int i = 0; i < static_cast<int>(m_lines.GetSize()); ++i) {
        const bool join =
            std::find(m_hyphenRows.begin(), m_hyphenRows.end(), base + i) != m_hyphenRows.end();
        StringW wide;
        WCHAR cut = 0;
        if (const CMCEntry* entry = GetEntry(i)) {
            entry->GetAsPaddedString(wide, 0);
            for (const CMCItem& item : entry->GetArray()) {
                if (item.GetFlags().IsNotCaptioned()) {
                    cut = item.GetChar();
                    break;
                }
            }
        }
        if (cut != 0) {
            const int at = wide.Find(cut);
            if (at >= 0)
                wide = wide.Left(at);
        }
        const CString narrow(static_cast<const WCHAR*>(wide));
        const std::string& text = narrow.str();
        size_t begin = 0;
        while (begin < text.size() && IsSpace(text[begin]))
            ++begin;
        // A blank line still gets an entry, because the later queries index m_tokenRanges by line
        // number. It repeats the number before start without using one up: if start is 4 it gets 3
        // to 3.
        if (begin == text.size()) {
            const int at = start > 0 ? start - 1 : 0;
            m_tokenRanges.push_back({at, at});
            continue;
        }
        size_t end = text.size();
        while (end > begin && IsSpace(text[end - 1]))
            --end;
        int words = 0;
        std::string word;
        for (size_t p = begin; p < end; ++p) {
            // Only the plain space splits words. Other white space stays inside the word, and
            // Trimmed takes it off the ends.
            if (text[p] == ' ') {
                const CString w = Trimmed(word);
                // Two spaces in a row make an empty word, which must not be counted.
                if (!w.IsEmpty()) {
                    ++words;
                    if (join && !m_speechTokens.empty())
                        m_speechTokens.back() += w;
                    else
                        m_speechTokens.push_back(w);
                }
                word.clear();
            } else {
                word += text[p];
            }
            // The last word has no space after it, since trailing white space was cut off, so it
            // is flushed on the last character.
            if (p + 1 == end) {
                const CString w = Trimmed(word);
                if (!w.IsEmpty()) {
                    ++words;
                    m_speechTokens.push_back(w);
                }
            }
        }
        // Three words from start 4 give the range 4 to 6, and the next line with words starts at
        // 7. The line isn't blank, so words is at least 1 here.
        m_tokenRanges.push_back({start, start + words - 1});
        last = start + words - 1;
        start = last + 1;
    }
    tokenNumber = last;
    return 1;
}

void CMultiColumnPromptText::GetNaloTokenArray(CStringArray& tokens) {
    tokens.RemoveAll();
    for (const CString& token : m_speechTokens)
        tokens.Add(token);
}

int CMultiColumnPromptText::GetLineStartEndToken(int line, int& first, int& last) {
    // Past the last line both outputs become -1. A negative line, or one without a range yet,
    // returns 0 and leaves them alone.
    if (line > GetLineCount() - 1) {
        first = -1;
        last = -1;
        return 0;
    }
    if (line < 0 || line >= static_cast<int>(m_tokenRanges.size()))
        return 0;
    first = m_tokenRanges[static_cast<size_t>(line)].first;
    last = m_tokenRanges[static_cast<size_t>(line)].last;
    return 1;
}

// The early test relies on the ranges rising from front to back. A blank line shares the number of
// the words before it, and since the first range that holds the token wins, the line with the
// words is the one reported.
void CMultiColumnPromptText::GetLineFromToken(int& line, int token) {
    if (m_tokenRanges.empty() || token < m_tokenRanges.front().first ||
        token > m_tokenRanges.back().last) {
        line = -1;
        return;
    }
    for (size_t i = 0; i < m_tokenRanges.size(); ++i) {
        if (token >= m_tokenRanges[i].first && token <= m_tokenRanges[i].last) {
            line = static_cast<int>(i);
            return;
        }
    }
}

// ---- External markers: a multi-column prompt text has none.

void CMultiColumnPromptText::GetExtMarkerList(CTextEventList& markers) {
    markers.Empty();
}
