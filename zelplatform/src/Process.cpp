// Start and end of the platform for a process, and small system services.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

bool StartProcess(const char*, zelStringArrayData*) {
    return true;
}

void EndProcess() {
    ClearError();
}

void GetHostName(zelStringData* out) {
    char name[HOST_NAME_MAX + 1] = {0};
    if (out && gethostname(name, sizeof name - 1) == 0)
        Assign(out, name);
}

bool FileExists(const char* path) {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void RegisterProcess(void** table) {
    Put<1>(table, &StartProcess);
    Put<2>(table, &EndProcess);
    Put<37>(table, &GetHostName);
    Put<213>(table, &FileExists);
}

} // namespace zelplatform
