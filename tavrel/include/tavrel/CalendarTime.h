#pragma once

// Calendar time: signed 32-bit counts of seconds since 1970-01-01 00:00:00 UTC, the
// run-time's tm fields, and the process's time-zone bias (UTC = local + bias). The bias is
// the one in force when a function needs it, so local times follow daylight-saving
// changes; when the system cannot tell the zone the bias is 0. A non-zero local flag means
// the caller works in local time.

#include <ctime>

#include "platform/CString.h"
#include "platform/Time.h"
#include "platform/Types.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"
#include "tavrel/Timecode.h"

TAVREL_API LONG time_GetCurrentTime(int local);

// Shift by the bias; a negative result gets 86,400 added.
TAVREL_API LONG time_UTCToLocal(LONG t);
TAVREL_API LONG time_LocalToUTC(LONG t);

// The count (shifted to local time first when local is set) broken down as UTC; 1 on
// success, 0 with the fields untouched when the count cannot be broken down.
TAVREL_API int time_GetTimeStructure(std::tm& fields, LONG t, int local);
// The count of the fields read as UTC (as local time when local is set), with the fields
// rewritten in normalised form; -1 when they cannot be converted (years since 1900 must
// lie in 69 to 139 and the count in 32 bits).
TAVREL_API LONG time_GetTimeValue(std::tm& fields, int local);

// strftime formatting of the Windows "C" locale, up to 4,096 characters; the text is
// empty when the result would not fit or the fields cannot be formatted.
TAVREL_API void time_FormatString(CString& text, const char* format, const std::tm& fields);
TAVREL_API void time_FormatString(StringA& text, const char* format, const std::tm& fields);
TAVREL_API void time_FormatString(StringW& text, const WCHAR* format, const std::tm& fields);
// The same of a count; the text is empty when the count cannot be broken down.
TAVREL_API void time_FormatString(CString& text, const char* format, LONG t, int local);
TAVREL_API void time_FormatString(StringA& text, const char* format, LONG t, int local);
TAVREL_API void time_FormatString(StringW& text, const WCHAR* format, LONG t, int local);
TAVREL_API void time_FormatCurrentTime(CString& text, const char* format, int local);
TAVREL_API void time_FormatCurrentTime(StringA& text, const char* format, int local);
TAVREL_API void time_FormatCurrentTime(StringW& text, const WCHAR* format, int local);

// A time of day shifted by the bias; hours wrap at 24 and the frames are kept.
TAVREL_API CTimecode time_UTCToLocal(const CTimecode& t);
TAVREL_API CTimecode time_LocalToUTC(const CTimecode& t);

// 100-nanosecond intervals since 1601-01-01, and back (cut toward zero, as 32 bits).
TAVREL_API FILETIME FileTimeFromUnixTime(const LONG& t);
TAVREL_API LONG UnixTimeFromFileTime(const FILETIME& ft);
