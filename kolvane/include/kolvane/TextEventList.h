#pragma once

// CTextEventList: the events of a document with their positions, in the order appended.
// The list owns its events; an entry's event may be null. What a position packs is the
// producer's choice (a line index, a character offset with a line, a multi-column path).

#include <vector>

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"

class CTextEvent;

class KOLVANE_API CTextEventList : public CObject {
    DECLARE_DYNAMIC(CTextEventList)
public:
    CTextEventList() = default;
    ~CTextEventList() override;

    CTextEventList(const CTextEventList&) = delete;
    CTextEventList& operator=(const CTextEventList&) = delete;

    // Takes ownership of the event, a null one included.
    void AddEvent(ULONGLONG position, CTextEvent* event);
    // Deletes every event through its virtual destructor and leaves the list empty.
    void Empty();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Outside 0 .. count-1: position 0 and a null event.
    ULONGLONG GetPosition(int index) const;
    // The list keeps ownership.
    CTextEvent* GetEvent(int index) const;

private:
    struct Entry {
        ULONGLONG position;
        CTextEvent* event;
    };
    std::vector<Entry> m_entries;
};
