#pragma once

#include "platform/MessageBox.h"

// The application's message box with the text of string textId (help id -1: the text's id).
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = UINT(-1));
