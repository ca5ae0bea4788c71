#pragma once

// The console of a console program, on a Linux terminal. The title and the text colours
// become ANSI escape sequences, written only when standard output is a terminal (a file
// or a pipe gets the text alone). Console control events come from signals: SIGINT is
// CTRL_C_EVENT, SIGQUIT CTRL_BREAK_EVENT, SIGHUP and SIGTERM CTRL_CLOSE_EVENT. The
// handlers run on a thread of the layer that the signal only wakes, newest first; when
// every handler returns FALSE the signal takes its default action.

#include "platform/Types.h"

inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

inline constexpr DWORD CTRL_C_EVENT = 0;
inline constexpr DWORD CTRL_BREAK_EVENT = 1;
inline constexpr DWORD CTRL_CLOSE_EVENT = 2;

inline constexpr WORD FOREGROUND_BLUE = 0x0001;
inline constexpr WORD FOREGROUND_GREEN = 0x0002;
inline constexpr WORD FOREGROUND_RED = 0x0004;
inline constexpr WORD FOREGROUND_INTENSITY = 0x0008;

using PHANDLER_ROUTINE = BOOL (*)(DWORD event);

// A pseudo handle for standard input, output or error; INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER for another number.
PLATFORM_API HANDLE GetStdHandle(DWORD which);
PLATFORM_API BOOL SetConsoleTitleA(LPCSTR title);
// The foreground colour of later text (the low four bits); a standard output or error
// handle only.
PLATFORM_API BOOL SetConsoleTextAttribute(HANDLE console, WORD attribute);
// Adds or removes a handler; removing one that was never added fails with
// ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
// Stops the process with SIGTRAP, which a debugger catches.
PLATFORM_API void DebugBreak();
