#pragma once

// What a local loop of the layer (the rectangle tracker, popup menus, modal dialogs,
// drags) calls for its next input; the source behind it is set in HostSettings.h.

#include "platform/HostSettings.h"

namespace user {

enum class LoopStep { Message, Answer, Cancelled };

// Takes the loop's next input from the source, on the calling thread and with no lock of
// the layer held: a message (in *msg, addressed and placed as HostSettings.h describes, the
// pointer moved for a mouse message), an answer (in *answer), or Cancelled when the input
// has ended. A message item with no message in it counts as the end of the input.
LoopStep NextLoopInput(const LOCAL_LOOP_REQUEST& request, MSG* msg, INT_PTR* answer);

// Records for AfxModalEndedUnanswered how the calling thread's last modal loop ended.
void SetModalEndedUnanswered(bool unanswered);

} // namespace user
