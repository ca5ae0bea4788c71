#pragma once

// Modules the layer carries itself instead of loading them from a file: "WS2_32.DLL"
// (Winsock.cpp), "wnaspi32.dll" (Aspi.cpp) and those a host or a test installs
// (InstallBuiltinModule in HostSettings.h).

#include "platform/Module.h"

// True when name is that of a built-in module; module is then the module, or null when a
// setting has removed it.
bool FindBuiltinModule(LPCSTR name, HMODULE& module);
bool IsBuiltinModule(HMODULE module);
// FreeLibrary of a built-in module: an installed one counts the load as given back.
void FreeBuiltinModule(HMODULE module);
// An entry point of a built-in module; null with ERROR_PROC_NOT_FOUND.
FARPROC BuiltinProcAddress(HMODULE module, LPCSTR name);

// The same for each module.
bool FindWinsockModule(LPCSTR name, HMODULE& module);
bool IsWinsockModule(HMODULE module);
FARPROC WinsockProcAddress(HMODULE module, LPCSTR name);
bool FindAspiModule(LPCSTR name, HMODULE& module);
bool IsAspiModule(HMODULE module);
FARPROC AspiProcAddress(HMODULE module, LPCSTR name);
