#include "tavrel/ClusterBounds.h"

#include <algorithm>
#include <memory>

#include <unicode/ubrk.h>
#include <unicode/utf16.h>

#include "text/ClusterJoins.h"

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

using eKind = CClusterJoins::eKind;

// The code point at pos (a lone surrogate as itself), pos moved past it.
UChar32 NextCodePoint(const WCHAR* units, int length, int& pos) {
    UChar32 c = units[pos++];
    if (U16_IS_LEAD(c) && pos < length && U16_IS_TRAIL(units[pos]))
        c = U16_GET_SUPPLEMENTARY(c, units[pos++]);
    return c;
}

} // namespace

constinit const std::uint64_t* const CClusterBounds::s_kinds = CClusterJoins::Kinds();

bool CClusterBounds::AlwaysPartsByTable(char32_t before, char32_t after) {
    return CClusterJoins::CertainCut(CClusterJoins::KindOf(before), CClusterJoins::KindOf(after),
                                     after);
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
        // After a plain character or a control, the rules cut before each of a run of them.
        if (stretch < 0 &&
            (before < 0 || beforeKind == eKind::Plain || beforeKind == eKind::Control)) {
            const int plain = static_cast<int>(CClusterJoins::PlainRunEnd(
                units, static_cast<size_t>(pos), static_cast<size_t>(m_length)));
            if (plain > pos) {
                pos = plain;
                before = pos - 1;
                beforeCode = units[before];
                beforeKind = CClusterJoins::KindOf(static_cast<char32_t>(beforeCode));
                continue;
            }
        }
        const int start = pos;
        const UChar32 c = NextCodePoint(units, m_length, pos);
        const eKind kind = CClusterJoins::KindOf(static_cast<char32_t>(c));
        const bool cut =
            before < 0 || CClusterJoins::CertainCut(beforeKind, kind, static_cast<char32_t>(c));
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
