/*
 * Ties a sink to at most one CVideoClipInterface at a time: Register drops the old link before it
 * makes a new one, and destruction revokes it.
 */
#include "kolvane/VideoClipInterface.h"

IMPLEMENT_DYNAMIC(CVideoClipAdviseSink, CObject)

CVideoClipAdviseSink::CVideoClipAdviseSink() = default;

CVideoClipAdviseSink::~CVideoClipAdviseSink() {
    RevokeIfRegistered();
}

void CVideoClipAdviseSink::Register(CVideoClipInterface* clips) {
    Revoke();
    m_interface = clips;
    if (clips != nullptr)
        clips->AddAdviseSink(this);
}

void CVideoClipAdviseSink::Revoke() {
    if (m_interface == nullptr)
        return;
    CVideoClipInterface* clips = m_interface;
    // Cleared before the call out, so a nested Revoke finds null and returns.
    m_interface = nullptr;
    clips->RemoveAdviseSink(this);
}

void CVideoClipAdviseSink::RevokeIfRegistered() {
    Revoke();
}
