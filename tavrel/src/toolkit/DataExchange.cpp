/*
 * Moves values between dialog controls and program variables, in the direction m_bSaveAndValidate
 * gives: true reads the control, false fills it. List and combo boxes share the helpers that fill
 * a box from a line-feed list and read back its selected text, while numeric fields are read whole
 * and parsed digit by digit. An entry that fails a check is reported in a message box and ends the
 * exchange by an exception, so a refused number leaves its variable as it was and later fields are
 * not reached.
 */
#include "tavrel/DataExchange.h"

#include <climits>
#include <string>
#include <vector>

#include "TavrelStrings.h"
#include "platform/MessageBox.h"
#include "platform/RangeControls.h"
#include "tavrel/ResourceStrings.h"

namespace {

// Empties the control and adds the items of a line-feed separated list; a missing final
// line feed is supplied. stopAtEmpty ends the filling at the first empty item. FALSE
// for an empty list: then nothing is added and the caller selects nothing.
BOOL FillFromItemList(HWND control, const char* items, UINT reset, UINT add, bool stopAtEmpty) {
    ::SendMessageA(control, reset, 0, 0);
    if (!items || !*items)
        return FALSE;
    std::string text(items);
    // The loop below needs a line feed after the last item: without one, find gives npos, and npos
    // + 1 wraps start back to 0 for ever. "a\nb" becomes "a\nb\n" and yields a and b.
    if (text.back() != '\n')
        text += '\n';
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string item = text.substr(start, end - start);
        // For "a\n\nb" this adds only a when stopAtEmpty is set; otherwise it adds a, an empty
        // item and b.
        if (item.empty() && stopAtEmpty)
            break;
        ::SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(item.c_str()));
        start = end + 1;
    }
    return TRUE;
}

// The text of the selected item (empty when none): its length plus room to spare, then
// the text.
CString SelectedText(HWND control, UINT getSel, UINT getLength, UINT getText) {
    LRESULT index = ::SendMessageA(control, getSel, 0, 0);
    // LB_ERR and CB_ERR are both -1, so one test serves list boxes and combo boxes.
    if (index < 0)
        return CString();
    LRESULT length = ::SendMessageA(control, getLength, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return CString();
    std::vector<char> buffer(static_cast<size_t>(length) + 4, '\0');
    ::SendMessageA(control, getText, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(buffer.data()));
    return CString(buffer.data());
}

// The whole text of a control: a field is never cut short before it is checked, so a
// long entry cannot turn into a different, shorter value.
std::string ControlText(HWND control) {
    int length = ::GetWindowTextLengthA(control);
    if (length <= 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    // The reported length can be larger than the text really is, so the count actually copied
    // decides the size of the result.
    int got = ::GetWindowTextA(control, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

// The box first, then the exchange fails (Fail throws: nothing after it runs).
void Refuse(CDataExchange* pDX, const CString& text) {
    StockMessageBox(pDX->m_pDlgWnd, text, MB_OK);
    pDX->Fail();
}

// Gives 0 to 15, or -1 for any other character. ParseDigits compares the result with its base, so
// 'a' counts as 10 and is refused in base 10.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits of the given base up to limit; false for any other character or a value beyond
// limit. An empty text is 0.
bool ParseDigits(const std::string& text, int base, ULONGLONG limit, ULONGLONG& value) {
    value = 0;
    for (char c : text) {
        int digit = HexDigit(c);
        if (digit < 0 || digit >= base)
            return false;
        value = value * static_cast<ULONGLONG>(base) + static_cast<ULONGLONG>(digit);
        // Tested after each digit, so value is never above limit before the next multiplication.
        // With the 32-bit limits used here the largest step, 0xFFFFFFFF * 16 + 15, fits 64 bits
        // easily. The hex text 1FFFFFFFF is refused at its ninth digit.
        if (value > limit)
            return false;
    }
    return true;
}

} // namespace

// A non-zero selectFirst wins over value. Otherwise LB_SELECTSTRING looks for the first item that
// begins with value, ignoring case, and an empty value selects nothing. Saving with no selection
// gives an empty string.
void DDX_ListBoxString(CDataExchange* pDX, int id, const char* items, CString& value,
                       int selectFirst) {
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        value = SelectedText(control, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT);
        return;
    }
    if (!FillFromItemList(control, items, LB_RESETCONTENT, LB_ADDSTRING, false))
        return;
    if (selectFirst)
        ::SendMessageA(control, LB_SETCURSEL, 0, 0);
    else if (!value.IsEmpty())
        ::SendMessageA(control, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(static_cast<const char*>(value)));
}

// The index counts from zero. With nothing selected LB_GETCURSEL answers -1, and sending -1 back
// clears the selection, so that state survives a round trip.
void DDX_ListBoxInt(CDataExchange* pDX, int id, const char* items, int& index) {
    HWND control = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        index = static_cast<int>(::SendMessageA(control, LB_GETCURSEL, 0, 0));
        return;
    }
    if (FillFromItemList(control, items, LB_RESETCONTENT, LB_ADDSTRING, false))
        ::SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_DropListCombo(CDataExchange* pDX, UINT id, const char* items, CString& value) {
    HWND control = pDX->PrepareCtrl(static_cast<int>(id));
    if (pDX->m_bSaveAndValidate) {
        value = SelectedText(control, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT);
        return;
    }
    if (!FillFromItemList(control, items, CB_RESETCONTENT, CB_ADDSTRING, true))
        return;
    // An empty value is shown as no selection, the same state that SelectedText reads back as an
    // empty string.
    if (value.IsEmpty()) {
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    // The entry equal to the value comes first: a prefix search alone would open a
    // stored "srv" as an "srv2" listed before it, and a plain OK would save that.
    LPARAM text = reinterpret_cast<LPARAM>(static_cast<const char*>(value));
    // The -1 makes the search cover the list from its top. Case is ignored here too, and the
    // prefix search runs only when no whole entry matches.
    LRESULT exact = ::SendMessageA(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), text);
    if (exact >= 0)
        ::SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(exact), 0);
    else
        ::SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), text);
}

void DDX_SubclassControl(CDataExchange* pDX, UINT id, CWnd& control) {
    // An exchange runs many times in a dialog's life, but a window can be attached to its object
    // only once, so a control that already has a handle is left alone.
    if (control.m_hWnd)
        return;
    control.SubclassWindow(pDX->PrepareCtrl(static_cast<int>(id)));
}

void DDX_Slider(CDataExchange* pDX, UINT id, int& position) {
    HWND control = pDX->PrepareCtrl(static_cast<int>(id));
    if (pDX->m_bSaveAndValidate) {
        position = static_cast<int>(::SendMessageA(control, TBM_GETPOS, 0, 0));
        return;
    }
    ::SendMessageA(control, TBM_SETPOS, TRUE, position);
    ::InvalidateRect(control, nullptr, FALSE);
}

// Works in one direction only: a saving exchange returns before the control is looked up.
void DDX_Static(CDataExchange* pDX, UINT id, int value) {
    if (pDX->m_bSaveAndValidate)
        return;
    HWND control = pDX->PrepareCtrl(static_cast<int>(id));
    CString text;
    text.Format("%d", value);
    ::SetWindowTextA(control, text);
}

void DDX_ListBoxArray(CDataExchange* pDX, UINT id, CListBox& listBox, CStringArray& strings) {
    // This has to come first, as m_hWnd is null until the list box is attached and both directions
    // send messages to it.
    DDX_SubclassControl(pDX, id, listBox);
    HWND control = listBox.m_hWnd;
    if (pDX->m_bSaveAndValidate) {
        strings.RemoveAll();
        LRESULT count = ::SendMessageA(control, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            LRESULT length = ::SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
            // A failed length counts as 0, which still leaves a buffer of four zero bytes. If no
            // text arrives, an empty string is added, so the array keeps one entry per list item.
            std::vector<char> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 4, '\0');
            ::SendMessageA(control, LB_GETTEXT, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(buffer.data()));
            strings.Add(buffer.data());
        }
        return;
    }
    ::SendMessageA(control, LB_RESETCONTENT, 0, 0);
    for (INT_PTR i = 0; i < strings.GetSize(); ++i)
        ::SendMessageA(control, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const char*>(strings[i])));
}

void DDX_HexValue(CDataExchange* pDX, UINT id, DWORD& value) {
    HWND control = pDX->PrepareEditCtrl(static_cast<int>(id));
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("0x%X", static_cast<unsigned>(value));
        ::SetWindowTextA(control, text);
        return;
    }
    std::string text = ControlText(control);
    // The prefix written by the display branch is dropped before parsing, so an unedited 0x1F
    // reads back as 31. A field left empty gives 0.
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'x')
        text.erase(0, 2);
    ULONGLONG parsed = 0;
    if (!ParseDigits(text, 16, 0xFFFFFFFFull, parsed))
        return Refuse(pDX, LoadResourceString(IDS_DDX_ILLEGAL_VALUE));
    value = static_cast<DWORD>(parsed);
}

void DDX_Integer(CDataExchange* pDX, UINT id, int& value) {
    HWND control = pDX->PrepareEditCtrl(static_cast<int>(id));
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        text.Format("%d", value);
        ::SetWindowTextA(control, text);
        return;
    }
    ULONGLONG parsed = 0;
    // Only digits are taken, so the accepted range is 0 to INT_MAX and the cast below cannot
    // change the number.
    if (!ParseDigits(ControlText(control), 10, INT_MAX, parsed))
        return Refuse(pDX, LoadResourceString(IDS_DDX_ILLEGAL_VALUE));
    value = static_cast<int>(parsed);
}

// Both limits are inclusive: with 2 and 8, lengths 2 and 8 pass while 1 and 9 are refused. The
// test looks at value and not at the control, so the call that reads the field must run before it.
void DDV_MinMaxLength(CDataExchange* pDX, const CString& value, int minimum, int maximum) {
    if (!pDX->m_bSaveAndValidate)
        return;
    if (value.GetLength() < minimum)
        return Refuse(pDX, scFormatString(IDS_DDX_TOO_FEW_CHARACTERS, minimum));
    if (value.GetLength() > maximum)
        return Refuse(pDX, scFormatString(IDS_DDX_TOO_MANY_CHARACTERS, maximum));
}

void DDX_Check(CDataExchange* pDX, UINT id, DWORD& flags, int bit) {
    HWND control = pDX->PrepareCtrl(static_cast<int>(id));
    if (bit < 0 || bit > 31)
        return;
    // The shifted 1 is unsigned, so bit 31 is reached without signed overflow. Bit 5 gives the
    // mask 0x20.
    const DWORD mask = DWORD{1} << bit;
    if (!pDX->m_bSaveAndValidate) {
        ::SendMessageA(control, BM_SETCHECK, (flags & mask) ? 1 : 0, 0);
        return;
    }
    if (::SendMessageA(control, BM_GETCHECK, 0, 0) != 0)
        flags |= mask;
    else
        flags &= ~mask;
}

void DDX_Check(CDataExchange* pDX, UINT id, ULONGLONG& flags, int bit) {
    // The range is tested here because bit % 32 below would hide the error: 64 would become bit 0
    // of the high half and change bit 32 of flags. The control is still prepared, as the DWORD
    // overload does for a bad bit.
    if (bit < 0 || bit > 63) {
        pDX->PrepareCtrl(static_cast<int>(id));
        return;
    }
    // Bits 0 to 31 are the low half's, 32 to 63 the high half's.
    DWORD half = static_cast<DWORD>(bit < 32 ? flags : flags >> 32);
    // Bit 37 is handled as bit 5 of the high half. When the box is only being shown, half comes
    // back unchanged, so joining it again alters nothing.
    DDX_Check(pDX, id, half, bit % 32);
    if (bit < 32)
        flags = (flags & 0xFFFFFFFF00000000ull) | half;
    else
        flags = (flags & 0xFFFFFFFFull) | (static_cast<ULONGLONG>(half) << 32);
}

void GetListBoxSelectedStrings(CListBox& listBox, CStringArray& strings) {
    strings.RemoveAll();
    HWND control = listBox.m_hWnd;
    LRESULT count = ::SendMessageA(control, LB_GETSELCOUNT, 0, 0);
    if (count <= 0)
        return; // none, or a single-selection box (LB_ERR)
    std::vector<int> items(static_cast<size_t>(count));
    LRESULT got = ::SendMessageA(control, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                 reinterpret_cast<LPARAM>(items.data()));
    // Stops at the smaller of the two counts, so no index is read past the array or before it was
    // filled in. An error reply of -1 means no pass at all.
    for (LRESULT i = 0; i < got && i < count; ++i) {
        LRESULT length = ::SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(items[i]), 0);
        std::vector<char> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 4, '\0');
        ::SendMessageA(control, LB_GETTEXT, static_cast<WPARAM>(items[i]),
                       reinterpret_cast<LPARAM>(buffer.data()));
        strings.Add(buffer.data());
    }
}
