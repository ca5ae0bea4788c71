// Start and end of the platform for the process.
#include "Binding.h"
#include "ostrel/Platform.h"
#include "ostrel/String.h"
#include "platform/Process.h"

bool zelInitProcess(const char* name) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!OSTREL_CHECK(arguments != NULL, "argvec != NULL", ostrel::kSourceInit))
        count = 0;
    zelStringArray list;
    for (int i = 1; i < count; ++i) {
        zelString argument;
        argument.SetUCS2(reinterpret_cast<const unsigned short*>(arguments[i]), -1);
        list.Append(argument);
    }
    // The vector is one block from the layer (GlobalFree in the Win32 original).
    LocalFree(arguments);
    return ostrel::Forward<1>(name, ostrel::Words::Of(list));
}

void zelCleanup() {
    if (ostrel::BoundTable())
        ostrel::Forward<2>();
}
