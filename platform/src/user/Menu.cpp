// Menus, the windows' menus and accelerator tables.

#include "platform/Menu.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "user/Display.h"
#include "user/LocalLoop.h"
#include "user/WindowModel.h"

namespace {

// Keeps the process's menus, window menus and accelerator tables in one locked table, and builds
// the Windows menu calls and the CMenu wrapper on it. A handle is a number looked up in that
// table; an item names its pop-up by handle and the pop-up's record names its holder, so nesting
// can be walked both ways. Public calls take the lock once, and the helpers that work on records
// expect it held, because the mutex is not recursive. Messages are sent only after the lock is
// released, since their handlers may call back into menus.
struct Item {
    UINT flags = 0; // MF_SEPARATOR, MF_POPUP and the state flags
    // Set to 0 for a separator and to kNoItem for a pop-up entry; OnInitMenuPopup tells the kinds
    // apart by these values.
    UINT id = 0;    // a command's id
    HMENU popup = nullptr;
    std::string text;
};

} // namespace

namespace {

// A menu's record. Handles are numbers never given out twice, so a destroyed menu's
// handle finds nothing even after its memory went to a new menu.
struct MenuRecord {
    HMENU self = nullptr;
    std::vector<Item> items;
    HMENU owner = nullptr; // the menu that holds this one as a pop-up
    bool popup = false;
};

constexpr UINT kStateFlags =
    MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE | MF_DEFAULT;
// Serves as the failure result of the id and state calls, as the id of a pop-up entry, and as a
// position beyond any real item when AppendMenuA wants the end.
constexpr UINT kNoItem = 0xFFFFFFFF;

struct Menus {
    std::mutex lock;
    std::unordered_map<HMENU, std::unique_ptr<MenuRecord>> live;
    std::unordered_map<HWND, HMENU> windows; // the windows' menus
    std::unordered_map<HACCEL, std::vector<ACCEL>> tables;
    UINT_PTR next = 0x10000; // the next handle
};

Menus& TheMenus() {
    static Menus* menus = new Menus; // lives as long as the process
    return *menus;
}

// Under the lock: the record of a live menu, or null.
MenuRecord* Find(Menus& t, HMENU menu) {
    // A null handle is simply not found, since handles start at 0x10000; callers rely on that when
    // they follow an owner that is not set.
    auto it = t.live.find(menu);
    return it == t.live.end() ? nullptr : it->second.get();
}

// The same, setting ERROR_INVALID_MENU_HANDLE for a menu that is not live.
MenuRecord* Live(Menus& t, HMENU menu) {
    MenuRecord* record = Find(t, menu);
    if (!record)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return record;
}

// Under the lock: a new, empty menu.
MenuRecord* NewMenu(Menus& t, bool popup) {
    auto record = std::make_unique<MenuRecord>();
    record->self = reinterpret_cast<HMENU>(t.next);
    t.next += 4;
    record->popup = popup;
    // The raw pointer stays good while the table grows, because the map owns the record through a
    // unique_ptr and rehashing does not move it. It ends with Destroy.
    MenuRecord* made = record.get();
    t.live.emplace(made->self, std::move(record));
    return made;
}

// Under the lock: the menu and index of an item named by position or by command (the
// first in order, searched through the pop-ups too).
bool Locate(Menus& t, MenuRecord* menu, UINT item, UINT flags, MenuRecord*& where, size_t& index,
            int depth = 0) {
    if (flags & MF_BYPOSITION) {
        if (item >= menu->items.size())
            return false;
        where = menu;
        index = item;
        return true;
    }
    // Menus nested more than 64 levels below the first are not searched, which bounds the
    // recursion.
    if (depth > 64)
        return false;
    // Depth first: a pop-up's items are searched before the entries that follow it. With items 10,
    // a pop-up holding 20, then 20, command 20 is found inside the pop-up, and where then names
    // the pop-up, not the menu the caller passed.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const Item& it = menu->items[i];
        if (it.popup) {
            MenuRecord* popup = Find(t, it.popup);
            if (popup && Locate(t, popup, item, flags, where, index, depth + 1))
                return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            where = menu;
            index = i;
            return true;
        }
    }
    return false;
}

// Under the lock: the menu and every pop-up below it leave the table.
void Destroy(Menus& t, HMENU menu) {
    // A work list instead of recursion, so the depth of nesting does not matter. The entry in a
    // menu that holds this one is left alone; that is up to the caller.
    std::vector<HMENU> pending{menu};
    while (!pending.empty()) {
        HMENU m = pending.back();
        pending.pop_back();
        auto found = t.live.find(m);
        if (found == t.live.end())
            continue;
        for (const Item& it : found->second->items)
            if (it.popup)
                pending.push_back(it.popup);
        t.live.erase(found);
        // A window that showed this menu loses its entry, so GetMenu gives null rather than a dead
        // handle.
        std::erase_if(t.windows, [m](const auto& entry) { return entry.second == m; });
    }
}

// Under the lock: a new item from the arguments of the append, insert and modify calls;
// false (ERROR_INVALID_PARAMETER) for a pop-up that cannot go into the menu.
bool MakeItem(Menus& t, MenuRecord* menu, UINT flags, UINT_PTR item, LPCSTR text, Item& out,
              HMENU replacing = nullptr) {
    out.flags = flags & (kStateFlags | MF_SEPARATOR | MF_POPUP);
    if (flags & MF_POPUP) {
        auto popup = reinterpret_cast<HMENU>(item);
        // ModifyMenuA passes the entry's present pop-up as replacing, so changing just the text or
        // state of a pop-up entry passes the ownership test.
        MenuRecord* record = Live(t, popup);
        if (!record)
            return false;
        // One menu holds a pop-up, and no menu holds itself.
        bool taken = record->owner && popup != replacing;
        // Climbs from the receiving menu through its owners; meeting the pop-up on the way means
        // it would contain itself. If A holds B, putting A into B walks B, then A, and is refused.
        for (MenuRecord* m = menu; m && !taken; m = Find(t, m->owner))
            taken = m == record;
        if (taken) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        out.popup = popup;
        out.id = kNoItem;
        out.flags &= ~MF_SEPARATOR;
    } else if (flags & MF_SEPARATOR) {
        out.id = 0;
        out.flags &= ~(MF_GRAYED | MF_DISABLED | MF_CHECKED);
        return true;
    } else {
        out.id = static_cast<UINT>(item);
    }
    out.text = text ? text : "";
    return true;
}

// Records who holds the pop-up, the other half of the link the item makes. MakeItem refuses a
// pop-up that has an owner and DestroyMenu finds the holder by it, so code that stores a pop-up
// item must call this too.
void Adopt(Menus& t, MenuRecord* menu, const Item& item) {
    if (MenuRecord* popup = item.popup ? Find(t, item.popup) : nullptr)
        popup->owner = menu->self;
}

// Under the lock: takes the item out, destroying its pop-up when asked.
void TakeOut(Menus& t, MenuRecord* menu, size_t index, bool destroyPopup) {
    Item item = std::move(menu->items[index]);
    menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (MenuRecord* popup = item.popup ? Find(t, item.popup) : nullptr) {
        // Without an owner a removed pop-up can be put into another menu.
        popup->owner = nullptr;
        if (destroyPopup)
            Destroy(t, item.popup);
    }
}

std::string Narrow(const std::u16string& text) {
    if (text.empty())
        return {};
    int length = static_cast<int>(text.size());
    // The first call only measures, the second fills. The length is given without a terminator, so
    // the size counts none. If measuring fails the text comes back empty.
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

// Reads a menu template: a header of two words (version 0, header size), then the items,
// each a flags word, a command id word unless it is a pop-up, and a text of UTF-16 units
// ending in 0; a pop-up's items follow it, and MF_END marks the last item of each level.
class TemplateReader {
public:
    TemplateReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    bool Read(Menus& t, HMENU& menu) {
        WORD version = 0;
        WORD header = 0;
        if (!Word(version) || !Word(header) || version != 0 || header > m_size - m_at)
            return false;
        // The header size counts only bytes after the two words, so 0 leads straight to the first
        // item.
        m_at += header;
        MenuRecord* record = NewMenu(t, false);
        menu = record->self;
        if (!Level(t, record, 0)) {
            Destroy(t, menu);
            return false;
        }
        return true;
    }

private:
    bool Word(WORD& value) {
        // m_at never passes m_size, so the unsigned difference is the number of bytes left; a
        // single trailing byte fails.
        if (m_size - m_at < 2)
            return false;
        // Low byte first: bytes 0x34 0x12 give 0x1234. Reading by bytes also needs no alignment of
        // the data.
        value = static_cast<WORD>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return true;
    }

    bool Text(std::string& text) {
        std::u16string wide;
        for (WORD unit = 0;;) {
            if (!Word(unit))
                return false;
            if (unit == 0)
                break;
            wide.push_back(static_cast<char16_t>(unit));
        }
        text = Narrow(wide);
        return true;
    }

    bool Level(Menus& t, MenuRecord* menu, int depth) {
        // Bounds recursion driven by the data: the top level is 0, and a pop-up at level 33 makes
        // the whole read fail.
        if (depth > 32)
            return false;
        for (;;) {
            WORD flags = 0;
            Item item;
            if (!Word(flags))
                return false;
            if (flags & MF_POPUP) {
                if (!Text(item.text))
                    return false;
                MenuRecord* popup = NewMenu(t, true);
                item.popup = popup->self;
                item.id = kNoItem;
                // MF_END is removed because it has the same value as MF_HILITE; kept, it would
                // mark the last item of a level as highlighted.
                item.flags = (flags & kStateFlags & ~MF_END) | MF_POPUP;
                // Linked and stored before its items are read, so that when a deeper level fails,
                // Destroy from the top menu still reaches it.
                Adopt(t, menu, item);
                menu->items.push_back(item);
                if (!Level(t, popup, depth + 1))
                    return false;
            } else {
                WORD id = 0;
                if (!Word(id) || !Text(item.text))
                    return false;
                item.id = id;
                item.flags = flags & kStateFlags & ~MF_END;
                // A zero id with no text also counts as a separator, and both forms are stored
                // alike so later tests need only MF_SEPARATOR.
                if ((flags & MF_SEPARATOR) || (id == 0 && item.text.empty())) {
                    item.flags = MF_SEPARATOR;
                    item.id = 0;
                    item.text.clear();
                }
                menu->items.push_back(item);
            }
            // Uses the flags word of this level's item, so the end of a pop-up's own items does
            // not end the level around it.
            if (flags & MF_END)
                return true;
        }
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The bytes of a resource of the module, or of the first module along the chain.
bool FindResourceBytes(HINSTANCE module, LPCSTR name, LPCSTR type, const BYTE*& data,
                       size_t& size) {
    if (!module)
        module = AfxFindResourceHandle(name, type);
    HRSRC resource = module ? FindResourceA(module, name, type) : nullptr;
    if (!resource) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    data = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    size = SizeofResource(module, resource);
    return data != nullptr;
}

std::vector<ACCEL>* LiveTable(Menus& t, HACCEL table) {
    auto it = t.tables.find(table);
    if (it == t.tables.end()) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// The framework's menu objects of the thread: those attached, and temporary ones.
thread_local std::unordered_map<HMENU, CMenu*>* t_permanent = nullptr;
// These objects are owned here, unlike the attached ones, which are only pointed to.
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>>* t_temporaryMenus = nullptr;

void Forget(CMenu* object) {
    if (t_permanent && object->m_hMenu) {
        // Several objects may have been attached to one handle, with the last one registered; the
        // entry goes only if it is this object's.
        auto it = t_permanent->find(object->m_hMenu);
        if (it != t_permanent->end() && it->second == object)
            t_permanent->erase(it);
    }
}

} // namespace

// ---- Menus

HMENU CreateMenu() {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    return NewMenu(t, false)->self;
}

HMENU CreatePopupMenu() {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    return NewMenu(t, true)->self;
}

BOOL DestroyMenu(HMENU menu) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* record = Live(t, menu);
    if (!record)
        return FALSE;
    // A pop-up destroyed on its own leaves its menu's entry, which would lead nowhere.
    if (MenuRecord* owner = Find(t, record->owner))
        std::erase_if(owner->items, [menu](const Item& it) { return it.popup == menu; });
    // Also takes down the pop-ups below. The owner's entry had to go first, while the record was
    // still there to name the owner.
    Destroy(t, menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    return Find(t, menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text) {
    // kNoItem is past the end of any list, which InsertMenuA takes as the end.
    return InsertMenuA(menu, kNoItem, flags | MF_BYPOSITION, item, text);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* m = Live(t, menu);
    if (!m)
        return FALSE;
    MenuRecord* where = m;
    size_t index = m->items.size();
    if (!(flags & MF_BYPOSITION)) {
        // The item may sit in a pop-up, and the new one then goes in before it there, not in the
        // menu passed.
        if (!Locate(t, m, position, flags, where, index)) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    } else if (position < m->items.size()) {
        index = position;
    }
    Item made;
    if (!MakeItem(t, where, flags, item, text, made))
        return FALSE;
    Adopt(t, where, made);
    where->items.insert(where->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(made));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* m = Live(t, menu);
    if (!m)
        return FALSE;
    MenuRecord* where = nullptr;
    size_t index = 0;
    if (!Locate(t, m, position, flags, where, index)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    HMENU before = where->items[index].popup;
    Item made;
    if (!MakeItem(t, where, flags, item, text, made, before))
        return FALSE;
    // The pop-up the item held before is replaced, as a deleted one is.
    if (MenuRecord* old = before && before != made.popup ? Find(t, before) : nullptr) {
        old->owner = nullptr;
        // Destroying the old pop-up cannot take the new one with it: a pop-up held somewhere below
        // the old one has an owner, and MakeItem has refused it.
        Destroy(t, before);
    }
    Adopt(t, where, made);
    where->items[index] = std::move(made);
    return TRUE;
}

namespace {

// DeleteMenu and RemoveMenu differ only in whether a pop-up taken out is destroyed.
BOOL TakeOutItem(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* m = Live(t, menu);
    if (!m)
        return FALSE;
    MenuRecord* where = nullptr;
    size_t index = 0;
    if (!Locate(t, m, position, flags, where, index)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    TakeOut(t, where, index, destroyPopup);
    return TRUE;
}

} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return TakeOutItem(menu, position, flags, true);
}

// A pop-up taken out stays live without a holder, and the caller has to destroy it or place it in
// another menu.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return TakeOutItem(menu, position, flags, false);
}

int GetMenuItemCount(HMENU menu) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* m = Live(t, menu);
    if (!m)
        return -1;
    return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* m = Live(t, menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return kNoItem;
    // This is kNoItem for a pop-up entry too, the same value as for a bad position.
    return m->items[static_cast<size_t>(position)].id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* m = Live(t, menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return nullptr;
    return m->items[static_cast<size_t>(position)].popup;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maximum, UINT flags) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* where = nullptr;
    size_t index = 0;
    MenuRecord* m = Live(t, menu);
    if (!m || !Locate(t, m, item, flags, where, index))
        return 0;
    const std::string& text = where->items[index].text;
    // Without a buffer the full length is returned, not counting the terminator;
    // CMenu::GetMenuString sizes its buffer this way.
    if (!buffer)
        return static_cast<int>(text.size());
    if (maximum <= 0)
        return 0;
    // The maximum includes the terminator: "Open" with a maximum of 3 stores "Op" and a 0, and
    // returns 2.
    size_t n = std::min(text.size(), static_cast<size_t>(maximum - 1));
    text.copy(buffer, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* where = nullptr;
    size_t index = 0;
    MenuRecord* m = Live(t, menu);
    if (!m || !Locate(t, m, item, flags, where, index))
        return kNoItem;
    const Item& it = where->items[index];
    // A pop-up entry packs its item count, held to 255, above the low flag byte: three items below
    // a checked entry give 0x318, from 3, MF_POPUP (0x10) and MF_CHECKED (0x08).
    if (const MenuRecord* popup = it.popup ? Find(t, it.popup) : nullptr)
        return (static_cast<UINT>(std::min<size_t>(popup->items.size(), 0xFF)) << 8) |
               (it.flags & 0xFF);
    return it.flags;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* where = nullptr;
    size_t index = 0;
    MenuRecord* m = Live(t, menu);
    // Not found gives -1, since 0 already means that the item was enabled before.
    if (!m || !Locate(t, m, item, flags, where, index))
        return -1;
    Item& it = where->items[index];
    UINT before = it.flags & (MF_GRAYED | MF_DISABLED);
    // A separator stays as it is. For others both bits are replaced together, so flags without
    // either of them enable the item.
    if (!(it.flags & MF_SEPARATOR))
        it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(before);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    MenuRecord* where = nullptr;
    size_t index = 0;
    MenuRecord* m = Live(t, menu);
    if (!m || !Locate(t, m, item, flags, where, index))
        return kNoItem;
    Item& it = where->items[index];
    DWORD before = it.flags & MF_CHECKED;
    if (!(it.flags & MF_SEPARATOR))
        it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return before;
}

// ---- The windows' menus

bool user::AttachWindowMenu(HWND window, HMENU menu) {
    // Only records the menu; unlike SetMenu it neither touches the window's bar flag nor sends or
    // redraws anything.
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    if (!Find(t, menu))
        return false;
    t.windows[window] = menu;
    return true;
}

void user::MenuWindowDestroyed(HWND window) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    auto it = t.windows.find(window);
    if (it == t.windows.end())
        return;
    // Copied because the erase ends the entry. The menu goes with its window, pop-ups included,
    // and another window showing the same menu loses it too.
    HMENU menu = it->second;
    t.windows.erase(it);
    Destroy(t, menu);
}

BOOL SetMenu(HWND window, HMENU menu) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        Menus& t = TheMenus();
        std::lock_guard guard(t.lock);
        if (!menu) {
            t.windows.erase(window);
        } else {
            if (!Live(t, menu))
                return FALSE;
            // A menu replaced here stays live; destroying it is left to the caller.
            t.windows[window] = menu;
        }
    }
    // The bar comes or goes from the frame: the client area changes size.
    bool changed = false;
    {
        // The menu lock has been released before the model's is taken, so the two are not held
        // together here.
        user::Model& m = user::Windows();
        std::lock_guard guard(m.lock);
        if (HWND__* w = user::Find(m, window)) {
            changed = w->menuBar != (menu != nullptr);
            w->menuBar = menu != nullptr;
        }
    }
    if (changed) {
        RECT client{};
        GetClientRect(window, &client);
        SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    }
    DrawMenuBar(window);
    return TRUE;
}

HMENU GetMenu(HWND window) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    auto it = t.windows.find(window);
    return it == t.windows.end() ? nullptr : it->second;
}

BOOL DrawMenuBar(HWND window) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The bar is drawn with the window's painting.
    if (GetMenu(window))
        InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

HMENU LoadMenuIndirectA(const void* menuTemplate, size_t size) {
    if (!menuTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Menus& t = TheMenus();
    // Held through the whole read, so other threads do not see a menu before it is complete.
    std::lock_guard guard(t.lock);
    HMENU menu = nullptr;
    TemplateReader reader(static_cast<const BYTE*>(menuTemplate), size);
    if (!reader.Read(t, menu)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuA(HINSTANCE module, LPCSTR name) {
    const BYTE* data = nullptr;
    size_t size = 0;
    if (!FindResourceBytes(module, name, RT_MENU, data, size))
        return nullptr;
    return LoadMenuIndirectA(data, size);
}

// ---- Accelerators

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<ACCEL> table(entries, entries + count);
    for (ACCEL& a : table)
        a.fVirt &= FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    auto handle = reinterpret_cast<HACCEL>(t.next);
    t.next += 4;
    t.tables.emplace(handle, std::move(table));
    return handle;
}

int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    const std::vector<ACCEL>* live = LiveTable(t, table);
    if (!live)
        return 0;
    int size = static_cast<int>(live->size());
    if (!entries)
        return size;
    int n = std::clamp(count, 0, size);
    std::copy_n(live->begin(), n, entries);
    return n;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    Menus& t = TheMenus();
    std::lock_guard guard(t.lock);
    if (!LiveTable(t, table))
        return FALSE;
    t.tables.erase(table);
    return TRUE;
}

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) {
    const BYTE* data = nullptr;
    size_t size = 0;
    if (!FindResourceBytes(module, name, RT_ACCELERATOR, data, size))
        return nullptr;
    // Entries of four words: flags (0x80 on the last), key, command and a pad word.
    std::vector<ACCEL> entries;
    bool last = false;
    // Stops after the entry marked last or when fewer than 8 bytes remain; data that runs out
    // before the mark is refused below.
    for (size_t at = 0; at + 8 <= size && !last; at += 8) {
        auto word = [&](size_t offset) {
            return static_cast<WORD>(data[at + offset] | (data[at + offset + 1] << 8));
        };
        WORD flags = word(0);
        last = (flags & 0x80) != 0;
        // A flags word of 0x8D, for instance, ends the table and stores 0x0D: FVIRTKEY, FSHIFT and
        // FCONTROL.
        entries.push_back(ACCEL{static_cast<BYTE>(flags & 0x1F), word(2), word(4)});
    }
    if (!last || entries.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
}

int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg) {
    if (!msg)
        return 0;
    const UINT message = msg->message;
    const bool key = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool character = message == WM_CHAR || message == WM_SYSCHAR;
    WORD command = 0;
    // Kept apart from command, because 0 could be the command of a matching entry.
    bool found = false;
    {
        Menus& t = TheMenus();
        std::lock_guard guard(t.lock);
        // Looked up before the message type is tested, so a bad table sets the error for other
        // messages too.
        const std::vector<ACCEL>* live = LiveTable(t, table);
        if (!live)
            return 0;
        if (!key && !character)
            return 0;
        BYTE held = 0;
        if (key) {
            held |= GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0;
            held |= GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0;
            held |= GetKeyState(VK_MENU) < 0 ? FALT : 0;
        }
        for (const ACCEL& a : *live) {
            if (a.key != msg->wParam)
                continue;
            // The modifiers must match exactly: an entry for FCONTROL does not fire while Shift is
            // held as well. The first matching entry wins, so order matters when two are alike.
            if (key && (a.fVirt & FVIRTKEY) && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held) {
                found = true;
            } else if (character && !(a.fVirt & FVIRTKEY) &&
                       ((a.fVirt & FALT) != 0) == (message == WM_SYSCHAR)) {
                // A character entry with FALT answers WM_SYSCHAR and one without it WM_CHAR; its
                // Shift and Control flags are not looked at.
                found = true;
            }
            if (found) {
                command = a.cmd;
                break;
            }
        }
    }
    if (!found || !IsWindow(window))
        return 0;
    // Sent without the lock: the handler may use menus and tables itself.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    // Tells that the command was sent, whatever the handler answered. The 1 in the message's high
    // word marks an accelerator, where a menu choice carries 0.
    return 1;
}

// ---- CMenu

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu() {
    if (m_hMenu) {
        // Done while m_hMenu is still set, as the lookup goes by the handle.
        Forget(this);
        ::DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
    }
}

CMenu* CMenu::FromHandle(HMENU menu) {
    if (!menu)
        return nullptr;
    if (t_permanent) {
        auto it = t_permanent->find(menu);
        if (it != t_permanent->end())
            return it->second;
    }
    if (!t_temporaryMenus)
        t_temporaryMenus = new std::unordered_map<HMENU, std::unique_ptr<CMenu>>;
    // The lookup makes an empty slot for a new handle; asking again returns the same object until
    // DeleteTempMap.
    std::unique_ptr<CMenu>& object = (*t_temporaryMenus)[menu];
    if (!object) {
        object = std::make_unique<CMenu>();
        object->m_hMenu = menu;
    }
    return object.get();
}

void CMenu::DeleteTempMap() {
    if (!t_temporaryMenus)
        return;
    for (auto& [menu, object] : *t_temporaryMenus)
        object->m_hMenu = nullptr; // the menu is not the temporary object's to destroy
    t_temporaryMenus->clear();
}

BOOL CMenu::Attach(HMENU menu) {
    // An object holds one menu at a time. A null or dead handle is refused, which also covers a
    // create that failed.
    if (m_hMenu || !::IsMenu(menu))
        return FALSE;
    m_hMenu = menu;
    if (!t_permanent)
        t_permanent = new std::unordered_map<HMENU, CMenu*>;
    (*t_permanent)[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    Forget(this);
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::CreateMenu() {
    // Tested first, as a menu made for an object that already holds one would have nobody to
    // destroy it.
    return !m_hMenu && Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return !m_hMenu && Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCSTR name) {
    if (m_hMenu)
        return FALSE;
    HMENU menu = ::LoadMenuA(nullptr, name);
    return menu && Attach(menu);
}

BOOL CMenu::DestroyMenu() {
    if (!m_hMenu)
        return FALSE;
    HMENU menu = Detach();
    return ::DestroyMenu(menu);
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    int n = ::GetMenuStringA(m_hMenu, item, buffer.data(), length + 1, flags);
    text = CString(buffer.c_str(), n);
    return n;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

// ---- The window's menu and its pop-ups' states

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* menu) {
    return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr);
}

// Walks the pop-up by position and lets DoUpdate set the commands' states through the window's
// handlers. One CCmdUI is reused, so its item fields are set anew each round.
void CWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    if (!popup || sysMenu)
        return;
    CCmdUI state;
    state.m_pMenu = popup;
    // A menu that is not live counts -1, which the cast in the loop turns back to -1, so the loop
    // does not run.
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (int index = 0; index < static_cast<int>(state.m_nIndexMax); ++index) {
        state.m_nIndex = static_cast<UINT>(index);
        state.m_nID = popup->GetMenuItemID(index);
        state.m_pSubMenu = nullptr;
        if (state.m_nID == 0)
            continue; // a separator
        if (state.m_nID == kNoItem) {
            // A pop-up entry answers for its first command, and is never disabled for
            // want of a handler.
            CMenu* sub = popup->GetSubMenu(index);
            if (!sub)
                continue;
            state.m_nID = sub->GetMenuItemID(0);
            // A pop-up that is empty or begins with a separator or another pop-up is left as it
            // is.
            if (state.m_nID == 0 || state.m_nID == kNoItem)
                continue;
            state.m_pSubMenu = sub;
            state.DoUpdate(this, FALSE);
        } else {
            state.DoUpdate(this, TRUE);
        }
        // A handler that took items out (HideCommand) moves the rest up: go on with the
        // item now after what was handled.
        int count = static_cast<int>(popup->GetMenuItemCount());
        if (count < static_cast<int>(state.m_nIndexMax)) {
            // With ids 10, 11, 12, 13, removing 11 in its own handler at index 1 sets index to 0,
            // and the loop goes on at 1, now 12. Removing 12 instead leaves 11 in place; the while
            // loop then steps over it and 13 is next.
            index -= static_cast<int>(state.m_nIndexMax) - count;
            index = std::max(index, -1);
            while (index + 1 < count && popup->GetMenuItemID(index + 1) == state.m_nID)
                ++index;
        }
        state.m_nIndexMax = static_cast<UINT>(std::max(count, 0));
    }
}

// ---- Pop-up menus

namespace {
BOOL TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude);
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    return TrackPopup(menu, flags, x, y, owner, params ? &params->rcExclude : nullptr);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopup(menu, flags, x, y, owner, nullptr);
}

namespace {
BOOL TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent before any input is read, so the owner can fill in and enable the items that a choice
    // is later checked against.
    if (!(flags & TPM_NONOTIFY)) {
        SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    LOCAL_LOOP_REQUEST request{LocalLoopKind::Menu, owner};
    request.point = POINT{x, y};
    request.flags = flags;
    request.menu = menu;
    if (exclude)
        request.exclude = *exclude;
    // The loop: only a choice or Escape ends it; other input goes to the menu, which no
    // display shows.
    UINT command = 0;
    // A person at a display sees a menu of the layer's own.
    const bool shown = user::DisplayTakesLoops();
    if (shown)
        command = user::DisplayPopupMenu(request);
    // Skipped when the display has run the menu. Otherwise the end of the input leaves command at
    // 0, the same as Escape.
    while (!shown) {
        MSG msg{};
        INT_PTR answer = 0;
        user::LoopStep step = user::NextLoopInput(request, &msg, &answer);
        if (step == user::LoopStep::Cancelled)
            break;
        if (step == user::LoopStep::Answer) {
            command = static_cast<UINT>(answer);
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_ESCAPE))
            break;
    }
    // A choice is a command the menu holds and lets the user pick.
    if (command != 0) {
        // Looks through the pop-ups too, so a choice from a nested one counts. An id the menu
        // lacks, or one that is grayed or disabled, becomes 0, the same as no choice.
        UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
        if (state == kNoItem || (state & (MF_GRAYED | MF_DISABLED | MF_POPUP | MF_SEPARATOR)))
            command = 0;
    }
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(command);
    if (command == 0)
        return FALSE;
    // Posted, not sent, so this call returns without waiting for the handler.
    PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    return TRUE;
}
} // namespace
