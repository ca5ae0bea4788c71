// CMCTextSection: the section's share of the story's computed fields (read time, words,
// typed times, audio clips, characters), and keeping its fonts and presenter states in
// line with the configuration.

#include <algorithm>
#include <memory>
#include <string>

#include "platform/Geometry.h"
#include "platform/Crt.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/MCCharClasses.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "tavrel/ProgressSink.h"

namespace {

// Field numbers for the CFieldStore lookups in CalculateFields. The name serves when the read rate
// is locked and no presenter change stands before the range; the rate is in words per minute.
constexpr int kPresenterNameField = 7;
constexpr int kReadRateField = 9;
constexpr WCHAR kAudioClip = 0xF309;
// Stand in for a line count or line length of 0, which CalculateFields would otherwise divide by.
constexpr int kDefaultLines = 3;
constexpr int kDefaultCharactersPerLine = 15;

bool IsPresenterChange(const CMCItem& item) {
    return item.IsString() && item.GetCode() == MC_PRESENTER;
}

// The presenter name a presenter-change item carries after its code.
const WCHAR* PresenterName(const CMCItem& item) {
    // The first character is the item's code, so the name begins one further on. A null or empty
    // string gives an empty name, never null. The result points into the buffer GetString returned
    // and must not outlive it.
    const WCHAR* text = item.GetString();
    return text != nullptr && text[0] != 0 ? text + 1 : u"";
}

// Leading digits as a number; none is 0.
int LeadingNumber(const std::u16string& text) {
    // The 64-bit value leaves room for one more digit before each step is capped at the largest
    // int, so a long run of digits cannot overflow. "12:30" gives 12, as the colon ends the
    // number.
    long long value = 0;
    for (char16_t ch : text) {
        if (ch < u'0' || ch > u'9')
            break;
        value = std::min<long long>(value * 10 + (ch - u'0'), 0x7FFFFFFF);
    }
    return static_cast<int>(value);
}

// Such items take reading time. CalculateFields counts them for the seconds-per-line time and
// leaves words that start on other items out of the rate-based time.
bool Prompted(const CMCItem& item) {
    const __mc_item_flags flags = item.GetFlags();
    return !flags.IsNotCaptioned() && !flags.IsNotPrompted();
}

// The range check comes first, so callers may pass a position that has just moved to the end. Only
// the item is upper-cased, so the letter passed in must already be a capital.
bool PlainAt(const CArray<CMCItem, const CMCItem&>& items, int at, int end, WCHAR upper) {
    return at < end && !items[at].IsControl() && towupper(items[at].GetChar()) == upper;
}

// Whether the label stands at position (its first letter has been matched) with at least
// one item after it.
bool MatchesLabel(const CArray<CMCItem, const CMCItem&>& items, int position, int end,
                  const char16_t* label) {
    // The extra 1 demands an item after the label: "SOT:" at position 0 needs an end of at least
    // 5.
    const int length = static_cast<int>(std::char_traits<char16_t>::length(label));
    if (position + length + 1 > end)
        return false;
    for (int k = 1; k < length; ++k)
        if (!PlainAt(items, position + k, end, static_cast<WCHAR>(label[k])))
            return false;
    return true;
}

} // namespace

// ---- Typed times.

int CMCTextSection::DecodeTimeField(const ItemArray& items, int start, int& position, int end,
                                    int& total) {
    // Returning 0 here leaves position and total untouched, so the caller's scan carries on as if
    // no label had been there.
    if (start >= end || items[start].IsControl())
        return 0;
    std::u16string time;
    bool numberLast = false;
    int at = start;
    // Up to twelve characters are gathered, so a full eleven-character time can still carry a
    // closing mark, which is trimmed below. Spaces are stepped over: "1 : 30" reads as "1:30".
    while (at < end && time.size() <= 11) {
        const CMCItem& item = items[at];
        if (item.IsControl())
            break;
        const WCHAR ch = item.GetChar();
        if (iswdigit(ch)) {
            time += static_cast<char16_t>(ch);
            numberLast = true;
        } else if (iswspace(ch)) {
        } else if (ch == u':' || ch == u'.' || ch == u'\'') {
            time += u':';
            numberLast = false;
        } else if (ch == u'"') {
            // A double quote closes seconds, so it counts as if a number came last. After
            // trimming, 30" is 30 seconds, while 2' falls through to the minutes case and gives
            // 120.
            time += u':';
            numberLast = true;
        } else {
            break;
        }
        ++at;
    }
    // Trailing colons would leave an empty seconds part. Whether the last mark meant minutes or
    // seconds is already held in numberLast.
    while (!time.empty() && time.back() == u':')
        time.pop_back();
    int extra = 0;
    if (time.size() == 11) {
        // hh:mm:ss:ff: frames past 12 round up a second; the minutes and seconds go on.
        if (LeadingNumber(time.substr(9)) > 12)
            extra += 1;
        // Hours go into extra because only mm:ss is left in time afterwards. For 01:02:03:15,
        // extra is 1 + 3600 and time becomes "02:03", so 3724 seconds are added.
        extra += LeadingNumber(time.substr(0, 2)) * 3600;
        time = time.substr(3, 5);
    }
    if (time.size() > 5)
        time.resize(5);
    // A lone number is seconds when nothing but digits or a double quote ended it: "45" adds 45.
    if (time.find(u':') == std::u16string::npos) {
        if (numberLast) {
            total += LeadingNumber(time);
            position = at;
            return 1;
        }
        time += u':'; // a number of minutes
    }
    // For "2:30" the part after the last colon gives 30 and the part before the first gives 2, so
    // 150 is added. A label followed by no number also arrives here and adds 0, but still counts
    // as found.
    const int seconds = LeadingNumber(time.substr(time.rfind(u':') + 1));
    const int minutes = LeadingNumber(time.substr(0, time.find(u':')));
    total += extra + seconds + minutes * 60;
    position = at;
    return 1;
}

// On success position moves past both label and time; on failure it stays at the label's first
// letter. The time is added to total, so several labels in one entry sum up.
int CMCTextSection::MayHaveSOT(const ItemArray& items, int& position, int end, int& total) {
    if (!MatchesLabel(items, position, end, u"SOT:"))
        return 0;
    return DecodeTimeField(items, position + 4, position, end, total);
}

int CMCTextSection::MayHaveDUR(const ItemArray& items, int& position, int end, int& total) {
    if (!MatchesLabel(items, position, end, u"DUR:"))
        return 0;
    return DecodeTimeField(items, position + 4, position, end, total);
}

// The offset passed on is the label's length with its colon, 3 here against 4 for SOT: and DUR:,
// and must change along with the label.
int CMCTextSection::MayHaveVO(const ItemArray& items, int& position, int end, int& total) {
    if (!MatchesLabel(items, position, end, u"VO:"))
        return 0;
    return DecodeTimeField(items, position + 3, position, end, total);
}

int CMCTextSection::MayHaveULAY(const ItemArray& items, int& position, int end, int& total) {
    if (!MatchesLabel(items, position, end, u"ULAY:"))
        return 0;
    return DecodeTimeField(items, position + 5, position, end, total);
}

// ---- Fields.

void CMCTextSection::CalculateFields(int firstLine, int firstOffset, int lastLine, int lastOffset,
                                     int& readTime, int& wordCount, int& sotDuration,
                                     int& voiceOverDuration, const CFieldStore& fields,
                                     CPresenterTable* presenters, int& audioDuration,
                                     int& characterCount) {
    // The character count starts from 0 on each call, even for a section without lines. The other
    // totals keep the caller's value and are added to.
    characterCount = 0;
    const int lineCount = GetLineCount();
    if (lineCount == 0)
        return;
    // A last line of -1 means up to the end of the section.
    if (lastLine == -1 || lastLine >= lineCount)
        lastLine = lineCount - 1;
    firstLine = std::max(firstLine, 0);
    // Kept so that the seconds-per-line time at the end can replace the word-based time without
    // losing what the caller passed in.
    const int readTimeGiven = readTime;
    const int script = GetScriptColumn();

    // The field wins over the owner's default. With neither, the rate is 0, and words then add no
    // reading time.
    int rate = 0;
    if (!fields.GetValue(kReadRateField, rate))
        rate = GetOwner() != nullptr ? GetOwner()->GetDefaultReadRate() : 0;
    const bool rateLocked =
        presenters != nullptr && (presenters->GetLocks().m_bits & presLockReadRate) != 0;
    // Uses presenters without a null check, so it may be called only where rateLocked holds, which
    // includes that check.
    auto presenterRate = [&](const WCHAR* name) {
        // A name the table cannot answer, even by its default, leaves the rate alone.
        if (const CPresenter* presenter = presenters->GetPresenter(name, 1))
            rate = static_cast<int>(presenter->GetLockableData().m_readRate);
    };
    // The range may start after the change that set its presenter, so the lines above it are
    // searched, nearest first.
    if (rateLocked) {
        StringW name;
        bool found = false;
        for (int line = std::min(firstLine, SlotCount(script)) - 1; line >= 0 && !found; --line) {
            const CMCEntry* entry = EntryAt(script, line);
            for (int i = 0; entry != nullptr && i < entry->GetCharCount() && !found; ++i) {
                if (IsPresenterChange(entry->Item(i))) {
                    name = PresenterName(entry->Item(i));
                    found = true;
                }
            }
        }
        if (!found)
            fields.GetValue(kPresenterNameField, name);
        presenterRate(name);
    }

    // The first counter feeds only the seconds-per-line time. The second holds prompted words not
    // yet turned into time, and goes back to 0 whenever they are.
    int prompted = 0;
    int wordsSinceChange = 0;
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int c = 0; c < MC_MAX_COLUMNS; ++c) {
            // A column with a spacing above 1 holds its text on the first line of each group, so
            // the lines between are passed over.
            if (!m_layout.Enabled(c) || line % Spacing(c) != 0)
                continue;
            const CMCEntry* entry = EntryAt(c, line);
            if (entry == nullptr || entry->IsEmpty())
                continue;
            const ItemArray items(entry->GetArray());
            const int n = static_cast<int>(items.GetSize());

            // Labels are looked for in each enabled column and in whole entries; the offsets
            // narrow only the character and word counts further down.
            for (int at = 0; at < n; ++at) {
                bool found = true;
                // A match leaves at on the item after the time, which the outer loop's step would
                // skip. In "VO:20SOT:10" the first pass ends on the S, and the second pass finds
                // SOT: there.
                while (found && at < n) {
                    found = false;
                    if (PlainAt(items, at, n, u'S') && MayHaveSOT(items, at, n, sotDuration))
                        found = true;
                    if (PlainAt(items, at, n, u'D') && MayHaveDUR(items, at, n, sotDuration))
                        found = true;
                    if (PlainAt(items, at, n, u'V') && MayHaveVO(items, at, n, voiceOverDuration))
                        found = true;
                    if (PlainAt(items, at, n, u'U') && MayHaveULAY(items, at, n, voiceOverDuration))
                        found = true;
                }
            }
            if (c != script)
                continue;

            for (const CMCItem& item : items) {
                if (!item.IsString() || item.GetCode() != kAudioClip)
                    continue;
                // The event belongs to this scope. The cast gives null both for another kind of
                // event and for no event, so either adds nothing.
                std::unique_ptr<CTextEvent> event(
                    CMultiColumnText::MakeTextEventFromData(item.GetString()));
                if (auto* clip = dynamic_cast<CAudioClipTextEvent*>(event.get()))
                    if (const int seconds = clip->GetDurationInSecondsAsInteger(); seconds > 0)
                        audioDuration += seconds;
            }

            // The offsets apply only on the first and last lines of the range. The end is never
            // below the start: offsets 5 and 3 on one line give 5 and 5, a count of 0 rather than
            // -2.
            const int from = line == firstLine ? std::clamp(firstOffset, 0, n) : 0;
            const int to = line == lastLine && lastOffset != -1 && lastOffset < n
                               ? std::max(lastOffset, from)
                               : n;
            // Counts items, so presenter changes and other controls are included.
            characterCount += to - from;
            // The start of an entry counts as a break, so its first letter opens a word. When the
            // range starts further in, the item before it decides, so the rest of a word cut by
            // the range is not counted.
            bool afterBreak = from == 0;
            if (from > 0) {
                const WCHAR before = items[from - 1].GetCode();
                afterBreak = mcchAllowBreakBefore(before) || mcchAllowBreakAfter(before);
            }
            for (int i = from; i < to; ++i) {
                const CMCItem& item = items[i];
                if (Prompted(item))
                    ++prompted;
                // A presenter change hands the words so far to the presenter before it; the
                // control itself is no word.
                if (IsPresenterChange(item)) {
                    // The words so far must be timed before the rate changes: 60 words at 180 a
                    // minute add 20 seconds. MulDiv rounds each presenter's share to the nearest
                    // second. Without the lock, words run on to the end at a single rate.
                    if (rateLocked) {
                        if (rate != 0)
                            readTime += MulDiv(wordsSinceChange, 60, rate);
                        wordsSinceChange = 0;
                        presenterRate(PresenterName(item));
                    }
                    afterBreak = true;
                    continue;
                }
                const WCHAR ch = item.GetCode();
                const bool before = mcchAllowBreakBefore(ch) != 0;
                const bool after = mcchAllowBreakAfter(ch) != 0;
                bool startsWord = false;
                // A character that allows a break on both sides is a word by itself. One that
                // allows it on one side only separates words and is not counted.
                if (before && after) {
                    startsWord = true;
                    afterBreak = false;
                } else if (before || after) {
                    afterBreak = true;
                } else if (afterBreak) {
                    startsWord = true;
                    afterBreak = false;
                }
                if (startsWord) {
                    // Each word is counted, but only one that starts on a prompted item takes
                    // reading time.
                    ++wordCount;
                    if (Prompted(item))
                        ++wordsSinceChange;
                }
            }
        }
    }
    // The last presenter's words have no later change to time them, so this is done here. Without
    // the lock this covers all the words.
    if (rate != 0)
        readTime += MulDiv(wordsSinceChange, 60, rate);

    // Replaces the word-based time. With 6 seconds for 3 lines of 15 characters, a line takes 2
    // seconds, and 90 prompted items give 90 * 2 / 15 = 12. Adding 0.5 before the cast rounds to
    // the nearest second.
    if (m_useSecondsPerLine) {
        // The defaults are stored in the members, so they stay in force after this call.
        if (m_readLines == 0)
            m_readLines = kDefaultLines;
        if (m_charactersPerLine == 0)
            m_charactersPerLine = kDefaultCharactersPerLine;
        const double perLine = static_cast<double>(m_seconds) / m_readLines;
        const double seconds =
            firstLine == lastLine ? perLine + 0.5 : prompted * perLine / m_charactersPerLine + 0.5;
        // Each section adds its own time, so a whole story counts every section.
        readTime = readTimeGiven + static_cast<int>(seconds);
    }
}

// ---- Validation.

resultCode CMCTextSection::ValidateData(CFontReplaceSink* fonts, CProgressSink*, int& modified) {
    for (int i = 0; i < GetFontCount(); ++i) {
        CFontDescriptor& font = FontEntry(i);
        if (font.GetCount() == 0)
            continue; // a free entry
        // The first failure ends the validation, so the layout is looked at only once each font in
        // use has passed. Fonts and layout report changes through the same modified value.
        const resultCode result = CFontReplaceSink::ValidateFont(fonts, font, modified, 1);
        if (result.Failed())
            return result;
    }
    const resultCode result = m_layout.ValidateData(fonts, &modified);
    if (result.Failed())
        return result;
    return resultCode();
}

resultCode CMCTextSection::RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                               CPresenterTable* presenters,
                                                               CProgressSink* progress) {
    const int lines = GetLineCount();
    CProgressSink::SetRange(progress, 0, lines - 1);
    CProgressSink::SetPos(progress, 0);
    const int script = GetScriptColumn();
    CMCColumn* column = GetColumn(script);
    if (column == nullptr || presenters == nullptr)
        return resultCode();
    // Supplies the locked settings for items handled before any presenter is known.
    __mc_item_flags top;
    GetStateAtTop(script, top, fields);
    // Only settings with a lock bit are overwritten below; the others keep what each item already
    // has.
    const DWORD locks = presenters->GetLocks().m_bits;

    const CPresenter* presenter = nullptr;
    DWORD attributes = 0;
    int presenterFont = 0;
    for (int line = 0; line < column->GetLineCount(); ++line) {
        CMCEntry* entry = column->GetEntry(line);
        if (entry == nullptr || entry->IsEmpty())
            continue;
        for (int i = entry->GetCharCount() - 1; i >= 0; --i) {
            CMCItem& item = entry->Item(i);
            if (IsPresenterChange(item)) {
                // A name the table does not know, even by its default, keeps the presenter
                // in force.
                if (const CPresenter* named = presenters->GetPresenter(PresenterName(item), 1)) {
                    // The attributes and the mapped font are kept along with the presenter, so
                    // they are looked up once per change rather than for each item.
                    presenter = named;
                    attributes = named->GetLockableData().m_attributes;
                    presenterFont = MapFont(named->GetLockableData().m_font);
                }
            }
            __mc_item_flags flags = item.GetFlags();
            // Lock and attribute bits 0 to 3 sit two places higher in the item flags: bit 1 is 2
            // in locks and attributes but 8 in flags.value.
            for (DWORD bit = 0; bit < 4; ++bit) {
                if (!(locks & (1u << bit)))
                    continue;
                const bool on = presenter != nullptr ? (attributes & (1u << bit)) != 0
                                                     : (top.value & (4u << bit)) != 0;
                flags.value = on ? (flags.value | (4u << bit)) : (flags.value & ~(4u << bit));
            }
            if (locks & presLockColour)
                flags.SetColour(
                    presenter != nullptr
                        ? static_cast<int>((attributes & presAttrColourMask) >> presAttrColourShift)
                        : top.GetColour());
            if (locks & presLockFont)
                flags.SetFontIndex(presenter != nullptr ? presenterFont : top.GetFontIndex());
            // The changes were made to a local copy of the flags and take effect only here.
            item.SetFlags(flags);
        }
        CProgressSink::SetPos(progress, line + 1);
    }
    return resultCode();
}
