#pragma once

// What the dialog tests share: a fixture on the recording back end with the Unicode manager
// started, and the touch of the Unicode list box and edit stand-ins as a user's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "support/MessageBoxRecorder.h"
#include "support/UnicodeManager.h"
#include "tavrel/MultilineUnicodeEditCtl.h"
#include "tavrel/UnicodeListCtrl.h"
#include "tavrel/support/DialogHost.h"

namespace dialogtest {

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        StartUnicodeManager(0);
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "Editor", WS_OVERLAPPED | WS_VISIBLE,
                                      RECT{0, 0, 600, 400}, nullptr, 0));
    }
    void TearDown() override {
        m_parent.DestroyWindow();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        ClearLoopScript();
    }
    CWnd m_parent;
};

// The stand-in's own list control and edit control inside the control of a dialog.
inline HWND Inner(HWND dialog, int id) {
    return ::GetWindow(::GetDlgItem(dialog, id), GW_CHILD);
}
inline CUnicodeListCtrl* ListOf(HWND dialog, int id) {
    return dynamic_cast<CUnicodeListCtrl*>(CWnd::FromHandlePermanent(Inner(dialog, id)));
}
inline CMultilineUnicodeEditCtl* EditOf(HWND dialog, int id) {
    return dynamic_cast<CMultilineUnicodeEditCtl*>(CWnd::FromHandlePermanent(Inner(dialog, id)));
}

inline std::vector<std::u16string> ListEntries(HWND dialog, int id) {
    std::vector<std::u16string> entries;
    CUnicodeListCtrl* list = ListOf(dialog, id);
    for (int i = 0; list && i < list->GetCount(); ++i) {
        StringW text = list->GetText(i);
        entries.emplace_back(static_cast<const WCHAR*>(text), text.GetLength());
    }
    return entries;
}

// Clicks (or double-clicks) an entry of a Unicode list box as the user would.
inline void ClickEntry(HWND dialog, int id, int index, bool twice = false) {
    HWND list = Inner(dialog, id);
    RECT r{};
    r.left = LVIR_BOUNDS;
    ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at =
        MAKELPARAM(static_cast<WORD>(r.left + 4), static_cast<WORD>((r.top + r.bottom) / 2));
    ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(list, WM_LBUTTONUP, 0, at);
    if (twice) {
        ::SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::SendMessageA(list, WM_LBUTTONUP, 0, at);
    }
}

// Whether a row of a list is whole in the list's window: the list control inside a Unicode
// list box, or a list box.
inline bool RowShown(HWND list, int index, bool listBox) {
    RECT client{};
    ::GetClientRect(list, &client);
    RECT row{};
    row.left = LVIR_BOUNDS;
    if (listBox)
        ::SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&row));
    else
        ::SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&row));
    return row.bottom > row.top && row.top >= client.top && row.bottom <= client.bottom;
}
inline bool EntryShown(HWND dialog, int id, int index) {
    return RowShown(Inner(dialog, id), index, false);
}
inline bool ListBoxRowShown(HWND dialog, int id, int index) {
    return RowShown(::GetDlgItem(dialog, id), index, true);
}

// Types text into a Unicode edit as the user would.
inline void Type(HWND dialog, int id, const std::u16string& text) {
    HWND edit = Inner(dialog, id);
    ::SetFocus(edit);
    for (char16_t unit : text)
        ::SendMessageA(edit, WM_CHAR, 0x80000000u | unit, 0);
}

inline std::u16string EditString(HWND dialog, int id) {
    StringW text = EditOf(dialog, id)->GetString();
    return std::u16string(static_cast<const WCHAR*>(text), text.GetLength());
}

} // namespace dialogtest
