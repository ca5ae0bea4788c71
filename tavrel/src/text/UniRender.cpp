#include "tavrel/UniRender.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "TavrelStrings.h"
#include "platform/DcModes.h"
#include "platform/TextGlyphs.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/Shapers.h"
#include "tavrel/StringW.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"
#include "text/ClusterJoins.h"

IMPLEMENT_DYNAMIC(CUniRender, CObject)

namespace {

constexpr BYTE kDraftQuality = 1;
constexpr int kNotRightToLeft = -1;

// Positions and widths past the int range (the runs of a font of absurd height) stop at
// its ends.
int AddClamped(int a, long long b) {
    return static_cast<int>(std::clamp<long long>(a + b, INT_MIN, INT_MAX));
}

int Length(const WCHAR* text, int length) {
    if (length >= 0)
        return text ? length : 0;
    int n = 0;
    while (text && text[n])
        ++n;
    return n;
}

bool IsUrduGlyph(WCHAR ch) {
    return ch >= 0xE300 && ch <= 0xE3FF;
}

// Glyphs the platform must not lay out again: the shaped scripts and the display glyphs.
bool IsLaidOut(WCHAR ch) {
    return (ch >= 0xE000 && ch <= 0xE299) || ch >= 0xE400 || (ch >= 0x0900 && ch <= 0x09FF) ||
           (ch >= 0x0600 && ch <= 0x06FF) || (ch >= 0x0B80 && ch <= 0x0BFF);
}

void Append(const CFontSignature& signature, WCHAR ch, std::u16string& text) {
    signature.MapCharacter(ch, text);
}

// What a run drawn on its own is, for drawing several in one call.
enum class PieceKind {
    Other,       // drawn on its own
    Space,       // only spaces
    Digits,      // only European digits
    LeftToRight, // no spaces, nothing the platform would lay out right to left
    RightToLeft, // Hebrew letters alone, already handed over in reading order
};

// Joiners, direction marks, variation selectors and the other characters that are shown
// as nothing. The glyph text keeps them from the shaping, where they chose the forms around
// them; drawn glyph by glyph, a font's glyph for one would show.
bool IsDefaultIgnorable(WCHAR ch) {
    if (ch < 0x00AD)
        return false;
    return ch == 0x00AD || ch == 0x034F || ch == 0x061C || ch == 0x115F || ch == 0x1160 ||
           ch == 0x17B4 || ch == 0x17B5 || (ch >= 0x180B && ch <= 0x180F) ||
           (ch >= 0x200B && ch <= 0x200F) || (ch >= 0x202A && ch <= 0x202E) ||
           (ch >= 0x2060 && ch <= 0x206F) || ch == 0x3164 || (ch >= 0xFE00 && ch <= 0xFE0F) ||
           ch == 0xFEFF || ch == 0xFFA0 || (ch >= 0xFFF0 && ch <= 0xFFF8);
}

bool IsHebrewLetter(WCHAR ch) {
    return (ch >= 0x05D0 && ch <= 0x05EA) || (ch >= 0x05EF && ch <= 0x05F2);
}

// Without the combining marks below the right-to-left scripts, which shaping would put on
// the letter before them.
bool WithoutMarks(std::u16string_view text) {
    return std::none_of(text.begin(), text.end(), [](WCHAR ch) {
        return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x0483 && ch <= 0x0489);
    });
}

PieceKind KindOf(const std::u16string& text, bool inReadingOrder) {
    auto all = [&text](auto test) { return std::all_of(text.begin(), text.end(), test); };
    if (all([](WCHAR ch) { return ch == u' '; }))
        return PieceKind::Space;
    if (all([](WCHAR ch) { return ch >= u'0' && ch <= u'9'; }))
        return PieceKind::Digits;
    // Below the right-to-left scripts, without controls: nothing there has a right-to-left
    // class or ends a segment, so the platform keeps such text on one level.
    if (all([](WCHAR ch) { return ch > u' ' && ch < 0x0590 && (ch < 0x7F || ch >= 0xA0); }))
        return PieceKind::LeftToRight;
    if ((inReadingOrder || text.size() == 1) && all(IsHebrewLetter))
        return PieceKind::RightToLeft;
    return PieceKind::Other;
}

// Puts a right-to-left stretch of display order in reading order. The reordering shows each
// grapheme cluster's units in reading order (a base before its marks, a character past U+FFFF
// as its two units): the clusters go the other way round, each kept whole. Text that holds
// only clusters of one unit is reversed unit by unit, without reading its clusters.
void ReverseClusters(WCHAR* begin, WCHAR* end, CClusterBounds& bounds, std::u16string& spare) {
    const auto n = static_cast<size_t>(end - begin);
    if (!CClusterJoins::MayHold(begin, n, 1, n)) {
        std::reverse(begin, end);
        return;
    }
    bounds.Read(begin, static_cast<int>(n));
    spare.assign(begin, end);
    WCHAR* out = begin;
    for (int stop = static_cast<int>(n); stop > 0;) {
        const int start = bounds.BoundAtOrBefore(stop - 1);
        out = std::copy(spare.begin() + start, spare.begin() + stop, out);
        stop = start;
    }
}

// Glyphs laid out by the system go out in display order, each placed by its advance, where
// a right-to-left character's marks, which its face draws over the glyph after them, stand
// before it: each right-to-left cluster of the text, shown in reading order, is turned round,
// a character past U+FFFF kept as its two units in order. A mark of the basic plane the face
// lacks is drawn from another face, which the platform seats on the character drawn before
// it: it stays after its character, in reading order.
template <typename Held>
void MarksBeforeTheirCharacters(std::u16string& text, const std::vector<int>& classes,
                                CClusterBounds& bounds, std::u16string& spare, Held held) {
    const size_t n = text.size();
    if (!CClusterJoins::MayHold(text.data(), n, 1, n))
        return;
    bounds.Read(text.data(), static_cast<int>(n));
    for (int start = 0; start < static_cast<int>(n);) {
        const int end = bounds.BoundAfter(start);
        if (end - start > 1 && classes[static_cast<size_t>(start)] == CUnicodeCharTypes::bidiR) {
            spare.assign(text.begin() + start, text.begin() + end);
            auto pairAt = [&](size_t k) {
                return k + 1 < spare.size() &&
                       CUnicodeCharTypes::IsSurrogatePair(spare[k], spare[k + 1]);
            };
            const size_t base = pairAt(0) ? 2 : 1;
            auto out = text.begin() + start;
            // The face's own marks, last first: a character past U+FFFF counts as one.
            for (size_t k = spare.size(); k > base;) {
                const size_t length = k >= base + 2 && pairAt(k - 2) ? 2 : 1;
                k -= length;
                if (length == 2 || held(spare[k]))
                    out = std::copy_n(spare.begin() + static_cast<std::ptrdiff_t>(k), length, out);
            }
            out = std::copy_n(spare.begin(), base, out);
            for (size_t k = base; k < spare.size();) {
                const size_t length = pairAt(k) ? 2 : 1;
                if (length == 1 && !held(spare[k]))
                    *out++ = spare[k];
                k += length;
            }
        }
        start = end;
    }
}

// A mark drawn over the run after it is drawn.
struct Mark {
    std::u16string text;
    int x; // from the start of its run
};

// A run waiting to go out with the runs after it: its text is the stretch [start, start +
// length) of the pieces' text.
struct Piece {
    int x;
    UINT options;
    size_t start;
    size_t length;
    PieceKind kind;
};

// Where a run of one face ends: at a unit another face holds, but never within a character
// begun in the run (a base with its marks, modifiers and joined parts, a character past
// U+FFFF), which the platform seats and measures only when it gets it whole. Drawing and
// measuring cut their runs by this one rule, so a text measures as it is drawn.
class RunCutter {
public:
    // Reads the text's clusters into bounds, kept by the caller for the next text, when
    // first asked: a text of one face never is.
    RunCutter(CClusterBounds& bounds, const WCHAR* text, int length)
        : m_bounds(bounds), m_text(text), m_length(length) {}
    // Asked in ascending order: one step a cluster over the whole text.
    bool IsBound(int at) {
        if (m_text != nullptr) {
            // Most text holds no cluster of more than one unit: every place is a bound.
            m_single = !CClusterJoins::MayHold(m_text, static_cast<size_t>(m_length), 1,
                                               static_cast<size_t>(m_length));
            if (!m_single)
                m_bounds.Read(m_text, m_length);
            m_text = nullptr;
        }
        if (m_single)
            return true;
        while (m_next < at)
            m_next = m_bounds.BoundAfter(m_next);
        return m_next == at;
    }
    // Whether unit at continues a character of a run that holds units (begun).
    bool Inside(bool begun, int at) { return begun && !IsBound(at); }
    // Whether unit at, which the face own holds (-1: none does), ends a run of the face slot.
    bool Ends(int own, int slot, bool begun, int at) {
        return own >= 0 && own != slot && !Inside(begun, at);
    }

private:
    CClusterBounds& m_bounds;
    const WCHAR* m_text; // until the text is read
    int m_length;
    int m_next = 0;
    bool m_single = false; // every cluster of the text is one unit
};

} // namespace

// Working space of the drawing calls, kept with the renderer so that a line drawn
// allocates next to nothing once a few lines have been drawn.
struct CUniRender::Buffers {
    // DrawLogicalString
    BidiReordering reordering;
    std::u16string copy;
    StringW glyphs;
    CArray<int, int> sources;
    CArray<int, int> classes;
    // DrawGlyphString
    std::u16string runText;
    std::vector<int> runClasses;
    std::vector<Mark> marks;
    StringW urdu;
    std::vector<Piece> pending;
    std::u16string pieceText;
    std::u16string joined;
    std::vector<UINT> starts;
    CClusterBounds clusters;
    // ReverseClusters
    CClusterBounds reversedClusters;
    std::u16string reversedText;
    // CalcGlyphStringSize, CalcGlyphStringHeight
    CClusterBounds measuredClusters;
};

CUniRender::Buffers& CUniRender::Work() {
    if (!m_buffers)
        m_buffers = std::make_unique<Buffers>();
    return *m_buffers;
}

CUniRender::CUniRender()
    : m_fontCount(0), m_dc(nullptr), m_lineHeight(0), m_selectedSlot(-1), m_previousFont(nullptr),
      m_lineAscent(-1), m_lineDescent(-1) {}

CUniRender::~CUniRender() {
    Reset();
}

void CUniRender::Reset() {
    for (int i = 0; i < m_fontCount; ++i) {
        if (m_slots[i].font)
            DeleteObject(m_slots[i].font);
        m_slots[i] = Slot();
    }
    m_fontCount = 0;
    m_lineAscent = -1;
}

bool CUniRender::FaceHolds(int slot, WCHAR ch) {
    Slot& held = m_slots[slot];
    if (!held.heldRead) {
        SelectFont(slot);
        std::vector<BYTE> set(GetFontUnicodeRanges(m_dc, nullptr));
        held.held.clear();
        if (!set.empty() && GetFontUnicodeRanges(m_dc, reinterpret_cast<GLYPHSET*>(set.data()))) {
            const auto& ranges = *reinterpret_cast<const GLYPHSET*>(set.data());
            for (DWORD r = 0; r < ranges.cRanges; ++r)
                if (ranges.ranges[r].cGlyphs > 0)
                    held.held.emplace_back(
                        ranges.ranges[r].wcLow,
                        static_cast<WCHAR>(ranges.ranges[r].wcLow + ranges.ranges[r].cGlyphs - 1));
        }
        held.heldRead = true;
    }
    // Ranges in ascending order: the first that ends at or after the character.
    const auto at = std::lower_bound(
        held.held.begin(), held.held.end(), ch,
        [](const std::pair<WCHAR, WCHAR>& range, WCHAR c) { return range.second < c; });
    return at != held.held.end() && at->first <= ch;
}

void CUniRender::AddFont(const char* face) {
    if (m_fontCount == MaxFonts)
        ThrowChainedException(nullptr, IDS_UNIRENDER_TOO_MANY_FONTS);
    CFontMapInfo* info = CUnicodeManager::GetObjectA()->GetFontMapInfo(face ? face : "");
    if (!info)
        ThrowChainedException(nullptr, IDS_UNIRENDER_FONT_NOT_SUPPORTED, face ? face : "");
    Slot& slot = m_slots[m_fontCount];
    slot = Slot();
    slot.face = face;
    info->GetSignature(slot.signature);
    ++m_fontCount;
}

void CUniRender::Create(int height, int bold, int underline, int italic) {
    for (int i = 0; i < m_fontCount; ++i) {
        HFONT font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0,
                                 underline ? 1 : 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                                 CLIP_TT_ALWAYS, kDraftQuality, 0, m_slots[i].face);
        if (!font)
            ThrowChainedException(GetLastErrorException(), IDS_UNIRENDER_CREATE_FONT_FAILED);
        if (m_slots[i].font) {
            // Not while the attached context still holds it.
            if (m_dc && m_selectedSlot == i) {
                SelectObject(m_dc, font);
                DeleteObject(m_slots[i].font);
            } else {
                DeleteObject(m_slots[i].font);
            }
        }
        m_slots[i].font = font;
    }
    m_lineHeight = 0;
    m_lineAscent = -1;
}

void CUniRender::CreateFromDescriptor(const CFontDescriptor& font, int bold, int underline,
                                      int italic) {
    Reset();
    for (int i = 0; i < font.GetCount(); ++i)
        AddFont(font.GetFont(i));
    Create(font.GetSize(), bold, underline, italic);
}

int CUniRender::GetHeight() {
    if (m_lineHeight)
        return m_lineHeight;
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory)
        ThrowChainedException(GetLastErrorException(), IDS_CREATE_COMPATIBLE_DC_FAILED);
    // The fonts' texts share one baseline: the line holds the largest ascent above it and
    // the largest descent below. With one font that is its height.
    int tallest = 0;
    int ascent = 0;
    int descent = 0;
    for (int i = 0; i < m_fontCount; ++i) {
        if (!m_slots[i].font)
            continue;
        HGDIOBJ before = SelectObject(memory, m_slots[i].font);
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(memory, &metrics)) {
            m_slots[i].height = metrics.tmHeight;
            ascent = std::max(ascent, static_cast<int>(metrics.tmAscent));
            descent = std::max(descent, static_cast<int>(metrics.tmHeight - metrics.tmAscent));
        }
        tallest = std::max(tallest, m_slots[i].height);
        SelectObject(memory, before);
    }
    DeleteDC(memory);
    m_lineHeight = std::max(tallest, AddClamped(ascent, descent));
    return m_lineHeight;
}

void CUniRender::AttachDC(HDC dc) {
    m_dc = dc;
    m_selectedSlot = -1;
    m_previousFont = nullptr;
    m_lineAscent = -1;
}

void CUniRender::DetachDC() {
    if (m_dc && m_selectedSlot >= 0)
        SelectObject(m_dc, m_previousFont);
    m_dc = nullptr;
    m_selectedSlot = -1;
    m_previousFont = nullptr;
}

void CUniRender::SelectFont(int slot) {
    // A slot without a font (Create not called) draws in the context's font.
    if (slot == m_selectedSlot || slot < 0 || slot >= m_fontCount || !m_slots[slot].font)
        return;
    HGDIOBJ before = SelectObject(m_dc, m_slots[slot].font);
    if (m_selectedSlot < 0)
        m_previousFont = static_cast<HFONT>(before);
    m_selectedSlot = slot;
}

void CUniRender::MeasureFaces() {
    if (m_fontCount < 2 || m_lineAscent >= 0 || !m_dc)
        return;
    const int selected = m_selectedSlot;
    m_lineAscent = 0;
    m_lineDescent = 0;
    for (int i = 0; i < m_fontCount; ++i) {
        Slot& slot = m_slots[i];
        slot.ascent = 0;
        slot.descent = 0;
        if (!slot.font)
            continue;
        SelectFont(i);
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(m_dc, &metrics)) {
            slot.ascent = std::max(0, static_cast<int>(metrics.tmAscent));
            slot.descent = std::max(0, static_cast<int>(metrics.tmHeight - metrics.tmAscent));
        }
        m_lineAscent = std::max(m_lineAscent, slot.ascent);
        m_lineDescent = std::max(m_lineDescent, slot.descent);
    }
    if (selected >= 0)
        SelectFont(selected);
}

int CUniRender::BaselineDrop(int slot) const {
    if (m_lineAscent < 0 || slot < 0 || slot >= m_fontCount || !m_slots[slot].font)
        return 0;
    return m_lineAscent - m_slots[slot].ascent;
}

int CUniRender::LineHeight(int tallestRun) {
    // With several fonts the runs share one baseline: a line holds the largest ascent and
    // the largest descent of them all.
    if (tallestRun == 0)
        return 0;
    MeasureFaces();
    if (m_lineAscent < 0)
        return tallestRun;
    return std::max(tallestRun, AddClamped(AddClamped(m_lineAscent, m_lineDescent), 2));
}

int CUniRender::GetFont(WCHAR ch) const {
    int range = CUnicodeManager::GetCharacterUsbRangeNumber(ch);
    for (int i = 0; i < m_fontCount; ++i)
        if (m_slots[i].signature.HasRange(range))
            return i;
    return -1;
}

int CUniRender::RunSlot(WCHAR ch) const {
    int slot = GetFont(ch);
    return slot < 0 ? 0 : slot;
}

BOOL CUniRender::IsTashkeel(WCHAR ch) {
    return (ch >= 0x064B && ch <= 0x065E) || ch == 0x0670;
}

void CUniRender::DrawLogicalString(int x, int y, UINT options, const CRect& clip, const WCHAR* text,
                                   int length, int spacing) {
    if (!m_dc)
        return;
    length = Length(text, length);
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    if (manager->WindowsComplexLanguageHandlingEnabled() && length > 0) {
        DrawRunsInVisualOrder(x, y, options, clip, text, length, spacing);
        return;
    }
    Buffers& work = Work();
    CArray<int, int>& classes = work.classes;
    classes.RemoveAll();
    // The text is reordered (or copied) into the kept buffers, and converted from there;
    // the shapers read up to a zero past its end.
    const WCHAR* shown = nullptr;
    const std::vector<int>* logicalClasses = nullptr;
    if (manager->IsBIDIEnabled(1)) {
        BidiReorder(text, length, work.reordering);
        work.reordering.text.push_back(0);
        shown = work.reordering.text.data();
        logicalClasses = &work.reordering.classes;
    } else {
        work.copy.assign(text, static_cast<size_t>(length));
        shown = work.copy.c_str();
    }
    // The conversion appends: emptied, its room kept.
    StringW& glyphs = work.glyphs;
    glyphs.GetBuffer(0);
    glyphs.ReleaseBuffer(0);
    CArray<int, int>& sources = work.sources;
    manager->ConvertToGlyphs(shown, length, glyphs, sources);
    // One class a glyph: that of the character it came from.
    if (logicalClasses && !logicalClasses->empty())
        for (INT_PTR g = 0; g < sources.GetSize(); ++g) {
            int source = sources[g];
            classes.Add(source >= 0 && source < length ? (*logicalClasses)[source]
                                                       : kNotRightToLeft);
        }
    DrawGlyphString(x, y, options, clip, glyphs, classes, glyphs.GetLength(), spacing);
}

void CUniRender::DrawRunsInVisualOrder(int x, int y, UINT options, const CRect& clip,
                                       const WCHAR* text, int length, int spacing) {
    // The platform lays out each call's text itself, on a left-to-right base. A line of one
    // face goes out whole. The letters of several faces are cut, once the line's display
    // order is known, into pieces of one face and one direction, placed side by side in
    // that order: a left-to-right piece goes out as shown, a right-to-left one in reading
    // order and without the spaces and other neutrals at its ends, which the platform would
    // put on the wrong side; those go out on their own.
    std::vector<int> slots(static_cast<size_t>(length));
    bool several = false;
    for (int i = 0; i < length; ++i) {
        // A character no face covers goes with the one before it.
        const int own = GetFont(text[i]);
        slots[static_cast<size_t>(i)] = own >= 0 ? own
                                        : i > 0  ? slots[static_cast<size_t>(i - 1)]
                                                 : 0;
        several = several || slots[static_cast<size_t>(i)] != slots[0];
    }
    CArray<int, int> none;
    if (!several) {
        DrawGlyphString(x, y, options, clip, text, none, length, spacing);
        return;
    }
    // A grapheme cluster is one character: no piece parts it, whatever faces hold its units.
    CClusterBounds clusters;
    clusters.Read(text, length);
    for (int i = 1; i < length; ++i)
        if (!clusters.IsBound(i))
            slots[static_cast<size_t>(i)] = slots[static_cast<size_t>(i - 1)];
    BidiReordering reordering;
    BidiReorder(text, length, reordering);
    const std::vector<int>& logical = reordering.indexMap;
    auto slotAt = [&](int k) {
        return slots[static_cast<size_t>(logical[static_cast<size_t>(k)])];
    };
    auto rightToLeftAt = [&](int k) {
        return (reordering.levels[static_cast<size_t>(logical[static_cast<size_t>(k)])] & 1) != 0;
    };
    // Of the cluster's first unit: a mark goes with its letter, not with the neutrals.
    auto letterAt = [&](int k) {
        const int first = clusters.BoundAtOrBefore(logical[static_cast<size_t>(k)]);
        return BidiUnitClass(text, length, first) == CUnicodeCharTypes::bidiR;
    };
    std::u16string piece;
    // Display positions from to end, in display order or reversed.
    auto draw = [&](int from, int end, bool reversed) {
        if (from >= end)
            return;
        piece.clear();
        for (int k = from; k < end; ++k)
            piece += text[logical[static_cast<size_t>(k)]];
        if (reversed)
            ReverseClusters(piece.data(), piece.data() + piece.size(), Work().reversedClusters,
                            Work().reversedText);
        const int count = static_cast<int>(piece.size());
        DrawGlyphString(x, y, options, clip, piece.c_str(), none, count, spacing);
        x = AddClamped(x, CalcGlyphStringSize(piece.c_str(), count, spacing).cx);
        options &= ~ETO_OPAQUE;
    };
    for (int k = 0; k < length;) {
        const int start = k;
        const int slot = slotAt(k);
        const bool rightToLeft = rightToLeftAt(k);
        while (k < length && slotAt(k) == slot && rightToLeftAt(k) == rightToLeft)
            ++k;
        if (!rightToLeft) {
            draw(start, k, false);
            continue;
        }
        int first = start;
        while (first < k && !letterAt(first))
            ++first;
        int last = k;
        while (last > first && !letterAt(last - 1))
            --last;
        draw(start, first, false);
        draw(first, last, true);
        draw(last, k, false);
    }
}

CSize CUniRender::CalcLogicalStringSize(const WCHAR* text, int length, int spacing) {
    length = Length(text, length);
    if (length == 0 || !m_dc)
        return CSize(0, 0);
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    std::vector<WCHAR> copy(text, text + length);
    if (manager->IsBIDIEnabled(1)) {
        BidiReordering reordering;
        BidiReorder(copy.data(), length, reordering);
        copy = reordering.text;
    }
    copy.push_back(0);
    StringW glyphs;
    manager->ConvertToGlyphs(copy.data(), length, glyphs);
    return CalcGlyphStringSize(glyphs, glyphs.GetLength(), spacing);
}

void CUniRender::DrawGlyphString(int x, int y, UINT options, const CRect& clip, const WCHAR* glyphs,
                                 CArray<int, int>& classes, int length, int spacing) {
    if (!m_dc)
        return;
    length = Length(glyphs, length);
    if (length == 0) {
        if (options & ETO_OPAQUE)
            ExtTextOutW(m_dc, x, y, options, &clip, u"", 0, nullptr);
        return;
    }
    const bool bidi = CUnicodeManager::GetObjectA()->IsBIDIEnabled(1) != 0;
    MeasureFaces();
    Buffers& work = Work();
    int state = 0;
    INT_PTR inserted = 0; // entries added to classes so far
    // The class of glyph i's entry, where the insertions have moved it.
    auto classOf = [&](int i) {
        INT_PTR at = i + inserted;
        return at < classes.GetSize() ? classes[at] : kNotRightToLeft;
    };
    std::u16string& runText = work.runText;
    std::vector<int>& runClasses = work.runClasses;
    std::vector<Mark>& marks = work.marks;
    StringW& urdu = work.urdu;
    // Runs that the platform lays out the same together as apart go out in one call:
    // pieces of one face on one level, separated by spaces, drawn without an underline on
    // an unscaled context, where the measured widths add up to the drawn positions
    // exactly. The platform neither kerns nor joins letters into ligatures, so without a
    // background the pixels are the same. With one, each piece would fill its own box
    // and cover what the piece before drew into it: the platform's output of words does
    // the same from one layout of the group.
    LOGFONTA style{};
    const bool joinable =
        bidi && GetMapMode(m_dc) == MM_TEXT && m_fontCount > 0 && m_slots[0].font &&
        GetObjectA(m_slots[0].font, sizeof style, &style) == sizeof style && !style.lfUnderline;
    bool joining = joinable;
    std::vector<Piece>& pending = work.pending;
    std::u16string& pieceText = work.pieceText;
    pending.clear();
    pieceText.clear();
    int pendingSlot = -1;
    // The space between words, measured once a font: nothing in the context that widths
    // depend on changes within the call.
    int spaceWidths[MaxFonts];
    std::fill(std::begin(spaceWidths), std::end(spaceWidths), -1);
    // Of the pending pieces' letters; Space while they have none. Numbers go with either:
    // between right-to-left letters the platform keeps them left to right.
    PieceKind pendingKind = PieceKind::Space;
    std::u16string& joined = work.joined;
    std::vector<UINT>& starts = work.starts; // of the joined pieces
    // In the slot's font, selected.
    auto measure = [&](int slot, const std::u16string& text) {
        const bool space = text.size() == 1 && text[0] == u' ';
        if (space && spaceWidths[slot] >= 0)
            return spaceWidths[slot];
        SIZE size{};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (space)
            spaceWidths[slot] = size.cx;
        return static_cast<int>(size.cx);
    };
    // Pending pieces are measured as they are drawn, together, and x moves past them:
    // a line not drawn before is then laid out once a group, not once a piece and again
    // as a group. after: whether anything is drawn after them.
    // keepTrailing: the spaces and numbers after a right-to-left group's last letters stay
    // pending, to begin the next group, rather than go out on their own.
    auto drawPending = [&](bool after, bool keepTrailing) {
        if (pending.empty())
            return;
        SelectFont(pendingSlot);
        const int top = AddClamped(y, BaselineDrop(pendingSlot));
        // One output draws and measures a piece, or the pieces as they would be drawn one
        // by one, each filling its own box with a background.
        auto drawWords = [&](int at, UINT drawOptions, const WCHAR* text, size_t count,
                             bool measured) {
            int width = 0;
            ExtTextOutWordsW(m_dc, at, top, drawOptions, &clip, text, static_cast<UINT>(count),
                             &width, starts.data(), static_cast<UINT>(starts.size()));
            if (measured)
                x = AddClamped(x, width);
        };
        // A right-to-left group begins with letters; spaces and numbers after its last
        // letters would take the line's level, not that of the letters: those go on their
        // own.
        const bool rightToLeft = pendingKind == PieceKind::RightToLeft;
        size_t last = pending.size() - 1;
        while (rightToLeft && pending[last].kind != PieceKind::RightToLeft)
            --last;
        const bool keep = keepTrailing && rightToLeft && last + 1 < pending.size();
        starts.clear();
        if (last == 0) {
            drawWords(pending[0].x, pending[0].options, pieceText.data() + pending[0].start,
                      pending[0].length, after || last + 1 < pending.size());
        } else {
            // Right-to-left pieces are in display order, each in reading order (numbers
            // always are): the whole in reading order is the pieces' texts from the last
            // to the first.
            joined.clear();
            for (size_t k = 0; k <= last; ++k) {
                const Piece& piece = pending[rightToLeft ? last - k : k];
                starts.push_back(static_cast<UINT>(joined.size()));
                joined.append(pieceText, piece.start, piece.length);
            }
            drawWords(pending[0].x, pending[0].options, joined.data(), joined.size(),
                      after || last + 1 < pending.size());
        }
        if (keep) {
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(last + 1));
            pending[0].x = x;
            pendingKind = PieceKind::Space;
            return;
        }
        starts.clear();
        for (size_t k = last + 1; k < pending.size(); ++k)
            drawWords(x, pending[k].options, pieceText.data() + pending[k].start, pending[k].length,
                      after || k + 1 < pending.size());
        pending.clear();
        pieceText.clear();
    };
    // Runs are cut only between what a reader takes for one character, so that a base goes
    // to the platform with its marks, modifiers and joined parts, which it seats on it.
    RunCutter cutter(work.clusters, glyphs, length);
    int i = 0;
    while (i < length) {
        runText.clear();
        runClasses.clear();
        marks.clear();
        bool plain = true;
        bool urduRun = false;
        int urduExtra = 0;
        size_t baseStart = 0; // in the run text, of the last character not a mark
        const int slot = RunSlot(glyphs[i]);
        const CFontSignature& signature = m_slots[slot < m_fontCount ? slot : 0].signature;
        bool endAfter = false;
        while (i < length && !(endAfter && cutter.IsBound(i))) {
            WCHAR glyph = glyphs[i];
            if (bidi && IsDefaultIgnorable(glyph)) {
                ++i;
                continue;
            }
            const bool begun = !runText.empty();
            if (cutter.Ends(GetFont(glyph), slot, begun, i))
                break;
            if (bidi) {
                if (IsLaidOut(glyph)) {
                    plain = false;
                    options |= ETO_IGNORELANGUAGE;
                }
                if (IsTashkeel(glyph)) {
                    Mark mark{{}, 0};
                    Append(signature, glyph, mark.text);
                    // At the left edge of its letter on a right-to-left level, where the
                    // letter shows before it (a cluster's units show in reading order); at
                    // the right edge of what is before it otherwise.
                    const size_t before =
                        classOf(i) == CUnicodeCharTypes::bidiR ? baseStart : runText.size();
                    if (before > 0) {
                        SelectFont(slot);
                        SIZE size{};
                        GetTextExtentPoint32W(m_dc, runText.c_str(), static_cast<int>(before),
                                              &size);
                        mark.x = AddClamped(mark.x, size.cx);
                    }
                    if (!mark.text.empty())
                        marks.push_back(std::move(mark));
                    ++i;
                    continue;
                }
                // Within a character begun in this run nothing ends the run.
                if ((plain || IsUrduGlyph(glyph)) && !cutter.Inside(begun, i)) {
                    // A character past U+FFFF has the class the reordering gives it.
                    int type = BidiUnitClass(glyphs, length, i);
                    bool letter =
                        type == CUnicodeCharTypes::bidiL || type == CUnicodeCharTypes::bidiR;
                    if (state == 0) {
                        if (!letter) {
                            state = 1;
                            break;
                        }
                    } else if (letter) {
                        state = 0;
                        break;
                    } else if (type != CUnicodeCharTypes::bidiEN &&
                               type != CUnicodeCharTypes::bidiAN) {
                        if (!runText.empty())
                            break;
                        state = 0;
                        endAfter = true; // a single neutral is a run of its own
                    }
                }
            }
            const int type = classOf(i);
            baseStart = runText.size();
            if (i + 1 < length && CUnicodeCharTypes::IsSurrogatePair(glyph, glyphs[i + 1])) {
                // A character past U+FFFF: its two units go out together, as one.
                runText += glyph;
                runText += glyphs[i + 1];
                runClasses.resize(runText.size(), type);
                i += 2;
                continue;
            }
            if (IsUrduGlyph(glyph)) {
                urduRun = true;
                MapUrduGlyphToChar(urdu, glyphs, i);
                for (int k = 0; k < urdu.GetLength(); ++k) {
                    Append(signature, urdu[k], runText);
                    runClasses.resize(runText.size(), type);
                    if (k > 0 && i + inserted < classes.GetSize()) {
                        classes.InsertAt(i + inserted, classes[i + inserted]);
                        ++inserted;
                    }
                    if (spacing && !IsTashkeel(urdu[k]))
                        urduExtra += 2;
                }
            } else {
                Append(signature, glyph, runText);
                runClasses.resize(runText.size(), type);
            }
            ++i;
        }
        if (runText.empty())
            continue; // marks without a base character are dropped
        if (bidi && !plain && !urduRun && classes.GetSize() > 0)
            MarksBeforeTheirCharacters(runText, runClasses, work.reversedClusters,
                                       work.reversedText,
                                       [&](WCHAR c) { return FaceHolds(slot, c); });
        bool inReadingOrder = false;
        if (bidi && (plain || urduRun) && runText.size() > 1 && classes.GetSize() > 0) {
            // Right-to-left stretches go to the platform in reading order.
            inReadingOrder = std::all_of(runClasses.begin(), runClasses.end(),
                                         [](int type) { return type == CUnicodeCharTypes::bidiR; });
            size_t k = 0;
            while (k < runText.size()) {
                if (runClasses[k] != CUnicodeCharTypes::bidiR) {
                    ++k;
                    continue;
                }
                size_t start = k;
                while (k < runText.size() && runClasses[k] == CUnicodeCharTypes::bidiR)
                    ++k;
                ReverseClusters(runText.data() + start, runText.data() + k, work.reversedClusters,
                                work.reversedText);
            }
        }
        int width = 0; // of a run drawn on its own; pending ones move x as they are drawn
        const PieceKind kind =
            joining && plain && !urduRun && marks.empty() && !(options & ETO_IGNORELANGUAGE)
                ? KindOf(runText, inReadingOrder)
                : PieceKind::Other;
        if (kind != PieceKind::Other) {
            // Right-to-left letters begin a group of their own, so that nothing before
            // them goes with them.
            auto joins = [&]() {
                const bool fits =
                    kind == PieceKind::Digits ||
                    (kind == PieceKind::LeftToRight && pendingKind != PieceKind::RightToLeft) ||
                    (kind == PieceKind::RightToLeft && pendingKind == kind);
                // Left-to-right pieces that touch (a word and its stop) go out together too,
                // as pieces of their own, where none holds a mark that would go onto the
                // other.
                const auto leftToRight = [](PieceKind k) {
                    return k == PieceKind::LeftToRight || k == PieceKind::Digits;
                };
                const bool touching =
                    !pending.empty() && pendingKind != PieceKind::RightToLeft &&
                    leftToRight(kind) && leftToRight(pending.back().kind) &&
                    WithoutMarks(runText) &&
                    WithoutMarks(std::u16string_view(pieceText).substr(pending.back().start));
                return !pending.empty() && pendingSlot == slot &&
                       (pending.back().options & ~ETO_OPAQUE) == (options & ~ETO_OPAQUE) &&
                       (kind == PieceKind::Space ||
                        (pending.back().kind == PieceKind::Space && fits) || touching);
            };
            if (!joins()) {
                drawPending(true, true);
                if (!joins()) {
                    drawPending(true, false);
                    pendingSlot = slot;
                    pendingKind = PieceKind::Space;
                }
            }
            pending.push_back(Piece{x, options, pieceText.size(), runText.size(), kind});
            pieceText += runText;
            if (kind == PieceKind::LeftToRight || kind == PieceKind::RightToLeft)
                pendingKind = kind;
        } else {
            drawPending(true, false);
            SelectFont(slot);
            const int top = AddClamped(y, BaselineDrop(slot));
            if (runText.find(u' ') == std::u16string::npos) {
                // One word: drawn and measured by one output.
                int drawn = 0;
                ExtTextOutWordsW(m_dc, x, top, options, &clip, runText.c_str(),
                                 static_cast<UINT>(runText.size()), &drawn);
                width = AddClamped(drawn, urduRun ? urduExtra : 0);
            } else {
                ExtTextOutW(m_dc, x, top, options, &clip, runText.c_str(),
                            static_cast<int>(runText.size()), nullptr);
                // The run's width only places the next run: the last one is not measured,
                // which would shape it a second time.
                if (i < length)
                    width = AddClamped(measure(slot, runText), urduRun ? urduExtra : 0);
            }
        }
        if (bidi) {
            for (const Mark& mark : marks) {
                SetBkMode(m_dc, TRANSPARENT);
                ExtTextOutW(m_dc, AddClamped(x, mark.x), AddClamped(y, BaselineDrop(slot)),
                            options & ~ETO_OPAQUE, &clip, mark.text.c_str(), 1, nullptr);
                SetBkMode(m_dc, OPAQUE);
                joining = false;
            }
            options &= ~ETO_IGNORELANGUAGE;
        }
        // Only the first run fills the rectangle.
        options &= ~ETO_OPAQUE;
        x = AddClamped(x, width);
    }
    drawPending(false, false);
    // Nothing drawn (only marks, or characters shown as nothing): the rectangle is filled
    // all the same.
    if (options & ETO_OPAQUE)
        ExtTextOutW(m_dc, x, y, options, &clip, u"", 0, nullptr);
}

int CUniRender::CalcGlyphStringHeight(const WCHAR* glyphs, int length) {
    // The runs as CalcGlyphStringSize makes them; each shown one counts its font's height.
    length = Length(glyphs, length);
    if (length == 0 || !m_dc)
        return 0;
    int height = 0;
    std::u16string runText;
    StringW urdu;
    RunCutter cutter(Work().measuredClusters, glyphs, length);
    int i = 0;
    while (i < length) {
        runText.clear();
        const int slot = RunSlot(glyphs[i]);
        const CFontSignature& signature = m_slots[slot < m_fontCount ? slot : 0].signature;
        for (; i < length; ++i) {
            WCHAR glyph = glyphs[i];
            if (cutter.Ends(GetFont(glyph), slot, !runText.empty(), i))
                break;
            if (IsTashkeel(glyph))
                continue;
            if (IsUrduGlyph(glyph)) {
                MapUrduGlyphToChar(urdu, glyphs, i);
                for (int k = 0; k < urdu.GetLength(); ++k)
                    Append(signature, urdu[k], runText);
            } else {
                Append(signature, glyph, runText);
            }
        }
        if (runText.empty())
            continue;
        SelectFont(slot);
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(m_dc, &metrics))
            height = std::max(height, AddClamped(metrics.tmHeight, 2));
    }
    return LineHeight(height);
}

CSize CUniRender::CalcGlyphStringSize(const WCHAR* glyphs, int length, int spacing) {
    length = Length(glyphs, length);
    if (length == 0 || !m_dc)
        return CSize(0, 0);
    int width = 0;
    int height = 0;
    std::u16string runText;
    StringW urdu;
    RunCutter cutter(Work().measuredClusters, glyphs, length);
    int i = 0;
    while (i < length) {
        runText.clear();
        const int slot = RunSlot(glyphs[i]);
        const CFontSignature& signature = m_slots[slot < m_fontCount ? slot : 0].signature;
        for (; i < length; ++i) {
            WCHAR glyph = glyphs[i];
            if (cutter.Ends(GetFont(glyph), slot, !runText.empty(), i))
                break;
            if (IsTashkeel(glyph))
                continue;
            if (IsUrduGlyph(glyph)) {
                MapUrduGlyphToChar(urdu, glyphs, i);
                for (int k = 0; k < urdu.GetLength(); ++k) {
                    Append(signature, urdu[k], runText);
                    if (spacing)
                        width = AddClamped(width, 2);
                }
            } else {
                Append(signature, glyph, runText);
            }
        }
        if (runText.empty())
            continue;
        SelectFont(slot);
        SIZE size{};
        GetTextExtentPoint32W(m_dc, runText.c_str(), static_cast<int>(runText.size()), &size);
        width = AddClamped(width, size.cx);
        height = std::max(height, AddClamped(size.cy, 2));
    }
    return CSize(width, LineHeight(height));
}
