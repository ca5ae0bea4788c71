// Menu functions and right-button menus.

#include "tavrel/MenuFunctions.h"

#include <algorithm>

#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"

namespace {

// The value -1 as the menu functions return it: GetMenuItemID gives it for an item that opens a
// submenu, and GetMenuState for a position that does not exist.
constexpr UINT kPopupId = 0xFFFFFFFF;
constexpr UINT kLoadMenuFailed = 4138;
constexpr UINT kLoadedMenuInvalid = 4139;
constexpr UINT kCreatePopupFailed = 4140;
// An empty exclusion rectangle becomes a square this large at the point.
constexpr int kExcludeSquare = 16;

CString ItemText(CMenu* menu, int position) {
    CString text;
    menu->GetMenuString(static_cast<UINT>(position), text, MF_BYPOSITION);
    return text;
}

// Takes the submenu at position out of the loaded menu resource; throws when there is none.
HMENU TakeSubMenu(UINT resourceId, int position) {
    // Owns the whole loaded menu and destroys it when the function ends, also when it ends by a
    // throw.
    CMenu loaded;
    if (!loaded.LoadMenu(resourceId))
        ThrowChainedException(GetLastErrorException(), kLoadMenuFailed);
    HMENU sub = ::GetSubMenu(loaded.m_hMenu, position);
    if (!sub)
        ThrowChainedException(GetLastErrorException(), kLoadedMenuInvalid);
    // RemoveMenu detaches the submenu without destroying it. Without this step it would be
    // destroyed together with loaded, and the caller would get a dead handle.
    loaded.RemoveMenu(static_cast<UINT>(position), MF_BYPOSITION);
    return sub; // the rest goes with loaded
}

} // namespace

// Moves one item of any kind, not only submenus. A submenu's handle passes to dest, which then
// owns it. A source position out of range does nothing.
void menuMoveSubMenu(CMenu* dest, int destPosition, CMenu* source, int sourcePosition) {
    if (!dest || !source || sourcePosition < 0 ||
        sourcePosition >= static_cast<int>(source->GetMenuItemCount()))
        return;
    // Text, handle and id are all read before RemoveMenu, because afterwards the next item stands
    // at this position.
    const CString text = ItemText(source, sourcePosition);
    HMENU sub = ::GetSubMenu(source->m_hMenu, sourcePosition);
    const UINT id = source->GetMenuItemID(sourcePosition);
    source->RemoveMenu(static_cast<UINT>(sourcePosition), MF_BYPOSITION);
    if (sub)
        dest->InsertMenu(static_cast<UINT>(destPosition), MF_BYPOSITION | MF_POPUP,
                         reinterpret_cast<UINT_PTR>(sub), text);
    else
        dest->InsertMenu(static_cast<UINT>(destPosition),
                         MF_BYPOSITION | (id == 0 ? MF_SEPARATOR : MF_STRING), id, text);
}

// Moves all items of source into dest in their order and leaves source empty. It takes item 0 each
// time while the target advances: A, B, C inserted at 2 land at 2, 3 and 4.
void menuInsertMenu(CMenu* dest, int position, CMenu* source) {
    if (!dest || !source)
        return;
    // Bounded by the count: every move takes one item out of the source.
    const int count = static_cast<int>(source->GetMenuItemCount());
    for (int k = 0; k<count&& static_cast<int>(source->GetMenuItemCount())> 0; ++k)
        menuMoveSubMenu(dest, position + k, source, 0);
}

// Copies one plain item or separator and leaves source as it is. A command that dest already has
// at its top level is not added again, while separators are copied without such a test.
void menuCopyItem(CMenu* dest, int destPosition, CMenu* source, int sourcePosition) {
    if (!dest || !source)
        return;
    const UINT state = source->GetMenuState(static_cast<UINT>(sourcePosition), MF_BYPOSITION);
    // No such item, or a sub-menu, which is not copied (its length lies in the state's
    // bits above its flags, where the separator's flag also lies).
    if (state == kPopupId || (state & MF_POPUP))
        return;
    // The submenu test has to come first: a submenu with eight items has 8 in the high byte, which
    // is 0x0800, the value of MF_SEPARATOR.
    if (state & MF_SEPARATOR) {
        dest->InsertMenu(static_cast<UINT>(destPosition), MF_BYPOSITION | MF_SEPARATOR);
        return;
    }
    const UINT id = source->GetMenuItemID(sourcePosition);
    if (menuIsCommandPresent(dest, id))
        return;
    dest->InsertMenu(static_cast<UINT>(destPosition), MF_BYPOSITION | MF_STRING, id,
                     ItemText(source, sourcePosition));
}

void menuCopyMultipleItems(CMenu* dest, int destPosition, CMenu* source, int sourcePosition,
                           int count) {
    if (!dest || !source)
        return;
    // A negative count means up to the end: from position 3 of seven items, four are copied.
    if (count < 0)
        count = static_cast<int>(source->GetMenuItemCount()) - sourcePosition;
    for (int k = 0; k < count; ++k)
        menuCopyItem(dest, destPosition + k, source, sourcePosition + k);
}

// Looks at the menu's own items only, not inside its submenus. Separators have the id 0, so asking
// for 0 finds one of them.
BOOL menuIsCommandPresent(CMenu* menu, UINT commandId) {
    if (!menu)
        return FALSE;
    const int count = static_cast<int>(menu->GetMenuItemCount());
    for (int i = 0; i < count; ++i)
        if (menu->GetMenuItemID(i) == commandId)
            return TRUE;
    return FALSE;
}

// Recognises a submenu by the id of its first item alone. The search runs from the end, so the
// last of several matches is returned, and -1 when there is none.
int menuFindSubMenuByCommand(CMenu* menu, UINT commandId) {
    if (!menu)
        return -1;
    for (int i = static_cast<int>(menu->GetMenuItemCount()) - 1; i >= 0; --i) {
        HMENU sub = ::GetSubMenu(menu->m_hMenu, i);
        if (sub && ::GetMenuItemID(sub, 0) == commandId)
            return i;
    }
    return -1;
}

// Unlike menuFindSubMenuByCommand, the command may stand anywhere among the submenu's direct
// items. Here too the last match wins.
int menuFindSubMenuContainingCommand(CMenu* menu, UINT commandId) {
    if (!menu)
        return -1;
    for (int i = static_cast<int>(menu->GetMenuItemCount()) - 1; i >= 0; --i)
        if (CMenu* sub = menu->GetSubMenu(i); sub && menuIsCommandPresent(sub, commandId))
            return i;
    return -1;
}

void menuLoadPopupMenu(CMenu* menu, UINT resourceId) {
    // Loaded before the old menu is destroyed: if this throws, the caller's menu is still intact.
    HMENU sub = TakeSubMenu(resourceId, 0);
    // The submenu has been detached from its resource menu and has no owner, so without a target
    // it must be destroyed here.
    if (!menu) {
        ::DestroyMenu(sub);
        return;
    }
    menu->DestroyMenu();
    menu->Attach(sub);
}

// ---- CRightButtonMenu

IMPLEMENT_DYNAMIC(CRightButtonMenu, CObject)

CRightButtonMenu::CRightButtonMenu(CWnd* owner) : m_pOwner(owner) {}

CRightButtonMenu::~CRightButtonMenu() = default; // the menu goes with m_menu

void CRightButtonMenu::LoadMenuA(UINT resourceId, int position) {
    // May throw, and so comes before DestroyMenu; a failed load keeps the present menu.
    HMENU sub = TakeSubMenu(resourceId, position);
    m_menu.DestroyMenu();
    m_menu.Attach(sub);
}

// Starts an empty popup for the Append functions. The returned pointer is to the member, which
// this object still owns.
CMenu* CRightButtonMenu::CreateMenu() {
    m_menu.DestroyMenu();
    if (!m_menu.CreatePopupMenu())
        ThrowChainedException(GetLastErrorException(), kCreatePopupFailed);
    return &m_menu;
}

void CRightButtonMenu::AppendString(UINT commandId, UINT stringId) {
    AppendString(commandId, LoadResourceString(stringId));
}

void CRightButtonMenu::AppendString(UINT commandId, const char* text) {
    m_menu.AppendMenu(MF_STRING, commandId, text);
}

void CRightButtonMenu::AppendSeparator() {
    m_menu.AppendMenu(MF_SEPARATOR);
}

// Takes the menu over: the caller's CMenu is left empty and no longer destroys the handle. Passing
// the object's own menu is ignored, since Detach would empty it.
void CRightButtonMenu::SetMenu(CMenu* menu) {
    if (!menu || menu == &m_menu)
        return;
    SetMenu(menu->Detach());
}

void CRightButtonMenu::SetMenu(HMENU menu) {
    // Setting the handle already held must do nothing, because DestroyMenu would destroy it before
    // it is attached again.
    if (menu == m_menu.m_hMenu)
        return;
    m_menu.DestroyMenu();
    if (menu)
        m_menu.Attach(menu);
}

// Brings the item states up to date and then shows the menu. The result says only whether
// TrackPopupMenuEx returned non-zero; it is not a command id.
BOOL CRightButtonMenu::Track(POINT point, UINT flags, RECT exclude) {
    UpdateUIState(&m_menu);
    // Applies only when both width and height are zero. For the point (100, 50) the rectangle
    // becomes 100, 50, 116, 66, and the menu is placed so as not to cover it.
    if (exclude.right == exclude.left && exclude.bottom == exclude.top)
        exclude = RECT{point.x, point.y, point.x + kExcludeSquare, point.y + kExcludeSquare};
    TPMPARAMS params{sizeof(TPMPARAMS), exclude};
    return ::TrackPopupMenuEx(m_menu.m_hMenu, flags, point.x, point.y,
                              m_pOwner ? m_pOwner->m_hWnd : nullptr, &params) != 0;
}

// Walks the menu and lets the owner set the state of each command item; submenus are walked by
// recursion. Separators, which have the id 0, are passed over.
void CRightButtonMenu::UpdateUIState(CMenu* menu) {
    if (!menu || !menu->m_hMenu)
        return;
    CCmdUI state;
    state.m_pMenu = menu;
    int count = static_cast<int>(menu->GetMenuItemCount());
    for (int position = 0; position < count; ++position) {
        const UINT id = menu->GetMenuItemID(position);
        if (id == kPopupId) {
            if (CMenu* sub = menu->GetSubMenu(position))
                UpdateUIState(sub);
        } else if (id != 0 && m_pOwner) {
            state.m_nIndex = static_cast<UINT>(position);
            state.m_nIndexMax = static_cast<UINT>(count);
            state.m_nID = id;
            state.m_pSubMenu = nullptr;
            state.DoUpdate(m_pOwner, TRUE);
        }
        // A handler may have added or taken away items: a grown menu is walked to its new
        // end; a shrunk one steps back by what went, so the item that moved into this place
        // is not skipped.
        const int now = std::max(static_cast<int>(menu->GetMenuItemCount()), 0);
        // If the item at position 3 of six is removed, now is 5 and position goes back to 2, so
        // the loop's increment looks at 3 again. The lower limit of -1 makes the walk go on at 0
        // at the earliest.
        if (now < count)
            position = std::max(position - (count - now), -1);
        count = now;
    }
}
