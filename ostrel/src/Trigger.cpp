#include "Binding.h"
#include "ostrel/Sync.h"
#include "platform/Sync.h"

// A trigger that could not be created is not reported here; its waits report.
zelTrigger::zelTrigger(bool set)
    : m_event(CreateEventW(nullptr, FALSE, set ? TRUE : FALSE, nullptr)) {}

zelTrigger::~zelTrigger() {
    if (m_event)
        CloseHandle(m_event);
}

void zelTrigger::Set() {
    SetEvent(m_event);
}

void zelTrigger::Wait() {
    OSTREL_CHECK(::WaitForSingleObject(m_event, 0xFFFFFFFF) == ((((DWORD)0x00000000L)) + 0),
                 "::WaitForSingleObject(m_event, 0xFFFFFFFF) == ((((DWORD )0x00000000L) ) + 0 )",
                 ostrel::kSourceTrigger);
}
