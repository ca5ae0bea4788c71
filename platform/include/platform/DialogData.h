#pragma once

// More of the framework's data exchange (see Dialog.h): bytes as text, combo-box indexes,
// and the checks of a value's length and range that go with them, and the application's
// message box by string id. A check that fails shows its message naming the limit and
// fails the exchange (CDataExchange::Fail); in the load direction checks do nothing.

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "platform/MessageBox.h"
#include "platform/Types.h"

// A decimal number from 0 to 255 (blanks around it at most).
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, BYTE& value);
// The selected entry's index of a combo box; -1 (no selection) when none is selected or
// when the index to load names no entry.
PLATFORM_API void DDX_CBIndex(CDataExchange* dx, int id, int& value);

// Follow the exchange of the control they check.
PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maximum);
PLATFORM_API void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minimum, BYTE maximum);
PLATFORM_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);

// The application's message box with the text of string textId (help id -1: the text's id).
PLATFORM_API int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));
