#include "tavrel/UnicodeEditLayout.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "tavrel/BidiReorder.h"
#include "tavrel/UnicodeCharTypes.h"

namespace {

constexpr WCHAR kLineFeed = 0x000A;
constexpr WCHAR kReturn = 0x000D;
constexpr WCHAR kSpace = 0x0020;

// Where the control draws: a pushed push button's edge is the border's frame; lines start
// below the client's top and text in from the frame's side by these.
constexpr int kBorderEdge = 2;
constexpr int kLinesTop = 2;
constexpr int kTextInset = 4;

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

} // namespace

// Widths of prefixes may fall back where shaping joins a cluster (a surrogate pair, a
// letter taking its final form, a sequence joined into one glyph), but never across this
// many units: a prefix with this many too-wide prefixes in a row before it is too wide too.
constexpr int kGuard = 32;

// The longest of the first count units' prefixes that fits width (1 when none does), the
// same as taking units off the end one at a time until the rest fits, from a few prefixes
// about that long: doubling to the first too wide, halving between, then the prefixes
// above the last fitting one until kGuard in a row are too wide.
template <typename Width> int LongestFit(int count, int width, const Width& widthOf) {
    auto fits = [&](int k) { return k <= 1 || widthOf(k) <= width; };
    int low = 1; // fits
    int high = 2;
    while (high < count && fits(high)) {
        low = high;
        high = high <= count / 2 ? 2 * high : count;
    }
    if (high >= count) {
        high = count;
        if (fits(count))
            return count;
    }
    // low fits, high does not.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    int best = low;
    for (int k = high + 1, wide = 1; k <= count && wide < kGuard; ++k)
        if (fits(k)) {
            best = k;
            wide = 0;
        } else {
            ++wide;
        }
    return best;
}

// ---- The text

void CEditText::assign(const WCHAR* text, size_t count) {
    m_units.assign(text, count);
    m_gapStart = count;
    m_gapLength = 0;
}

void CEditText::MoveGap(size_t at) {
    WCHAR* units = m_units.data();
    if (at < m_gapStart)
        std::memmove(units + at + m_gapLength, units + at, (m_gapStart - at) * sizeof(WCHAR));
    else if (at > m_gapStart)
        std::memmove(units + m_gapStart, units + m_gapStart + m_gapLength,
                     (at - m_gapStart) * sizeof(WCHAR));
    m_gapStart = at;
}

void CEditText::replace(size_t at, size_t removed, const WCHAR* inserted, size_t count) {
    MoveGap(at);
    m_gapLength += removed;
    if (count > m_gapLength) {
        // A new gap of an eighth of the text (at least 4,096 units): growing copies the
        // text, so it happens once per that many units typed.
        const size_t length = size();
        const size_t gap = count + std::max<size_t>(length / 8, 4096);
        std::u16string grown(length + gap, u'\0');
        std::copy(m_units.begin(), m_units.begin() + static_cast<std::ptrdiff_t>(m_gapStart),
                  grown.begin());
        const size_t behind = length - m_gapStart;
        std::copy(m_units.end() - static_cast<std::ptrdiff_t>(behind), m_units.end(),
                  grown.end() - static_cast<std::ptrdiff_t>(behind));
        m_units = std::move(grown);
        m_gapLength = gap;
    }
    if (count > 0)
        std::memcpy(m_units.data() + m_gapStart, inserted, count * sizeof(WCHAR));
    m_gapStart += count;
    m_gapLength -= count;
}

void CEditText::copy(WCHAR* to, size_t from, size_t count) const {
    const size_t before = from < m_gapStart ? std::min(count, m_gapStart - from) : 0;
    if (before > 0)
        std::memcpy(to, m_units.data() + from, before * sizeof(WCHAR));
    if (count > before)
        std::memcpy(to + before, m_units.data() + from + before + m_gapLength,
                    (count - before) * sizeof(WCHAR));
}

std::u16string CEditText::substr(size_t from, size_t count) const {
    std::u16string text(count, u'\0');
    copy(text.data(), from, count);
    return text;
}

bool CEditText::operator==(const CEditText& other) const {
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i] != other[i])
            return false;
    return true;
}

// ---- Display lines

void CUnicodeEditLayout::Build(const WCHAR* text, int length, bool wrap, int width,
                               const EditMeasure& measure) {
    m_text.assign(text ? text : u"", text ? static_cast<size_t>(std::max(length, 0)) : 0);
    m_wrap = wrap;
    m_width = width;
    m_starts.clear();
    m_lengths.clear();
    m_reaches.clear();
    if (!wrap)
        SplitAtLineFeeds();
    else
        WrapFrom(0, static_cast<int>(m_text.size()), 0, measure, nullptr);
    RecountDisplayStarts();
}

void CUnicodeEditLayout::SplitAtLineFeeds() {
    const int n = static_cast<int>(m_text.size());
    int start = 0;
    for (int i = 0; i <= n; ++i)
        if (i == n || m_text[i] == kLineFeed) {
            // The piece after a final line feed (or of an empty text) is no line.
            if (i == n && start == n)
                break;
            m_starts.push_back(start);
            m_lengths.push_back(i - start);
            m_reaches.push_back(std::min(i + 1, n));
            start = i + 1;
        }
}

int CUnicodeEditLayout::NextUnit(WCHAR unit, int from, int& searchedFrom, int& found) const {
    if (searchedFrom < 0 || from < searchedFrom || from > found) {
        const int n = static_cast<int>(m_text.size());
        searchedFrom = from;
        found = from;
        while (found < n && m_text[found] != unit)
            ++found;
    }
    return found;
}

int CUnicodeEditLayout::WrapLine(int pos, const EditMeasure& measure, int& reach,
                                 Found& found) const {
    const int n = static_cast<int>(m_text.size());
    // The candidate line with its line feeds standing as spaces.
    std::u16string shown;
    auto widthOf = [&](int from, int count) {
        shown = m_text.substr(static_cast<size_t>(from), static_cast<size_t>(count));
        std::replace(shown.begin(), shown.end(), kLineFeed, kSpace);
        return measure(shown.data(), count);
    };
    reach = pos;
    int line = 0;   // characters of the line being built
    int search = 0; // relative to pos
    bool closed = false;
    for (;;) {
        int piece = 0;
        bool closes = false;
        bool fits = false;
        if (!closed) {
            int from = pos + search;
            const int feed = NextUnit(kLineFeed, from, found.feedFrom, found.feed);
            const int space = std::min(NextUnit(kSpace, from, found.spaceFrom, found.space), feed);
            if (feed == n && space == n) {
                piece = n - from;
                closes = true;
                search = 0;
            } else if (space < feed) {
                piece = space - from + 1;
                search = space + 1 - pos;
            } else {
                piece = feed - from + 1;
                closes = true;
                search = feed + 1 - pos;
            }
            // What the line was decided on: a piece ends behind its space or line feed,
            // or at the end of the text.
            reach = std::max(reach, from + piece);
            if (line == 0 && piece > kGuard) {
                // A long piece at the line's start: its longest fitting prefix decides both
                // whether it fits and where it is cut, without measuring all of it. A prefix
                // ending inside a character is measured, and cut, with all of it.
                const auto whole = [&](int count) {
                    return count < piece && IsInsideCharacter(pos + count) ? count + 1 : count;
                };
                const int keep = whole(LongestFit(
                    piece, m_width, [&](int count) { return widthOf(pos, whole(count)); }));
                if (keep < piece)
                    return keep;
                fits = true;
            } else {
                fits = widthOf(pos, line + piece) <= m_width;
            }
        }
        if (fits) {
            line += piece;
            closed = closes;
            if (pos + line >= n && !closes)
                closed = true;
            continue;
        }
        if (line > 0)
            return line;
        // One piece wider than the line: cut it at a character, keeping at least one so
        // that a narrow control still moves on (a long one was cut above); a surrogate pair
        // or a CR LF is one character.
        const int first = std::min(GetNextCharacter(pos) - pos, piece);
        int keep = piece;
        while (keep > first && widthOf(pos, keep) > m_width)
            keep = std::max(GetPreviousCharacter(pos + keep) - pos, first);
        return std::max(keep, 1);
    }
}

bool CUnicodeEditLayout::WrapFrom(int pos, int stopAt, int shift, const EditMeasure& measure,
                                  const CUnicodeEditLayout* old) {
    const int n = static_cast<int>(m_text.size());
    Found found;
    while (pos < n) {
        if (old && pos >= stopAt) {
            // Lines depend only on the text from their start: where a new line starts
            // where an old one did, behind the change, the old lines follow as they were.
            auto match = std::lower_bound(old->m_starts.begin(), old->m_starts.end(), pos - shift);
            if (match != old->m_starts.end() && *match == pos - shift) {
                // Copied whole, then shifted: a long text has many lines behind an edit.
                const auto from = match - old->m_starts.begin();
                const size_t kept = m_starts.size();
                m_starts.insert(m_starts.end(), match, old->m_starts.end());
                m_lengths.insert(m_lengths.end(), old->m_lengths.begin() + from,
                                 old->m_lengths.end());
                m_reaches.insert(m_reaches.end(), old->m_reaches.begin() + from,
                                 old->m_reaches.end());
                if (shift != 0)
                    for (size_t i = kept; i < m_starts.size(); ++i) {
                        m_starts[i] += shift;
                        m_reaches[i] += shift;
                    }
                return true;
            }
        }
        int reach = pos;
        const int length = WrapLine(pos, measure, reach, found);
        m_starts.push_back(pos);
        m_lengths.push_back(length);
        m_reaches.push_back(reach);
        pos += length;
    }
    return false;
}

void CUnicodeEditLayout::Renew(int at, int removed, const WCHAR* inserted, int count, int width,
                               const EditMeasure& measure) {
    const int oldLength = static_cast<int>(m_text.size());
    at = Clamp(at, 0, oldLength);
    removed = Clamp(removed, 0, oldLength - at);
    count = inserted ? std::max(count, 0) : 0;
    m_text.replace(static_cast<size_t>(at), static_cast<size_t>(removed), inserted ? inserted : u"",
                   static_cast<size_t>(count));
    if (!m_wrap || width != m_width || m_starts.empty()) {
        const std::u16string text = m_text.str();
        Build(text.data(), static_cast<int>(text.size()), m_wrap, width, measure);
        return;
    }
    // The first line whose decision may have looked at the change; the reaches grow
    // from line to line, so every line before it stays.
    const auto first = static_cast<size_t>(
        std::lower_bound(m_reaches.begin(), m_reaches.end(), at) - m_reaches.begin());
    CUnicodeEditLayout old;
    old.m_starts = std::move(m_starts);
    old.m_lengths = std::move(m_lengths);
    old.m_reaches = std::move(m_reaches);
    // The last line reaches the end of the text, so there is always one.
    const size_t keep = std::min(first, old.m_starts.size() - 1);
    const int pos = old.m_starts[keep];
    m_starts.assign(old.m_starts.begin(), old.m_starts.begin() + static_cast<long>(keep));
    m_lengths.assign(old.m_lengths.begin(), old.m_lengths.begin() + static_cast<long>(keep));
    m_reaches.assign(old.m_reaches.begin(), old.m_reaches.begin() + static_cast<long>(keep));
    WrapFrom(pos, at + count, count - removed, measure, &old);
    RecountDisplayStarts();
}

void CUnicodeEditLayout::RecountDisplayStarts() {
    m_displayStarts.assign(m_starts.size() + 1, 0);
    for (size_t i = 0; i < m_starts.size(); ++i)
        m_displayStarts[i + 1] = m_displayStarts[i] + m_lengths[i] + 1;
}

bool CUnicodeEditLayout::operator==(const CUnicodeEditLayout& other) const {
    return m_text == other.m_text && m_wrap == other.m_wrap && m_starts == other.m_starts &&
           m_lengths == other.m_lengths;
}

std::u16string CUnicodeEditLayout::GetLineText(int line) const {
    if (line < 0 || line >= GetLineCount())
        return {};
    std::u16string text =
        m_text.substr(static_cast<size_t>(m_starts[line]), static_cast<size_t>(m_lengths[line]));
    std::replace(text.begin(), text.end(), kLineFeed, kSpace);
    return text;
}

std::u16string CUnicodeEditLayout::GetShownText(int line) const {
    std::u16string text = GetLineText(line);
    text.resize(static_cast<size_t>(std::max(GetLineEnd(line) - GetLineStart(line), 0)));
    return text;
}

int CUnicodeEditLayout::GetLineLength(int line) const {
    return line >= 0 && line < GetLineCount() ? m_lengths[line] : 0;
}

int CUnicodeEditLayout::GetLineTextStart(int line) const {
    if (line < 0)
        return 0;
    return line < GetLineCount() ? m_starts[line] : static_cast<int>(m_text.size());
}

int CUnicodeEditLayout::GetLineStart(int line) const {
    return m_displayStarts[Clamp(line, 0, GetLineCount())];
}

int CUnicodeEditLayout::GetLineOfPosition(int p) const {
    // Line i ends at its next line's start less one.
    auto after = std::lower_bound(m_displayStarts.begin() + 1, m_displayStarts.end(), p + 1);
    return static_cast<int>(after - (m_displayStarts.begin() + 1));
}

int CUnicodeEditLayout::GetTextPosition(int p) const {
    const int n = static_cast<int>(m_text.size());
    if (!m_wrap)
        return Clamp(p, 0, n);
    return Clamp(p - GetLineOfPosition(p), 0, n);
}

int CUnicodeEditLayout::GetDisplayPosition(int t) const {
    const int n = static_cast<int>(m_text.size());
    t = Clamp(t, 0, n);
    if (!m_wrap || m_starts.empty())
        return t;
    if (t == n)
        return GetLastPosition();
    auto holder = std::upper_bound(m_starts.begin(), m_starts.end(), t) - 1;
    return t + static_cast<int>(holder - m_starts.begin());
}

int CUnicodeEditLayout::GetEndOfText() const {
    const int n = static_cast<int>(m_text.size());
    if (!m_wrap || n == 0)
        return n;
    return n + GetLineCount() - 1;
}

int CUnicodeEditLayout::GetLastPosition() const {
    const int n = static_cast<int>(m_text.size());
    if (m_wrap && n > 0 && m_text[n - 1] == kLineFeed)
        return n + GetLineCount();
    return GetEndOfText();
}

bool CUnicodeEditLayout::IsInsideCharacter(int t) const {
    const int n = static_cast<int>(m_text.size());
    if (t <= 0 || t >= n)
        return false;
    const WCHAR before = m_text[static_cast<size_t>(t - 1)];
    const WCHAR after = m_text[static_cast<size_t>(t)];
    return CUnicodeCharTypes::IsSurrogatePair(before, after) ||
           (before == kReturn && after == kLineFeed);
}

int CUnicodeEditLayout::GetPreviousCharacter(int t) const {
    t = Clamp(t, 0, static_cast<int>(m_text.size()));
    if (t == 0)
        return 0;
    return IsInsideCharacter(t - 1) ? t - 2 : t - 1;
}

int CUnicodeEditLayout::GetNextCharacter(int t) const {
    const int n = static_cast<int>(m_text.size());
    t = Clamp(t, 0, n);
    if (t == n)
        return n;
    return IsInsideCharacter(t + 1) ? t + 2 : t + 1;
}

int CUnicodeEditLayout::GetLineEnd(int line) const {
    if (line < 0 || line >= GetLineCount())
        return GetLineStart(line);
    const int start = m_starts[line];
    int end = start + m_lengths[line];
    // The paragraph's line end is its line feed (in the line when wrapped, behind it when
    // not) and a CR directly before it; a lone CR is a character of its own.
    bool feed = false;
    if (end > start && m_text[end - 1] == kLineFeed) {
        --end;
        feed = true;
    } else if (!m_wrap && end < static_cast<int>(m_text.size()) && m_text[end] == kLineFeed) {
        feed = true;
    }
    if (feed && end > start && m_text[end - 1] == kReturn)
        --end;
    return m_displayStarts[line] + (end - start);
}

int CUnicodeEditLayout::GetCaretPlace(int p, bool back) const {
    const int line = GetLineOfPosition(p);
    if (line < 0 || line >= GetLineCount())
        return p;
    const int end = GetLineEnd(line);
    if (p <= end) {
        // Never inside a surrogate pair: a line holds its pairs whole.
        if (p > GetLineStart(line) && IsInsideCharacter(GetTextPosition(p)))
            return back ? p - 1 : p + 1;
        return p;
    }
    if (back)
        return end;
    // Unwrapped, a text ending in a CR has no line behind it.
    return std::max(std::min(GetLineStart(line + 1), GetLastPosition()), end);
}

int CUnicodeEditLayout::GetParagraphLevel(int line) const {
    const int lines = GetLineCount();
    if (lines == 0)
        return 0;
    line = Clamp(line, 0, lines - 1);
    // Wrapped, a paragraph runs over lines up to the one ending in its line feed; unwrapped
    // each line is one.
    if (m_wrap)
        while (line > 0 && m_text[m_starts[line - 1] + m_lengths[line - 1] - 1] != kLineFeed)
            --line;
    const int n = static_cast<int>(m_text.size());
    for (int i = m_starts[line]; i < n && m_text[i] != kLineFeed; ++i) {
        // As the reordering classes it: a pair by its character.
        char32_t c = m_text[i];
        if (CUnicodeCharTypes::IsHighSurrogate(m_text[i]) && i + 1 < n &&
            CUnicodeCharTypes::IsLowSurrogate(m_text[i + 1]))
            c = 0x10000 + ((c - 0xD800u) << 10) + (m_text[i + 1] - 0xDC00u);
        const int type = BidiCharacterClass(c);
        if (type == CUnicodeCharTypes::bidiL)
            return 0;
        if (type == CUnicodeCharTypes::bidiR)
            return 1;
    }
    return 0;
}

// ---- Display order

void CEditDisplayLine::Build(const std::u16string& line, bool marker, bool bidi, int baseLevel) {
    m_text = line;
    m_marker = marker;
    m_classes.clear();
    m_indexMap.clear();
    m_levels.clear();
    m_markerSlot = marker ? static_cast<int>(line.size()) : -1;
    if (!bidi || (line.empty() && !marker)) {
        if (marker)
            m_text.push_back(EndMarker);
        return;
    }
    BidiReordering reordering;
    BidiReorder(line.data(), static_cast<int>(line.size()), reordering, baseLevel);
    m_text.assign(reordering.text.begin(), reordering.text.end());
    for (size_t j = 0; j < m_text.size(); ++j)
        if (reordering.levels[static_cast<size_t>(reordering.indexMap[j])] & 1)
            m_text[j] = BidiMirror(m_text[j]);
    m_classes = reordering.classes;
    m_indexMap = reordering.indexMap;
    m_levels.resize(m_indexMap.size());
    for (size_t j = 0; j < m_indexMap.size(); ++j)
        m_levels[j] = reordering.levels[static_cast<size_t>(m_indexMap[j])];
    if (!marker)
        return;
    // The marker is no part of the line's last character, as a mark would be: it stands
    // where the reordering puts a neutral that ends a line, on the base level, in its
    // direction: last on an even level, first on an odd one.
    const bool odd = (reordering.baseLevel & 1) != 0;
    const size_t slot = odd ? 0 : m_text.size();
    m_text.insert(slot, 1, EndMarker);
    m_classes.insert(m_classes.begin() + static_cast<std::ptrdiff_t>(slot),
                     odd ? CUnicodeCharTypes::bidiR : CUnicodeCharTypes::bidiL);
    m_indexMap.insert(m_indexMap.begin() + static_cast<std::ptrdiff_t>(slot),
                      static_cast<int>(line.size()));
    m_levels.insert(m_levels.begin() + static_cast<std::ptrdiff_t>(slot), reordering.baseLevel);
    m_markerSlot = static_cast<int>(slot);
}

int CEditDisplayLine::Boundary(int x) const {
    if (m_indexMap.empty())
        return Clamp(x, 0, static_cast<int>(m_text.size()));
    int found = -1;
    for (size_t j = 0; j < m_indexMap.size(); ++j)
        if (m_indexMap[j] == x)
            found = static_cast<int>(j);
    if (found < 0)
        return static_cast<int>(m_text.size());
    // The leading side of the character there, as a point on it is placed: its right side at
    // a right-to-left level (behind both units of a pair, which keeps its order), the left
    // one else. Numbers after right-to-left letters are drawn left to right.
    if (found < static_cast<int>(m_levels.size()) && (m_levels[found] & 1)) {
        if (found == 0 && m_marker && !m_text.empty() && m_text[0] == EndMarker)
            return 0;
        const bool pair = found + 1 < static_cast<int>(m_text.size()) &&
                          CUnicodeCharTypes::IsSurrogatePair(m_text[found], m_text[found + 1]);
        return found + (pair ? 2 : 1);
    }
    return found;
}

int CEditDisplayLine::BoundaryBehind(int x) const {
    if (m_indexMap.empty() || x <= 0)
        return Boundary(x);
    // The character before x: its first unit's slot (a pair keeps its order).
    int first = x - 1;
    int found = -1;
    for (size_t j = 0; j < m_indexMap.size(); ++j)
        if (m_indexMap[j] == first)
            found = static_cast<int>(j);
    if (found > 0 && m_indexMap[found - 1] == first - 1 &&
        CUnicodeCharTypes::IsSurrogatePair(m_text[found - 1], m_text[found])) {
        --first;
        --found;
    }
    if (found < 0)
        return Boundary(x);
    if (found < static_cast<int>(m_levels.size()) && (m_levels[found] & 1))
        return found;
    return found + (x - first);
}

int CEditDisplayLine::RemoveMarker(int boundary) const {
    return m_markerSlot >= 0 && boundary > m_markerSlot ? boundary - 1 : boundary;
}

void CEditDisplayLine::DropMarker() {
    if (m_markerSlot < 0)
        return;
    m_text.erase(static_cast<size_t>(m_markerSlot), 1);
    if (m_markerSlot < static_cast<int>(m_classes.size()))
        m_classes.erase(m_classes.begin() + m_markerSlot);
    if (m_markerSlot < static_cast<int>(m_indexMap.size()))
        m_indexMap.erase(m_indexMap.begin() + m_markerSlot);
    if (m_markerSlot < static_cast<int>(m_levels.size()))
        m_levels.erase(m_levels.begin() + m_markerSlot);
    m_markerSlot = -1;
    m_marker = false;
}

int CEditDisplayLine::CutHidden(int offset, int alignment) {
    const int size = static_cast<int>(m_text.size());
    offset = Clamp(offset, 0, size);
    const int from = alignment == 2 ? size - offset : 0;
    const int to = alignment == 2 ? size : offset;
    m_text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    for (std::vector<int>* slots : {&m_classes, &m_indexMap, &m_levels})
        if (static_cast<int>(slots->size()) >= to)
            slots->erase(slots->begin() + from, slots->begin() + to);
    return alignment == 2 ? 0 : offset;
}

// ---- Where the control draws

int EditFrame(bool border) {
    return border ? kBorderEdge : 0;
}

int EditLineTop(int line, int scroll, int h) {
    return kLinesTop + (line - scroll) * h;
}

int EditLineAt(int y, int scroll, int h) {
    if (h <= 0)
        return scroll;
    long long below = static_cast<long long>(y) - kLinesTop;
    if (y >= 0)
        below = std::max(below, 0LL);
    const long long lines = below >= 0 ? below / h : -((-below + h - 1) / h);
    return static_cast<int>(std::clamp<long long>(scroll + lines, INT_MIN, INT_MAX));
}

bool EditLineShown(int line, int scroll, int h, int bottom) {
    return line >= scroll && EditLineTop(line, scroll, h) + h <= bottom;
}

int EditTextStart(int alignment, int left, int right, int width) {
    if (alignment == 2)
        return right - width - kTextInset;
    if (alignment == 1)
        return (right - width - 2 * kTextInset) / 2 + kTextInset;
    return left + kTextInset;
}

// ---- The caret across its line

EditCaretPlacement PlaceEditCaret(const std::u16string& copy, bool atEnd, int v, int offset,
                                  int alignment, int left, int right,
                                  const EditMeasure& glyphWidth) {
    const int length = static_cast<int>(copy.size());
    const int available = right - left - 2 * kTextInset;
    v = Clamp(v, 0, length);
    auto width = [&](int from, int count) {
        from = Clamp(from, 0, length);
        count = Clamp(count, 0, length - from);
        return count ? glyphWidth(copy.data() + from, count) : 0;
    };
    EditCaretPlacement result;
    if (alignment == 2) {
        const int marker = atEnd ? 1 : 0;
        int visible = std::max(length - marker - std::max(offset, 0), 0);
        if (v > visible)
            visible = v;
        int measured = visible - v;
        if (v == 0 && length > 0 && copy[0] == CEditDisplayLine::EndMarker)
            ++measured;
        int w = width(v, measured);
        // Both counts stop at 0: a control too narrow for any character still ends.
        while (w > available && visible > 0 && measured > 0) {
            --visible;
            --measured;
            w = width(v, measured);
        }
        // The text from the caret to the line's visible end ends where the line does.
        result.x = EditTextStart(alignment, left, right, w);
        result.offset = std::max(length - visible - marker, 0);
        return result;
    }
    offset = Clamp(offset, 0, length);
    if (v < offset)
        offset = v;
    int w = width(offset, v - offset);
    // The offset never passes the caret.
    while (w > available && offset < v) {
        ++offset;
        w = width(offset, v - offset);
    }
    result.offset = offset;
    // Centred, the line is placed as drawn: from the offset on, without the end marker.
    int drawn = 0;
    if (alignment == 1) {
        std::u16string line = copy.substr(static_cast<size_t>(offset));
        if (atEnd)
            line.erase(std::remove(line.begin(), line.end(), CEditDisplayLine::EndMarker),
                       line.end());
        drawn = line.empty() ? 0 : glyphWidth(line.data(), static_cast<int>(line.size()));
    }
    result.x = EditTextStart(alignment, left, right, drawn) + w;
    return result;
}

// ---- Position from a point

int EditPositionFromPoint(const CUnicodeEditLayout& layout, int x, int y, int h, int scroll,
                          int offset, int alignment, int left, int right, bool bidi,
                          const EditMeasure& glyphWidth, bool* behind) {
    if (behind)
        *behind = false;
    const int lines = layout.GetLineCount();
    if (lines == 0)
        return 0;
    // The line drawn at y; the first or the last beyond them.
    int line = lines - 1;
    if (h > 0)
        line = Clamp(EditLineAt(y, scroll, h), 0, lines - 1);
    else if (y <= 0)
        line = 0;
    const int s = layout.GetLineStart(line);
    // Right of a paragraph's last line the caret goes before its line end.
    const int end = layout.GetLineEnd(line);
    const std::u16string shown = layout.GetShownText(line);

    // The line as it is drawn: in display order with the ordering on, its hidden slots cut
    // (at the left, or at the right when right-aligned), placed as the alignment places it.
    CEditDisplayLine display;
    display.Build(shown, bidi, bidi, bidi ? layout.GetParagraphLevel(line) : -1);
    display.DropMarker();
    const std::u16string& copy = display.m_text;
    const int size = static_cast<int>(copy.size());
    offset = Clamp(offset, 0, size);
    const int first = alignment == 2 ? 0 : offset;
    const int last = alignment == 2 ? size - offset : size;
    auto width = [&](int to) {
        return to > first ? glyphWidth(copy.data() + first, to - first) : 0;
    };
    if (first >= last)
        return layout.GetCaretPlace(std::min(s + first, end), true);
    const int whole = width(last);
    const int start = EditTextStart(alignment, left, right, whole);

    // The character drawn under the point (the first or the last one beyond the line's
    // ends), and whether the point is on its left half. A surrogate pair is one character.
    auto pairAt = [&](int j) {
        return j + 1 < last && CUnicodeCharTypes::IsSurrogatePair(copy[j], copy[j + 1]);
    };
    int slot = first;
    int slotEnd = first + (pairAt(first) ? 2 : 1);
    bool leftHalf = true;
    for (int from = start;;) {
        const int to = start + width(slotEnd);
        if (x < to || slotEnd >= last) {
            leftHalf = x < to ? x < from + (to - from) / 2 : false;
            break;
        }
        slot = slotEnd;
        slotEnd += pairAt(slotEnd) ? 2 : 1;
        from = to;
    }

    // The logical character there, whole, and the side of it the point is on: before it on
    // its leading half (the left one left to right, the right one at a right-to-left level).
    // With the ordering off a point on a character is before it, past the line's end behind it.
    const int index = display.m_indexMap.empty() ? slot : display.m_indexMap[slot];
    const int textStart = layout.GetLineTextStart(line);
    int before = textStart + index;
    if (layout.IsInsideCharacter(before))
        --before;
    const int after = layout.GetNextCharacter(before);
    bool leading = leftHalf;
    if (!bidi)
        leading = x < start + whole;
    else if (!display.m_levels.empty() && (display.m_levels[slot] & 1))
        leading = !leftHalf;
    const int column = (leading ? before : after) - textStart;
    if (behind)
        *behind = !leading;
    // A point on either half of a surrogate pair is before it.
    return layout.GetCaretPlace(std::min(s + std::max(column, 0), end), true);
}
