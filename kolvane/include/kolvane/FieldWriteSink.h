#pragma once

// Documents hand each field they compute to a write sink rather than to a store, so a
// host can watch, forward or veto the change. Every operation returns 1 when the target
// changed and 0 when it did not.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/Timecode.h"

class CFieldStore;

class KOLVANE_API CFieldWriteSink : public CObject {
    DECLARE_DYNAMIC(CFieldWriteSink)
public:
    ~CFieldWriteSink() override = default;

    virtual int SetValue(int id, const GUID& value) = 0;
    virtual int SetValue(int id, const void* data, DWORD count) = 0;
    virtual int SetValue(int id, const CTimecode& value) = 0;
    virtual int SetValue(int id, const WCHAR* value) = 0;
    virtual int SetValue(int id, int value) = 0;
    virtual int DeleteValue(int id) = 0;

protected:
    CFieldWriteSink() = default;
};

// Writes straight into one store, which it does not own and which must outlive it.
class KOLVANE_API CDirectFieldStoreWriteSink : public CFieldWriteSink {
    DECLARE_DYNAMIC(CDirectFieldStoreWriteSink)
public:
    explicit CDirectFieldStoreWriteSink(CFieldStore* target) : m_target(target) {}

    int SetValue(int id, const GUID& value) override;
    int SetValue(int id, const void* data, DWORD count) override;
    int SetValue(int id, const CTimecode& value) override;
    int SetValue(int id, const WCHAR* value) override;
    int SetValue(int id, int value) override;
    int DeleteValue(int id) override;

private:
    CFieldStore* m_target;
};
