#pragma once

#include "platform/DialogData.h"
#include "platform/MessageBox.h"

namespace user {

// What a box of this type answers when nobody answers it: Cancel where it has one, else No
// where it has one, else its only or first button. Never the one that agrees to something.
int UnansweredMessageBoxResult(UINT type);

} // namespace user
