/*
 * Holds a list of browsable entries, each with a location, icon, name and comment, and gives read
 * access to them by position. The getters index straight into m_items, so an index must be from 0
 * to the item count less one, and Sort changes which entry an index means. Only the queue test
 * goes outside the list: it asks the registered CBrowserApi for the location's type.
 */
#include <algorithm>

#include "kolvane/BrowserInterface.h"
#include "platform/Crt.h"

IMPLEMENT_DYNAMIC(CBrowserInterface, CObject)

namespace {

// Lower values sort first: icon 3 gives 1 and leads the list, 13 gives 40, 7 falls in the 4 to 12
// range and gives 120, and an unlisted icon such as 20 gives 200 and goes last.
int SortPriority(int icon) {
    switch (icon) {
        case 3:
            return 1;
        case 1:
        case 13:
            return 40;
        case 0:
        case 15:
            return 80;
        case 2:
        case 14:
            return 120;
        default:
            return icon >= 4 && icon <= 12 ? 120 : 200;
    }
}

} // namespace

CBrowserInterface::__entry::__entry() : m_icon(0) {}

CBrowserInterface::__entry::__entry(const GUID& locationId, const WCHAR* path, int icon,
                                    const char* name, const char* comment)
    : m_descriptor(locationId, path), m_icon(icon), m_name(name), m_comment(comment) {}

CBrowserInterface::__entry::__entry(const CLocDescriptor& descriptor, int icon, const char* name,
                                    const char* comment)
    : m_descriptor(descriptor), m_icon(icon), m_name(name), m_comment(comment) {}

CBrowserInterface::__entry::__entry(const __entry& other) = default;

CBrowserInterface::__entry& CBrowserInterface::__entry::operator=(const __entry& other) = default;

CBrowserInterface::__entry::~__entry() = default;

CBrowserInterface::CBrowserInterface() = default;

CBrowserInterface::~CBrowserInterface() = default;

CLocDescriptor CBrowserInterface::GetItemDescriptor(int index) const {
    return m_items[static_cast<size_t>(index)].m_descriptor;
}

StringW CBrowserInterface::GetItemPath(int index) const {
    return m_items[static_cast<size_t>(index)].m_descriptor.GetPath();
}

CString CBrowserInterface::GetItemName(int index) const {
    return m_items[static_cast<size_t>(index)].m_name;
}

CString CBrowserInterface::GetItemComment(int index) const {
    return m_items[static_cast<size_t>(index)].m_comment;
}

int CBrowserInterface::GetItemIcon(int index) const {
    return m_items[static_cast<size_t>(index)].m_icon;
}

int CBrowserInterface::IsItemQueue(int index) const {
    CBrowserApi* backEnd = CBrowserApi::GetObjectA();
    // With no back end registered the type cannot be asked for, so the answer is 0.
    if (!backEnd)
        return 0;
    CLocDescriptor location = m_items[static_cast<size_t>(index)].m_descriptor;
    return backEnd->GetItemType(location) == 2 ? 1 : 0;
}

void CBrowserInterface::Sort() {
    if (m_items.size() < 2)
        return;
    std::sort(m_items.begin(), m_items.end(), [](const __entry& a, const __entry& b) {
        const int pa = SortPriority(a.m_icon);
        const int pb = SortPriority(b.m_icon);
        if (pa != pb)
            return pa < pb;
        // Names decide only within one priority, ignoring case by the multibyte code page. Entries
        // equal in both may end up in either order, as std::sort is not stable.
        return _mbsicmp(
                   reinterpret_cast<const unsigned char*>(static_cast<const char*>(a.m_name)),
                   reinterpret_cast<const unsigned char*>(static_cast<const char*>(b.m_name))) < 0;
    });
}
