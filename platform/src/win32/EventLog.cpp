// The event log: the system log (syslog), or a file named by a setting.

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Service.h"
#include "win32/CodePageInternal.h"
#include "win32/KernelObject.h"

namespace {

// The name is const, so reports from several threads read it without a lock.
class CEventSourceObject final : public CKernelObject {
public:
    explicit CEventSourceObject(std::string source) : m_source(std::move(source)) {}
    const std::string m_source;
};

std::mutex g_fileLock;
std::string g_file;
// False means that no path was set in code and the environment decides. Guarded by g_fileLock,
// like g_file.
bool g_fileSet = false;

// A path set in code wins over the environment variable; an empty result sends entries to syslog.
// It returns a copy, so a later SetEventLogFile cannot change the string a report is using.
std::string EventLogFile() {
    std::lock_guard hold(g_fileLock);
    if (g_fileSet)
        return g_file;
    const char* setting = std::getenv("RAVLIN_EVENT_LOG_FILE");
    return setting ? setting : "";
}

const char* TypeName(WORD type) {
    switch (type) {
        case EVENTLOG_ERROR_TYPE:
            return "Error";
        case EVENTLOG_WARNING_TYPE:
            return "Warning";
        default:
            return "Information";
    }
}

int Priority(WORD type) {
    switch (type) {
        case EVENTLOG_ERROR_TYPE:
            return LOG_ERR;
        case EVENTLOG_WARNING_TYPE:
            return LOG_WARNING;
        default:
            return LOG_INFO;
    }
}

} // namespace

// A null or empty path does not force syslog: it hands the choice back to the environment
// variable.
void SetEventLogFile(LPCSTR path) {
    std::lock_guard hold(g_fileLock);
    g_fileSet = path && *path;
    g_file = g_fileSet ? platform_internal::AnsiNameToSystem(path) : std::string();
}

// Only the local log is supported, so a non-empty server name is refused. A null source is refused
// before a std::string is built from it.
HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName) {
    if ((serverName && *serverName) || !sourceName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        return RegisterKernelObject(std::make_shared<CEventSourceObject>(sourceName));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL DeregisterEventSource(HANDLE eventLog) {
    // The type check keeps this call from closing a handle of another kind.
    if (!LookupKernelObjectAs<CEventSourceObject>(eventLog))
        return FALSE;
    return CloseHandle(eventLog);
}

// Category, user and raw data are ignored. The event id reaches only the file, not syslog.
BOOL ReportEventA(HANDLE eventLog, WORD type, WORD, DWORD eventId, void*, WORD numStrings, DWORD,
                  LPCSTR* strings, LPVOID) {
    // The shared pointer keeps the source alive even if another thread closes the handle during
    // the report.
    std::shared_ptr<CEventSourceObject> source = LookupKernelObjectAs<CEventSourceObject>(eventLog);
    if (!source)
        return FALSE;
    if (numStrings > 0 && !strings) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text;
    for (WORD i = 0; i < numStrings; ++i) {
        if (i > 0)
            text += '\n';
        text += strings[i] ? strings[i] : "";
    }
    std::string file = EventLogFile();
    if (file.empty()) {
        ::syslog(LOG_DAEMON | Priority(type), "%s: %s", source->m_source.c_str(), text.c_str());
        return TRUE;
    }
    // One line per entry, written with one call so that entries of several processes do
    // not interleave.
    std::string line = source->m_source;
    line += '\t';
    line += TypeName(type);
    line += '\t';
    line += std::to_string(eventId);
    line += '\t';
    // Line feeds are escaped and carriage returns dropped, so strings "a" and "b" become a\nb on
    // one line.
    for (char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    line += '\n';
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A short write counts as failure too, and the part already written stays in the file.
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    if (!written) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}
