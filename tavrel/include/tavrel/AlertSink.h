#pragma once

// The dispatcher through which components report noteworthy events without knowing who
// listens: every alert goes to the host's hooks in registration order, then to an
// attached log target at the level of its category.
//
// Like the progress sink, the alert operations take an optional sink: calling through a
// null object pointer is not defined in C++, so they are static and take the sink (which
// may be null: the alert is then dropped) as their first argument.

#include <vector>

#include "platform/Exception.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/StringA.h"

class CLogTarget;
using HKEY = struct HKEY__*;

// 0 information, 1 warning, 2 major error, any other value a minor error.
using eAlertCategory = int;
inline constexpr eAlertCategory eAlertInformation = 0;
inline constexpr eAlertCategory eAlertWarning = 1;
inline constexpr eAlertCategory eAlertMajorError = 2;
inline constexpr eAlertCategory eAlertMinorError = 3;

// The configuration record Initialise takes; it carries no settings yet.
class TAVREL_API CAlertSinkConfig : public CObject {
    DECLARE_DYNAMIC(CAlertSinkConfig)
public:
    CAlertSinkConfig() = default;
    CAlertSinkConfig(const CAlertSinkConfig&) = default;
    CAlertSinkConfig& operator=(const CAlertSinkConfig&) = default;
    ~CAlertSinkConfig() override = default;

    void SetDefault() {}
    void LoadConfig(HKEY) {}
};

class TAVREL_API CAlertSink : public CObject {
    DECLARE_DYNAMIC(CAlertSink)
public:
    using Hook = void (*)(eAlertCategory category, const char* text);

    CAlertSink();
    ~CAlertSink() override;
    CAlertSink(const CAlertSink&) = delete;
    CAlertSink& operator=(const CAlertSink&) = delete;

    int Initialise(const CAlertSinkConfig& config, const char* name);
    void RegisterHook(Hook hook);
    // Not owned; null detaches.
    void SetLogTarget(CLogTarget* log);
    const char* GetName() const { return m_name; }

    static void Alert(CAlertSink* sink, eAlertCategory category, const char* text);
    // "first\nsecond"
    static void Alert(CAlertSink* sink, eAlertCategory category, const char* first,
                      const char* second);
    static void Alert(CAlertSink* sink, eAlertCategory category, UINT textId);
    // The text, a line feed and the system's text for the thread's last error.
    static void AlertSysError(CAlertSink* sink, eAlertCategory category, const char* text);
    static void AlertSysError(CAlertSink* sink, eAlertCategory category, UINT textId);
    // The text, a line feed and the exception's message; the exception is not deleted.
    static void AlertException(CAlertSink* sink, eAlertCategory category, const char* text,
                               CException* e);
    static void AlertException(CAlertSink* sink, eAlertCategory category, const char* text,
                               unsigned int structuredCode);

private:
    void Dispatch(eAlertCategory category, const char* text);

    CAlertSinkConfig m_config;
    StringA m_name;
    std::vector<Hook> m_hooks;
    CLogTarget* m_log;
};
