#pragma once

// CVideoClipInterface: the way into the video-clip database, implemented by the host's
// database client. The system itself only asks it for records (GetClipRecord) and
// registers advise sinks; the rest is offered to hosts. The order of the operations is the
// order of the virtual table.
//
// CVideoClipAdviseSink: a host's listener for changes in the clip database. A sink is
// registered with at most one interface and leaves it when revoked or destroyed, so the
// interface must outlive its sinks.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

class CVideoClipAdviseSink;
class CVideoClipIndex;
class CVideoClipRecord;

class KOLVANE_API CVideoClipInterface : public CObject {
    DECLARE_DYNAMIC(CVideoClipInterface)
public:
    ~CVideoClipInterface() override;

    // Connects to the database the location names (a server or a folder, the client's
    // choice).
    virtual resultCode OpenDatabase(const WCHAR* location) = 0;
    virtual void CloseDatabase() = 0;
    virtual BOOL IsDatabaseOpen() = 0;
    // Fills the record of the clip; codes 0 and 159 mean it was found and filled, any
    // other code that the record is to be ignored.
    virtual resultCode GetClipRecord(DWORD clipId, CVideoClipRecord& record) = 0;
    virtual resultCode FindClipByName(const char* name, DWORD& clipId) = 0;
    // Stores a new record and gives it its id.
    virtual resultCode AddClipRecord(CVideoClipRecord& record) = 0;
    virtual resultCode UpdateClipRecord(const CVideoClipRecord& record) = 0;
    virtual resultCode DeleteClipRecord(DWORD clipId) = 0;
    // The compact list of every record, for a client's cache.
    virtual resultCode GetClipIndex(CVideoClipIndex& index) = 0;
    // Whether the clip's material is ready to play, in the client's own codes.
    virtual resultCode GetClipStatus(DWORD clipId, int& status) = 0;
    // The interface calls the sink's callbacks until it is removed.
    virtual void AddAdviseSink(CVideoClipAdviseSink* sink) = 0;
    virtual void RemoveAdviseSink(CVideoClipAdviseSink* sink) = 0;
    // The name the database is known by, for titles and messages.
    virtual StringW GetDatabaseName() = 0;

protected:
    CVideoClipInterface();
};

class KOLVANE_API CVideoClipAdviseSink : public CObject {
    DECLARE_DYNAMIC(CVideoClipAdviseSink)
public:
    // Leaves the interface it is registered with.
    ~CVideoClipAdviseSink() override;

    // Leaves an earlier interface first, so no interface keeps calling a sink that has
    // moved on (and may be gone).
    void Register(CVideoClipInterface* clips);
    void Revoke();
    void RevokeIfRegistered();
    CVideoClipInterface* GetRegisteredInterface() const { return m_interface; }

    // Changes in the clip database, called by the interface's implementation.
    virtual void OnClipAdded(DWORD clipId) = 0;
    virtual void OnClipModified(DWORD clipId) = 0;
    virtual void OnClipDeleted(DWORD clipId) = 0;

protected:
    CVideoClipAdviseSink();

private:
    CVideoClipInterface* m_interface = nullptr;
};
