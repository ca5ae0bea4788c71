#pragma once

// A base with a thread-safe reference count, 1 after construction. The Release that
// drops the count below 1 calls OnLastRelease, then destroys the object unless
// OnLastRelease took a new reference.

#include "platform/Object.h"
#include "platform/Types.h"
#include "tavrel/Export.h"

class TAVREL_API CRefCountObject : public CObject {
    DECLARE_DYNAMIC(CRefCountObject)
public:
    void AddRef();
    void Release();
    LONG GetRefCount() const { return m_refCount; }

    virtual void OnLastRelease() = 0;

protected:
    CRefCountObject();
    ~CRefCountObject() override;

private:
    volatile LONG m_refCount;
};
