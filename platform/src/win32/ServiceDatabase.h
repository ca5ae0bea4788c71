#pragma once

// The service database in the registry, shared by the manager's calls and the service's
// own: HKEY_LOCAL_MACHINE "System\CurrentControlSet\Services\<name>" holds the
// configuration ("Type", "Start", "ErrorControl", "ImagePath", "Group", "Tag",
// "DependOnService", "DisplayName"), the current status as one binary value ("Status",
// the seven fields of SERVICE_STATUS, so a reader never sees half of a report), the
// service's process ("ProcessId", "ProcessStart": the kernel's start time, so a reused
// process id is not taken for the service), the count of control codes its handler has
// run ("ControlsHandled") and the mark for deletion ("DeleteFlag").

#include <optional>
#include <string>

#include "platform/Registry.h"
#include "platform/Service.h"

namespace servicedb {

inline constexpr const char* kServicesPath = "System\\CurrentControlSet\\Services";

// The service's key, opened for reading or for reading and writing; the registry's
// error otherwise (ERROR_FILE_NOT_FOUND when there is no such service).
LONG OpenKey(const std::string& name, bool write, HKEY& key);

std::optional<DWORD> ReadDword(HKEY key, const char* name);
std::optional<ULONGLONG> ReadQword(HKEY key, const char* name);
LONG WriteDword(HKEY key, const char* name, DWORD value);
LONG WriteQword(HKEY key, const char* name, ULONGLONG value);

// The status as stored; a missing or malformed value reads as stopped with no exit code.
SERVICE_STATUS ReadStoredStatus(HKEY key);
LONG WriteStatus(HKEY key, const SERVICE_STATUS& status);

// The kernel's start time of a process (clock ticks since boot), or nothing when the
// process does not exist or is a zombie.
std::optional<ULONGLONG> ProcessStartTime(int pid);

// Deletes the service's key (its values; it has no subkeys).
LONG DeleteKey(const std::string& name);

// The registry's error as the service calls report it: a hive that cannot be written
// denies access.
DWORD ErrorOf(LONG result);

} // namespace servicedb
