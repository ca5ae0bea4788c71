#include "win32/BuiltinModules.h"

bool FindBuiltinModule(LPCSTR name, HMODULE& module) {
    return FindWinsockModule(name, module) || FindAspiModule(name, module);
}

bool IsBuiltinModule(HMODULE module) {
    return IsWinsockModule(module) || IsAspiModule(module);
}

FARPROC BuiltinProcAddress(HMODULE module, LPCSTR name) {
    return IsAspiModule(module) ? AspiProcAddress(module, name) : WinsockProcAddress(module, name);
}
