#include "tavrel/ClusterBounds.h"

#include <algorithm>
#include <memory>

#include <unicode/ubrk.h>

namespace {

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

} // namespace

void CClusterBounds::Read(const WCHAR* text, int length, bool (*isControl)(WCHAR)) {
    m_bounds.assign(1, 0);
    m_length = text != nullptr && length > 0 ? length : 0;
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
    UBreakIterator* iterator = CharacterIterator();
    UErrorCode status = U_ZERO_ERROR;
    if (iterator != nullptr)
        ubrk_setText(iterator, units, m_length, &status);
    if (iterator == nullptr || U_FAILURE(status)) {
        // Without the iterator no cut is known to be safe but at the ends.
        m_bounds.push_back(m_length);
        return;
    }
    for (int32_t pos = ubrk_next(iterator); pos != UBRK_DONE; pos = ubrk_next(iterator))
        if (pos > m_bounds.back() && pos <= m_length)
            m_bounds.push_back(pos);
    if (m_bounds.back() != m_length)
        m_bounds.push_back(m_length);
    // The iterator keeps no pointer to text that may go.
    ubrk_setText(iterator, nullptr, 0, &status);
}

bool CClusterBounds::IsBound(int pos) const {
    return std::binary_search(m_bounds.begin(), m_bounds.end(), pos);
}

int CClusterBounds::BoundAtOrBefore(int pos) const {
    if (pos >= m_length)
        return m_length;
    const auto after = std::upper_bound(m_bounds.begin(), m_bounds.end(), pos);
    return after == m_bounds.begin() ? 0 : *(after - 1);
}

int CClusterBounds::BoundAfter(int pos) const {
    const auto after = std::upper_bound(m_bounds.begin(), m_bounds.end(), pos);
    return after == m_bounds.end() ? m_length : *after;
}
