/*
 * Searches a text for a pattern with "*" and "?" and returns a non-negative result for a match or
 * -1 for none. Prepare normalises both strings and hands them to MatchWild or MatchWords, which
 * cut the pattern at its stars and look for the segments from left to right. MatchWild takes most
 * segments as plain substrings through PlainSearch, while MatchWords holds them to word boundaries
 * through WordSearch. Both searches pass a segment with "?" to QuestionMark, which calls them back
 * with one "?" fewer.
 */
#include "tavrel/WildCard.h"

#include <string>

#include "platform/Crt.h"
#include "tavrel/UnicodeCharTypes.h"

namespace {

using Text = std::u16string;
using Search = int (*)(const Text& text, const Text& segment);

constexpr char16_t kStar = u'*';
constexpr char16_t kQuestion = u'?';
constexpr char16_t kQuote = u'"';

Text ToText(const WCHAR* s) {
    return s ? Text(s) : Text();
}

// Punctuation splits words as blanks do, so "case" is a whole word in "snake-case".
bool IsSeparator(WCHAR c) {
    return iswpunct(c) || iswspace(c) || iswcntrl(c);
}

bool IsWordStart(const Text& t, size_t p) {
    return p == 0 || IsSeparator(t[p - 1]);
}

bool IsWordEnd(const Text& t, size_t p) {
    return p >= t.size() || IsSeparator(t[p]);
}

// An index past the end leaves the text whole, so a "?" beyond the last unit uses up nothing:
// "ca?" is found in "ca".
Text Without(const Text& t, size_t index) {
    Text copy = t;
    if (index < copy.size())
        copy.erase(index, 1);
    return copy;
}

// A "?" stands for the unit q places after the start of the text, or after the start of
// a word that follows a separator; the position returned is the one in the shortened text.
int QuestionMark(const Text& t, const Text& s, Search search) {
    const size_t q = s.find(kQuestion);
    const Text rest = Without(s, q);
    // Dropping unit q from both sides makes "?" match anything: "c?t" in "cat" becomes "ct" in
    // "ct". Further question marks are still in rest, so search comes back here until none is
    // left.
    int r = search(Without(t, q), rest);
    if (r >= 0)
        return r;
    if (t.size() > s.size() && q + 3 < t.size()) {
        for (size_t i = 1; i + q + 2 < t.size(); ++i) {
            if (!IsSeparator(t[i]))
                continue;
            // For "c?t" in "a cat", q is 1 and the separator is at 1, so unit 3 goes and "ct" is
            // found at 2 in "a ct".
            r = search(Without(t, i + 1 + q), rest);
            if (r >= 0)
                return r;
        }
    }
    return -1;
}

int PlainSearch(const Text& t, const Text& s) {
    // find would report an empty segment at position 0; here it counts as no match.
    if (s.empty())
        return -1;
    if (s.find(kQuestion) != Text::npos)
        return QuestionMark(t, s, PlainSearch);
    const size_t p = t.find(s);
    return p == Text::npos ? -1 : static_cast<int>(p);
}

// A leading marker star lets the match begin inside a word, a trailing one lets it end
// inside a word.
int WordSearch(const Text& t, const Text& segment) {
    if (segment.empty())
        return -1;
    if (segment.find(kQuestion) != Text::npos)
        return QuestionMark(t, segment, WordSearch);
    Text s = segment;
    const bool anyStart = s.front() == kStar;
    if (anyStart)
        s.erase(0, 1);
    const bool anyEnd = !s.empty() && s.back() == kStar;
    if (anyEnd)
        s.pop_back();
    if (s.empty())
        return -1;
    // A hit that fails the boundary test does not end the search: "cat" in "concat cat" is
    // rejected at 3 and accepted at 7.
    for (size_t p = t.find(s); p != Text::npos; p = t.find(s, p + 1)) {
        if ((anyStart || IsWordStart(t, p)) && (anyEnd || IsWordEnd(t, p + s.size())))
            return static_cast<int>(p);
    }
    return -1;
}

// The match goes on in the text after a found segment; the segment's position counts
// only when the rest of the pattern matches too.
int Continue(int (*match)(const Text&, const Text&), const Text& t, size_t from,
             const Text& pattern, int found) {
    // A failure in the remainder is final, as no later hit of the segment is tried.
    const Text after = from < t.size() ? t.substr(from) : Text();
    return match(after, pattern) >= 0 ? found : -1;
}

int MatchWild(const Text& t, const Text& p) {
    const size_t star = p.find(kStar);
    if (star == Text::npos)
        return PlainSearch(t, p);
    if (star > 0) {
        // The leading segment must begin at a word start but may end inside a word.
        const int r = WordSearch(t, p.substr(0, star) + kStar);
        if (r < 0)
            return -1;
        // The star stays at the front of the remaining pattern, so the next segment may begin
        // anywhere in the remaining text. With "read*txt" on "readme.txt", "*txt" is matched
        // against "me.txt" and the result is 0.
        return Continue(MatchWild, t, r + star, p.substr(star), r);
    }
    const size_t first = p.find_first_not_of(kStar);
    // Nothing but stars matches any text, even an empty one; the 1 says "matched" and is not a
    // position.
    if (first == Text::npos)
        return 1;
    const Text rest = p.substr(first);
    const size_t next = rest.find(kStar);
    if (next == Text::npos)
        return PlainSearch(t, rest);
    const int r = PlainSearch(t, rest.substr(0, next));
    if (r < 0)
        return -1;
    return Continue(MatchWild, t, r + next, rest.substr(next), r);
}

// Takes the same path as MatchWild, but a pattern end without a star must fall on a word boundary:
// "*at" is found in "cat" and not in "cater", where MatchWild accepts both.
int MatchWords(const Text& t, const Text& p) {
    const size_t star = p.find(kStar);
    if (star == Text::npos)
        return WordSearch(t, p);
    if (star > 0) {
        const int r = WordSearch(t, p.substr(0, star) + kStar);
        if (r < 0)
            return -1;
        return Continue(MatchWords, t, r + star, p.substr(star), r);
    }
    const size_t first = p.find_first_not_of(kStar);
    if (first == Text::npos)
        return 1;
    const Text rest = p.substr(first);
    const size_t next = rest.find(kStar);
    if (next == Text::npos)
        return WordSearch(t, kStar + rest);
    const int r = WordSearch(t, kStar + rest.substr(0, next) + kStar);
    if (r < 0)
        return -1;
    return Continue(MatchWords, t, r + next, rest.substr(next), r);
}

int Prepare(const WCHAR* text, const WCHAR* pattern, int caseSensitive,
            int (*match)(const Text&, const Text&)) {
    Text t = ToText(text);
    Text p;
    // Quotes are dropped from the pattern only; in the text they remain and act as separators. A
    // null or fully quoted-away pattern ends up empty and matches nothing.
    for (char16_t c : ToText(pattern))
        if (c != kQuote)
            p += c;
    if (!caseSensitive) {
        for (char16_t& c : t)
            c = CUnicodeCharTypes::MakeUpper(c);
        for (char16_t& c : p)
            c = CUnicodeCharTypes::MakeUpper(c);
    }
    return match(t, p);
}

} // namespace

int IsWildCardString(const WCHAR* text) {
    const Text t = ToText(text);
    return t.find_first_of(u"*?") != Text::npos;
}

int MatchWildCardString(const WCHAR* text, const WCHAR* pattern, int caseSensitive) {
    return Prepare(text, pattern, caseSensitive, MatchWild);
}

// Stars and question marks keep their special meaning here too; the difference from
// MatchWildCardString is the whole-word rule.
int MatchNonWildCardString(const WCHAR* text, const WCHAR* searchText, int caseSensitive) {
    return Prepare(text, searchText, caseSensitive, MatchWords);
}
