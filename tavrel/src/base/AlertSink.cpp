/*
 * Fans an alert out to registered hooks and then to an optional log target. The functions that
 * take a sink build one text from strings, resource ids, the last system error or an exception,
 * and pass it to the plain-text Alert. That one drops the text if the sink is null and otherwise
 * calls Dispatch. Hooks and log are independent, so a sink may have either, both or neither.
 */
#include "tavrel/AlertSink.h"

#include "tavrel/ChainedException.h"
#include "tavrel/LogTarget.h"
#include "tavrel/ResourceStrings.h"

IMPLEMENT_DYNAMIC(CAlertSinkConfig, CObject)
IMPLEMENT_DYNAMIC(CAlertSink, CObject)

CAlertSink::CAlertSink() : m_log(nullptr) {}

CAlertSink::~CAlertSink() = default;

int CAlertSink::Initialise(const CAlertSinkConfig& config, const char* name) {
    m_config = config;
    m_name = name;
    return 1;
}

void CAlertSink::RegisterHook(Hook hook) {
    m_hooks.push_back(hook);
}

void CAlertSink::SetLogTarget(CLogTarget* log) {
    // The destructor does not delete the log, so it must outlive its use here; passing null stops
    // logging and leaves the hooks working.
    m_log = log;
}

void CAlertSink::Dispatch(eAlertCategory category, const char* text) {
    // Hooks run in the order of registration and before the log, even when no log is set; one
    // registered twice is called twice.
    for (Hook hook : m_hooks)
        hook(category, text);
    if (!m_log)
        return;
    switch (category) {
        case eAlertInformation:
            m_log->LogInfoMsg(text);
            break;
        case eAlertWarning:
            m_log->LogWarningMsg(text);
            break;
        case eAlertMajorError:
            m_log->LogMajorErrorMsg(text);
            break;
        // A category outside the three above, even an unknown value, is logged as a minor error
        // rather than lost.
        default:
            m_log->LogMinorErrorMsg(text);
            break;
    }
}

void CAlertSink::Alert(CAlertSink* sink, eAlertCategory category, const char* text) {
    if (sink)
        sink->Dispatch(category, text);
}

void CAlertSink::Alert(CAlertSink* sink, eAlertCategory category, const char* first,
                       const char* second) {
    const StringA text = scFormatStringA("%s\n%s", first, second);
    Alert(sink, category, text);
}

void CAlertSink::Alert(CAlertSink* sink, eAlertCategory category, UINT textId) {
    const CString text = LoadResourceString(textId);
    Alert(sink, category, text);
}

void CAlertSink::AlertSysError(CAlertSink* sink, eAlertCategory category, const char* text) {
    CString message(text);
    message += "\n";
    message += GetLastErrorString();
    Alert(sink, category, message);
}

void CAlertSink::AlertSysError(CAlertSink* sink, eAlertCategory category, UINT textId) {
    const CString text = LoadResourceString(textId);
    AlertSysError(sink, category, text);
}

void CAlertSink::AlertException(CAlertSink* sink, eAlertCategory category, const char* text,
                                CException* e) {
    CString message(text);
    message += "\n";
    message += GetExceptionMsg(e);
    Alert(sink, category, message);
}

void CAlertSink::AlertException(CAlertSink* sink, eAlertCategory category, const char* text,
                                unsigned int structuredCode) {
    CString message(text);
    message += "\n";
    // Code 0xC0000005, for example, adds the line "Structured Exception code 0xC0000005".
    message += GetExceptionMsg(static_cast<UINT>(structuredCode));
    Alert(sink, category, message);
}
