/*
 * Keeps an interlocked reference count that starts at one, and deletes the object unless
 * OnLastRelease has raised the count from zero again.
 */
#include "tavrel/RefCountObject.h"

#include "platform/Interlocked.h"

IMPLEMENT_DYNAMIC(CRefCountObject, CObject)

CRefCountObject::CRefCountObject() : m_refCount(1) {}

CRefCountObject::~CRefCountObject() = default;

void CRefCountObject::AddRef() {
    InterlockedIncrement(&m_refCount);
}

void CRefCountObject::Release() {
    if (InterlockedDecrement(&m_refCount) < 1) {
        OnLastRelease();
        if (InterlockedCompareExchange(&m_refCount, 0, 0) == 0)
            delete this;
    }
}
