#include "tavrel/ClusterBounds.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/ubrk.h>
#include <unicode/ucpmap.h>
#include <unicode/utf16.h>

namespace {

// Initial-exec: counters asked on every reading, without a call to find them.
__attribute__((tls_model("initial-exec"))) constinit thread_local long long t_unitsRead = 0;
__attribute__((tls_model("initial-exec"))) constinit thread_local long long t_unitsIterated = 0;

struct sBreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Opening an iterator loads its rules: each thread keeps one and gives it each text.
UBreakIterator* CharacterIterator() {
    thread_local std::unique_ptr<UBreakIterator, sBreakIteratorClose> iterator;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            iterator.reset();
    }
    return iterator.get();
}

// What the cluster rules see of a character, as far as deciding a cut without reading
// further goes. Every rule but "break everywhere else" reads at least one character that
// is CR or of a joining class (an extending mark, a joiner, a spacing mark, a prepended
// letter, a jamo, a regional indicator), and at most one character of another class either
// side of it (the pictograph before a joined one, the consonant before a linked one);
// and no cluster goes on after a control or LF, nor goes on into a control, CR or LF.
enum class eKind : unsigned char {
    Plain = 0,   // of no class of its own: joins nothing
    Control = 1, // a control (a lone surrogate among them) or LF
    CR = 2,
    Joining = 3, // of a class some rule joins
};

eKind KindByValue(UChar32 c, int32_t breakClass) {
    switch (breakClass) {
        case U_GCB_OTHER:
            return eKind::Plain;
        case U_GCB_CONTROL:
        case U_GCB_LF:
            return eKind::Control;
        case U_GCB_CR:
            return c == u'\r' ? eKind::CR : eKind::Joining;
        default:
            return eKind::Joining;
    }
}

eKind KindByData(UChar32 c) {
    return KindByValue(c, u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
}

// Whether the cluster rules cut between two characters whatever stands around them.
bool CertainCut(eKind before, eKind after, UChar32 afterCode) {
    switch (before) {
        case eKind::CR:
            return afterCode != u'\n';
        case eKind::Control:
            return true;
        default:
            return after == eKind::Control || after == eKind::CR ||
                   (before == eKind::Plain && after == eKind::Plain);
    }
}

// KindByData for the first plane, two bits a character, read from the ranges of the
// property's map.
class CFirstPlane {
public:
    CFirstPlane() {
        UErrorCode status = U_ZERO_ERROR;
        const UCPMap* map = u_getIntPropertyMap(UCHAR_GRAPHEME_CLUSTER_BREAK, &status);
        for (UChar32 start = 0; start <= 0xFFFF;) {
            uint32_t value = 0;
            const UChar32 end = U_SUCCESS(status) ? ucpmap_getRange(map, start, UCPMAP_RANGE_NORMAL,
                                                                    0, nullptr, nullptr, &value)
                                                  : start;
            // Without the map (or past its ranges) each character is asked on its own.
            const bool ranged = U_SUCCESS(status) && end >= start;
            const UChar32 last = ranged ? std::min(end, UChar32{0xFFFF}) : start;
            for (UChar32 c = start; c <= last; ++c) {
                const eKind kind =
                    ranged ? KindByValue(c, static_cast<int32_t>(value)) : KindByData(c);
                m_bits[static_cast<size_t>(c) >> 5] |= static_cast<std::uint64_t>(kind)
                                                       << ((c & 31) * 2);
            }
            start = last + 1;
        }
    }
    eKind Kind(UChar32 c) const {
        return static_cast<eKind>(m_bits[static_cast<size_t>(c) >> 5] >> ((c & 31) * 2) & 3);
    }
    // Of the two kinds between which, and after which, the rules always cut.
    bool PlainOrControl(UChar32 c) const {
        return (m_bits[static_cast<size_t>(c) >> 5] >> ((c & 31) * 2) & 2) == 0;
    }

private:
    std::array<std::uint64_t, 0x10000 / 32> m_bits{};
};

// Read as the library loads: every reading of clusters asks it, a guard each time would cost
// more than the look-up.
const CFirstPlane kFirstPlane;

eKind KindOf(UChar32 c) {
    return c <= 0xFFFF ? kFirstPlane.Kind(c) : KindByData(c);
}

// How many units from the start are below U+0300 and not CR, in steps of eight (0 for
// fewer than eight): plain characters and controls, between which the rules always cut,
// read without a look-up each.
int PlainUnits(const WCHAR* units, int length) {
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    int n = 0;
    for (; n + 8 <= length; n += 8) {
        Lanes lanes;
        std::memcpy(&lanes, units + n, sizeof lanes);
        const auto plain = (lanes < std::uint16_t{0x0300}) & (lanes != std::uint16_t{u'\r'});
        std::uint64_t halves[2];
        std::memcpy(halves, &plain, sizeof halves);
        if ((halves[0] & halves[1]) != ~std::uint64_t{0})
            break;
    }
    return n;
}

// The code point at pos (a lone surrogate as itself), pos moved past it.
UChar32 NextCodePoint(const WCHAR* units, int length, int& pos) {
    UChar32 c = units[pos++];
    if (U16_IS_LEAD(c) && pos < length && U16_IS_TRAIL(units[pos]))
        c = U16_GET_SUPPLEMENTARY(c, units[pos++]);
    return c;
}

} // namespace

bool CClusterBounds::AlwaysPartsByTable(char32_t before, char32_t after) {
    const UChar32 next = static_cast<UChar32>(after);
    return CertainCut(KindOf(static_cast<UChar32>(before)), KindOf(next), next);
}

long long CClusterBounds::GetUnitsRead() {
    return t_unitsRead;
}

long long CClusterBounds::GetUnitsIterated() {
    return t_unitsIterated;
}

void CClusterBounds::Read(const WCHAR* text, int length, bool (*isControl)(WCHAR)) {
    m_joined.clear();
    m_length = text != nullptr && length > 0 ? length : 0;
    t_unitsRead += m_length;
    if (m_length == 0)
        return;
    thread_local std::vector<WCHAR> mapped;
    const WCHAR* units = text;
    if (isControl != nullptr) {
        mapped.assign(text, text + m_length);
        for (WCHAR& unit : mapped)
            if (isControl(unit))
                unit = kControlUnit;
        units = mapped.data();
    }
    // Every cut the rules make whatever stands around it is taken as it is read; where they
    // may not cut, the iterator reads from the last such cut before to the first after.
    int before = -1; // where the character before pos starts
    eKind beforeKind = eKind::Plain;
    UChar32 beforeCode = 0;
    int stretch = -1; // where the stretch for the iterator starts, -1 for none open
    for (int pos = 0; pos < m_length;) {
        // After a plain character or a control, the rules cut before each of a run of them:
        // below U+0300 eight units at a time, then a look-up a unit.
        if (stretch < 0 &&
            (before < 0 || beforeKind == eKind::Plain || beforeKind == eKind::Control)) {
            int plain = pos + PlainUnits(units + pos, m_length - pos);
            while (plain < m_length && !U16_IS_SURROGATE(units[plain]) &&
                   kFirstPlane.PlainOrControl(units[plain]))
                ++plain;
            if (plain > pos) {
                pos = plain;
                before = pos - 1;
                beforeCode = units[before];
                beforeKind = KindOf(beforeCode);
                continue;
            }
        }
        const int start = pos;
        const UChar32 c = NextCodePoint(units, m_length, pos);
        const eKind kind = KindOf(c);
        const bool cut = before < 0 || CertainCut(beforeKind, kind, c);
        if (stretch >= 0 && cut) {
            ReadWithIterator(units, stretch, start);
            stretch = -1;
        } else if (stretch < 0 && !cut) {
            stretch = before;
        }
        if (stretch < 0 && pos - start > 1)
            Join(start, pos); // a pair's units
        before = start;
        beforeKind = kind;
        beforeCode = c;
    }
    if (stretch >= 0)
        ReadWithIterator(units, stretch, m_length);
}

void CClusterBounds::ReadWithIterator(const WCHAR* units, int from, int to) {
    t_unitsIterated += to - from;
    UBreakIterator* iterator = CharacterIterator();
    UErrorCode status = U_ZERO_ERROR;
    if (iterator != nullptr)
        ubrk_setText(iterator, units + from, to - from, &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        // Without the iterator no cut inside the stretch is known to be safe.
        Join(from, to);
        return;
    }
    int start = 0;
    for (int32_t pos = ubrk_next(iterator); pos != UBRK_DONE; pos = ubrk_next(iterator)) {
        if (pos <= start || pos > to - from)
            continue;
        if (pos - start > 1)
            Join(from + start, from + pos);
        start = pos;
    }
    if (start < to - from - 1)
        Join(from + start, to);
    // The iterator keeps no pointer to text that may go.
    ubrk_setText(iterator, nullptr, 0, &status);
}

void CClusterBounds::Join(int start, int end) {
    // A cluster the iterator finds may take in a pair read before it.
    while (!m_joined.empty() && m_joined.back().start >= start)
        m_joined.pop_back();
    m_joined.push_back({start, end});
}

const CClusterBounds::sJoined* CClusterBounds::Around(int pos) const {
    const auto after = std::upper_bound(m_joined.begin(), m_joined.end(), pos,
                                        [](int at, const sJoined& j) { return at < j.end; });
    return after != m_joined.end() && after->start < pos ? &*after : nullptr;
}
