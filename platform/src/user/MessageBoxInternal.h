#pragma once

#include "platform/MessageBox.h"

// The application's message box with the text of string textId (help id -1: the text's id).
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));

namespace user {

// What a box of this type answers when nobody answers it: Cancel where it has one, else No
// where it has one, else its only or first button. Never the one that agrees to something.
int UnansweredMessageBoxResult(UINT type);

} // namespace user
