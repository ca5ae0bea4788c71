#pragma once

// A levelled text log for a component: one file in a folder, or one file per calendar
// day switched at the first entry after midnight, with old daily files purged at the
// switch. Lines read "<day:month:year time>  <level padded to 16>  <text>" and end in
// CR LF. Logging never throws at its caller.

#include "platform/Handle.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"

inline constexpr unsigned long LOG_LEVEL_DEBUG = 1;
inline constexpr unsigned long LOG_LEVEL_TRACE = 2;
inline constexpr unsigned long LOG_LEVEL_INFORMATION = 4;
inline constexpr unsigned long LOG_LEVEL_WARNING = 8;
inline constexpr unsigned long LOG_LEVEL_MINOR_ERROR = 16;
inline constexpr unsigned long LOG_LEVEL_MAJOR_ERROR = 32;
inline constexpr unsigned long LOG_LEVEL_CRITICAL_ERROR = 64;

class CPropertySheet;

class TAVREL_API CLogTarget : public CCriticalObject {
    DECLARE_DYNAMIC(CLogTarget)
public:
    CLogTarget();
    ~CLogTarget() override;

    // 1 on success; 0 when a file is open already (nothing changes) or the file cannot be
    // opened. On 0 the thread's last error tells why: ERROR_ALREADY_EXISTS for the open
    // file, else the file layer's code (ERROR_PATH_NOT_FOUND for a missing folder).
    int CreateLogFile(const char* baseName, const char* folder, int daily);
    void CloseLogFile();
    void SetLogMask(unsigned long mask) { m_levelMask = mask; }
    // A negative count is stored as 0.
    void SetOldLogFileDays(int days) { m_oldFileDays = days < 0 ? 0 : days; }
    static StringA GetLevelName(unsigned long level);
    // Adds the logging page over the caller's variables to the sheet, made on the heap; the
    // sheet frees it (a CWJPropertySheet in auto-delete mode). The page touches no log
    // target: on acceptance it writes the flag (when enabled is given), the mask (the seven
    // level bits only) and the days.
    static void AddPropertyPage(CPropertySheet& sheet, UINT captionId, int* enabled,
                                unsigned long* levelMask, int* days);

    void LogMessage(unsigned long level, const char* text);
    void LogMessage(unsigned long level, UINT textId);
    void LogMessage(unsigned long level, const WCHAR* text);

#define TAVREL_LOG_FORWARDERS(name, level)                                                         \
    void name(UINT textId) {                                                                       \
        LogMessage(level, textId);                                                                 \
    }                                                                                              \
    void name(const char* text) {                                                                  \
        LogMessage(level, text);                                                                   \
    }                                                                                              \
    void name(const WCHAR* text) {                                                                 \
        LogMessage(level, text);                                                                   \
    }
    TAVREL_LOG_FORWARDERS(LogDebugMsg, LOG_LEVEL_DEBUG)
    TAVREL_LOG_FORWARDERS(LogTraceMsg, LOG_LEVEL_TRACE)
    TAVREL_LOG_FORWARDERS(LogInfoMsg, LOG_LEVEL_INFORMATION)
    TAVREL_LOG_FORWARDERS(LogWarningMsg, LOG_LEVEL_WARNING)
    TAVREL_LOG_FORWARDERS(LogMinorErrorMsg, LOG_LEVEL_MINOR_ERROR)
    TAVREL_LOG_FORWARDERS(LogMajorErrorMsg, LOG_LEVEL_MAJOR_ERROR)
    TAVREL_LOG_FORWARDERS(LogCriticalErrorMsg, LOG_LEVEL_CRITICAL_ERROR)
#undef TAVREL_LOG_FORWARDERS

private:
    StringA MakePath(bool dated) const;
    void WriteEntry(unsigned long level, const char* text);
    void Rollover(const StringA& newPath);
    void PurgeOldFiles();
    void RecordLastStartTime();

    HANDLE m_file;
    // What the next entry writes first so that it starts a line: empty, or the end of a
    // line that a cut write (or an earlier run) left open.
    const char* m_lineEnd = "";
    StringA m_currentPath;
    unsigned long m_levelMask;
    StringA m_baseName;
    StringA m_folder;
    int m_daily;
    int m_oldFileDays;
};
