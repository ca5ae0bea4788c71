// Random script texts through both import targets: every stored line's size is the size
// of that line measured whole, and the lines are the ones recorded in ImportLines.txt.
//
// The texts mix Latin, Hebrew and Arabic letters, both kinds of digits, combining marks,
// direction marks, zero-width spaces, joiners and the word joiner, spaces, tabs, bold and
// italic codes, hard returns, markers, and font, locale and presenter groups, as an import
// stream carries them; a second set of cases is of Arabic letters and what decides how
// they join across a line (runs of zero-width spaces, joiners, the soft hyphen, the
// tilde), some in a width no line fills, half of them shaped by the platform's shaper
// instead of the system's own; a third set is of a wide alphabet of characters that take
// no room, letters of the scripts whose letters join and of others, mirrored characters,
// groups and supplementary characters (WideText); a fourth is of short sequences that try
// each way a joining may go from one character to the next, ended where a piece of a line
// ends (CellText); a fifth is of characters past U+FFFF (emoji and their joined
// sequences, flags, ideographs and mathematical letters) among Arabic, Hebrew, Latin,
// characters that take no room and marks, some in lines no text fills
// (SupplementaryText). No stored line is wider than its width (or holds more items than
// its count) unless it holds a single cluster or item. The units each import measures to
// fill its lines stay within the bound the growing line's cap sets, and are the units
// recorded for the case. Each case is a seed; its width (or character count for a column
// that wraps by count) and the bidirectional ordering follow from its number. Every case runs on
// the recording back end (fixed advances) and on the raster back end with the test fonts, whose
// real advances (shaping, marks that join, direction) a join can get wrong.
//
// To record the lines again (after a deliberate change of how lines break, or of what a
// growing line measures):
//   RAVLIN_WRITE_IMPORT_LINES=1 ctest --preset asan -R ImportLinesProperty
// rewrites tests/kolvane/scripts/ImportLines.txt and ImportMeasured.txt in the source tree.
// Each line of the first is "<target> <case> <line count> <hash>" (target sc or mc, then
// -rec or -ras for the back end; the hash is the FNV-1a hash of every line's units, each
// line ended by U+000A), then (but for CellText, a line a sequence) per stored line its
// length in units, for multi-column "<column>.<line>:<items>"; each line of the second is
// "<target> <case> <units measured>".

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/Presenter.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/LinesMeasuredWhole.h"
#include "kolvane/support/SingleColumnDoubles.h"
#include "platform/HostSettings.h"

namespace {

constexpr int kCases = 100; // per target and back end, of each alphabet
constexpr int kAlphabets = 5;
constexpr int kWidths[] = {60, 140, 260, 460};
// Joined letters: widths up to one that no line fills.
constexpr int kJoiningWidths[] = {60, 140, 460, 100000};

// SplitMix64: the same numbers on every library and machine. The seed is mixed first, so
// that neighbouring seeds do not give the same numbers one step apart.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(Mix(seed + 0x1234567ull)) {}
    uint64_t Next() { return Mix(m_state += 0x9E3779B97F4A7C15ull); }
    static uint64_t Mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    char16_t From(char16_t first, char16_t last) {
        return static_cast<char16_t>(first + Below(last - first + 1));
    }

private:
    uint64_t m_state;
};

std::u16string Group(char16_t opener, const std::u16string& data) {
    return opener + data + opener;
}

// A text of 20 to 239 units, in runs so that words and scripts hold together for a while.
std::u16string RandomText(uint64_t seed) {
    Random r(seed);
    const int length = 20 + r.Below(220);
    std::u16string text;
    while (static_cast<int>(text.size()) < length) {
        const int pick = r.Below(100);
        if (pick < 22) { // a Latin word
            for (int n = 1 + r.Below(8); n > 0; --n)
                text += r.Below(5) == 0 ? r.From(u'A', u'Z') : r.From(u'a', u'z');
        } else if (pick < 34) { // a Hebrew word, sometimes pointed
            for (int n = 1 + r.Below(7); n > 0; --n) {
                text += r.From(0x05D0, 0x05EA);
                if (r.Below(6) == 0)
                    text += r.From(0x05B0, 0x05B9);
            }
        } else if (pick < 44) { // an Arabic word, sometimes with a vowel mark
            for (int n = 1 + r.Below(7); n > 0; --n) {
                text += r.Below(2) == 0 ? r.From(0x0627, 0x063A) : r.From(0x0641, 0x064A);
                if (r.Below(6) == 0)
                    text += r.From(0x064B, 0x0652);
            }
        } else if (pick < 50) { // a number
            const bool indic = r.Below(3) == 0;
            for (int n = 1 + r.Below(5); n > 0; --n)
                text += indic ? r.From(0x0660, 0x0669) : r.From(u'0', u'9');
        } else if (pick < 66) {
            text += u' ';
        } else if (pick < 69) {
            text += u"\u0301\u0308\u05B4\u064E"[r.Below(4)]; // a mark after anything
        } else if (pick < 73) {
            text += r.Below(2) == 0 ? u'\u200E' : u'\u200F';
        } else if (pick < 79) {
            text += u"\u200B\u200B\u200C\u200D\u2060"[r.Below(5)];
        } else if (pick < 82) {
            text += u".,-:!?"[r.Below(6)];
        } else if (pick < 84) {
            text += u'\t';
        } else if (pick < 90) {
            text += u"\uF000\uF001\uF004\uF005"[r.Below(4)]; // bold and italic off and on
        } else if (pick < 93) {
            text += u'\uF100';
        } else if (pick < 94) {
            text += u'\uF101';
        } else if (pick < 97) {
            static const char16_t* const kFonts[] = {u"14\n1\nArial\n", u"28\n1\nArial\n",
                                                     u"20\n1\nDejaVu Sans\n",
                                                     u"24\n1\nNoto Sans Arabic\n"};
            text += Group(u'\uF200', kFonts[r.Below(4)]);
        } else if (pick < 99) {
            static const char16_t* const kLocales[] = {u"1037", u"1025", u"1033"};
            text += Group(u'\uF201', kLocales[r.Below(3)]);
        } else {
            text += Group(u'\uF300', r.Below(2) == 0 ? u"A" : u"Nobody");
        }
    }
    return text;
}

// A text of 20 to 339 units of Arabic letters and the characters that decide how they join
// across a line (zero-width spaces in runs, joiners, the soft hyphen, direction marks, marks),
// with spaces, Latin, digits, brackets and codes between.
std::u16string JoiningText(uint64_t seed) {
    Random r(seed);
    const int length = 20 + r.Below(320);
    std::u16string text;
    while (static_cast<int>(text.size()) < length) {
        const int pick = r.Below(100);
        if (pick < 30) { // Arabic letters, lam-alef among them
            for (int n = 1 + r.Below(6); n > 0; --n) {
                if (r.Below(8) == 0)
                    text += u"\u0644\u0627";
                else
                    text += r.Below(2) == 0 ? r.From(0x0627, 0x063A) : r.From(0x0641, 0x064A);
                if (r.Below(8) == 0)
                    text += r.From(0x064B, 0x0652);
            }
        } else if (pick < 45) { // zero-width spaces, a few or many
            for (int n = 1 + (r.Below(3) == 0 ? r.Below(30) : r.Below(3)); n > 0; --n)
                text += u'\u200B';
        } else if (pick < 55) {
            text += u"\u200C\u200D\u00AD\u2060\uFEFF\u200E\u200F~"[r.Below(8)];
        } else if (pick < 58) {
            text += u"\u0301\u064E\u0670"[r.Below(3)];
        } else if (pick < 70) {
            text += u' ';
        } else if (pick < 76) { // a Latin word
            for (int n = 1 + r.Below(6); n > 0; --n)
                text += r.From(u'a', u'z');
        } else if (pick < 80) {
            text += r.Below(2) == 0 ? r.From(0x0660, 0x0669) : r.From(u'0', u'9');
        } else if (pick < 84) {
            text += u".,()[]"[r.Below(6)];
        } else if (pick < 86) {
            text += u'\t';
        } else if (pick < 92) {
            text += u"\uF000\uF001\uF004\uF005"[r.Below(4)];
        } else if (pick < 93) {
            text += u'\uF101';
        } else if (pick < 97) {
            static const char16_t* const kFonts[] = {u"20\n1\nDejaVu Sans\n",
                                                     u"24\n1\nNoto Sans Arabic\n"};
            text += Group(u'\uF200', kFonts[r.Below(2)]);
        } else {
            static const char16_t* const kLocales[] = {u"1025", u"1033"};
            text += Group(u'\uF201', kLocales[r.Below(2)]);
        }
    }
    return text;
}

// A text of 20 to 339 units from a wide alphabet: characters that take no room (marks of
// several scripts, variation selectors and tags of both planes, the zero-width characters,
// direction marks and isolates, the soft hyphen), letters of the scripts whose letters
// join (Arabic with and without presentation forms, Syriac, N'Ko), Thai, Devanagari,
// Hebrew, Latin, both kinds of digits, brackets and mirrored characters, the tilde, tabs,
// markers, groups and supplementary characters, in runs of a kind or one by one.
std::u16string WideText(uint64_t seed) {
    static const std::u16string kNoRoom[] = {
        u"\u0301", u"\u0308", u"\u05B7", u"\u064E", u"\u0670",     u"\u093F",     u"\u094D",
        u"\u0E31", u"\u034F", u"\uFE0F", u"\uFE00", u"\U000E0100", u"\U000E0041", u"\u200B",
        u"\u200C", u"\u200D", u"\u2060", u"\uFEFF", u"\u200E",     u"\u200F",     u"\u061C",
        u"\u2066", u"\u2067", u"\u2068", u"\u2069", u"\u00AD"};
    static const char16_t kRanges[][2] = {{0x0628, 0x063A}, {0x0641, 0x064A}, {0x0750, 0x0756},
                                          {0x0710, 0x072C}, {0x07CA, 0x07EA}, {0x0E01, 0x0E2E},
                                          {0x0915, 0x0939}, {0x05D0, 0x05EA}, {u'a', u'z'},
                                          {u'0', u'9'},     {0x0660, 0x0669}};
    static const std::u16string kOthers[] = {u"(",
                                             u")",
                                             u"[",
                                             u"]",
                                             u"{",
                                             u"}",
                                             u"<",
                                             u">",
                                             u"\u00AB",
                                             u"\u00BB",
                                             u"~",
                                             u" ",
                                             u" ",
                                             u"\t",
                                             u"\uF101",
                                             u"\U0001F600",
                                             u"\U00020000",
                                             u"\uF000",
                                             u"\uF005",
                                             u"\uF200"
                                             u"24\n1\nNoto Sans Arabic\n\uF200",
                                             u"\uF201"
                                             u"1025\uF201",
                                             u"\uF300"
                                             u"A\uF300"};
    Random r(seed);
    const int length = 20 + r.Below(320);
    const bool oneByOne = r.Below(3) == 0;
    std::u16string text;
    while (static_cast<int>(text.size()) < length) {
        const int pick = r.Below(100);
        const int run = oneByOne ? 1 : 1 + r.Below(6);
        if (pick < 35) {
            for (int n = run; n > 0; --n)
                text += kNoRoom[r.Below(static_cast<int>(std::size(kNoRoom)))];
        } else if (pick < 75) {
            const auto& range = kRanges[r.Below(static_cast<int>(std::size(kRanges)))];
            for (int n = run; n > 0; --n)
                text += r.From(range[0], range[1]);
        } else {
            text += kOthers[r.Below(static_cast<int>(std::size(kOthers)))];
        }
    }
    return text;
}

// A character past U+FFFF, as its two units.
std::u16string Pair(char32_t c) {
    c -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

// A text of 20 to 339 units of characters past U+FFFF (emoji, with a skin tone, a
// variation selector or a keycap, and joined by the joiner; flags, and a regional
// indicator alone; ideographs of the second plane; mathematical letters; now and then a
// lone surrogate), Arabic and Hebrew words with and without marks, Latin words, digits,
// runs of characters that take no room (a few, or past the growing line's cap), marks
// after anything, spaces, style codes and hard returns; and lines of the kind of "an
// emoji, Arabic words, an emoji joined to a letter, many zero-width spaces, a letter".
std::u16string SupplementaryText(uint64_t seed) {
    static const std::u16string kEmoji[] = {u"😀",        u"👨‍👩", u"👨‍👩‍👧",
                                            u"👍🏽", u"❤️",      u"🏳️‍🌈",
                                            u"1️⃣",  u"🇺🇸",          u"🇯🇵",
                                            u"🇦"};
    Random r(seed);
    const int length = 20 + r.Below(320);
    std::u16string text;
    while (static_cast<int>(text.size()) < length) {
        const int pick = r.Below(100);
        if (pick < 18) {
            text += kEmoji[r.Below(static_cast<int>(std::size(kEmoji)))];
        } else if (pick < 24) {
            for (int n = 1 + r.Below(4); n > 0; --n)
                text += Pair(0x20000 + static_cast<char32_t>(r.Below(0xA6D0)));
        } else if (pick < 29) {
            for (int n = 1 + r.Below(6); n > 0; --n)
                text += Pair(0x1D400 + static_cast<char32_t>(r.Below(0x3FF)));
        } else if (pick < 41) { // an Arabic word, sometimes with a vowel mark
            for (int n = 1 + r.Below(7); n > 0; --n) {
                text += r.Below(2) == 0 ? r.From(0x0627, 0x063A) : r.From(0x0641, 0x064A);
                if (r.Below(6) == 0)
                    text += r.From(0x064B, 0x0652);
            }
        } else if (pick < 48) { // a Hebrew word, sometimes pointed
            for (int n = 1 + r.Below(7); n > 0; --n) {
                text += r.From(0x05D0, 0x05EA);
                if (r.Below(6) == 0)
                    text += r.From(0x05B0, 0x05B9);
            }
        } else if (pick < 56) { // characters that take no room, a few or past the cap
            for (int n = 1 + (r.Below(4) == 0 ? r.Below(60) : r.Below(3)); n > 0; --n)
                text += u"​​​‌‍⁠﻿‎‏"[r.Below(9)];
        } else if (pick < 60) {
            static const std::u16string kMarks[] = {u"́", u"َ", u"ַ", u"️", u"⃣", u"🏻"};
            text += kMarks[r.Below(static_cast<int>(std::size(kMarks)))];
        } else if (pick < 74) {
            text += u' ';
        } else if (pick < 84) { // a Latin word
            for (int n = 1 + r.Below(8); n > 0; --n)
                text += r.From(u'a', u'z');
        } else if (pick < 87) {
            for (int n = 1 + r.Below(4); n > 0; --n)
                text += r.Below(3) == 0 ? r.From(0x0660, 0x0669) : r.From(u'0', u'9');
        } else if (pick < 92) {
            text += u""[r.Below(4)];
        } else if (pick < 94) {
            text += u'';
        } else if (pick < 95) {
            text += r.Below(2) == 0 ? r.From(0xD800, 0xDBFF) : r.From(0xDC00, 0xDFFF);
        } else {
            text += u"👨‍👩 مرحبا "
                    u"بالعالم 👨‍👩ث";
            text += std::u16string(static_cast<size_t>(20 + r.Below(30)), u'​');
            text += u"ب ";
        }
    }
    return text;
}

bool BidiFor(int index) {
    return (index / 4) % 2 == 1;
}

// Half the cases past the first alphabet's are shaped by the platform's
// shaper instead of the system's own Arabic shaper.
bool PlatformShapesFor(int index) {
    return index >= kCases && (index / 8) % 2 == 1;
}

// Every way a joining may go from one character to the next, in every ordering and shaper
// mode: each sequence is a character of a kind a joining starts from (a letter the system's
// Arabic shaper gives its forms, other joining letters, the joiner, a character shaped in
// ways not known here, a letter that starts a word of another script, a plain one), a few
// characters a joining may reach across or none, then a character of any kind, ended by
// what ends a piece of a line there (a space or another break, an event, a style code, a
// letter that joins then an event) or by nothing. The cases of one mode share the sequences
// out between them.
struct Cells {
    std::vector<std::u16string> from = {u"\u0628", u"\u0627", u"\u06CC", u"\u0640", u"\uFE91",
                                        u"\u200D", u"\u2002", u"\u0600", u"\u0712", u"\u0915",
                                        u"\u0750", u"a",      u"\u200C"};
    std::vector<std::u16string> across = {u"",        u"~",       u"\u064E",
                                          u"\u200B",  u"\u0301",  u"~\u200B",
                                          u"~\u064E", u"~\u0301", u"\u200B\u0301"};
    std::vector<std::u16string> next = {u"~",      u"\u064E", u"\u0670", u"\u200B", u"\u200F",
                                        u"\u0301", u"\u05B7", u"\uFE0F", u"\u093F"};
    std::vector<std::u16string> ends = {u"",
                                        u" ",
                                        u"\u200B",
                                        u"\u2002",
                                        u"\uF001",
                                        u"\uF000",
                                        u"\uF303P\nx\n1A\uF303",
                                        u"\u0628\uF303P\nx\n1A\uF303"};
    Cells() { next.insert(next.begin(), from.begin(), from.end()); }
    size_t Count() const { return from.size() * across.size() * next.size() * ends.size(); }
    std::u16string At(size_t i) const {
        const std::u16string& end = ends[i % ends.size()];
        i /= ends.size();
        const std::u16string& second = next[i % next.size()];
        i /= next.size();
        const std::u16string& run = across[i % across.size()];
        i /= across.size();
        return from[i] + run + second + end;
    }
};

std::u16string CellText(int index) {
    static const Cells cells;
    // This case's place among the cases of its mode, and how many those are.
    const auto mode = [](int i) { return BidiFor(i) * 2 + PlatformShapesFor(i); };
    int place = 0;
    int cases = 0;
    for (int i = 3 * kCases; i < 4 * kCases; ++i) {
        if (mode(i) != mode(index))
            continue;
        place += i < index ? 1 : 0;
        ++cases;
    }
    // A line each, so that what one sequence leaves unsettled does not hide another's
    // sizes, in the plain style, after a space or a word of one kind or another.
    static const std::u16string kBefore[] = {u"", u"a ", u"\u05D0 ", u"\u0628 "};
    std::u16string text;
    for (size_t i = static_cast<size_t>(place); i < cells.Count(); i += static_cast<size_t>(cases))
        text += u"\uF000" + kBefore[i / cells.ends.size() % std::size(kBefore)] + cells.At(i) +
                u"\uF100";
    return text;
}

// The cases past the first alphabet's are of joined letters, then of the wide alphabet,
// then of joinings tried a character at a time.
std::u16string TextFor(int index) {
    const auto seed = static_cast<uint64_t>(index);
    switch (index / kCases) {
        case 0:
            return RandomText(seed);
        case 1:
            return JoiningText(seed);
        case 2:
            return WideText(seed);
        case 3:
            return CellText(index);
        default:
            return SupplementaryText(seed);
    }
}

// The joinings tried a character at a time: mostly in lines no text fills.
constexpr int kCellWidths[] = {1000000, 100000, 460, 1000000};
// Characters past U+FFFF: widths that lines fill, and one no line fills.
constexpr int kSupplementaryWidths[] = {164, 230, 600, 100000};

int WidthFor(int index) {
    switch (index / kCases) {
        case 0:
            return kWidths[index % 4];
        case 1:
        case 2:
            return kJoiningWidths[index % 4];
        case 3:
            return kCellWidths[index % 4];
        default:
            return kSupplementaryWidths[index % 4];
    }
}

void CheckMeasured(const std::string& target, int index, const std::u16string& text,
                   long long measured) {
    EXPECT_LE(measured, kImportMeasuredPerUnit * static_cast<long long>(text.size() + 16))
        << target << " case " << index << " measured " << measured << " units for " << text.size();
}

// The clusters of a run of characters, as the character break iterator finds them.
int Clusters(const std::u16string& run) {
    if (run.empty())
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!it || U_FAILURE(status))
        return static_cast<int>(run.size());
    const icu::UnicodeString text(run.data(), static_cast<int32_t>(run.size()));
    it->setText(text);
    int clusters = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        ++clusters;
    return clusters;
}

// The clusters and items of a single-column line, its style codes and the data of its
// groups aside; a code parts the characters either side of it, as a line's cuts do.
int Positions(const std::u16string& line) {
    int positions = 0;
    std::u16string run;
    for (size_t i = 0; i < line.size(); ++i) {
        const char16_t u = line[i];
        if (u < 0xF000 || u > 0xF3FF) {
            run += u;
            continue;
        }
        positions += Clusters(run);
        run.clear();
        if (u >= 0xF200) { // a group, to the same code
            const size_t end = line.find(u, i + 1);
            i = end == std::u16string::npos ? line.size() : end;
            positions += u >= 0xF300 ? 1 : 0;
        } else if (u >= 0xF100) {
            ++positions;
        }
    }
    return positions + Clusters(run);
}

// The clusters and items of a multi-column line.
int Positions(const CMCItemArray& items) {
    int positions = 0;
    std::u16string run;
    for (const CMCItem& item : items) {
        if (!item.IsControl() && !item.IsString()) {
            run += static_cast<char16_t>(item.GetChar());
            continue;
        }
        positions += Clusters(run) + 1;
        run.clear();
    }
    return positions + Clusters(run);
}

uint32_t Hash(const std::u16string& units) {
    uint32_t h = 2166136261u;
    for (char16_t u : units) {
        h = (h ^ (u & 0xFF)) * 16777619u;
        h = (h ^ (u >> 8)) * 16777619u;
    }
    return h;
}

// One stored line: where it is and what it holds.
struct Line {
    int column = 0;
    int line = 0;
    std::u16string units;
    size_t length = 0; // units, or items of a multi-column line
};

std::string Describe(const std::string& target, int index, const std::vector<Line>& lines) {
    std::u16string all;
    for (const Line& l : lines)
        all += l.units + u'\n';
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", Hash(all));
    std::ostringstream out;
    out << target << ' ' << index << ' ' << lines.size() << ' ' << hash;
    if (index / kCases == 3)
        return out.str(); // a line a sequence: the hash alone
    for (const Line& l : lines) {
        out << ' ';
        if (target.rfind("mc", 0) == 0)
            out << l.column << '.' << l.line << ':';
        out << l.length;
    }
    return out.str();
}

// A file of this test's fixtures in the source tree.
std::string SourceFile(const char* name) {
    const char* source = std::getenv("RAVLIN_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/kolvane/scripts/" + name;
}

std::string FixturePath() {
    return SourceFile("ImportLines.txt");
}

bool Writing() {
    return std::getenv("RAVLIN_WRITE_IMPORT_LINES") != nullptr;
}

// The recorded lines of every case, by target and case.
std::map<std::pair<std::string, int>, std::string> Recorded() {
    std::map<std::pair<std::string, int>, std::string> recorded;
    std::ifstream in(FixturePath());
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        std::string target;
        int index = -1;
        if (fields >> target >> index)
            recorded[{target, index}] = text;
    }
    return recorded;
}

// Writes the cases of one target into the fixture, keeping the other target's.
void Record(const std::string& target, const std::vector<std::string>& described) {
    std::map<std::pair<std::string, int>, std::string> recorded = Recorded();
    for (auto it = recorded.begin(); it != recorded.end();)
        it = it->first.first == target ? recorded.erase(it) : std::next(it);
    for (const std::string& d : described) {
        std::istringstream fields(d);
        std::string t;
        int index = -1;
        fields >> t >> index;
        recorded[{t, index}] = d;
    }
    std::ofstream out(FixturePath(), std::ios::trunc);
    for (const auto& [key, text] : recorded)
        out << text << '\n';
    ASSERT_TRUE(out.good()) << FixturePath();
}

// Lines stored with a size other than the line measured whole, as (target, case, column,
// line): none since the measure of a growing line was mended; a listed line whose sizes
// agree must leave the list.
const std::set<std::tuple<std::string, int, int, int>> kStoredSizeDiffers = {};

void CheckStoredSize(const std::string& target, int index, const Line& line, CSize stored,
                     CSize whole) {
    if (kStoredSizeDiffers.count({target, index, line.column, line.line}) != 0) {
        EXPECT_NE(stored, whole) << target << " case " << index << " column " << line.column
                                 << " line " << line.line << " now matches: take it off the list";
        return;
    }
    EXPECT_EQ(stored, whole) << target << " case " << index << " column " << line.column << " line "
                             << line.line << " (stored " << stored.cx << "x" << stored.cy
                             << ", whole " << whole.cx << "x" << whole.cy << ")";
}

std::string MeasuredPath() {
    return SourceFile("ImportMeasured.txt");
}

// The units each case measured when it was recorded, by target and case.
std::map<std::pair<std::string, int>, long long> RecordedMeasured() {
    std::map<std::pair<std::string, int>, long long> recorded;
    std::ifstream in(MeasuredPath());
    std::string target;
    int index = -1;
    long long units = 0;
    while (in >> target >> index >> units)
        recorded[{target, index}] = units;
    return recorded;
}

// The units measured to fill each case's lines are those recorded. More means a rule that
// lets a growing line settle was lost. Fewer means the line now settles where it did not:
// the sizes above show that safe only where the test fonts measure a joining apart from
// its parts, so such a change is made on purpose, and recorded again.
void CompareOrRecordMeasured(const std::string& target, const std::vector<long long>& measured) {
    std::map<std::pair<std::string, int>, long long> recorded = RecordedMeasured();
    if (Writing()) {
        for (auto it = recorded.begin(); it != recorded.end();)
            it = it->first.first == target ? recorded.erase(it) : std::next(it);
        for (size_t i = 0; i < measured.size(); ++i)
            recorded[{target, static_cast<int>(i)}] = measured[i];
        std::ofstream out(MeasuredPath(), std::ios::trunc);
        for (const auto& [key, units] : recorded)
            out << key.first << ' ' << key.second << ' ' << units << '\n';
        ASSERT_TRUE(out.good()) << MeasuredPath();
        return;
    }
    for (size_t i = 0; i < measured.size(); ++i) {
        const auto it = recorded.find({target, static_cast<int>(i)});
        ASSERT_NE(it, recorded.end())
            << target << " case " << i << " has no units recorded in " << MeasuredPath();
        EXPECT_EQ(measured[i], it->second)
            << target << " case " << i << " measured other than the units recorded";
    }
}

void CompareOrRecord(const std::string& target, const std::vector<std::string>& described) {
    if (Writing()) {
        Record(target, described);
        return;
    }
    const auto recorded = Recorded();
    ASSERT_FALSE(recorded.empty()) << "no lines recorded in " << FixturePath();
    for (size_t i = 0; i < described.size(); ++i) {
        const auto it = recorded.find({target, static_cast<int>(i)});
        ASSERT_NE(it, recorded.end()) << target << " case " << i << " is not recorded";
        EXPECT_EQ(described[i], it->second) << "the lines of " << target << " case " << i;
    }
}

class ImportLinesProperty : public ::testing::TestWithParam<ScreenBackEnd> {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{GetParam(), 800, 600});
        manager = StartUnicodeManager(0);
    }
    void TearDown() override {
        manager->SetBIDIEnabled(0);
        manager->SetWindowsComplexLanguageHandling(0);
    }
    std::string Target(const char* kind) {
        return std::string(kind) + (GetParam() == ScreenBackEnd::Raster ? "-ras" : "-rec");
    }
    // The setting itself: drawing reports the ordering off while the platform shapes.
    void Bidi(bool on) {
        if (manager->IsBIDIEnabled(0) != (on ? 1 : 0))
            manager->SetBIDIEnabled(on ? 1 : 0);
    }
    void Shaping(int index) {
        const int platform = PlatformShapesFor(index) ? 1 : 0;
        if (manager->WindowsComplexLanguageHandlingEnabled() != platform)
            manager->SetWindowsComplexLanguageHandling(platform);
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
};

} // namespace

TEST_P(ImportLinesProperty, SingleColumn) {
    const std::string name = Target("sc");
    std::vector<std::string> described;
    std::vector<long long> measured;
    for (int index = 0; index < kAlphabets * kCases; ++index) {
        Bidi(BidiFor(index));
        Shaping(index);
        FakeSCOwner owner;
        owner.table.CreateDefault(0, 180);
        owner.width = WidthFor(index);
        CFieldStore fields;
        const std::u16string text = TextFor(index);
        std::unique_ptr<CImportTarget> target(
            CSingleColumnText::CreateImportTarget(&owner, &fields));
        const long long before = GetImportMeasuredUnits();
        ASSERT_TRUE(target->Prepare(nullptr, 0).Success());
        ASSERT_TRUE(target->BeginText(100, 0x0409).Success());
        ASSERT_TRUE(target->WriteScriptFormatString(text.c_str()).Success()) << index;
        ASSERT_TRUE(target->EndText().Success());
        ASSERT_TRUE(target->Complete().Success());
        measured.push_back(GetImportMeasuredUnits() - before);
        CheckMeasured(name, index, text, measured.back());
        std::unique_ptr<CTextObject> result(target->DetachResult());
        auto* document = dynamic_cast<CSingleColumnText*>(result.get());
        ASSERT_NE(document, nullptr);

        std::vector<Line> lines;
        std::vector<CSize> stored;
        for (int i = 0; i < document->GetLineCount(); ++i) {
            const StringW& data = document->GetLine(i)->GetData();
            const size_t length = static_cast<size_t>(data.GetLength());
            lines.push_back(
                {0, i, std::u16string(static_cast<const WCHAR*>(data), length), length});
            stored.push_back(document->GetLine(i)->GetSize());
            EXPECT_TRUE(stored.back().cx <= owner.width || Positions(lines.back().units) <= 1)
                << name << " case " << index << " line " << i << " is " << stored.back().cx
                << " wide in " << owner.width;
        }
        described.push_back(Describe(name, index, lines));

        // Measured again whole: at width 0 nothing is cut or pulled.
        owner.width = 0;
        int rewrapped = 0;
        ASSERT_TRUE(document->ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0).Success());
        ASSERT_EQ(document->GetLineCount(), static_cast<int>(lines.size())) << index;
        for (int i = 0; i < document->GetLineCount(); ++i)
            CheckStoredSize(name, index, lines[static_cast<size_t>(i)],
                            stored[static_cast<size_t>(i)], document->GetLine(i)->GetSize());
    }
    CompareOrRecord(name, described);
    CompareOrRecordMeasured(name, measured);
}

TEST_P(ImportLinesProperty, MultiColumn) {
    const std::string name = Target("mc");
    std::vector<std::string> described;
    std::vector<long long> measured;
    for (int index = 0; index < kAlphabets * kCases; ++index) {
        Bidi(BidiFor(index));
        Shaping(index);
        TestOwner owner;
        owner.presenters.CreateDefault(0, 180);
        auto* presenter = new CPresenter;
        presenter->SetName(u"A");
        owner.presenters.AddPresenter(presenter);
        owner.layout.SetDefaultFont("Arial", 12, -1);
        // One case in five wraps its script column by a count of characters.
        const int column = owner.layout.GetScriptColumn();
        if (index % 5 == 4) {
            owner.layout.SetColumnWidth(column, 460);
            owner.layout.SetWrapCharCount(column, 8 + 8 * (index / 5 % 4));
        } else {
            owner.layout.SetColumnWidth(column, WidthFor(index));
        }
        CFieldStore fields;
        const std::u16string text = TextFor(index);
        std::unique_ptr<CImportTarget> target(
            CMultiColumnText::CreateImportTarget(&owner, &fields));
        const long long before = GetImportMeasuredUnits();
        ASSERT_TRUE(target->Prepare(nullptr, 0).Success());
        ASSERT_TRUE(target->BeginText(100, 0x0409).Success());
        ASSERT_TRUE(target->WriteScriptFormatString(text.c_str()).Success()) << index;
        ASSERT_TRUE(target->EndText().Success());
        ASSERT_TRUE(target->Complete().Success());
        measured.push_back(GetImportMeasuredUnits() - before);
        CheckMeasured(name, index, text, measured.back());
        std::unique_ptr<CMultiColumnText> document(
            static_cast<CMultiColumnText*>(target->DetachResult()));
        ASSERT_NE(document, nullptr);
        ASSERT_EQ(document->GetSectionCount(), 1);
        auto* section = static_cast<CMCTextSection*>(document->GetSection(0));

        // Every stored line measured whole, as the section measures its lines again.
        std::vector<Line> lines;
        ForEachLineMeasuredWhole(*document, [&](int c, int k, const CMCEntry& entry, CSize whole) {
            Line line{c, k, {}, static_cast<size_t>(entry.GetCharCount())};
            for (const CMCItem& item : entry.GetArray()) {
                if (item.IsString())
                    for (const WCHAR* s = item.GetString(); *s != 0; ++s)
                        line.units += static_cast<char16_t>(*s);
                else
                    line.units += static_cast<char16_t>(item.GetChar());
                line.units += u'\u0001'; // items apart
            }
            CheckStoredSize(name, index, line, entry.GetSize(), whole);
            EXPECT_TRUE(
                section->DataOfCountFitsInColumn(c, entry.GetCharCount(), entry.GetSize()) != 0 ||
                Positions(entry.GetArray()) <= 1)
                << name << " case " << index << " column " << c << " line " << k << " is "
                << entry.GetSize().cx << " wide";
            lines.push_back(std::move(line));
        });
        described.push_back(Describe(name, index, lines));
    }
    CompareOrRecord(name, described);
    CompareOrRecordMeasured(name, measured);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ImportLinesProperty,
                         ::testing::Values(ScreenBackEnd::Recording, ScreenBackEnd::Raster),
                         [](const auto& info) {
                             return info.param == ScreenBackEnd::Raster ? "Raster" : "Recording";
                         });
