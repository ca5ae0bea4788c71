/*
 * Routes messages and commands to member functions through message maps, which chain from a class
 * to its bases and end at the empty map defined here. Window messages are looked up by number in a
 * hash index, built from a whole chain and kept in the cache of the map it starts at. Commands and
 * notifications stay out of that index and are searched entry by entry in OnCmdMsg, because they
 * also match on a code and an id range. CCmdUI travels the same route: DoUpdate sends itself to a
 * target, and the handler found there calls back to set the state of a menu item or control.
 */
#include "platform/CmdTarget.h"

#include <algorithm>
#include <bit>
#include <array>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Menu.h"
#include "platform/Window.h"
#include "framework/MessageIndex.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

AFX_THIS_MAP_BEGIN_
const AFX_MSGMAP CCmdTarget::messageMap = {nullptr, &CCmdTarget::GetMessageEntries,
                                           AFX_THIS_MAP_FUNCTION_(CCmdTarget), nullptr};
AFX_THIS_MAP_END_

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    return &CCmdTarget::messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return &CCmdTarget::messageMap;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::GetMessageEntries() {
    // Searches run until AfxSig_end, so even a table without handlers needs this closing entry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
    return entries;
}

namespace {

using framework::WindowMessageIndex;

// Many entries may share one of these message numbers and differ by code or id, which an index
// with one slot for each number can't express.
bool CarriesCommands(UINT message) {
    return message == WM_COMMAND || message == WM_NOTIFY ||
           message == WM_REFLECT_BASE + WM_COMMAND || message == WM_REFLECT_BASE + WM_NOTIFY;
}

// Collects the entries from the most derived map to the last base, then places them in an
// open-addressed table.
const WindowMessageIndex* BuildIndex(const AFX_MSGMAP* map) {
    std::vector<WindowMessageIndex::Slot> found;
    for (const AFX_MSGMAP* at = map; at; at = at->pfnGetBaseMap ? at->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = at->pfnGetEntries(); e->nSig != AfxSig_end; ++e) {
            if (CarriesCommands(e->nMessage))
                continue;
            UINT message = e->nMessage;
            if (message == AFX_REGISTERED_MESSAGE) {
                // A registered message gets its number at run time, so it is read through the
                // pointer. One that is still 0 is left out, and since the index is cached,
                // registration has to come before the index is built.
                message = e->pnRegistered ? *e->pnRegistered : 0;
                if (message == 0)
                    continue;
            }
            // The first entry found for a message wins, which lets a derived class override its
            // bases. Only an AfxSig_lwl entry also puts its handler in the slot; the others leave
            // it null.
            if (std::none_of(found.begin(), found.end(),
                             [&](const auto& slot) { return slot.message == message; }))
                found.push_back({message, e, e->nSig == AfxSig_lwl ? e->pfn : nullptr});
        }
    }
    auto* index = new WindowMessageIndex;
    // The size is a power of two, so that the mask can replace a division, and at least twice the
    // entries. Five entries go from 4 past 8 to 16 slots with mask 15, so a free slot always
    // remains to end a probe.
    size_t slots = 4;
    while (slots < 2 * found.size())
        slots *= 2;
    index->slots.assign(slots, {WindowMessageIndex::kFree, nullptr, nullptr});
    index->mask = static_cast<unsigned>(slots - 1);
    for (const auto& slot : found) {
        unsigned at = WindowMessageIndex::Hash(slot.message) & index->mask;
        // A taken slot sends the entry to the next one, wrapping from the last to the first.
        while (index->slots[at].message != WindowMessageIndex::kFree)
            at = (at + 1) & index->mask;
        index->slots[at] = slot;
    }
    return index;
}

} // namespace

// Threads may build the same index at once, but only one is stored. The exchange publishes it
// complete; a loser deletes its own copy and returns the stored one, which the failed exchange has
// put in expected.
[[gnu::noinline]] const framework::WindowMessageIndex* framework::IndexOf(const AFX_MSGMAP* map) {
    const WindowMessageIndex* built = BuildIndex(map);
    const void* expected = nullptr;
    if (map->cache.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
        return built;
    delete built;
    return static_cast<const WindowMessageIndex*>(expected);
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
    return framework::FindWindowMessageEntry(GetMessageMap(), message);
}

namespace {

// The handler as the shape its entry names; the entry's macro checked that it is one.
template <class F> F As(AFX_PMSG pfn) {
    // The cast compiles only when both pointer types have the same size, and it changes the type
    // without touching the bits.
    return std::bit_cast<F>(pfn);
}

} // namespace

// Finds the first entry that matches message, code and id and calls it in the shape its signature
// names. The high word of code is the message and the low word the notification: 0x004E0005 is
// WM_NOTIFY with code 5, and a high word of 0 stands for WM_COMMAND.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    bool update = code == CN_UPDATE_COMMAND_UI;
    UINT message = update ? WM_COMMAND : HIWORD(static_cast<DWORD>(code));
    if (message == 0)
        message = WM_COMMAND;
    WORD notifyCode = LOWORD(static_cast<DWORD>(code));
    bool reflected = message >= WM_REFLECT_BASE;

    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->pfnGetEntries(); e->nSig != AfxSig_end; ++e) {
            if (e->nMessage != message)
                continue;
            // Update entries answer only update requests, and ordinary entries only ordinary ones.
            // Codes are compared as 16 bits, so a negative code such as -100 matches as 0xFF9C on
            // both sides.
            bool entryUpdate = e->nCode == static_cast<UINT>(CN_UPDATE_COMMAND_UI);
            if (entryUpdate != update || (!update && LOWORD(e->nCode) != notifyCode))
                continue;
            // A reflected message comes back to the control that sent it, so the id isn't
            // compared.
            if (!reflected && (id < e->nID || id > e->nLastID))
                continue;
            // With handlerInfo given this is only a question: the match is reported and nothing is
            // called.
            if (handlerInfo) {
                handlerInfo->pTarget = this;
                handlerInfo->pmf = e->pfn;
                return TRUE;
            }
            // What extra points to depends on the request, so this pointer is used only under the
            // notify signatures; an update passes a CCmdUI instead.
            auto* notify = static_cast<AFX_NOTIFY*>(extra);
            BOOL handled = TRUE;
            switch (e->nSig) {
                case AfxSig_vv:
                    (this->*As<void (CCmdTarget::*)()>(e->pfn))();
                    break;
                case AfxSig_bv:
                    handled = (this->*As<BOOL (CCmdTarget::*)()>(e->pfn))();
                    break;
                case AfxSig_vw:
                    (this->*As<void (CCmdTarget::*)(UINT)>(e->pfn))(id);
                    break;
                case AfxSig_bw:
                    handled = (this->*As<BOOL (CCmdTarget::*)(UINT)>(e->pfn))(id);
                    break;
                case AfxSig_cmdui: {
                    auto* ui = static_cast<CCmdUI*>(extra);
                    // The continue leaves the switch and takes the loop to the next entry.
                    if (!ui)
                        continue;
                    // Cleared first, so the call counts as handled unless the handler asks for
                    // more routing.
                    ui->m_bContinueRouting = FALSE;
                    (this->*As<void (CCmdTarget::*)(CCmdUI*)>(e->pfn))(ui);
                    handled = !ui->m_bContinueRouting;
                    break;
                }
                case AfxSig_notify:
                    if (!notify)
                        continue;
                    (this->*As<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(notify->pNMHDR,
                                                                                notify->pResult);
                    break;
                case AfxSig_notifyw:
                    if (!notify)
                        continue;
                    (this->*As<void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(
                        id, notify->pNMHDR, notify->pResult);
                    break;
                case AfxSig_bnotify:
                    if (!notify)
                        continue;
                    handled = (this->*As<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(
                        notify->pNMHDR, notify->pResult);
                    break;
                case AfxSig_bnotifyw:
                    if (!notify)
                        continue;
                    handled = (this->*As<BOOL (CCmdTarget::*)(UINT, NMHDR*, LRESULT*)>(e->pfn))(
                        id, notify->pNMHDR, notify->pResult);
                    break;
                default:
                    continue;
            }
            // A handler that answers FALSE lets the search go on to the next entry.
            if (handled)
                return TRUE;
        }
    }
    return FALSE;
}

void CCmdUI::Enable(BOOL on) {
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    else if (m_pOther)
        m_pOther->EnableWindow(on);
    // Tells DoUpdate that a handler has decided the state, even if it then let the routing go on.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    else if (m_pOther)
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

void CCmdUI::SetText(LPCSTR text) {
    if (m_pMenu) {
        // The item keeps its state and, for a pop-up entry, its pop-up.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        // This is GetMenuState's answer for an item that doesn't exist.
        if (state == 0xFFFFFFFF)
            return;
        // ModifyMenu replaces all the flags, so the ones to keep are passed again. The mask also
        // drops the item count that GetMenuState mixes in for a pop-up.
        state &= MF_GRAYED | MF_DISABLED | MF_CHECKED;
        if (m_pSubMenu)
            m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_POPUP | state,
                                reinterpret_cast<UINT_PTR>(m_pSubMenu->m_hMenu), text);
        else
            m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    } else if (m_pOther)
        m_pOther->SetWindowText(text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    if (!target)
        return FALSE;
    m_bEnableChanged = FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler && !m_bEnableChanged) {
        // With info passed, OnCmdMsg only looks for a command handler, so the item is enabled
        // exactly when one exists and nothing is run.
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    // Tells whether an update handler took the request, not whether the item is enabled.
    return handled;
}
