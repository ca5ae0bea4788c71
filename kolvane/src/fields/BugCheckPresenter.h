#pragma once

// Shows a bug-check message, owned by the given window (null: the application's box).
// Both forms of resultCode::MessageBoxA come here for code 8, so the bug-check dialog
// has one way in.

#include "platform/CString.h"
#include "platform/Window.h"

void PresentBugCheck(CWnd* owner, const CString& text);
