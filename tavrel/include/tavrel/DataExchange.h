#pragma once

// Data exchange beyond the framework's own: list boxes and drop-list combo boxes filled
// from a text of items separated by line feeds, integers and hexadecimal values in edit
// controls, slider positions, single bits of flag words, text-length checks and the
// contents of list boxes. Each takes the dialog's exchange object first; in the save
// direction a value the control cannot give is refused with a message box owned by the
// dialog, and the exchange fails (the member keeps its value).

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Dialog.h"
#include "platform/ListBox.h"
#include "tavrel/Export.h"

// Load: fills the list box (every item, empty ones too) and selects the first item when
// selectFirst is set, else the first item beginning with value (none for an empty
// value). Save: the selected item's text, empty when nothing is selected.
TAVREL_API void DDX_ListBoxString(CDataExchange* pDX, int id, const char* items, CString& value,
                                  int selectFirst);
// Load: fills the list box and selects the item at index. Save: the selected index, -1
// for none.
TAVREL_API void DDX_ListBoxInt(CDataExchange* pDX, int id, const char* items, int& index);
// Load: fills the combo box up to the first empty item and selects the item equal to
// value (case aside), else the first beginning with it, none for an empty value.
// Save: the selected item's text, empty when nothing is selected.
TAVREL_API void DDX_DropListCombo(CDataExchange* pDX, UINT id, const char* items, CString& value);
// Gives the dialog's control to the window object, unless the object has a window.
TAVREL_API void DDX_SubclassControl(CDataExchange* pDX, UINT id, CWnd& control);
TAVREL_API void DDX_Slider(CDataExchange* pDX, UINT id, int& position);
// Load only: the control shows the value in decimal.
TAVREL_API void DDX_Static(CDataExchange* pDX, UINT id, int value);
// Load: the list box holds the array's strings in order. Save: the array holds the list
// box's items in order.
TAVREL_API void DDX_ListBoxArray(CDataExchange* pDX, UINT id, CListBox& listBox,
                                 CStringArray& strings);
// An edit control's hexadecimal text, with or without a leading "0x"; refused when it
// holds anything else or exceeds 0xFFFFFFFF.
TAVREL_API void DDX_HexValue(CDataExchange* pDX, UINT id, DWORD& value);
// An edit control's decimal digits (no sign); refused when it holds anything else or
// exceeds INT_MAX. An empty field gives 0.
TAVREL_API void DDX_Integer(CDataExchange* pDX, UINT id, int& value);
// Save only: refuses a value shorter than minimum or longer than maximum.
TAVREL_API void DDV_MinMaxLength(CDataExchange* pDX, const CString& value, int minimum,
                                 int maximum);
// One bit of a flag word as a check box: checked when set; saving any state other than
// unchecked sets it. Bit numbers outside the word exchange nothing.
TAVREL_API void DDX_Check(CDataExchange* pDX, UINT id, DWORD& flags, int bit);
TAVREL_API void DDX_Check(CDataExchange* pDX, UINT id, ULONGLONG& flags, int bit);

// The texts of the selected items of a multiple-selection list box, in the order the box
// reports them; the array is emptied first (and stays empty for a single-selection box).
TAVREL_API void GetListBoxSelectedStrings(CListBox& listBox, CStringArray& strings);
