#pragma once

// Moving, copying and finding items between framework menus, and right-button menus that
// bring their items up to date through their owner's command-update handlers before they
// show. Positions count from 0 within one menu level; an item that opens a submenu has the
// id -1 and a separator 0.

#include "platform/Menu.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

// Takes the item out of the source (its submenu kept alive) and inserts it at the
// destination as an item opening that submenu, with the same text. An item without a
// submenu moves as a plain item with its id and text.
TAVREL_API void menuMoveSubMenu(CMenu* dest, int destPosition, CMenu* source, int sourcePosition);
// Moves every item of the source, in order, to consecutive positions from position on.
TAVREL_API void menuInsertMenu(CMenu* dest, int position, CMenu* source);
// A separator as a separator; any other item as a plain text item with its id and text,
// unless the destination's top level already has that id (nothing is inserted then).
// Submenus are not copied.
TAVREL_API void menuCopyItem(CMenu* dest, int destPosition, CMenu* source, int sourcePosition);
// Item k of the run goes from sourcePosition + k to destPosition + k (skipped items still
// count); a negative count runs to the source's end.
TAVREL_API void menuCopyMultipleItems(CMenu* dest, int destPosition, CMenu* source,
                                      int sourcePosition, int count);
TAVREL_API BOOL menuIsCommandPresent(CMenu* menu, UINT commandId);
// The last item opening a submenu whose first item has the id; -1 when none.
TAVREL_API int menuFindSubMenuByCommand(CMenu* menu, UINT commandId);
// The last item opening a submenu that has the id at its own top level; -1 when none.
TAVREL_API int menuFindSubMenuContainingCommand(CMenu* menu, UINT commandId);
// Loads the menu resource, attaches its first submenu to menu and destroys the rest.
// Throws CChainedException 4138 when it cannot be loaded, 4139 when it has no submenu.
TAVREL_API void menuLoadPopupMenu(CMenu* menu, UINT resourceId);

class CWnd;

// A context menu: loaded or built, brought up to date by the owner's handlers, shown at a
// point; the owner receives its commands.
class TAVREL_API CRightButtonMenu : public CObject {
    DECLARE_DYNAMIC(CRightButtonMenu)
public:
    explicit CRightButtonMenu(CWnd* owner);
    ~CRightButtonMenu() override;
    CRightButtonMenu(const CRightButtonMenu&) = delete;
    CRightButtonMenu& operator=(const CRightButtonMenu&) = delete;

    // The submenu at the position of the menu resource becomes this menu. Throws 4138 and
    // 4139 as menuLoadPopupMenu does.
    void LoadMenuA(UINT resourceId, int position);
    // A new, empty popup menu (throws 4140 when it cannot be made).
    CMenu* CreateMenu();
    void AppendString(UINT commandId, UINT stringId);
    void AppendString(UINT commandId, const char* text);
    void AppendSeparator();

    CMenu* GetMenu() { return &m_menu; }
    // Takes over the menu of the object (which is left empty), or the handle.
    void SetMenu(CMenu* menu);
    void SetMenu(HMENU menu);

    // Updates the items (UpdateUIState) and shows the menu at the point (screen
    // coordinates) with the TrackPopupMenu flags; an exclusion rectangle without width and
    // height becomes the 16 x 16 square at the point. TRUE when the menu ended with a
    // result other than 0.
    BOOL Track(POINT point, UINT flags, RECT exclude);
    // Each command item asks the owner's handlers for its state (disabled without one),
    // submenus are entered; a handler may add or take away items.
    void UpdateUIState(CMenu* menu);

private:
    CMenu m_menu;
    CWnd* m_pOwner;
};
