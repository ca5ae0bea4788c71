#pragma once

// The process's command line in the Win32 shape. Linux hands a process its arguments
// already split (/proc/self/cmdline); GetCommandLineW joins them with the quoting rules
// that CommandLineToArgvW undoes, so a split gives back every argument unchanged.
// Arguments are taken as UTF-8.

#include "platform/Types.h"

using HLOCAL = void*;

// The command line, built once; the text belongs to the layer.
PLATFORM_API LPWSTR GetCommandLineW();

// Splits a command line into arguments: the first (the program) ends at the first blank
// or at its closing quote; the others follow the run-time's rules for quotes and
// backslashes. Returns one block holding the pointers and the texts, freed with
// LocalFree; null with ERROR_INVALID_PARAMETER for a null count pointer. An empty command
// line gives the program's path as the one argument.
PLATFORM_API LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);

// Frees a block that a layer call allocated for its caller. Returns null on success.
PLATFORM_API HLOCAL LocalFree(HLOCAL block);
