/*
 * Passes updates from the threads that produce them to a window, first in, first out. AddUpdate
 * stores a copy and may post a message; the receiver then calls GetUpdate until it returns false.
 * The critical section guards both the queue and the window handle.
 */
#include "kolvane/DataUpdate.h"

#include "platform/MessageQueue.h"

IMPLEMENT_DYNAMIC(CDataUpdateQueue, CCriticalObject)

CDataUpdateQueue::CDataUpdateQueue() : m_updateWindow(nullptr) {}

CDataUpdateQueue::~CDataUpdateQueue() = default;

void CDataUpdateQueue::SetUpdateWindow(HWND window) {
    CCriticalLock lock(this);
    m_updateWindow = window;
}

void CDataUpdateQueue::AddUpdate(const CDataUpdate& update) {
    CCriticalLock lock(this);
    const bool wasEmpty = m_queue.empty();
    m_queue.push_back(update);
    // Only the first update of a run is announced; the window drains the rest with it.
    if (wasEmpty && m_updateWindow)
        PostMessageA(m_updateWindow, kDataUpdateMessage, 0, 0);
}

bool CDataUpdateQueue::GetUpdate(CDataUpdate& update) {
    CCriticalLock lock(this);
    if (m_queue.empty())
        return false;
    // Copied before it is removed, so an update whose copy fails stays in the queue.
    update = m_queue.front();
    m_queue.pop_front();
    return true;
}

// Leaves the update in place, so a later GetUpdate returns the same one.
bool CDataUpdateQueue::PeekUpdate(CDataUpdate& update) {
    CCriticalLock lock(this);
    if (m_queue.empty())
        return false;
    update = m_queue.front();
    return true;
}
