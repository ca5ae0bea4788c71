/*
 * Wraps a manual-reset event: once opened, it lets all waiters through until Close resets it.
 */
#include "Binding.h"
#include "ostrel/Sync.h"
#include "platform/Sync.h"

zelGate::zelGate(bool open) : m_event(CreateEventW(nullptr, TRUE, open ? TRUE : FALSE, nullptr)) {
    OSTREL_CHECK(m_event != NULL, "m_event != NULL", ostrel::kSourceGate);
}

zelGate::~zelGate() {
    if (m_event)
        CloseHandle(m_event);
}

void zelGate::Open() {
    SetEvent(m_event);
}

void zelGate::Close() {
    ResetEvent(m_event);
}

void zelGate::Wait() {
    // Waits without a time limit; a result other than "signalled", such as for a null event, is
    // reported.
    OSTREL_CHECK(::WaitForSingleObject(m_event, 0xFFFFFFFF) == ((((DWORD)0x00000000L)) + 0),
                 "::WaitForSingleObject(m_event, 0xFFFFFFFF) == ((((DWORD )0x00000000L) ) + 0 )",
                 ostrel::kSourceGate);
}
