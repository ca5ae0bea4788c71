#include "tavrel/LogTarget.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/Directory.h"
#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "tavrel/ChainedException.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/ResourceStrings.h"

IMPLEMENT_DYNAMIC(CLogTarget, CCriticalObject)

namespace {

constexpr int kLineChars = 1024;
constexpr const char* kVersionText = "Version 1.50 (Build 1891)";
constexpr const char* kNetworkKey = "Software\\Brevant\\Ravlin\\Network";
constexpr const char* kLastStartValue = "Last Start Time";

// "at" with writing by others denied: created when missing, every write at the end. Read
// as well, for the end the file already has.
HANDLE OpenForAppend(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// What must come before the next entry so that it starts a line, after bytes ending in
// last: nothing after a line end, the LF after a lone CR, else a whole line end.
const char* LineEndAfter(char last) {
    return last == '\n' ? "" : last == '\r' ? "\n" : "\r\n";
}

// The same for a file opened for appending: a run that ended inside an entry (a full
// disk, a killed process) left its last line open.
const char* LineEndAtEnd(HANDLE file) {
    LONG high = -1;
    if (SetFilePointer(file, -1, &high, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return ""; // empty
    char last = '\n';
    DWORD read = 0;
    if (!ReadFile(file, &last, 1, &read, nullptr) || read != 1)
        return "";
    return LineEndAfter(last);
}

StringA TodayText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return StringA(text);
}

// The YYYYMMDD number of a daily file's middle part, or 0 when it is not a date in the
// daily pattern.
long DateOfMiddle(const std::string& middle) {
    if (middle.size() != 10 || middle[4] != '-' || middle[7] != '-')
        return 0;
    long value = 0;
    for (size_t i = 0; i < middle.size(); ++i) {
        if (i == 4 || i == 7)
            continue;
        if (middle[i] < '0' || middle[i] > '9')
            return 0;
        value = value * 10 + (middle[i] - '0');
    }
    const long month = value / 100 % 100;
    const long day = value % 100;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return 0;
    return value;
}

// A system error text without its closing line end, so it stays inside its entry.
StringA ErrorText(DWORD code) {
    std::string text = static_cast<const char*>(GetSystemErrorString(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return StringA(text.c_str());
}

// An exception's levels joined on one line, so the text stays inside its entry.
std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

CLogTarget::CLogTarget()
    : m_file(nullptr), m_levelMask(0xFFFFFFFF), m_daily(0), m_oldFileDays(20) {}

CLogTarget::~CLogTarget() {
    CloseLogFile();
}

StringA CLogTarget::GetLevelName(unsigned long level) {
    switch (level) {
        case LOG_LEVEL_DEBUG:
            return "Debug";
        case LOG_LEVEL_TRACE:
            return "Trace";
        case LOG_LEVEL_INFORMATION:
            return "Information";
        case LOG_LEVEL_WARNING:
            return "Warning";
        case LOG_LEVEL_MINOR_ERROR:
            return "MinorError";
        case LOG_LEVEL_MAJOR_ERROR:
            return "MajorError";
        case LOG_LEVEL_CRITICAL_ERROR:
            return "CriticalError";
        default:
            return "*Unknown*";
    }
}

StringA CLogTarget::MakePath(bool dated) const {
    StringA path = m_folder;
    if (path.GetLength() == 0 || path[path.GetLength() - 1] != '\\')
        path += '\\';
    path += m_baseName;
    if (dated) {
        path += '.';
        path += TodayText();
    }
    path += ".log";
    return path;
}

int CLogTarget::CreateLogFile(const char* baseName, const char* folder, int daily) {
    CCriticalLock lock(this);
    if (m_file) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return 0;
    }
    m_folder = folder;
    m_baseName = baseName;
    m_daily = daily;
    m_currentPath = MakePath(daily != 0);
    m_file = OpenForAppend(m_currentPath);
    if (!m_file)
        return 0; // the file layer's last error says why
    m_lineEnd = LineEndAtEnd(m_file);
    WriteEntry(LOG_LEVEL_INFORMATION, "Log file opened");
    return 1;
}

void CLogTarget::CloseLogFile() {
    CCriticalLock lock(this);
    if (!m_file)
        return;
    WriteEntry(LOG_LEVEL_INFORMATION, "Log file closed");
    CloseHandle(m_file);
    m_file = nullptr;
}

void CLogTarget::LogMessage(unsigned long level, const char* text) {
    // The open-file test needs the section: another thread may be closing the file.
    CCriticalLock lock(this);
    if ((level & m_levelMask) == 0 || !m_file)
        return;
    if (m_daily) {
        const StringA todayPath = MakePath(true);
        if (std::string(todayPath) != std::string(m_currentPath))
            Rollover(todayPath);
    }
    WriteEntry(level, text);
}

void CLogTarget::LogMessage(unsigned long level, UINT textId) {
    LogMessage(level, static_cast<const char*>(LoadResourceStringA(textId)));
}

void CLogTarget::LogMessage(unsigned long level, const WCHAR* text) {
    const StringA converted(text);
    LogMessage(level, static_cast<const char*>(converted));
}

void CLogTarget::Rollover(const StringA& newPath) {
    HANDLE next = OpenForAppend(newPath);
    if (!next) {
        StringA entry("Open next day's log file failed,");
        entry += ErrorText(GetLastError());
        WriteEntry(LOG_LEVEL_MAJOR_ERROR, entry);
    } else {
        WriteEntry(LOG_LEVEL_INFORMATION, "Date rollover detected, log file closed.");
        CloseHandle(m_file);
        m_file = next;
        m_lineEnd = LineEndAtEnd(m_file);
        m_currentPath = newPath;
        WriteEntry(LOG_LEVEL_INFORMATION, "Log file opened after date rollover");
        LogInfoMsg(kVersionText);
        RecordLastStartTime();
    }
    PurgeOldFiles();
}

// Logs the previous "Last Start Time" and writes the new one. A registry failure is
// written into the log; it never reaches the caller, whose entry still follows.
void CLogTarget::RecordLastStartTime() {
    try {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, kNetworkKey);
        CString previous;
        if (key.GetValue(kLastStartValue, previous))
            LogInfoMsg(static_cast<const char*>(previous));
        SYSTEMTIME now;
        GetLocalTime(&now);
        char text[64];
        std::snprintf(text, sizeof text, "Last start: %02u/%02u/%u\t%02u:%02u:%02u", now.wDay,
                      now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
        key.SetValue(kLastStartValue, text);
    } catch (CException* e) {
        StringA entry("Writing the registry value \"Last Start Time\" failed, ");
        entry += OneLine(std::string(static_cast<const char*>(GetExceptionMsg(e)))).c_str();
        e->Delete();
        WriteEntry(LOG_LEVEL_MAJOR_ERROR, entry);
    }
}

void CLogTarget::PurgeOldFiles() {
    StringA folder = m_folder;
    if (folder.GetLength() == 0 || folder[folder.GetLength() - 1] != '\\')
        folder += '\\';
    const size_t prefixLength = static_cast<size_t>(m_baseName.GetLength()) + 1;
    const std::string pattern = std::string(folder) + std::string(m_baseName) + ".*.log";

    // Only files named <base>.<YYYY-MM-DD>.log take part: anything else in the folder
    // belongs to someone else.
    std::vector<std::pair<long, std::string>> files;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const std::string name = found.cFileName;
            if (name.size() <= prefixLength + 4)
                continue;
            const long date =
                DateOfMiddle(name.substr(prefixLength, name.size() - prefixLength - 4));
            if (date != 0)
                files.emplace_back(date, std::string(folder) + name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    const size_t keep = static_cast<size_t>(m_oldFileDays) + 1;
    if (files.size() <= keep)
        return;
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i + keep < files.size(); ++i) {
        if (!DeleteFileA(files[i].second.c_str())) {
            StringA entry("Delete old log file failed, ");
            entry += ErrorText(GetLastError());
            entry += ", ";
            entry += files[i].second.c_str();
            WriteEntry(LOG_LEVEL_MAJOR_ERROR, entry);
        }
    }
}

void CLogTarget::WriteEntry(unsigned long level, const char* text) {
    if (!m_file)
        return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    char head[64];
    std::snprintf(head, sizeof head, "%02u:%02u:%u %02u:%02u:%02u  %-16s  ", now.wDay, now.wMonth,
                  now.wYear, now.wHour, now.wMinute, now.wSecond,
                  static_cast<const char*>(GetLevelName(level)));

    // Text mode: every line feed, the text's own included, reaches the file as CR LF.
    const std::string all = text ? text : "";
    std::string out = m_lineEnd;
    size_t done = 0;
    do {
        const size_t count = std::min<size_t>(kLineChars, all.size() - done);
        out += head;
        for (size_t i = done; i < done + count; ++i) {
            if (all[i] == '\n')
                out += '\r';
            out += all[i];
        }
        out += "\r\n";
        done += count;
    } while (done < all.size());

    LONG high = 0;
    SetFilePointer(m_file, 0, &high, FILE_END);
    DWORD written = 0;
    WriteFile(m_file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    // An entry cut short (a full disk) leaves its line open: the next entry ends it first.
    if (written != 0 && written <= out.size())
        m_lineEnd = LineEndAfter(out[written - 1]);
}
