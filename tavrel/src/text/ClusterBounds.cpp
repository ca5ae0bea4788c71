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

// Whether the cluster rules leave c on its own: no rule but "break everywhere else" reads
// a character of these classes, so a cut between two of them always holds. Every other
// rule reads at least one character of another class (CR, an extending mark, a joiner, a
// spacing mark, a prepended letter, a jamo, a regional indicator), and at most one
// character on its own either side of it (the pictograph before a joined one, the
// consonant before a linked one), so a stretch of such characters bounded by two of these
// on either end decides its own cuts.
bool JoinsNothingByValue(int32_t breakClass) {
    switch (breakClass) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_LF:
            return true;
        default:
            return false;
    }
}

bool JoinsNothingByData(UChar32 c) {
    return JoinsNothingByValue(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
}

// JoinsNothingByData for the first plane, a bit a character, read from the ranges of the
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
            for (UChar32 c = start; c <= last; ++c)
                if (ranged ? JoinsNothingByValue(static_cast<int32_t>(value))
                           : JoinsNothingByData(c))
                    m_bits[static_cast<size_t>(c) >> 6] |= std::uint64_t{1} << (c & 63);
            start = last + 1;
        }
    }
    bool JoinsNothing(UChar32 c) const {
        return (m_bits[static_cast<size_t>(c) >> 6] >> (c & 63) & 1) != 0;
    }

private:
    std::array<std::uint64_t, 0x10000 / 64> m_bits{};
};

// Read as the library loads: every reading of clusters asks it, a guard each time would cost
// more than the look-up.
const CFirstPlane kFirstPlane;

// How many units from the start are below U+0300 and not CR, in steps of eight (0 for
// fewer than eight): characters that join nothing, read without a look-up each.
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
    const CFirstPlane& firstPlane = kFirstPlane;
    auto joinsNothing = [&firstPlane](char32_t c) {
        return c <= 0xFFFF ? firstPlane.JoinsNothing(static_cast<UChar32>(c))
                           : JoinsNothingByData(static_cast<UChar32>(c));
    };
    return joinsNothing(before) && joinsNothing(after);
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
    const CFirstPlane& firstPlane = kFirstPlane;
    auto joinsNothing = [&firstPlane](UChar32 c) {
        return c <= 0xFFFF ? firstPlane.JoinsNothing(c) : JoinsNothingByData(c);
    };
    int last = 0; // where the last character read starts
    for (int pos = 0; pos < m_length;) {
        // Below U+0300 only CR may join what follows it: eight units at a time.
        if (const int plain = PlainUnits(units + pos, m_length - pos); plain > 0) {
            pos += plain;
            last = pos - 1;
            continue;
        }
        const int start = pos;
        // The rest of the first plane but the surrogates is one unit a character.
        const WCHAR unit = units[pos];
        if (unit < 0x0300 ? unit != u'\r'
                          : (unit < 0xD800 || unit > 0xDFFF) && firstPlane.JoinsNothing(unit)) {
            last = pos++;
            continue;
        }
        if (joinsNothing(NextCodePoint(units, m_length, pos))) {
            if (pos - start > 1)
                Join(start, pos); // a pair's units
            last = start;
            continue;
        }
        // A character that may join another: the iterator reads from the character before
        // it up to the first place between two that join nothing.
        const int from = start > 0 ? last : 0;
        int to = m_length;
        bool before = false; // whether the character before pos joins nothing
        while (pos < m_length) {
            const int at = pos;
            const bool alone = joinsNothing(NextCodePoint(units, m_length, pos));
            if (alone && before) {
                to = at;
                pos = at; // read again above, as a character of its own
                break;
            }
            before = alone;
        }
        ReadWithIterator(units, from, to);
    }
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
