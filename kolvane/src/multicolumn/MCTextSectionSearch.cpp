// CMCTextSection: searching for typed text, spell-check words, search-hit words, camera
// cards, shot lines and embedded controls. Every walk visits a column's line only at a
// multiple of the column's line spacing and only where the column has an entry with
// items; lines are the outer loop and columns the inner one.

#include <algorithm>
#include <cwctype>
#include <vector>

#include "kolvane/CGTextEvent.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/UserTextEvent.h"

namespace {

// Works on one UTF-16 unit at a time, by the C library's current locale.
WCHAR Upper(WCHAR ch) {
    return static_cast<WCHAR>(std::towupper(static_cast<wint_t>(ch)));
}

// A search pattern split into units: a character (a hard return and a marker included)
// or a presenter change with its name, and the units where the pattern's lines start.
struct Pattern {
    // For a presenter change ch stays 0 and the name is not kept; MayHaveString compares the name
    // from the raw pattern text.
    struct Unit {
        WCHAR ch = 0;
        bool presenter = false;
    };
    // unit is the index of the first unit on the new line, or of the hard return itself when
    // byHardReturn is set. That return still belongs to the line above, which is why End takes one
    // off.
    struct LineStart {
        int unit = 0;
        bool byHardReturn = false;
    };
    std::vector<Unit> units;
    std::vector<LineStart> lineStarts;
    int used = 0;   // the line starts that move the match onto further lines
    int length = 0; // in UTF-16 units
    bool endsWithPresenter = false;

    static bool IsHardReturn(const Unit& u) { return !u.presenter && u.ch == MC_HARD_RETURN; }
    static bool IsMarker(const Unit& u) { return !u.presenter && u.ch == MC_MARKER; }

    // False for a presenter change without its closing code.
    bool Parse(const WCHAR* text) {
        // Appends to units and lineStarts without clearing them, so each Pattern is parsed once.
        // An empty text succeeds with no units, and callers have to test for that before
        // MayStartAt reads the first one.
        if (text == nullptr)
            return false;
        for (int i = 0; text[i] != 0;) {
            Unit unit;
            if (text[i] == MC_PRESENTER) {
                // The name lies between two equal codes. The pair and the name become one unit,
                // just as a presenter change is one item in an entry.
                int close = i + 1;
                while (text[close] != 0 && text[close] != MC_PRESENTER)
                    ++close;
                if (text[close] == 0)
                    return false;
                unit.presenter = true;
                i = close + 1;
            } else {
                unit.ch = text[i];
                ++i;
            }
            units.push_back(unit);
            length = i;
        }
        // An opening code without its partner has already been refused, so a presenter code in
        // last place can only be a closing one.
        endsWithPresenter = length > 0 && text[length - 1] == MC_PRESENTER;
        for (int k = 0; k < static_cast<int>(units.size()); ++k) {
            const Unit& u = units[static_cast<size_t>(k)];
            const Unit* prev = k > 0 ? &units[static_cast<size_t>(k - 1)] : nullptr;
            if (IsHardReturn(u)) {
                lineStarts.push_back({k, true});
            } else if (IsMarker(u) || u.presenter) {
                // The match's first line starts where the match does.
                if (prev != nullptr && !IsHardReturn(*prev) && !prev->presenter)
                    lineStarts.push_back({k, false});
            } else if (prev != nullptr && prev->presenter) {
                // Text after a presenter change is on the next line, so the character after the
                // change opens one without a hard return.
                lineStarts.push_back({k, false});
            }
        }
        used = static_cast<int>(lineStarts.size());
        if (used > 0) {
            const int last = static_cast<int>(units.size()) - 1;
            const Unit& u = units.back();
            // A line start on the very last unit has no text after it, so the match does not move
            // on to that line. For A, B and a hard return, used drops from 1 to 0 and End stays on
            // the starting line, three units on.
            const bool lastStarts = lineStarts.back().unit == last;
            const bool afterReturn = (IsMarker(u) || u.presenter) && last > 0 &&
                                     IsHardReturn(units[static_cast<size_t>(last - 1)]);
            if (lastStarts || afterReturn)
                --used;
        }
        return true;
    }

    // The end of a match that starts at `at` in a column of the spacing given.
    CMCCursor End(const CMCCursor& at, int spacing) const {
        CMCCursor end = at;
        for (int k = 0; k < used; ++k) {
            end.line += 1;
            end.line = (end.line + spacing - 1) / spacing * spacing;
        }
        // On a single line the end is the start plus the pattern's length. Over several lines only
        // the units on the last one count: for A, B, a hard return, C and D there are 5 units and
        // the return is unit 2, so the offset is 5 - 2 - 1 = 2, just past D.
        if (used == 0) {
            end.offset = length + at.offset;
        } else {
            const LineStart& last = lineStarts[static_cast<size_t>(used - 1)];
            end.offset = static_cast<int>(units.size()) - last.unit - (last.byHardReturn ? 1 : 0);
        }
        // length counts each unit of the presenter's name, but in the entry the change is one
        // item, so the offset just past it is 1.
        if (endsWithPresenter)
            end.offset = 1;
        return end;
    }
};

// A presenter change is stored as a string item that begins with the code, with the name after it.
bool IsPresenterItem(const CMCItem& item) {
    return item.IsString() && item.GetCode() == MC_PRESENTER;
}

// Matches a control held as a single character; string items that carry the same code don't count.
bool IsSimple(const CMCItem& item, WCHAR code) {
    return !item.IsString() && item.IsControl() && item.GetChar() == code;
}

// b points into the pattern and is bounded by bLength, not by a zero. Both names have to end
// together: a stored "Ann" fails against "Anna" when a runs out, and "Anna" fails against "Ann" at
// the final test.
bool SameNameNoCase(const WCHAR* a, const WCHAR* b, int bLength) {
    int i = 0;
    for (; i < bLength; ++i) {
        if (a[i] == 0 || Upper(a[i]) != Upper(b[i]))
            return false;
    }
    return a[i] == 0;
}

// Where a match may start.
bool MayStartAt(const CMCItem& item, bool scriptColumn, const Pattern& pattern, int matchCase) {
    // Of the special items only hard returns, markers and presenter changes can begin a match, and
    // outside the script column only hard returns.
    if (item.IsString() || item.IsControl()) {
        const bool allowed =
            IsSimple(item, MC_HARD_RETURN) || IsSimple(item, MC_MARKER) || IsPresenterItem(item);
        if (!allowed || (!scriptColumn && !IsSimple(item, MC_HARD_RETURN)))
            return false;
    }
    const Pattern::Unit& first = pattern.units.front();
    if (first.presenter)
        return IsPresenterItem(item);
    if (item.IsString())
        return false;
    WCHAR ch = item.GetChar();
    // Only the item's character is raised to upper case, so without matchCase the pattern has to
    // arrive in upper case already. Control codes are compared as they are.
    if (!item.IsControl() && !matchCase)
        ch = Upper(ch);
    return ch == first.ch;
}

// Copies the items, so the gathered array can run over several lines without touching the entries.
void AppendItems(CMCItemArray& to, const CMCEntry& entry) {
    for (const CMCItem& item : entry.GetArray())
        to.Add(item);
}

} // namespace

// ---- Typed text.

int CMCTextSection::MayHaveString(const CMCItemArray& items, int start, int end,
                                  const WCHAR* pattern, int matchCase) {
    // i steps through items and p through pattern units, and they advance at different rates: a
    // presenter change named Ann takes five units of the pattern but one item. That is why the
    // loop header moves only i and each branch moves p itself.
    end = std::min(end, static_cast<int>(items.GetSize()));
    int i = start;
    for (int p = 0; pattern[p] != 0; ++i) {
        // Running out of items before the pattern ends is a failed match, which also covers a
        // pattern that would run past the section's last line.
        if (i < 0 || i >= end)
            return 0;
        const CMCItem& item = items[i];
        if (pattern[p] == MC_PRESENTER) {
            int close = p + 1;
            while (pattern[close] != 0 && pattern[close] != MC_PRESENTER)
                ++close;
            // The stored string's leading code is skipped before comparing. Names are compared
            // without regard to case even when matchCase is set.
            if (pattern[close] == 0 || !IsPresenterItem(item) ||
                !SameNameNoCase(item.GetString() + 1, pattern + p + 1, close - p - 1))
                return 0;
            p = close + 1;
        } else {
            if (item.IsString())
                return 0;
            WCHAR ch = item.GetChar();
            // As in MayStartAt, the pattern has to be in upper case when matchCase is 0.
            if (!item.IsControl() && !matchCase)
                ch = Upper(ch);
            if (ch != pattern[p])
                return 0;
            ++p;
        }
    }
    return 1;
}

namespace {

// The items of a match attempt: the entry's own, then those of the lines the pattern
// runs on to.
void GatherItems(CMCTextSection& section, int column, int line, int extraLines, CMCItemArray& out) {
    // The starting line's items come first, so an offset into its entry is also the index into
    // out. The callers rely on this when they pass that offset to MayHaveString.
    out.RemoveAll();
    const int spacing = std::max(1, section.GetLineSpacing(column));
    if (CMCEntry* entry = section.GetEntry(column, line))
        AppendItems(out, *entry);
    // Steps by the column's spacing, as Pattern::End does, so the text compared comes from the
    // lines the match end is counted over. A line without an entry adds nothing.
    for (int k = 1; k <= extraLines; ++k) {
        const int next = line + k * spacing;
        if (next >= section.GetLineCount())
            break;
        if (CMCEntry* entry = section.GetEntry(column, next))
            AppendItems(out, *entry);
    }
}

} // namespace

// Looks for the first match at or after position, and from the section's top when position lies in
// another section. The starting offset itself is tried, so a caller that wants the next match has
// to move position on first. On failure position and matchEnd keep their values.
int CMCTextSection::FindString(const WCHAR* pattern, int scriptColumnOnly, int matchCase,
                               CMCCursor& position, CMCCursor& matchEnd, int useLimit,
                               CMCCursor limit) {
    Pattern parsed;
    if (!parsed.Parse(pattern) || parsed.units.empty())
        return 0;
    const int me = GetSectionNumber();
    const int script = GetScriptColumn();
    const bool fromPosition = position.section == me;
    const int lines = GetLineCount();
    CMCItemArray items;
    for (int l = fromPosition ? std::max(0, position.line) : 0; l < lines; ++l) {
        if (useLimit && l > limit.line)
            return 0;
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            if (!ColumnEnabled(c) || (scriptColumnOnly && c != script))
                continue;
            const bool startLine = fromPosition && l == position.line;
            // Columns to the left are passed over on the starting line only; further down each
            // line is searched from column 0.
            if (startLine && c < position.column)
                continue;
            const int spacing = std::max(1, GetLineSpacing(c));
            CMCEntry* entry = EntryAt(c, l);
            if (l % spacing != 0 || entry == nullptr || entry->IsEmpty())
                continue;
            const int count = entry->GetCharCount();
            const int first = startLine && c == position.column ? std::max(0, position.offset) : 0;
            bool gathered = false;
            for (int o = first; o < count; ++o) {
                if (useLimit && l == limit.line && o > limit.offset)
                    return 0;
                // A cheap test of the first unit, so that most of the work of copying and
                // comparing lines is done only where a match could begin.
                if (!MayStartAt(entry->Item(o), c == script, parsed, matchCase))
                    continue;
                // The items depend on the line and column but not on the offset, so one copy
                // serves all the starts in this entry.
                if (!gathered) {
                    GatherItems(*this, c, l, parsed.used, items);
                    gathered = true;
                }
                if (MayHaveString(items, o, static_cast<int>(items.GetSize()), pattern,
                                  matchCase)) {
                    position = CMCCursor(me, c, l, o);
                    matchEnd = parsed.End(position, spacing);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// Walks lines, columns and offsets backwards, but each attempt still compares forwards, so a match
// may run on past the given position. Unlike FindString it never answers the given position
// itself, and the result can be passed straight back in to reach the match before it.
int CMCTextSection::FindPreviousString(const WCHAR* pattern, int scriptColumnOnly, int matchCase,
                                       CMCCursor& position, CMCCursor& matchEnd) {
    Pattern parsed;
    if (!parsed.Parse(pattern) || parsed.units.empty())
        return 0;
    const int me = GetSectionNumber();
    const int script = GetScriptColumn();
    const CMCCursor given = position;
    const bool fromPosition = given.section == me;
    const int lines = GetLineCount();
    CMCItemArray items;
    for (int l = fromPosition ? std::min(given.line, lines - 1) : lines - 1; l >= 0; --l) {
        for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c) {
            if (!ColumnEnabled(c) || (scriptColumnOnly && c != script))
                continue;
            const bool startLine = fromPosition && l == given.line;
            if (startLine && c > given.column)
                continue;
            const int spacing = std::max(1, GetLineSpacing(c));
            CMCEntry* entry = EntryAt(c, l);
            if (l % spacing != 0 || entry == nullptr || entry->IsEmpty())
                continue;
            const int count = entry->GetCharCount();
            // The given offset may be past the entry's end, so it is held to the last item.
            const int first =
                startLine && c == given.column ? std::min(given.offset, count - 1) : count - 1;
            bool gathered = false;
            for (int o = first; o >= 0; --o) {
                if (given == CMCCursor(me, c, l, o))
                    continue;
                if (!MayStartAt(entry->Item(o), c == script, parsed, matchCase))
                    continue;
                if (!gathered) {
                    GatherItems(*this, c, l, parsed.used, items);
                    gathered = true;
                }
                if (MayHaveString(items, o, static_cast<int>(items.GetSize()), pattern,
                                  matchCase)) {
                    position = CMCCursor(me, c, l, o);
                    matchEnd = parsed.End(position, spacing);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// ---- Spell-check words.

int CMCTextSection::GetNextSpellCheckWord(const CMCCursor& from, StringW& word,
                                          CMCCursor& wordStart, CMCCursor& wordEnd,
                                          int includeEventText, int& fromEventText) {
    // Finds the next word in the spell-checked columns and answers its start and the offset just
    // past its last letter. Passing wordEnd back as from continues with the following word.
    // wordStart is also written while searching, so it means something only when the answer is 1.
    word.Empty();
    const int me = GetSectionNumber();
    const bool fromPosition = from.section == me;
    const int lines = GetLineCount();
    std::vector<WCHAR> units;
    std::vector<bool> delimiters;
    for (int l = fromPosition ? std::max(0, from.line) : 0; l < lines; ++l) {
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            if (!ColumnEnabled(c) || !m_layout.GetSpellChecked(c))
                continue;
            const bool startLine = fromPosition && l == from.line;
            if (startLine && c < from.column)
                continue;
            const int spacing = std::max(1, GetLineSpacing(c));
            CMCEntry* entry = EntryAt(c, l);
            if (l % spacing != 0 || entry == nullptr || entry->IsEmpty())
                continue;
            units.clear();
            delimiters.clear();
            int eventText = 0;
            const CMCItem& head = entry->Item(0);
            // Only an event in the first item is looked into, and its text then replaces the
            // entry's items for this visit. Offsets in the result count along that joined text,
            // which fromEventText tells the caller.
            if (includeEventText && head.IsString() &&
                (head.GetCode() == MC_CG_EVENT || head.GetCode() == MC_USER_EVENT)) {
                // When neither cast succeeds the text stays empty, so there is no word here and
                // the search goes on.
                std::unique_ptr<CTextEvent> event(
                    CMultiColumnText::MakeTextEventFromData(head.GetString()));
                StringW text;
                if (auto* cg = dynamic_cast<CCGTextEvent*>(event.get())) {
                    for (int i = 0; i < cg->GetDataCount(); ++i)
                        text += cg->GetDataString(i) + u' ';
                } else if (auto* user = dynamic_cast<CUserTextEvent*>(event.get())) {
                    for (int i = 0; i < user->GetDataCount(); ++i)
                        text += user->GetDataString(i) + u' ';
                }
                for (int i = 0; i < text.GetLength(); ++i) {
                    const WCHAR ch = text[i];
                    units.push_back(ch);
                    delimiters.push_back(mcchAllowBreakBefore(ch) || mcchAllowBreakAfter(ch) ||
                                         (std::iswpunct(ch) && ch != u'\''));
                }
                eventText = 1;
            } else {
                // One unit per item, string items included, so that an index into units is also an
                // item offset in the entry.
                for (const CMCItem& item : entry->GetArray()) {
                    const WCHAR ch = item.GetCode();
                    units.push_back(ch);
                    // Controls and strings separate words, as does punctuation other than the
                    // apostrophe, which keeps "don't" whole.
                    delimiters.push_back(item.IsControl() || item.IsString() ||
                                         mcchAllowBreakBefore(ch) || mcchAllowBreakAfter(ch) ||
                                         (std::iswpunct(ch) && ch != u'\''));
                }
            }
            const int count = static_cast<int>(units.size());
            int i = startLine && c == from.column ? std::max(0, from.offset) : 0;
            // An offset other than 0 is taken to be inside or at the end of a word already
            // handled, and the rest of that word is passed over. In "don't stop." an offset of 5
            // is the space, so the next word is "stop", from 6 to 10.
            if (i > 0)
                while (i < count && !delimiters[static_cast<size_t>(i)])
                    ++i;
            wordStart = CMCCursor(me, c, l, i);
            for (; i < count; ++i) {
                if (delimiters[static_cast<size_t>(i)]) {
                    if (!word.IsEmpty()) {
                        wordEnd = CMCCursor(me, c, l, i);
                        fromEventText = eventText;
                        return 1;
                    }
                    // The word can start after this delimiter at the earliest; a row of delimiters
                    // moves the start along.
                    wordStart.offset = i + 1;
                } else {
                    word += units[static_cast<size_t>(i)];
                }
            }
            // A word that reaches the end of the entry has no delimiter to close it. Words don't
            // continue into the next entry.
            if (!word.IsEmpty()) {
                wordEnd = CMCCursor(me, c, l, count);
                fromEventText = eventText;
                return 1;
            }
        }
    }
    return 0;
}

// ---- Search-hit words.

int CMCTextSection::FindNextHitWord(CMCCursor& position) {
    // A hit word is an unbroken run of items with the search-hit flag. With hits at offsets 4 to 6
    // and 10 to 12, a position at 4 skips the rest of its own run and answers 10. A position that
    // is not on a hit finds the first one after it.
    const int me = GetSectionNumber();
    const CMCCursor given = position;
    const bool fromPosition = given.section == me;
    const int lines = GetLineCount();
    for (int l = fromPosition ? std::max(0, given.line) : 0; l < lines; ++l) {
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            const bool startLine = fromPosition && l == given.line;
            if (!ColumnEnabled(c) || (startLine && c < given.column))
                continue;
            CMCEntry* entry = EntryAt(c, l);
            if (l % std::max(1, GetLineSpacing(c)) != 0 || entry == nullptr || entry->IsEmpty())
                continue;
            bool skipping = false;
            const int first = startLine && c == given.column ? std::max(0, given.offset) : 0;
            for (int o = first; o < entry->GetCharCount(); ++o) {
                const bool hit = entry->Item(o).GetFlags().IsSearchHit();
                if (hit && given == CMCCursor(me, c, l, o)) {
                    skipping = true;
                    continue;
                }
                // The item that ends the skipping is not a hit itself, so nothing is missed by
                // going straight on.
                if (skipping) {
                    skipping = hit;
                    continue;
                }
                if (hit) {
                    position = CMCCursor(me, c, l, o);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// The backward counterpart of FindNextHitWord. With hits at 4 to 6 and 10 to 12, a position at 10
// leaves its own run at 9, meets 6 and answers 4.
int CMCTextSection::FindPreviousHitWord(CMCCursor& position) {
    const int me = GetSectionNumber();
    const CMCCursor given = position;
    const bool fromPosition = given.section == me;
    const int lines = GetLineCount();
    for (int l = fromPosition ? std::min(given.line, lines - 1) : lines - 1; l >= 0; --l) {
        for (int c = MC_MAX_COLUMNS - 1; c >= 0; --c) {
            const bool startLine = fromPosition && l == given.line;
            if (!ColumnEnabled(c) || (startLine && c > given.column))
                continue;
            CMCEntry* entry = EntryAt(c, l);
            if (l % std::max(1, GetLineSpacing(c)) != 0 || entry == nullptr || entry->IsEmpty())
                continue;
            const int count = entry->GetCharCount();
            const bool startEntry = startLine && c == given.column;
            const int first = startEntry ? std::min(given.offset, count - 1) : count - 1;
            // The flag is read only for an offset inside the entry, as the given one may lie
            // outside it.
            bool skipping = startEntry && given.offset >= 0 && given.offset < count &&
                            entry->Item(given.offset).GetFlags().IsSearchHit();
            for (int o = first; o >= 0; --o) {
                const bool hit = entry->Item(o).GetFlags().IsSearchHit();
                if (skipping) {
                    skipping = hit;
                    continue;
                }
                if (hit) {
                    // Walking backwards meets a run at its last item, so this goes on to its first
                    // and both directions answer the same place for a word.
                    while (o > 0 && entry->Item(o - 1).GetFlags().IsSearchHit())
                        --o;
                    position = CMCCursor(me, c, l, o);
                    return 1;
                }
            }
        }
    }
    return 0;
}

// ---- Camera cards, shot lines and controls.

namespace {

// The enabled columns left of the script column, left to right.
std::vector<int> ColumnsLeftOfScript(CMCTextSection& section) {
    std::vector<int> out;
    for (int c = 0; c < section.GetScriptColumn() && c < MC_MAX_COLUMNS; ++c)
        if (section.ColumnEnabled(c))
            out.push_back(c);
    return out;
}

// The entry of a visited line: at a multiple of the column's spacing, with items.
CMCEntry* Visited(CMCTextSection& section, int column, int line) {
    // A line between two multiples of the spacing is not the column's own, so it counts as having
    // no entry.
    if (!section.ColumnEnabled(column) || line % std::max(1, section.GetLineSpacing(column)) != 0)
        return nullptr;
    CMCEntry* entry = section.GetEntry(column, line);
    return entry != nullptr && !entry->IsEmpty() ? entry : nullptr;
}

// The first string item of the code; -1 when none.
int FirstStringItem(const CMCEntry& entry, WCHAR code) {
    for (int i = 0; i < entry.GetCharCount(); ++i)
        if (entry.Item(i).IsString() && entry.Item(i).GetCode() == code)
            return i;
    return -1;
}

} // namespace

// Answers the next camera card below position's line and moves position to it; an empty string
// with position unchanged means none was found. Without anyColumn only the second enabled column
// left of the script is searched, and nothing is found when there are fewer than two.
StringW CMCTextSection::FindNextCameraCard(CMCCursor& position, int anyColumn) {
    const int me = GetSectionNumber();
    const std::vector<int> left = ColumnsLeftOfScript(*this);
    const int cameraColumn = left.size() >= 2 ? left[1] : GetScriptColumn();
    const bool fromPosition = position.section == me;
    const int baseLine = fromPosition ? position.line : -1;
    const int baseColumn = fromPosition ? position.column : 0;
    for (int l = std::max(0, baseLine + 1); l < GetLineCount(); ++l) {
        for (const int c : left) {
            if ((l == baseLine + 1 && c < baseColumn) || (!anyColumn && c != cameraColumn))
                continue;
            CMCEntry* entry = Visited(*this, c, l);
            if (entry == nullptr)
                continue;
            const int card = FirstStringItem(*entry, MC_CAMERA_CARD);
            if (card >= 0) {
                // The leading code is dropped and only the text up to the first line feed is
                // returned: a card holding "2\nclose" gives "2".
                const StringW data(entry->Item(card).GetString() + 1);
                const int lf = data.Find(u'\n');
                position = CMCCursor(me, c, l, card);
                return lf >= 0 ? data.Left(lf) : data;
            }
            const CMCItem& head = entry->Item(0);
            // In the camera column a locked line without a card still counts when its first item
            // is a plain digit, and that digit is the answer.
            if (!anyColumn && entry->IsLocked() && !head.IsControl() && !head.IsString() &&
                std::iswdigit(head.GetChar())) {
                position = CMCCursor(me, c, l, 0);
                return StringW(head.GetChar(), 1);
            }
        }
    }
    return StringW();
}

// Finds the next locked line in the leftmost enabled column. The search starts below line, so -1
// begins at the top, and the line found can be passed back in to go on. If none is left, line ends
// at the section's line count.
StringW CMCTextSection::FindNextShotLine(int& line) {
    const std::vector<int> left = ColumnsLeftOfScript(*this);
    line = std::max(0, line + 1);
    // Without a column left of the script there is no first element to read in the loop.
    if (left.empty())
        return StringW();
    for (; line < GetLineCount(); ++line) {
        CMCEntry* entry = EntryAt(left.front(), line);
        if (entry != nullptr && entry->IsLocked())
            return entry->GetShotNoString();
    }
    return StringW();
}

// Searches the columns left of the script for a string item that carries code and answers its text
// without the code. Only the first such item of an entry is reported, since the next call goes on
// from the column after it.
int CMCTextSection::FindNextControl(CMCCursor& position, StringW& text, WCHAR code) {
    const int me = GetSectionNumber();
    const int script = GetScriptColumn();
    const bool fromPosition = position.section == me;
    const int baseLine = fromPosition ? position.line : -1;
    const int baseColumn = fromPosition ? position.column : 0;
    // On from the item found: the rest of its line, then the lines below from column 0,
    // so that a control left of the last one on the next line, or right of it on its own
    // line, is not passed over.
    for (int l = std::max(0, baseLine); l < GetLineCount(); ++l) {
        for (int c = l == baseLine ? std::max(0, baseColumn + 1) : 0; c < script; ++c) {
            CMCEntry* entry = Visited(*this, c, l);
            if (entry == nullptr || !entry->ContainsControl(code))
                continue;
            // ContainsControl rules out most entries; the string item is still looked up because
            // its text and offset are needed.
            const int at = FirstStringItem(*entry, code);
            if (at < 0)
                continue;
            text = entry->Item(at).GetString() + 1;
            position = CMCCursor(me, c, l, at);
            return 1;
        }
    }
    return 0;
}

int CMCTextSection::FindNextCaptionControl(CMCCursor& position, StringW& text) {
    return FindNextControl(position, text, MC_CG_EVENT);
}

// Stays in position's column, which counts even when position is in another section; the search
// then starts at the top line. Otherwise it starts on the line below. Unlike FindNextControl, it
// is not held to the columns left of the script.
int CMCTextSection::FindNextAudioClipControl(CMCCursor& position, StringW& text, WCHAR code) {
    const int me = GetSectionNumber();
    const int c = position.column;
    if (!ValidColumn(c) || !ColumnEnabled(c))
        return 0;
    const int baseLine = position.section == me ? position.line : -1;
    for (int l = std::max(0, baseLine + 1); l < GetLineCount(); ++l) {
        CMCEntry* entry = Visited(*this, c, l);
        if (entry == nullptr || !entry->ContainsControl(code))
            continue;
        const int at = FirstStringItem(*entry, code);
        if (at < 0)
            continue;
        text = entry->Item(at).GetString() + 1;
        position = CMCCursor(me, c, l, at);
        return 1;
    }
    return 0;
}
