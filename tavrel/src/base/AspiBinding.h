#pragma once

// The process's binding of the ASPI layer, made once and kept for the life of the process.

#include "platform/Types.h"

// TRUE when the layer is bound (binding it now if need be).
BOOL BindAspi();
// FALSE when the layer is not bound yet.
BOOL IsAspiBound();
int AspiHostAdapterCount();
// Sends a request block; the layer must be bound.
DWORD SendAspiCommand(void* srb);
