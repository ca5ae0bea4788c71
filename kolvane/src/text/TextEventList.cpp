/*
 * Keeps events with their positions in the order they were added, and owns them: Empty, which the
 * destructor also calls, deletes each one.
 */
#include "kolvane/TextEventList.h"

#include "kolvane/TextEvent.h"

IMPLEMENT_DYNAMIC(CTextEventList, CObject)

CTextEventList::~CTextEventList() {
    Empty();
}

// The list deletes the event later, so it must come from new and be added only once.
void CTextEventList::AddEvent(ULONGLONG position, CTextEvent* event) {
    m_entries.push_back({position, event});
}

void CTextEventList::Empty() {
    // Taken out first, so an event whose destructor looks at the list sees it empty.
    std::vector<Entry> entries;
    entries.swap(m_entries);
    for (auto& entry : entries)
        delete entry.event;
}

// An index out of range gives 0, which can also be a real position; GetEvent returns null instead.
ULONGLONG CTextEventList::GetPosition(int index) const {
    if (index < 0 || index >= GetCount())
        return 0;
    return m_entries[static_cast<size_t>(index)].position;
}

CTextEvent* CTextEventList::GetEvent(int index) const {
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].event;
}
