// The single-column document's rewrap, measuring, fields, validation and export.

#include <stdint.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kolvane/ExportFilter.h"
#include "kolvane/FieldStore.h"
#include "kolvane/FieldWriteSink.h"
#include "kolvane/FontReplaceSink.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptCharClasses.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/ScriptExportHelper.h"
#include "kolvane/ScriptRenderer.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "KolvaneStrings.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/CalendarTime.h"
#include "tavrel/ProgressSink.h"
#include "tavrel/SystemInfo.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kReadRateField = 9;
constexpr int kPresenterNameField = 7;
constexpr int kWordCountField = 10;
constexpr int kLinkTimeField = 11;
constexpr int kModifyTimeField = 36;
constexpr int kModifyUserField = 37;
constexpr int kModifyStationField = 38;
constexpr int kTotalTimeField = 30;
constexpr int kTextTimeField = 46;
constexpr int kTextWordsField = 47;
constexpr int kTextSecondsField = 401;
constexpr int kSegmentTimeField = 539;
constexpr int kRestTimeField = 540;

// A damaged font group becomes a group of this font (size 12, one face).
constexpr char16_t kDefaultFontEmbedding[] = u"12\n1\nArial\n";
constexpr int kMinFontDataUnits = 6;

constexpr eScriptDrawMode kMeasureMode = sdmPromptEditor;

int Wrap32(long long value) {
    return static_cast<int>(static_cast<DWORD>(static_cast<unsigned long long>(value)));
}

// Characters shaped by syllables, whose reach the layout does not follow: a run holding
// one is measured whole.
bool ShapedBySyllables(WCHAR c) {
    return (c >= 0x0900 && c <= 0x09FF) || (c >= 0x0B80 && c <= 0x0BFF);
}

// Sizes that add up within the int range.
constexpr int kLargestPieceWidth = 0x3FFFFFFF;

// One piece of a text measured piece by piece: where it ends, its size and the size of the
// text up to its end (widths summed, the larger height).
struct sPiece {
    int end = 0;
    CSize size;
    CSize upTo;
};

// The pieces a text was measured in. Where one piece ends and the next begins, the text
// measures as its pieces add up on either side: the part before from the text's state, the
// part after from the state the part before leaves.
class CPieces {
public:
    bool valid = false; // false: the text was measured whole
    int length = 0;
    bool headCuttable = true; // the run of characters the text starts with (if any) can be cut
    std::vector<sPiece> list;

    // The size of the first count units, when a piece ends there.
    bool Prefix(int count, CSize& size) const {
        if (!valid || count < 0 || count > length)
            return false;
        if (count == 0) {
            size = CSize(0, 0);
            return true;
        }
        const auto found = Find(count);
        if (found == list.end())
            return false;
        size = found->upTo;
        return true;
    }

    // Keeps the pieces of the units from start on, when a piece ends there; none valid
    // otherwise. False when none are.
    bool DropTo(int start) {
        if (valid && start > 0) {
            const auto last = Find(start);
            valid = last != list.end();
            if (valid) {
                list.erase(list.begin(), last + 1);
                CSize total(0, 0);
                for (sPiece& piece : list) {
                    piece.end -= start;
                    total.cx += piece.size.cx;
                    total.cy = std::max(total.cy, piece.size.cy);
                    piece.upTo = total;
                }
            }
        }
        valid = valid && start >= 0 && start <= length;
        length -= start;
        if (!valid)
            list.clear();
        return valid;
    }

    // The size of the whole text.
    CSize Total() const { return list.empty() ? CSize(0, 0) : list.back().upTo; }

private:
    std::vector<sPiece>::const_iterator Find(int end) const {
        const auto found = std::lower_bound(list.begin(), list.end(), end,
                                            [](const sPiece& p, int n) { return p.end < n; });
        return found != list.end() && found->end == end ? found : list.end();
    }
};

// The layout's renderer. On a context with fixed advances (every code point its own
// width, whatever stands beside it), a default font of one face and bidirectional support
// off, it measures a text piece by piece and adds the sizes up (widths summed, the larger
// height), which gives what measuring the whole gives:
//   - the renderer measures a text element by element, its state carried from one to the
//     next, and each run of characters in one call; a text cut between two elements
//     measures the same in two pieces, but where both are characters of one run;
//   - such a run is cut only after a space, in a state whose font has one face, and when
//     it holds no character shaped by syllables. In one call the run's glyphs then come
//     one by one (Arabic letters take their forms from their neighbours, but a space
//     neither joins nor is skipped, so no letter looks past it, and a letter with nothing
//     beside it takes the form it takes beside a space), each of a width of its own, in
//     one face: the run's width is the sum of its pieces' widths, its height theirs.
// A piece of characters alone changes no state, and its size depends only on the state's
// font and attributes: those are kept by text for the renderer's life.
//
// Measuring leaves the state as applying the text's embedded states does: sizes of
// characters and controls change no state, and format codes, format groups and presenter
// names change it the same way in both.
class CLayoutRenderer : public CScriptRenderer {
public:
    bool fixedAdvances = false;

    // Whether texts are measured element by element (bidirectional support off), and
    // whether a run of characters may be cut after a space in this state.
    static bool ByElements() { return !CUnicodeManager::GetObjectA()->IsBIDIEnabled(1); }
    bool CutsRuns(const CScriptState& state) const {
        return fixedAdvances && ByElements() && state.GetFont().GetCount() == 1;
    }

    // The same size as CalcStringSizeApply from start, and with end the same end state.
    // With pieces, the pieces it was measured in (none valid when measured whole).
    CSize Measure(eScriptDrawMode mode, const CScriptState& start, CScriptState* end,
                  const StringW& text, int base, CPieces* pieces = nullptr) {
        // Assigned, not made: a state's font is costly to copy into a new one.
        if (end != nullptr && end != &start) {
            *end = start;
            return MeasureApply(mode, start, *end, text, base, pieces);
        }
        m_state = start;
        const CSize size = MeasureApply(mode, start, m_state, text, base, pieces);
        if (end != nullptr)
            *end = m_state;
        return size;
    }

private:
    // What a piece measured in one state gives: its size, and the flags after it (pieces of
    // format codes and hard controls change the flags alone; other pieces nothing).
    struct sMeasured {
        CSize size;
        DWORD flags = 0;
    };
    // Pieces measured in one state, by their text: open addressing over a table of a power
    // of two slots, at most half full. Looked up for every word of every line.
    class CPieceSizes {
    public:
        // FNV-1a over the units, a unit at a time.
        static constexpr uint64_t kHashStart = 14695981039346656037ull;
        static uint64_t HashStep(uint64_t hash, char16_t unit) {
            return (hash ^ unit) * 1099511628211ull;
        }
        static uint64_t Hash(std::u16string_view key) {
            uint64_t hash = kHashStart;
            for (const char16_t unit : key)
                hash = HashStep(hash, unit);
            return hash;
        }
        const sMeasured* Find(std::u16string_view key, uint64_t hash) const {
            if (m_slots.empty())
                return nullptr;
            const size_t mask = m_slots.size() - 1;
            for (size_t i = hash & mask;; i = (i + 1) & mask) {
                const sSlot& slot = m_slots[i];
                if (slot.key.data() == nullptr)
                    return nullptr;
                if (slot.hash == hash && slot.key.size() == key.size() &&
                    std::memcmp(slot.key.data(), key.data(), key.size() * sizeof(char16_t)) == 0)
                    return &slot.value;
            }
        }
        // key: text that outlives the table, not yet in it.
        void Add(std::u16string_view key, uint64_t hash, const sMeasured& value) {
            if (2 * (m_count + 1) > m_slots.size()) {
                std::vector<sSlot> old(std::max<size_t>(64, 2 * m_slots.size()));
                old.swap(m_slots);
                m_count = 0;
                for (const sSlot& slot : old)
                    if (slot.key.data() != nullptr)
                        Place(slot);
            }
            Place(sSlot{hash, key, value});
        }

    private:
        struct sSlot {
            uint64_t hash = 0;
            std::u16string_view key; // a null data pointer: empty slot
            sMeasured value;
        };
        void Place(const sSlot& slot) {
            const size_t mask = m_slots.size() - 1;
            size_t i = slot.hash & mask;
            while (m_slots[i].key.data() != nullptr)
                i = (i + 1) & mask;
            m_slots[i] = slot;
            ++m_count;
        }

        std::vector<sSlot> m_slots;
        size_t m_count = 0;
    };
    struct sSizes {
        DWORD flags = 0;
        WORD locale = 0;
        CPieceSizes sizes; // keys in m_keys
    };
    struct sFontSizes {
        CFontDescriptor font;
        std::vector<std::unique_ptr<sSizes>> kept;

        sSizes& For(DWORD flags, WORD locale) {
            for (auto& sizes : kept)
                if (sizes->flags == flags && sizes->locale == locale)
                    return *sizes;
            kept.push_back(std::make_unique<sSizes>());
            kept.back()->flags = flags;
            kept.back()->locale = locale;
            return *kept.back();
        }
    };

    CSize MeasureApply(eScriptDrawMode mode, const CScriptState& start, CScriptState& state,
                       const StringW& text, int base, CPieces* pieces) {
        if (pieces != nullptr) {
            pieces->valid = false;
            pieces->length = text.GetLength();
            pieces->headCuttable = true;
            pieces->list.clear();
            // A piece is a word or what lies between words: a few units at least.
            pieces->list.reserve(static_cast<size_t>(text.GetLength() / 2 + 2));
        }
        if (!fixedAdvances)
            return CalcStringSizeApply(mode, state, text, base);
        if (!ByElements()) {
            CSize size;
            if (OrderedSize(mode, state, text, base, size))
                return size;
            return CalcStringSizeApply(mode, state, text, base);
        }
        const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
        const WCHAR* units = text;
        CSize total(0, 0);
        bool fits = true;
        auto add = [&](int end, CSize size) {
            if (size.cx < 0 || size.cx > kLargestPieceWidth ||
                total.cx > kLargestPieceWidth - size.cx)
                fits = false;
            total.cx += fits ? size.cx : 0;
            total.cy = std::max(total.cy, size.cy);
            if (fits && pieces != nullptr)
                pieces->list.push_back(sPiece{end, size, total});
        };
        // The sizes kept for the state's font: found again only when something other than
        // format codes (which change attributes, never the font) has passed.
        sFontSizes* font = nullptr;
        // Pieces: each run of characters cut after each space, and whatever lies between
        // such runs (its elements whole) measured in one call.
        int other = 0; // start of the piece measured in one call
        sScriptElement e;
        int pos = 0;
        while (fits && scan.ElementAt(pos, e)) {
            if (e.kind != eScriptElementKind::Character) {
                pos = e.end;
                continue;
            }
            // The run of characters starting here (the unit before is no character), read
            // once: its words, each with its blank, where they end and their hashes.
            m_words.clear();
            int end = pos;
            bool cuttable = true;
            uint64_t hash = CPieceSizes::kHashStart;
            while (end < text.GetLength()) {
                const WCHAR unit = units[end];
                if (CScriptElementScanner::KindOf(unit) != eScriptElementKind::Character)
                    break;
                ++end;
                cuttable = cuttable && !ShapedBySyllables(unit);
                hash = CPieceSizes::HashStep(hash, unit);
                if (unit == u' ') {
                    m_words.push_back(sWord{end, hash});
                    hash = CPieceSizes::kHashStart;
                }
            }
            if (m_words.empty() || m_words.back().end != end)
                m_words.push_back(sWord{end, hash});
            if (pos == 0 && pieces != nullptr)
                pieces->headCuttable = cuttable;
            if (!cuttable) {
                pos = end;
                continue;
            }
            if (pos > other)
                add(pos, OtherSize(mode, state, font, units + other, pos - other, base));
            if (!fits)
                break;
            if (state.GetFont().GetCount() != 1) {
                add(end, CalcStringSizeApply(mode, state, text.Mid(pos, end - pos), base));
            } else {
                if (font == nullptr)
                    font = &FontSizesFor(state.GetFont());
                sSizes& kept = font->For(state.GetFlags(), state.GetLocale());
                int from = pos;
                for (const sWord& word : m_words) {
                    if (!fits)
                        break;
                    add(word.end, KeptSize(mode, state, kept, units + from, word.end - from,
                                           word.hash, base));
                    from = word.end;
                }
            }
            other = pos = end;
        }
        if (fits && other < text.GetLength())
            add(text.GetLength(),
                OtherSize(mode, state, font, units + other, text.GetLength() - other, base));
        if (fits) {
            if (pieces != nullptr)
                pieces->valid = true;
            return total;
        }
        if (pieces != nullptr)
            pieces->list.clear();
        state = start;
        return CalcStringSizeApply(mode, state, text, base);
    }

    // Two descriptors of the same size and faces are the same; others are compared as
    // descriptors are (their text, ignoring case).
    static bool SameFont(const CFontDescriptor& a, const CFontDescriptor& b) {
        bool same = a.GetSize() == b.GetSize() && a.GetCount() == b.GetCount();
        for (int i = 0; same && i < a.GetCount(); ++i)
            same = a.GetFont(i) == b.GetFont(i);
        return same || !(a != b);
    }

    sFontSizes& FontSizesFor(const CFontDescriptor& font) { return FontSizesFor(m_fonts, font); }
    static sFontSizes& FontSizesFor(std::vector<std::unique_ptr<sFontSizes>>& fonts,
                                    const CFontDescriptor& font) {
        for (auto& kept : fonts)
            if (SameFont(kept->font, font))
                return *kept;
        fonts.push_back(std::make_unique<sFontSizes>());
        fonts.back()->font = font;
        return *fonts.back();
    }

    // The size of a piece of characters, or of format codes and hard controls, from the
    // state, which it leaves as measuring it does: such a piece changes the flags at most
    // (format codes set and clear flags; measuring a hard control or a run of characters
    // changes nothing), and its size and the flags after it depend on the state's font,
    // flags and locale alone.
    // hash: CPieceSizes::Hash of the piece.
    CSize KeptSize(eScriptDrawMode mode, CScriptState& state, sSizes& kept, const WCHAR* units,
                   int length, uint64_t hash, int base) {
        const std::u16string_view key(units, static_cast<size_t>(length));
        if (const sMeasured* found = kept.sizes.Find(key, hash)) {
            state.SetFlags(found->flags);
            return found->size;
        }
        const CSize size = CalcStringSizeApply(mode, state, StringW(units, length), base);
        m_keys.emplace_back(key);
        kept.sizes.Add(std::u16string_view(m_keys.back()), hash, sMeasured{size, state.GetFlags()});
        return size;
    }

    // The size of a piece of anything but characters that can be cut, from the state, which
    // it advances. font: the sizes kept for the state's font, or null; null again after a
    // piece that may change the font (a group).
    CSize OtherSize(eScriptDrawMode mode, CScriptState& state, sFontSizes*& font,
                    const WCHAR* units, int length, int base) {
        bool codes = true; // format codes and hard controls only
        for (int j = 0; j < length && codes; ++j) {
            const eScriptElementKind kind = CScriptElementScanner::KindOf(units[j]);
            codes =
                kind == eScriptElementKind::FormatCode || kind == eScriptElementKind::HardControl;
        }
        if (!codes) {
            font = nullptr;
            return CalcStringSizeApply(mode, state, StringW(units, length), base);
        }
        if (font == nullptr)
            font = &FontSizesFor(state.GetFont());
        return KeptSize(mode, state, font->For(state.GetFlags(), state.GetLocale()), units, length,
                        CPieceSizes::Hash(std::u16string_view(units, static_cast<size_t>(length))),
                        base);
    }

    // With bidirectional support on, the renderer orders a text's items and measures each
    // run of items of one state in display order, adding 4 to each run's width; a run's
    // characters are ordered once more and converted to glyphs. With fixed advances a run's
    // width is the sum of its glyphs' advances, in whatever order they come. Where the
    // conversion takes every character alone (no syllables, no surrogate that could be
    // parted) the glyphs are the characters; Arabic letters take their glyphs from the
    // letters beside them, but a run of them is right to left at one level in both
    // orderings (no override), so it comes back whole and in its own order, and another
    // letter never comes next to it (something that was between them stays between), so
    // its glyphs are those it has alone, when nothing transparent or join causing (marks,
    // the tatweel, '~', the zero width joiner) can stand between letters and no format code
    // stands between two of them (the words part there, the run may not).
    // A text of such characters, format codes and hard controls then measures as its
    // words, each measured alone as a run of its own (less its 4), its controls, each an
    // item measured alone, and 4 for each run: the changes of state between characters in
    // display order, a control ending a run, the items ordered here as the renderer orders
    // them (with no groups the items are the characters and controls). With a
    // left-to-right start and no character at or above U+0590 (none can be right to left)
    // the display order is the logical one. False, with the state as it was, for any other
    // text, which is measured whole. The state ends as measuring leaves it: the format
    // codes applied.
    enum class eAlone { No, Yes, ArabicLetter, JoinHazard };
    static eAlone TakenAlone(WCHAR c) {
        if (c >= 0x0600 && c <= 0x06FF) {
            // Letters and digits neither transparent nor join causing.
            const bool letter = (c >= 0x0621 && c <= 0x063A) || (c >= 0x0641 && c <= 0x064A) ||
                                (c >= 0x0660 && c <= 0x0669) || (c >= 0x0671 && c <= 0x06D3) ||
                                c == 0x06D5;
            return letter ? eAlone::ArabicLetter : eAlone::No;
        }
        if (c == u'~' || c == 0x200D)
            return eAlone::JoinHazard;
        const bool alone = !(c >= 0x0900 && c <= 0x09FF) && !(c >= 0x0B80 && c <= 0x0BFF) &&
                           !(c >= 0xD800 && c <= 0xF8FF) && c != 0;
        return alone ? eAlone::Yes : eAlone::No;
    }
    // Where a reading of a text stands at the start of one of its words (or at its start):
    // what the units before hold and add up to, enough to go on from there with another
    // text that begins with the same units, measured from the same state.
    struct sOrderedAt {
        int pos = 0;
        bool leftToRight = true; // no character at or above U+0590
        bool controls = false;
        bool arabic = false;
        bool hazard = false;
        // Two Arabic letters stand on either side of format codes: read as words the two are
        // apart, but the renderer shapes them together where the codes leave the state as it
        // was. The last character was such a letter, and only format codes followed it.
        bool arabicAcross = false;
        bool arabicBefore = false;
        bool codesSince = false;
        long long width = 0; // the words' widths less 4 each, and the controls' widths
        int height = 0;
        long long runs = 0; // changes of state in logical order, a control ending a run
        bool runOpen = false;
        DWORD runFlags = 0;
        DWORD flags = 0;  // the state's flags at pos
        size_t items = 0; // items (characters, controls) read before pos
    };

    // Whether the kept reading was made from this state and base.
    bool SameStart(const CScriptState& state, int base) const {
        const __mc_direction_state& direction = state.GetDirectionState();
        return !m_read.empty() && base == m_readBase && state.GetFlags() == m_readFlags &&
               state.GetLocale() == m_readLocale && direction.level == m_readLevel &&
               direction.override == m_readOverride && SameFont(m_readFont, state.GetFont());
    }

    // Notes what a character of a text means for measuring it so; false when it cannot be.
    static bool Classify(WCHAR c, sOrderedAt& at) {
        const eAlone alone = TakenAlone(c);
        if (alone == eAlone::ArabicLetter && at.arabicBefore && at.codesSince)
            at.arabicAcross = true;
        at.arabicBefore = alone == eAlone::ArabicLetter;
        at.codesSince = false;
        switch (alone) {
            case eAlone::No:
                return false;
            case eAlone::ArabicLetter:
                at.arabic = true;
                break;
            case eAlone::JoinHazard:
                at.hazard = true;
                break;
            case eAlone::Yes:
                break;
        }
        at.leftToRight = at.leftToRight && c < 0x0590;
        return true;
    }

    // A text is read from the last word start it shares with the text read before from the
    // same state (each cut and pull measures texts that grow or shrink at their ends).
    bool OrderedSize(eScriptDrawMode mode, CScriptState& state, const StringW& text, int base,
                     CSize& size) {
        sOrderedAt at;
        bool inOrder = false;
        const DWORD startFlags = state.GetFlags();
        if (!ReadOrdered(mode, state, text, text.GetLength(), base, at, inOrder))
            return false;
        long long runs = at.runs;
        if (!inOrder && (runs > 1 || at.controls)) {
            runs = DisplayRuns(state.GetDirectionState(), base);
            if (runs < 0) {
                state.SetFlags(startFlags);
                return false;
            }
        }
        const long long width = at.width + runs * kRunExtra;
        if (width > kLargestPieceWidth) {
            state.SetFlags(startFlags);
            return false;
        }
        size = CSize(static_cast<int>(width), at.height);
        return true;
    }

public:
    // The least and the most size OrderedSize can give the first length units of text from
    // start, without ordering them for display: the two are equal where the order cannot
    // change the runs. False where OrderedSize would not measure the text (nor, so, could
    // the size be bounded).
    bool OrderedBounds(eScriptDrawMode mode, CScriptState& state, const WCHAR* units, int length,
                       int base, CSize& least, CSize& most) {
        sOrderedAt at;
        bool inOrder = false;
        // Reading changes the state's flags alone (its format codes): they are set back.
        const DWORD flags = state.GetFlags();
        const bool read = ReadOrdered(mode, state, units, length, base, at, inOrder);
        state.SetFlags(flags);
        if (!read)
            return false;
        long long low = at.runs;
        long long high = at.runs;
        if (!inOrder && (at.runs > 1 || at.controls)) {
            const __mc_direction_state& direction = state.GetDirectionState();
            if (direction.override != 0)
                return false;
            low = at.runs > 0 ? 1 : 0;
            BidiMostPieces(m_itemCodes.data(), m_itemFlags.data(),
                           static_cast<int>(m_itemCodes.size()), kControlItem, m_mostOfText);
            high = m_mostOfText.back();
        }
        return Bounds(at, low, high, least, most);
    }

    // Reads a text once for PrefixBounds, from state: false where OrderedBounds would not
    // bound it (nor, so, any of its prefixes). Only prefixes whose least width is at most
    // within are asked for, and the first one past it.
    bool ReadPrefixes(eScriptDrawMode mode, CScriptState& state, const StringW& text, int base,
                      int within) {
        m_prefixes.clear();
        sOrderedAt at;
        bool inOrder = false;
        const __mc_direction_state& direction = state.GetDirectionState();
        if (direction.override != 0)
            return false;
        const DWORD flags = state.GetFlags();
        bool stopped = false;
        const bool read =
            ReadOrdered(mode, state, text, text.GetLength(), base, at, inOrder, &stopped, within);
        state.SetFlags(flags);
        if (!read)
            return false;
        m_prefixInOrder = static_cast<long long>(direction.level) + base <= 0;
        // What a prefix ending at a word start holds, as reading it alone gives it: its words
        // are the text's words before there.
        m_prefixes.assign(m_read.begin(), m_read.end());
        if (!stopped) {
            m_prefixes.push_back(at);
            m_prefixes.back().pos = text.GetLength();
        }
        // The most runs of each prefix, in items, up to the first prefix too wide at least;
        // none where every prefix is in logical order or of one run with no control.
        m_most.clear();
        if ((m_prefixInOrder && at.leftToRight) || (at.runs <= 1 && !at.controls))
            return true;
        size_t items = m_itemCodes.size();
        for (const sOrderedAt& prefix : m_prefixes)
            if (prefix.width + (prefix.runs > 0 ? kRunExtra : 0) > within) {
                items = prefix.items;
                break;
            }
        BidiMostPieces(m_itemCodes.data(), m_itemFlags.data(), static_cast<int>(items),
                       kControlItem, m_most);
        return true;
    }

    // OrderedBounds of the first length units of the text ReadPrefixes read, where a word
    // starts there (or the text ends); false otherwise.
    bool PrefixBounds(int length, CSize& least, CSize& most) const {
        const auto found = std::lower_bound(m_prefixes.begin(), m_prefixes.end(), length,
                                            [](const sOrderedAt& at, int n) { return at.pos < n; });
        if (found == m_prefixes.end() || found->pos != length)
            return false;
        const sOrderedAt& at = *found;
        long long low = at.runs;
        long long high = at.runs;
        if (!(m_prefixInOrder && at.leftToRight) && (at.runs > 1 || at.controls)) {
            if (at.items >= m_most.size())
                return false;
            low = at.runs > 0 ? 1 : 0;
            high = m_most[at.items];
        }
        return Bounds(at, low, high, least, most);
    }

private:
    static constexpr int kRunExtra = 4;

    // The sizes of a reading with the least and the most runs; false past the largest.
    static bool Bounds(const sOrderedAt& at, long long low, long long high, CSize& least,
                       CSize& most) {
        const long long highWidth = at.width + high * kRunExtra;
        if (highWidth > kLargestPieceWidth)
            return false;
        least = CSize(static_cast<int>(at.width + low * kRunExtra), at.height);
        most = CSize(static_cast<int>(highWidth), at.height);
        return true;
    }

    // Reads the first length units of text from state as OrderedSize measures them, all but
    // the count of runs in display order: at then holds the totals of the whole, the items
    // and their flags are in m_itemCodes and m_itemFlags, and inOrder tells whether the
    // display order is the logical one. False, with the state as it was, where the text is
    // not measured so; otherwise the state has the text's format codes applied.
    // With stopped, the reading ends at the first word start where the width read so far is
    // past stopPast (the items, the readings at word starts and the state then go up to
    // there; result is not the whole's): stopped tells whether it did.
    bool ReadOrdered(eScriptDrawMode mode, CScriptState& state, const WCHAR* units, int length,
                     int base, sOrderedAt& result, bool& inOrder, bool* stopped = nullptr,
                     long long stopPast = 0) {
        if (stopped != nullptr)
            *stopped = false;
        if (state.GetFont().GetCount() != 1)
            return false;
        size_t from = 0;
        if (SameStart(state, base)) {
            const size_t shared = std::min(m_readText.size(), static_cast<size_t>(length));
            const size_t common = static_cast<size_t>(
                std::mismatch(m_readText.begin(),
                              m_readText.begin() + static_cast<std::ptrdiff_t>(shared), units)
                    .first -
                m_readText.begin());
            const auto after = std::upper_bound(
                m_read.begin(), m_read.end(), common,
                [](size_t n, const sOrderedAt& at) { return n < static_cast<size_t>(at.pos); });
            from = static_cast<size_t>(after - m_read.begin()) - 1; // the first is at 0
        } else {
            const __mc_direction_state& direction = state.GetDirectionState();
            m_readBase = base;
            m_readFlags = state.GetFlags();
            m_readLocale = state.GetLocale();
            m_readLevel = direction.level;
            m_readOverride = direction.override;
            if (!SameFont(m_readFont, state.GetFont()))
                m_readFont = state.GetFont();
            m_read.assign(1, sOrderedAt{});
            m_read[0].flags = state.GetFlags();
        }
        m_read.resize(from + 1);
        sOrderedAt at = m_read[from];
        m_readText.assign(units, units + length);
        m_itemCodes.resize(at.items);
        m_itemFlags.resize(at.items);

        // Each unit is checked as it is read: a text is measured so only when every unit
        // can be (no refusal comes before a unit that cannot).
        const __mc_direction_state& direction = state.GetDirectionState();
        auto measurable = [&](const sOrderedAt& so) {
            return !so.arabic || (!so.hazard && direction.override == 0 && !so.arabicAcross);
        };
        auto ordered = [&](const sOrderedAt& so) {
            return so.leftToRight && direction.override == 0 &&
                   static_cast<long long>(direction.level) + base <= 0;
        };
        const DWORD startFlags = state.GetFlags();
        auto refuse = [&] {
            state.SetFlags(startFlags);
            return false;
        };
        state.SetFlags(at.flags);
        sFontSizes* font = nullptr;
        for (int pos = at.pos; pos < length;) {
            const eScriptElementKind kind = CScriptElementScanner::KindOf(units[pos]);
            if (kind != eScriptElementKind::Character) {
                WCHAR* code = m_code.GetBuffer(1);
                code[0] = units[pos];
                m_code.ReleaseBuffer(1);
                if (kind == eScriptElementKind::FormatCode) {
                    // Format codes change the flags alone.
                    ApplyEmbeddedStates(mode, state, m_code);
                    at.codesSince = true;
                } else if (kind != eScriptElementKind::HardControl) {
                    return refuse();
                } else {
                    // Measured alone, as it is in the text, from the state there; it changes
                    // no state. Its size is kept as a word's is, with the base and the
                    // direction the control was measured in.
                    if (font == nullptr)
                        font = &FontSizesFor(m_orderedFonts, state.GetFont());
                    const CSize control = ControlSize(mode, state, *font, base);
                    if (control.cx < 0 || control.cx > kLargestPieceWidth)
                        return refuse();
                    // A hard control is an item of its own, measured apart, which ends a run.
                    at.controls = true;
                    m_itemCodes.push_back(units[pos]);
                    m_itemFlags.push_back(kControlItem);
                    at.width += control.cx;
                    at.height = std::max(at.height, static_cast<int>(control.cy));
                    at.runOpen = false;
                    at.arabicBefore = false;
                    at.codesSince = false;
                }
                ++pos;
                continue;
            }
            // A word starts here: what the units before hold, before this one opens a run.
            at.pos = pos;
            at.flags = state.GetFlags();
            at.items = m_itemCodes.size();
            if (pos > m_read.back().pos)
                m_read.push_back(at);
            const DWORD flags = __mc_item_flags::FromScriptStateFlags(state.GetFlags());
            if (!at.runOpen || flags != at.runFlags) {
                at.runOpen = true;
                ++at.runs;
                at.runFlags = flags;
            }
            if (font == nullptr)
                font = &FontSizesFor(m_orderedFonts, state.GetFont());
            sSizes& kept = font->For(state.GetFlags(), state.GetLocale());
            int end = pos;
            while (end < length &&
                   CScriptElementScanner::KindOf(units[end]) == eScriptElementKind::Character)
                ++end;
            for (int wordStart = pos; wordStart < end;) {
                at.pos = wordStart;
                at.flags = state.GetFlags();
                at.items = m_itemCodes.size();
                if (wordStart > m_read.back().pos)
                    m_read.push_back(at);
                if (stopped != nullptr && at.width > stopPast) {
                    *stopped = true;
                    inOrder = ordered(at);
                    result = at;
                    return true;
                }
                uint64_t hash = CPieceSizes::kHashStart;
                int to = wordStart;
                while (to < end) {
                    const WCHAR unit = units[to++];
                    hash = CPieceSizes::HashStep(hash, unit);
                    if (!Classify(unit, at))
                        return refuse();
                    if (unit == u' ')
                        break;
                }
                if (!measurable(at))
                    return refuse();
                const std::u16string_view key(units + wordStart,
                                              static_cast<size_t>(to - wordStart));
                CSize word;
                if (const sMeasured* found = kept.sizes.Find(key, hash)) {
                    word = found->size;
                } else {
                    word = CalcStringSizeApply(mode, state,
                                               StringW(units + wordStart, to - wordStart), base);
                    m_keys.emplace_back(key);
                    kept.sizes.Add(std::u16string_view(m_keys.back()), hash,
                                   sMeasured{word, state.GetFlags()});
                }
                if (word.cx < kRunExtra || word.cx - kRunExtra > kLargestPieceWidth)
                    return refuse();
                at.width += word.cx - kRunExtra;
                at.height = std::max(at.height, static_cast<int>(word.cy));
                m_itemCodes.insert(m_itemCodes.end(), units + wordStart, units + to);
                m_itemFlags.insert(m_itemFlags.end(), static_cast<size_t>(to - wordStart), flags);
                wordStart = to;
            }
            pos = end;
        }
        inOrder = ordered(at);
        result = at;
        return true;
    }

    // The size of the hard control in m_code alone, from state, whose font's sizes are font.
    CSize ControlSize(eScriptDrawMode mode, CScriptState& state, sFontSizes& font, int base) {
        const __mc_direction_state& direction = state.GetDirectionState();
        auto fits = [](long long n) { return n >= 0 && n <= 0xFFFF; };
        if (!fits(base) || !fits(direction.level) || !fits(direction.override))
            return CalcStringSizeApply(mode, state, m_code, base);
        const char16_t key[] = {static_cast<char16_t>(m_code[0]), static_cast<char16_t>(base),
                                static_cast<char16_t>(direction.level),
                                static_cast<char16_t>(direction.override)};
        const std::u16string_view view(key, std::size(key));
        const uint64_t hash = CPieceSizes::Hash(view);
        sSizes& kept = font.For(state.GetFlags(), state.GetLocale());
        if (const sMeasured* found = kept.sizes.Find(view, hash))
            return found->size;
        const CSize size = CalcStringSizeApply(mode, state, m_code, base);
        m_keys.emplace_back(view);
        kept.sizes.Add(std::u16string_view(m_keys.back()), hash, sMeasured{size, state.GetFlags()});
        return size;
    }

    // The runs of the items ReadOrdered read last, ordered as the renderer orders them: the
    // changes of state between characters in display order, and the characters after a
    // control. Negative where they cannot be ordered.
    long long DisplayRuns(const __mc_direction_state& direction, int base) {
        BidiLineRules rules;
        rules.endTakesPrevious = true;
        rules.neutralsFromNeighbours = true;
        rules.withoutText = true;
        const int startLevel = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(direction.level) + base, 0, 125));
        const int n = static_cast<int>(m_itemCodes.size());
        BidiReorder(m_itemCodes.data(), n, m_reordering, startLevel, direction.override, &rules);
        const std::vector<int>& map = m_reordering.indexMap;
        if (static_cast<int>(map.size()) < n)
            return -1;
        long long runs = 0;
        DWORD before = kControlItem;
        for (int k = 0; k < n; ++k) {
            const DWORD flags = m_itemFlags[static_cast<size_t>(map[static_cast<size_t>(k)])];
            if (flags != kControlItem && flags != before)
                ++runs;
            before = flags;
        }
        return runs;
    }

    std::vector<std::unique_ptr<sFontSizes>> m_fonts;
    std::vector<std::unique_ptr<sFontSizes>> m_orderedFonts; // words measured ordered
    StringW m_code;                                          // one format code
    std::vector<WCHAR>
        m_itemCodes; // the items (characters, controls) of the text OrderedSize read last
    std::vector<DWORD> m_itemFlags;                   // and the flags of their items
    static constexpr DWORD kControlItem = 0xFFFFFFFF; // no character's item flags
    BidiReordering m_reordering;
    // The text OrderedSize read last, its word starts, and the state and base it read from.
    std::u16string m_readText;
    std::vector<sOrderedAt> m_read;
    int m_readBase = 0;
    DWORD m_readFlags = 0;
    WORD m_readLocale = 0;
    int m_readLevel = 0;
    int m_readOverride = 0;
    CFontDescriptor m_readFont;
    std::deque<std::u16string> m_keys; // never moved once added
    // What ReadPrefixes read: the reading at each word start, and the most runs of each
    // prefix of its items.
    std::vector<sOrderedAt> m_prefixes;
    bool m_prefixInOrder = false;
    std::vector<long long> m_most;
    std::vector<long long> m_mostOfText; // of OrderedBounds, apart from ReadPrefixes' reading
    CScriptState m_state;
    struct sWord {
        int end;
        uint64_t hash;
    };
    std::vector<sWord> m_words; // of the run MeasureApply reads
};

// A layout renderer measuring on a memory context compatible with the screen, with a copy
// of the owner's presenter table, default colours and the document's default font.
class CMeasuringRenderer {
public:
    CMeasuringRenderer(CPresenterTable* presenters, const CFontDescriptor& font) {
        if (presenters != nullptr)
            m_presenters = *presenters;
        // The context takes the screen's back end when made: the same before and after.
        const bool before = GetScreen().backEnd == ScreenBackEnd::Recording;
        m_dc.CreateCompatibleDC(nullptr);
        const bool after = GetScreen().backEnd == ScreenBackEnd::Recording;
        m_renderer.fixedAdvances = before && after && font.GetCount() == 1;
        m_renderer.Initialise(&m_presenters, &m_colours, font);
        m_renderer.AttachDC(m_dc.GetSafeHdc());
    }
    ~CMeasuringRenderer() { m_renderer.DetachDC(); }
    CMeasuringRenderer(const CMeasuringRenderer&) = delete;
    CMeasuringRenderer& operator=(const CMeasuringRenderer&) = delete;

    CScriptRenderer& Get() { return m_renderer; }

private:
    CPresenterTable m_presenters;
    CTextColourTable m_colours;
    CDC m_dc;
    CLayoutRenderer m_renderer;
};

// The size of a text as the renderer measures it from a state (and the state after it when
// asked), through the layout renderer's pieces when it is one (and those pieces when asked;
// none valid otherwise).
CSize Measure(CScriptRenderer& renderer, const CScriptState& state, const StringW& text, int base,
              CScriptState* end = nullptr, CPieces* pieces = nullptr) {
    if (auto* layout = dynamic_cast<CLayoutRenderer*>(&renderer))
        return layout->Measure(kMeasureMode, state, end, text, base, pieces);
    if (pieces != nullptr)
        pieces->valid = false;
    if (end == nullptr)
        return renderer.CalcStringSize(kMeasureMode, state, text, base);
    *end = state;
    return renderer.CalcStringSizeApply(kMeasureMode, *end, text, base);
}

// How a text ends, read by elements: whether a text put after it is measured apart.
struct sTextEnd {
    bool whole = true;         // no group without its closer runs to the end
    bool character = false;    // the last element is a character
    bool space = false;        // the last unit is a space
    bool cuttable = true;      // the run of characters at the end can be cut
    bool characterOnly = true; // every element is a character
    bool headCuttable = true;  // the run of characters at the start can be cut
};

sTextEnd TextEnd(const StringW& text) {
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sTextEnd end;
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.kind == eScriptElementKind::Character) {
            const bool cuttable = !ShapedBySyllables(e.code);
            end.cuttable = (end.character ? end.cuttable : true) && cuttable;
            if (end.characterOnly)
                end.headCuttable = end.headCuttable && cuttable;
            end.character = true;
            end.space = e.code == u' ';
        } else {
            end.whole = e.closed;
            end.character = end.space = false;
            end.characterOnly = false;
        }
    }
    return end;
}

// The end of a text followed by piece, from the text's end and the piece's.
sTextEnd JoinedEnd(const sTextEnd& text, const sTextEnd& piece) {
    sTextEnd end = piece;
    if (piece.characterOnly && text.character)
        end.cuttable = text.cuttable && piece.cuttable;
    end.characterOnly = text.characterOnly && piece.characterOnly;
    end.headCuttable =
        text.characterOnly ? text.headCuttable && piece.headCuttable : text.headCuttable;
    return end;
}

// Whether a text and a piece after it, measured apart from the state after the text, add
// up to the two measured together: the renderer measures element by element and the two
// meet between elements (the text ends with no open group), or inside a run of
// characters the layout renderer cuts after a space.
bool MeasuredApart(const CScriptRenderer& renderer, const sTextEnd& text, const StringW& piece,
                   const sTextEnd& pieceEnd, const CScriptState& after) {
    const auto* layout = dynamic_cast<const CLayoutRenderer*>(&renderer);
    if (layout == nullptr || !CLayoutRenderer::ByElements() || !text.whole || piece.IsEmpty())
        return false;
    if (!text.character || CScriptElementScanner::KindOf(piece[0]) != eScriptElementKind::Character)
        return true;
    return text.space && text.cuttable && pieceEnd.headCuttable && layout->CutsRuns(after);
}

// True when the text holds an element that occupies a position: the least a line keeps.
bool HoldsPosition(const StringW& text) {
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end)
        if (e.OccupiesPosition())
            return true;
    return false;
}

// The element boundary at or before the middle of the text, so a halving never splits a
// group from its closer.
int HalfPoint(const StringW& text) {
    const int middle = text.GetLength() / 2;
    const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
    sScriptElement e;
    int boundary = 0;
    for (int pos = 0; scan.ElementAt(pos, e) && e.end <= middle; pos = e.end)
        boundary = e.end;
    return boundary;
}

// chFindLastWrapPos and HoldsPosition of each prefix of a text that ends between two of
// its elements, from one reading of the text. A prefix ending there holds the text's
// elements up to that point and no other (a group's closer lies before its end).
class CWrapPositions {
public:
    void Read(const StringW& text) {
        m_boundary.assign(static_cast<size_t>(text.GetLength()) + 1, 0);
        m_elements.clear();
        m_firstHeldEnd = -1;
        const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
        const WCHAR* units = text;
        m_boundary[0] = 1;
        sScriptElement e;
        for (int pos = 0; pos < scan.GetLength();) {
            // Characters are elements of one unit each, occupying a position: read straight.
            const WCHAR c = units[pos];
            if (CScriptElementScanner::KindOf(c) == eScriptElementKind::Character) {
                ++pos;
                m_boundary[static_cast<size_t>(pos)] = 1;
                if (m_firstHeldEnd < 0)
                    m_firstHeldEnd = pos;
                m_elements.push_back(sElement{pos - 1, pos, c, true});
                continue;
            }
            scan.ElementAt(pos, e);
            pos = e.end;
            m_boundary[static_cast<size_t>(e.end)] = 1;
            if (m_firstHeldEnd < 0 && e.OccupiesPosition())
                m_firstHeldEnd = e.end;
            if (!e.IsFormatting())
                m_elements.push_back(
                    sElement{e.start, e.end, e.code, e.kind == eScriptElementKind::Character});
        }
    }

    // chFindLastWrapPos of the first length units; -1 when not answered here (length
    // inside an element, or no chance after index 0). The last chance counts: one before
    // an element in the prefix, one after it only when something follows it there.
    int LastWrapPos(int length) const {
        if (!Boundary(length))
            return -1;
        for (auto e = m_elements.rbegin(); e != m_elements.rend(); ++e) {
            if (e->end > length)
                continue;
            if (e->end < length && chAllowBreakAfter(e->code))
                return e->end;
            if (!e->character && chAllowBreakBefore(e->code))
                return e->start > 0 ? e->start : -1;
        }
        return -1;
    }

    // HoldsPosition of the first length units: 1 or 0, or -1 when not answered here.
    int Holds(int length) const {
        if (!Boundary(length))
            return -1;
        return m_firstHeldEnd >= 0 && m_firstHeldEnd <= length ? 1 : 0;
    }

private:
    struct sElement { // an element that is no formatting
        int start;
        int end;
        WCHAR code;
        bool character;
    };
    bool Boundary(int length) const {
        return length >= 0 && length < static_cast<int>(m_boundary.size()) &&
               m_boundary[static_cast<size_t>(length)];
    }

    std::vector<char> m_boundary;
    std::vector<sElement> m_elements;
    int m_firstHeldEnd = -1;
};

// TextEnd's whole, character, space and cuttable, read straight from the units: what a text
// put after this one needs of it. Elements as the scanner reads them: a group's opener takes
// the units up to the next control unit, which closes it, or to the end.
sTextEnd TailOf(const StringW& text) {
    const WCHAR* units = text;
    const int length = text.GetLength();
    sTextEnd end;
    int run = 0;     // where the run of characters at the end starts
    int shaped = -1; // the last character shaped by syllables
    for (int j = 0; j < length;) {
        const WCHAR c = units[j];
        if (CScriptElementScanner::KindOf(c) == eScriptElementKind::Character) {
            if (ShapedBySyllables(c))
                shaped = j;
            ++j;
            continue;
        }
        end.whole = true;
        ++j;
        if (scIsGroupCode(c)) {
            while (j < length && !scIsControl(units[j]))
                ++j;
            end.whole = j < length;
            j = end.whole ? j + 1 : length;
        }
        run = j;
    }
    end.character = run < length;
    end.space = end.character && units[length - 1] == u' ';
    end.cuttable = shaped < run;
    return end;
}

// Gives a line its text as SetData does (the units before the first zero unit), sharing the
// text's buffer when it holds no zero unit.
void StoreText(SCTEntry& line, const StringW& text) {
    const WCHAR* units = text;
    if (std::find(units, units + text.GetLength(), WCHAR(0)) == units + text.GetLength())
        line.GetData() = text;
    else
        line.SetData(text);
}

bool HoldsZero(const WCHAR* units, int count) {
    return std::find(units, units + count, WCHAR(0)) != units + count;
}

// Appends count units (from another buffer) to the text, in its own buffer when it has room
// and is its own.
void AppendUnits(StringW& text, const WCHAR* units, int count) {
    const int length = text.GetLength();
    WCHAR* out = text.GetBuffer(length + count);
    std::copy_n(units, count, out + length);
    text.ReleaseBuffer(length + count);
}

// Keeps count units of the text from start on, in its own buffer when it is its own.
void KeepUnits(StringW& text, int start, int count) {
    WCHAR* out = text.GetBuffer(0);
    if (start > 0)
        std::copy_n(out + start, count, out);
    text.ReleaseBuffer(count);
}

// text followed by the first count of units, made in one buffer.
StringW Joined(const StringW& text, const WCHAR* units, int count) {
    const int length = text.GetLength();
    StringW joined;
    WCHAR* out = joined.GetBufferSetLength(length + count);
    std::copy_n(static_cast<const WCHAR*>(text), length, out);
    std::copy_n(units, count, out + length);
    joined.ReleaseBuffer(length + count);
    return joined;
}

// A line a cut or a pull of the rewrap has just left below the line it worked on, with the
// pieces it measures in from its cached state and the state after it: the next cut or pull
// starting from that line needs not measure it again.
// The states are kept and assigned again, never made anew: a state's font is costly to copy
// into a new one.
struct sMeasuredLine {
    const SCTEntry* line = nullptr; // null: none
    CPieces pieces;
    // The state the cuts and pulls start from, and one more a step may measure into.
    CScriptState state;
    CScriptState after;
    CWrapPositions wraps; // read again for each cut

    // The state after line, and one a step measures the line it leaves into, which becomes
    // the state after that line without a copy.
    CScriptState& End() { return m_ends[m_end]; }
    CScriptState& Spare() { return m_ends[1 - m_end]; }
    void SpareIsEnd() { m_end = 1 - m_end; }

    // The pieces of line when they are known, with the state after it (End()); forgotten
    // either way.
    bool Take(const SCTEntry& of, CPieces& taken) {
        const bool known = line == &of && pieces.valid;
        if (known)
            taken = std::move(pieces);
        line = nullptr;
        return known;
    }

private:
    CScriptState m_ends[2];
    int m_end = 0;
};

// A pull of the start of next up to line, through the pieces the two are measured in:
// from the pieces of next (measured from the state after line), the size of line followed
// by each chunk is line's size and the chunk's added up, and the rest of next measures as
// its own pieces after the chunk. Done so only where the two lines meet as pieces meet
// (between elements, line ending with no open group, or inside a run of characters the
// layout renderer cuts after a space) and each chunk ends a piece; false, with nothing
// changed, otherwise. True when done so, whether anything moved or not.
bool PullByPieces(CScriptRenderer& renderer, SCTEntry& line, SCTEntry& next, CScriptState& state,
                  int base, int width, sMeasuredLine& laid) {
    // The pieces of line, then of next, which then become the pieces of what stays of next.
    CPieces pieces;
    const bool known = laid.Take(line, pieces);
    const CScriptState& after = known ? laid.End() : laid.after;
    auto* layout = dynamic_cast<CLayoutRenderer*>(&renderer);
    if (layout == nullptr || !layout->fixedAdvances || !CLayoutRenderer::ByElements())
        return false;
    const StringW& s1 = line.GetData();
    const StringW& s2 = next.GetData();
    if (s2.IsEmpty())
        return false;
    if (!known)
        layout->Measure(kMeasureMode, state, &laid.after, s1, base, &pieces);
    if (!pieces.valid)
        return false;
    const CSize size1 = pieces.Total();
    const sTextEnd ends = TailOf(s1);
    if (!ends.whole)
        return false;
    CPieces& second = pieces;
    layout->Measure(kMeasureMode, after, &laid.Spare(), s2, base, &second);
    if (!second.valid)
        return false;
    if (ends.character && CScriptElementScanner::KindOf(s2[0]) == eScriptElementKind::Character &&
        !(ends.space && ends.cuttable && second.headCuttable && layout->CutsRuns(after)))
        return false;
    const WCHAR* units = s2;
    const int length = s2.GetLength();
    CSize size = line.GetSize();
    int taken = 0;
    while (taken < length) {
        const int p = std::min(chFindFirstWrapPos(units + taken, length - taken), length - taken);
        if (p <= 0)
            break;
        CSize chunk;
        if (!second.Prefix(taken + p, chunk) || chunk.cx > kLargestPieceWidth - size1.cx)
            return false;
        const CSize measured(size1.cx + chunk.cx, std::max(size1.cy, chunk.cy));
        if (measured.cx > width)
            break;
        taken += p;
        size = measured;
    }
    // Nothing fits: both lines stay as they are.
    if (taken == 0)
        return true;
    // A chunk without controls leaves the state after line as it is.
    const bool plainChunk =
        std::none_of(units, units + taken, [](WCHAR c) { return scIsControl(c); });
    StringW rest;
    if (HoldsZero(s1, s1.GetLength()) || HoldsZero(units, length)) {
        const StringW joined = Joined(s1, units, taken);
        rest = s2.Mid(taken);
        StoreText(line, joined);
        if (!plainChunk)
            renderer.ApplyEmbeddedStates(kMeasureMode, state, joined);
        StoreText(next, rest);
    } else {
        // Both texts changed in their own buffers (units goes with next's).
        AppendUnits(line.GetData(), units, taken);
        if (!plainChunk)
            renderer.ApplyEmbeddedStates(kMeasureMode, state, line.GetData());
        KeepUnits(next.GetData(), taken, length - taken);
        rest = next.GetData();
    }
    line.SetSize(size);
    // The state after the joined line.
    const CScriptState& nextState = plainChunk ? after : state;
    next.SetCachedState(nextState);
    if (second.DropTo(taken)) {
        next.SetSize(second.Total());
        laid.line = &next;
        laid.pieces = std::move(second);
        laid.SpareIsEnd();
    } else {
        next.SetSize(Measure(renderer, nextState, rest, base));
    }
    return true;
}

// Index of the closer of the U+F2xx or U+F3xx group opened at pos: the next control
// character when it is the same code, else -1.
int GroupCloser(const StringW& text, int pos) {
    const WCHAR opener = text[pos];
    for (int j = pos + 1; j < text.GetLength(); ++j)
        if (scIsControl(text[j]))
            return text[j] == opener ? j : -1;
    return -1;
}

bool CursorBeforePresenter(const SCTEntry& line) {
    const StringW& text = line.GetData();
    return text.GetLength() >= 2 && text[0] == SCCH_INTERNAL_CURSOR && text[1] == SCCH_PRESENTER;
}

// The format codes a presenter table's lock bits control, and whether a whole U+F200
// group goes.
bool LockedFormatCode(WCHAR code, DWORD locks) {
    switch (code) {
        case SCCH_BOLD_OFF:
        case SCCH_BOLD_ON:
            return (locks & presLockBold) != 0;
        case SCCH_UNDERLINE_OFF:
        case SCCH_UNDERLINE_ON:
            return (locks & presLockUnderline) != 0;
        case SCCH_ITALIC_OFF:
        case SCCH_ITALIC_ON:
            return (locks & presLockItalic) != 0;
        case SCCH_INVERSE_OFF:
        case SCCH_INVERSE_ON:
            return (locks & presLockInverse) != 0;
        default:
            return code >= SCCH_COLOUR_0 && code <= SCCH_COLOUR_4 && (locks & presLockColour) != 0;
    }
}

// The text without its U+F200 groups. A group without its closer loses its opener only:
// the text after it stays.
StringW WithoutFontGroups(const StringW& text) {
    StringW out;
    for (int pos = 0; pos < text.GetLength();) {
        if (text[pos] != SCCH_FONT) {
            out += text[pos++];
            continue;
        }
        const int closer = GroupCloser(text, pos);
        pos = closer >= 0 ? closer + 1 : pos + 1;
    }
    return out;
}

// A pull of the start of next up to line, as measuring line with each chunk added gives it,
// where the layout renderer orders texts for display: a chunk whose least size with line
// is too wide ends the pull, one whose most size fits is taken, and only the others are
// measured (the order of a line's runs moves its width by a few pixels at most, a chunk
// of words by far more). False, with nothing changed, where the renderer measures
// otherwise; true when done so, whether anything moved or not.
bool PullByBounds(CScriptRenderer& renderer, SCTEntry& line, SCTEntry& next, CScriptState& state,
                  int base, int width) {
    auto* layout = dynamic_cast<CLayoutRenderer*>(&renderer);
    if (layout == nullptr || !layout->fixedAdvances || CLayoutRenderer::ByElements())
        return false;
    const StringW joined = line.GetData() + next.GetData();
    const int length1 = line.GetData().GetLength();
    const int length2 = next.GetData().GetLength();
    const WCHAR* units = joined;
    const bool prefixes = layout->ReadPrefixes(kMeasureMode, state, joined, base, width);
    CSize size = line.GetSize();
    int taken = 0;    // units of next that fit
    int measured = 0; // the units of next whose size with line is size
    while (taken < length2) {
        const WCHAR* rest = units + length1 + taken;
        const int p = std::min(chFindFirstWrapPos(rest, length2 - taken), length2 - taken);
        if (p <= 0)
            break;
        const int candidate = length1 + taken + p;
        CSize least;
        CSize most;
        if ((prefixes && layout->PrefixBounds(candidate, least, most)) ||
            layout->OrderedBounds(kMeasureMode, state, units, candidate, base, least, most)) {
            if (least.cx > width)
                break;
            if (most.cx <= width) {
                taken += p;
                if (least == most) {
                    size = most;
                    measured = taken;
                }
                continue;
            }
        }
        const CSize exact = Measure(renderer, state, joined.Left(candidate), base);
        if (exact.cx > width)
            break;
        taken += p;
        size = exact;
        measured = taken;
    }
    // Nothing fits: both lines stay as they are.
    if (taken == 0)
        return true;
    const StringW s1 = joined.Left(length1 + taken);
    if (measured != taken)
        size = Measure(renderer, state, s1, base);
    const StringW s2 = next.GetData().Mid(taken);
    line.SetData(s1);
    line.SetSize(size);
    renderer.ApplyEmbeddedStates(kMeasureMode, state, s1);
    next.SetData(s2);
    next.SetCachedState(state);
    next.SetSize(Measure(renderer, state, s2, base));
    return true;
}

} // namespace

struct CSingleColumnText::sLaidOutLine : sMeasuredLine {};

struct CSingleColumnText::sWordCount {
    int words = 0;
    int seconds = 0;
    int lastWords = 0; // the last segment's
    int lastRate = 0;
};

StringW CSingleColumnText::PresenterField(const CFieldStore& fields) const {
    StringW name;
    fields.GetValue(kPresenterNameField, name);
    return name;
}

void CSingleColumnText::UpdateCachedState(CScriptRenderer& renderer, eScriptDrawMode mode, int line,
                                          const CFieldStore& fields) {
    CCriticalLock lock(this);
    if (line < 0 || line >= GetLineCount())
        return;
    int from = line - 1;
    while (from >= 0 && !m_lines[from]->IsCacheValid())
        --from;
    CScriptState state;
    if (from < 0) {
        GetColumnTopState(state);
        renderer.ApplyPresTableStates(mode, state, PresenterField(fields));
        from = 0;
    } else {
        m_lines[from]->GetCachedState(state);
    }
    for (int j = from; j < line; ++j) {
        m_lines[j]->SetCachedState(state);
        renderer.ApplyEmbeddedStates(mode, state, m_lines[j]->GetData());
    }
    m_lines[line]->SetCachedState(state);
}

void CSingleColumnText::FullRemeasure(CScriptRenderer& renderer, const CFieldStore& fields,
                                      bool presenters) {
    const int base = GetBaseDirection(0);
    CScriptState state;
    GetColumnTopState(state);
    if (presenters)
        renderer.ApplyPresTableStates(kMeasureMode, state, PresenterField(fields));
    for (SCTEntry* line : m_lines) {
        line->SetCachedState(state);
        line->SetSize(Measure(renderer, state, line->GetData(), base, &state));
    }
}

SCTEntry* CSingleColumnText::CutLine(CScriptRenderer& renderer, int index, int base,
                                     const CFieldStore& fields, sLaidOutLine& laid) {
    SCTEntry* line = m_lines[index];
    CScriptState& state = laid.state;
    if (!line->GetCachedState(state)) {
        UpdateCachedState(renderer, kMeasureMode, index, fields);
        line->GetCachedState(state);
    }
    const int width = m_width;
    // The line keeps a prefix of its text, `kept` units long; the rest moves down. Wrap
    // positions and sizes of prefixes come from one reading and one measuring of the text
    // where they can, else from the prefix itself.
    // Unchanged until the cut is made.
    const StringW& text = line->GetData();
    CWrapPositions& wraps = laid.wraps;
    wraps.Read(text);
    CPieces pieces;
    // Known pieces come with the state after the text; else it is measured into the spare.
    const bool known = laid.Take(*line, pieces);
    // Where the text cannot be measured in pieces, measuring it whole gives nothing.
    const auto* layout = dynamic_cast<const CLayoutRenderer*>(&renderer);
    bool measured =
        known || layout == nullptr || !layout->fixedAdvances || !CLayoutRenderer::ByElements();
    auto sizeOf = [&](int length) {
        if (!measured) {
            Measure(renderer, state, text, base, &laid.Spare(), &pieces);
            measured = true;
        }
        CSize size;
        if (pieces.Prefix(length, size))
            return size;
        return Measure(renderer, state, text.Left(length), base);
    };
    // Where the renderer orders texts for display, a prefix whose bounds tell how it stands
    // against the width (and twice the width) is not measured.
    auto* ordering = dynamic_cast<CLayoutRenderer*>(&renderer);
    const bool bounded = ordering != nullptr && ordering->fixedAdvances &&
                         !CLayoutRenderer::ByElements() &&
                         ordering->ReadPrefixes(kMeasureMode, state, text, base, INT_MAX);
    int kept = text.GetLength();
    CSize size = line->GetSize();
    int measuredLength = kept;
    bool tooWide = size.cx > width;
    while (tooWide) {
        int p = wraps.LastWrapPos(kept);
        if (p < 0)
            p = chFindLastWrapPos(text.Left(kept));
        if (p <= 0 || p >= kept)
            break;
        // A cut keeps at least one element that occupies a position on the line.
        const int holds = wraps.Holds(p);
        if (holds == 0 || (holds < 0 && !HoldsPosition(text.Left(p))))
            break;
        kept = p;
        CSize least;
        CSize most;
        bool twice = false;
        if (bounded && ordering->PrefixBounds(kept, least, most) &&
            (least.cx > width) == (most.cx > width) &&
            (least.cx / width > 1) == (most.cx / width > 1)) {
            if (least == most) {
                size = most;
                measuredLength = kept;
            }
            tooWide = least.cx > width;
            twice = least.cx / width > 1;
        } else {
            size = sizeOf(kept);
            measuredLength = kept;
            tooWide = size.cx > width;
            twice = size.cx / width > 1;
        }
        if (twice) {
            // Still at least twice too wide: halve before looking for a wrap position again.
            StringW t = text.Left(kept);
            for (;;) {
                const int half = HalfPoint(t);
                if (half <= 0 || !HoldsPosition(t.Left(half)))
                    break;
                t = t.Left(half);
                if (sizeOf(half).cx / width <= 1)
                    break;
            }
            kept = t.GetLength();
        }
    }
    if (kept == text.GetLength())
        return nullptr;
    if (measuredLength != kept)
        size = sizeOf(kept);
    const StringW moved = text.Mid(kept);
    if (HoldsZero(text, kept)) {
        const StringW head = text.Left(kept);
        StoreText(*line, head);
        renderer.ApplyEmbeddedStates(kMeasureMode, state, head);
    } else {
        KeepUnits(line->GetData(), 0, kept);
        renderer.ApplyEmbeddedStates(kMeasureMode, state, line->GetData());
    }
    line->SetSize(size);
    // A new line with the line's flags: made as a copy of it, set back to what a new line
    // holds (a state's font is costly to make anew). Its text, state and size follow; the
    // layout gives its positions.
    auto next = std::make_unique<SCTEntry>(*line);
    next->SetEditPos(-1);
    next->SetPromptPos(-1);
    next->SetLineSpacing(0);
    next->SetExtraScanlines(0);
    StoreText(*next, moved);
    next->SetCachedState(state);
    if (pieces.DropTo(kept)) {
        next->SetSize(pieces.Total());
        laid.line = next.get();
        laid.pieces = std::move(pieces);
        if (!known)
            laid.SpareIsEnd();
    } else {
        next->SetSize(Measure(renderer, state, moved, base));
    }
    return next.release();
}

bool CSingleColumnText::PullLine(CScriptRenderer& renderer, int index, SCTEntry& next, int base,
                                 const CFieldStore& fields, sLaidOutLine& laid) {
    SCTEntry* line = m_lines[index];
    const CSize first = line->GetSize();
    const CSize second = next.GetSize();
    if (static_cast<long long>(first.cx) + second.cx <= m_width) {
        laid.line = nullptr;
        line->SetData(line->GetData() + next.GetData());
        line->SetSize(CSize(first.cx + second.cx, std::max(first.cy, second.cy)));
        return true;
    }
    CScriptState& state = laid.state;
    if (!line->GetCachedState(state)) {
        UpdateCachedState(renderer, kMeasureMode, index, fields);
        line->GetCachedState(state);
    }
    if (PullByPieces(renderer, *line, next, state, base, m_width, laid) ||
        PullByBounds(renderer, *line, next, state, base, m_width))
        return false;
    StringW s1 = line->GetData();
    StringW s2 = next.GetData();
    CSize size = first;
    bool moved = false;
    // Once s1 is measured, a piece measured apart from the state after it adds its size
    // where the two add up; elsewhere s1 and the piece are measured together.
    // Only the layout renderer measuring by elements measures apart: otherwise neither the
    // ends of the texts nor the state after them are needed.
    const bool apartPossible =
        dynamic_cast<const CLayoutRenderer*>(&renderer) != nullptr && CLayoutRenderer::ByElements();
    CScriptState after;
    CSize whole;
    sTextEnd ends;
    bool known = false;
    // Where the context lays text out (no fixed advances), the two lines are measured whole
    // first: the context keeps that shaping, and measures each longer start of it below
    // from there where the text may be cut.
    if (const auto* layout = dynamic_cast<const CLayoutRenderer*>(&renderer);
        layout != nullptr && !layout->fixedAdvances)
        Measure(renderer, state, s1 + s2, base);
    while (!s2.IsEmpty()) {
        const int p = std::min(chFindFirstWrapPos(s2), s2.GetLength());
        if (p <= 0)
            break;
        const StringW piece = s2.Left(p);
        if (!apartPossible) {
            const CSize measured = Measure(renderer, state, s1 + piece, base);
            if (measured.cx > m_width)
                break;
            s1 += piece;
            s2 = s2.Mid(p);
            size = measured;
            moved = true;
            continue;
        }
        const sTextEnd pieceEnd = TextEnd(piece);
        CScriptState end;
        CSize measured;
        bool apart = false;
        if (known && MeasuredApart(renderer, ends, piece, pieceEnd, after)) {
            const CSize part = Measure(renderer, after, piece, base, &end);
            apart = whole.cx >= 0 && whole.cx <= kLargestPieceWidth && part.cx >= 0 &&
                    part.cx <= kLargestPieceWidth;
            measured = CSize(whole.cx + part.cx, std::max(whole.cy, part.cy));
        }
        if (!apart)
            measured = Measure(renderer, state, s1 + piece, base, &end);
        if (measured.cx > m_width)
            break;
        // Read apart, the two read as together unless s1 ends inside an open group.
        ends = known && ends.whole ? JoinedEnd(ends, pieceEnd) : TextEnd(s1 + piece);
        s1 += piece;
        s2 = s2.Mid(p);
        size = measured;
        whole = measured;
        after = end;
        known = true;
        moved = true;
    }
    // Nothing fits: both lines stay as they are.
    if (!moved)
        return false;
    line->SetData(s1);
    line->SetSize(size);
    renderer.ApplyEmbeddedStates(kMeasureMode, state, s1);
    next.SetData(s2);
    next.SetCachedState(state);
    next.SetSize(Measure(renderer, state, s2, base));
    return false;
}

void CSingleColumnText::CompleteRewrap(CScriptRenderer& renderer, const CFieldStore& fields) {
    CCriticalLock lock(this);
    // Without a width there is nothing to cut to: the lines stay, laid out again.
    if (m_width > 0 && !m_lines.IsEmpty()) {
        const int base = GetBaseDirection(0);
        // m_lines holds the lines down to the one looked at (the last); below holds the
        // rest, the next line last, so a cut or a pull adds or removes a line there without
        // moving the lines below it.
        std::vector<SCTEntry*> below;
        below.reserve(static_cast<size_t>(GetLineCount()));
        for (int j = GetLineCount() - 1; j >= 1; --j)
            below.push_back(m_lines[j]);
        m_lines.SetSize(1);
        sLaidOutLine laid;
        try {
            for (;;) {
                const int i = GetLineCount() - 1;
                SCTEntry* line = m_lines[i];
                if (line->GetSize().cx > m_width) {
                    if (SCTEntry* cut = CutLine(renderer, i, base, fields, laid)) {
                        std::unique_ptr<SCTEntry> owned(cut);
                        below.push_back(cut);
                        owned.release();
                    }
                } else if (!line->HardEnd() && !below.empty() && !below.back()->HardStart() &&
                           !CursorBeforePresenter(*below.back()) &&
                           PullLine(renderer, i, *below.back(), base, fields, laid)) {
                    delete below.back();
                    below.pop_back();
                    continue; // merged: look at the longer line again
                }
                if (below.empty())
                    break;
                m_lines.Add(below.back());
                below.pop_back();
                // The lines to come were read long ago: fetch them, and then their texts,
                // a few lines ahead of use.
                const size_t left = below.size();
                if (left >= 4)
                    __builtin_prefetch(below[left - 4]);
                if (left >= 2)
                    __builtin_prefetch(static_cast<const WCHAR*>(below[left - 2]->GetData()) - 4);
            }
        } catch (...) {
            // No line is lost.
            for (; !below.empty(); below.pop_back())
                m_lines.Add(below.back());
            throw;
        }
    }
    CalculatePositions(0);
}

void CSingleColumnText::SetNewPromptWidth(int width, const CFieldStore& fields) {
    CCriticalLock lock(this);
    if (width == m_width)
        return;
    m_width = width;
    CMeasuringRenderer renderer(Owner()->GetPresenterTable(), m_defaultFont);
    CompleteRewrap(renderer.Get(), fields);
}

resultCode CSingleColumnText::ValidateData(CFontReplaceSink* sink, CProgressSink* progress,
                                           int forceRewrap, int& rewrapped, CFieldStore& fields,
                                           int allowReplace) {
    CCriticalLock lock(this);
    int needsRewrap = Owner()->GetPromptWidth() != m_width ? 1 : 0;
    resultCode answer =
        CFontReplaceSink::ValidateFont(sink, m_defaultFont, needsRewrap, allowReplace);
    if (answer.Failed())
        return answer;

    for (int i = 0; i < GetLineCount(); ++i) {
        SCTEntry* line = m_lines[i];
        if (!line->ContainsChar(SCCH_FONT))
            continue;
        const StringW& text = line->GetData();
        StringW out;
        for (int pos = 0; pos < text.GetLength();) {
            if (text[pos] != SCCH_FONT) {
                out += text[pos++];
                continue;
            }
            const int closer = GroupCloser(text, pos);
            if (closer < 0) {
                // An opener without its closer: it alone becomes a default group.
                out += SCCH_FONT;
                out += kDefaultFontEmbedding;
                out += SCCH_FONT;
                ++pos;
                continue;
            }
            if (closer - pos - 1 < kMinFontDataUnits) {
                out += SCCH_FONT;
                out += kDefaultFontEmbedding;
                out += SCCH_FONT;
            } else {
                CFontDescriptor font(StringW(text.Mid(pos + 1, closer - pos - 1)));
                answer = CFontReplaceSink::ValidateFont(sink, font, needsRewrap, allowReplace);
                if (answer.Failed())
                    return answer;
                out += SCCH_FONT;
                out += font.GetEmbeddingString();
                out += SCCH_FONT;
            }
            pos = closer + 1;
        }
        if (out != text) {
            line->SetData(out);
            // The states below carried the old fonts.
            for (int j = i + 1; j < GetLineCount(); ++j)
                m_lines[j]->InvalidateStateCache();
        }
    }

    CPresenterTable* presenters = Owner()->GetPresenterTable();
    const DWORD stamp = presenters != nullptr ? presenters->GetVersionStamp() : 0;
    if (stamp != m_versionStamp) {
        RecalculateForChangedPresenterTable(fields, progress);
        rewrapped = 1;
        return resultCode(rcSuccess);
    }
    if (!needsRewrap && !forceRewrap)
        return resultCode(rcSuccess);
    rewrapped = needsRewrap;
    CMeasuringRenderer renderer(presenters, m_defaultFont);
    FullRemeasure(renderer.Get(), fields, true);
    m_width = Owner()->GetPromptWidth();
    CompleteRewrap(renderer.Get(), fields);
    return resultCode(rcSuccess);
}

void CSingleColumnText::RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                            CProgressSink* progress) {
    CCriticalLock lock(this);
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_RECALCULATING_DATA));
    m_defaultFont = Owner()->GetDefaultFont();
    CPresenterTable* owned = Owner()->GetPresenterTable();
    CPresenterTable presenters;
    if (owned != nullptr)
        presenters = *owned;
    m_versionStamp = owned != nullptr ? owned->GetVersionStamp() : 0;
    CProgressSink::SetRange(progress, 0, GetLineCount());
    CProgressSink::SetPos(progress, 0);
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_APPLYING_PRESENTER_STATES));

    // The owner's own locks: a copy of a table that is not valid keeps none of them.
    const DWORD locks = owned != nullptr ? owned->GetLocks().m_bits : 0;
    for (int i = 0; i < GetLineCount(); ++i) {
        CProgressSink::SetPos(progress, i);
        SCTEntry* line = m_lines[i];
        line->InvalidateStateCache();
        const StringW& text = line->GetData();
        StringW out;
        for (int pos = 0; pos < text.GetLength();) {
            const WCHAR c = text[pos];
            if (scIsFormatCode(c) && LockedFormatCode(c, locks)) {
                ++pos;
            } else if (c == SCCH_FONT && (locks & presLockFont)) {
                const int closer = GroupCloser(text, pos);
                pos = closer >= 0 ? closer + 1 : pos + 1;
            } else if (scIsGroupCode(c)) {
                // Other groups stay whole, their data included.
                const int closer = GroupCloser(text, pos);
                const int end = closer >= 0 ? closer + 1 : pos + 1;
                out += text.Mid(pos, end - pos);
                pos = end;
            } else {
                out += c;
                ++pos;
            }
        }
        if (out != text)
            line->SetData(out);
    }

    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_RECALCULATING_DATA));
    CMeasuringRenderer renderer(&presenters, m_defaultFont);
    FullRemeasure(renderer.Get(), fields, true);
    CompleteRewrap(renderer.Get(), fields);
}

resultCode CSingleColumnText::CalculateForChangedField(const CFieldStore& fields, int id) {
    if (id != kPresenterNameField)
        return resultCode(rcSilentFail);
    RecalculateForChangedPresenterTable(fields, nullptr);
    return resultCode(rcSuccess);
}

void CSingleColumnText::RemoveAllFontChanges() {
    for (SCTEntry* line : m_lines)
        if (line->ContainsChar(SCCH_FONT))
            line->SetData(WithoutFontGroups(line->GetData()));
    CMeasuringRenderer renderer(Owner()->GetPresenterTable(), m_defaultFont);
    CFieldStore none;
    FullRemeasure(renderer.Get(), none, false);
}

// ---- Words and reading time.

int CSingleColumnText::ReadRateFor(const CFieldStore&, const StringW* presenter,
                                   int current) const {
    CPresenterTable* presenters = Owner()->GetPresenterTable();
    if (presenter == nullptr || presenters == nullptr ||
        !(presenters->GetLocks().m_bits & presLockReadRate))
        return current;
    const CPresenter* found = presenters->GetPresenter(*presenter, 1);
    // A presenter the table cannot resolve leaves the rate in force before it.
    return found != nullptr ? static_cast<int>(found->GetLockableData().m_readRate) : current;
}

void CSingleColumnText::CountWords(int startLine, int offset, const CFieldStore& fields,
                                   sWordCount& count) const {
    int rate = 0;
    if (!fields.GetValue(kReadRateField, rate))
        rate = Owner()->GetDefaultReadRate();
    startLine = std::clamp(startLine, 0, GetLineCount());
    offset = std::max(offset, 0);
    // The presenter in force at the start: the nearest presenter line above, else field 7.
    {
        StringW name;
        bool found = false;
        for (int j = startLine - 1; j >= 0 && !found; --j)
            found = m_lines[j]->ContainsChar(SCCH_PRESENTER) && m_lines[j]->GetPresenterName(name);
        if (!found)
            found = fields.GetValue(kPresenterNameField, name);
        if (found)
            rate = ReadRateFor(fields, &name, rate);
    }
    long long words = 0;
    long long seconds = 0;
    int segment = 0;
    for (int j = startLine; j < GetLineCount(); ++j) {
        const SCTEntry* line = m_lines[j];
        if (line->ContainsChar(SCCH_PRESENTER)) {
            // A presenter line ends a segment and counts nothing itself.
            words += segment;
            if (rate != 0)
                seconds += MulDiv(segment, 60, rate);
            segment = 0;
            StringW name;
            if (line->GetPresenterName(name))
                rate = ReadRateFor(fields, &name, rate);
            continue;
        }
        const StringW& text = line->GetData();
        const CScriptElementScanner scan(text, eScriptGroupEnd::NextControl);
        sScriptElement e;
        bool inWord = false;
        for (int pos = j == startLine ? offset : 0; scan.ElementAt(pos, e); pos = e.end) {
            switch (e.kind) {
                case eScriptElementKind::Character:
                    if (chAllowBreakAfter(e.code)) {
                        segment += inWord ? 1 : 0;
                        inWord = false;
                    } else {
                        inWord = true;
                    }
                    break;
                case eScriptElementKind::HardControl:
                case eScriptElementKind::EmbeddedObject:
                    segment += inWord ? 1 : 0;
                    inWord = false;
                    break;
                default:
                    break;
            }
        }
        segment += inWord ? 1 : 0;
    }
    words += segment;
    if (rate != 0)
        seconds += MulDiv(segment, 60, rate);
    count.words = Wrap32(words);
    count.seconds = Wrap32(seconds);
    count.lastWords = segment;
    count.lastRate = rate;
}

int CSingleColumnText::CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) {
    CCriticalLock lock(this);
    if (sink == nullptr)
        return 0;
    sWordCount count;
    CountWords(0, 0, fields, count);
    int changed = 0;
    changed |= sink->SetValue(kWordCountField, count.words) != 0;
    changed |= sink->SetValue(kLinkTimeField, count.seconds) != 0;
    changed |= sink->SetValue(kModifyTimeField, static_cast<int>(time_GetCurrentTime(0))) != 0;
    const StringW user(static_cast<const char*>(SysInfo().GetUserNameA()));
    const StringW station(static_cast<const char*>(SysInfo().GetComputerNameA()));
    changed |= sink->SetValue(kModifyUserField, static_cast<const WCHAR*>(user)) != 0;
    changed |= sink->SetValue(kModifyStationField, static_cast<const WCHAR*>(station)) != 0;
    return changed ? 1 : 0;
}

int CSingleColumnText::CalculateFieldsFromPosToEnd(int line, int offset, CFieldStore& fields, int,
                                                   int addToRest, int addToSegment) {
    CCriticalLock lock(this);
    sWordCount whole;
    int segmentTime = 0;
    int restTime = 0;
    if (line == 0 && offset == 0) {
        CountWords(0, 0, fields, whole);
        segmentTime = whole.seconds;
    } else {
        sWordCount fromHere;
        CountWords(line, offset, fields, fromHere);
        // A rate of 0 counts no seconds, here as in the totals.
        segmentTime =
            fromHere.lastRate != 0 ? MulDiv(fromHere.lastWords, 60, fromHere.lastRate) : 0;
        CountWords(0, 0, fields, whole);
        restTime = Wrap32(static_cast<long long>(whole.seconds) - segmentTime);
    }
    int changed = 0;
    changed |= fields.SetValue(kTextWordsField, whole.words);
    changed |= fields.SetValue(kTextSecondsField, whole.seconds);
    changed |= fields.SetValue(kTextTimeField, whole.seconds);
    changed |= fields.SetValue(kSegmentTimeField,
                               Wrap32(static_cast<long long>(segmentTime) + addToSegment));
    changed |=
        fields.SetValue(kRestTimeField, Wrap32(static_cast<long long>(restTime) + addToRest));
    changed |= fields.SetValue(kTotalTimeField, Wrap32(static_cast<long long>(segmentTime) +
                                                       restTime + addToRest + addToSegment));
    return changed ? 1 : 0;
}

// ---- Export.

resultCode CSingleColumnText::ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                                             CProgressSink*) {
    CCriticalLock lock(this);
    CPresenterTable presenters;
    if (CPresenterTable* owned = Owner()->GetPresenterTable())
        presenters = *owned;
    CScriptExportHelper helper;
    resultCode answer = helper.Initialise(filter, &presenters);
    if (answer.Failed())
        return answer;
    CScriptState top;
    GetColumnTopState(top);
    answer = helper.ExportState(top);
    if (answer.Failed())
        return answer;
    StringW presenter;
    if (fields.GetValue(kPresenterNameField, presenter)) {
        answer = helper.ExportPresenter(presenter);
        if (answer.Failed())
            return answer;
    }
    for (SCTEntry* line : m_lines) {
        answer = helper.ExportString(line->GetData());
        if (answer.Failed())
            return answer;
    }
    return resultCode(rcSuccess);
}
