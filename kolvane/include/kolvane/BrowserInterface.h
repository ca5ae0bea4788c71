#pragma once

// The abstract side of the browser that lets a user pick a place in the system. Host
// programs implement both classes: CBrowserApi is the process's back end (the last one
// constructed is the one GetObjectA gives), CBrowserInterface a list of browse items that
// the host's subclass fills and user-interface code reads.

#include <vector>

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Window.h"
#include "kolvane/Export.h"
#include "kolvane/ItemLinks.h"

class CBrowserInterface;

class KOLVANE_API CBrowserApi : public CObject {
    DECLARE_DYNAMIC(CBrowserApi)
public:
    // Registers this object as the process's back end.
    CBrowserApi();
    // Unregisters it when it is still the registered one, so GetObjectA never gives a
    // destroyed back end.
    ~CBrowserApi() override;
    CBrowserApi(const CBrowserApi&) = delete;
    CBrowserApi& operator=(const CBrowserApi&) = delete;

    // Null when no back end is registered.
    static CBrowserApi* GetObjectA();

    // The kind of the item at the location; 2 is a queue.
    virtual int GetItemType(CLocDescriptor& location) = 0;
    // The item's display name; FALSE when there is no such item.
    virtual BOOL GetItemName(const CLocDescriptor& location, CString& name) = 0;
    // The location that holds the item; FALSE at the top.
    virtual BOOL GetParentItem(const CLocDescriptor& location, CLocDescriptor& parent) = 0;
    // Where browsing starts.
    virtual BOOL GetRootItem(CLocDescriptor& root) = 0;
    virtual BOOL ItemExists(const CLocDescriptor& location) = 0;
    // A new browse list over the location, owned by the caller; null on failure.
    virtual CBrowserInterface* CreateBrowser(const CLocDescriptor& location) = 0;
    // Lets the user pick a location; FALSE when cancelled.
    virtual BOOL BrowseForItem(CWnd* parent, CLocDescriptor& chosen) = 0;

private:
    static CBrowserApi* m_pObject;
};

class KOLVANE_API CBrowserInterface : public CObject {
    DECLARE_DYNAMIC(CBrowserInterface)
public:
    struct KOLVANE_API __entry {
        __entry();
        __entry(const GUID& locationId, const WCHAR* path, int icon, const char* name,
                const char* comment);
        __entry(const CLocDescriptor& descriptor, int icon, const char* name, const char* comment);
        __entry(const __entry& other);
        __entry& operator=(const __entry& other);
        ~__entry();

        CLocDescriptor m_descriptor;
        int m_icon;
        CString m_name;
        CString m_comment;
    };

    CBrowserInterface();
    ~CBrowserInterface() override;

    // Indexes lie within 0 to count - 1.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CLocDescriptor GetItemDescriptor(int index) const;
    StringW GetItemPath(int index) const;
    CString GetItemName(int index) const;
    CString GetItemComment(int index) const;
    int GetItemIcon(int index) const;
    // Non-zero when the registered back end calls the item a queue; 0 with no back end.
    int IsItemQueue(int index) const;

    // Fills the list with the items at the location.
    virtual BOOL Open(const CLocDescriptor& location) = 0;
    // Reads the current location again.
    virtual BOOL Refresh() = 0;
    virtual BOOL GetCurrentLocation(CLocDescriptor& location) = 0;
    virtual BOOL CanGoUp() = 0;
    // Opens the current location's parent.
    virtual BOOL GoUp() = 0;
    // Opens the item at the index when it holds items itself.
    virtual BOOL OpenItem(int index) = 0;
    // The current location's display name.
    virtual CString GetLocationName() = 0;
    // Lets go of what the list holds open.
    virtual void Close() = 0;

protected:
    // By icon group (3 first; then 1 and 13; 0 and 15; 2, 4 to 12 and 14; the rest),
    // then by name without regard to case.
    void Sort();

    std::vector<__entry> m_items;
};
