#pragma once

#include "platform/Window.h"

// Called by the window table: a new window's messages go to the creating thread's queue;
// a destroyed window's waiting messages are dropped, and later posts to it fail.
void MessageQueueWindowCreated(HWND window);
void MessageQueueWindowDestroyed(HWND window);
