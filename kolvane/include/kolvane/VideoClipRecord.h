#pragma once

// CVideoClipRecord: one clip of the video-clip database: names, timecodes, the devices that
// hold its material (three lists of device and clip name), its source tape, audit data and
// links. CVideoClipIndex: the compact cache of all records a client keeps (id, name, change
// key per record). sLegacyVideoClipRecord: the fixed layout of the older clip database,
// which Convert turns into a current record.
//
// Record stream (version 1): u32 version, id, name, change key, flags, description,
// category, start, end, hi-res list (u32 count, pairs), source tape name, start, end,
// low-res list, create, modify and delete user, station and time, external reference,
// Dorv record id, thumbnail device, thumbnail name, placeholder list. Index stream: u32
// count, then id, name and change key per entry; no version.

#include <cstddef>

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"

class CStream;

// A device (server) name and the clip's name on that device.
struct KOLVANE_API sVCDeviceClip {
    StringA m_device;
    StringA m_clip;
};

// The older database's record, kept as its bytes and read by offset: 8-bit and UTF-16
// texts end at their zero or at their field's end.
struct KOLVANE_API sLegacyVideoClipRecord {
    static constexpr size_t kSize = 1036;
    BYTE m_bytes[kSize] = {};
};

class KOLVANE_API CVideoClipRecord : public CObject {
    DECLARE_DYNAMIC(CVideoClipRecord)
public:
    // Flag bits the record maintains or reads.
    static constexpr DWORD kFlagHiRes = 0x0040;
    static constexpr DWORD kFlagLowRes = 0x0080;
    static constexpr DWORD kFlagPlaceholderOnly = 0x0100;
    static constexpr DWORD kFlagLegacyLinks = 0x0400;
    static constexpr DWORD kFlagDorvRecord = 0x1000;
    static constexpr DWORD kVersion = 1;

    CVideoClipRecord();
    CVideoClipRecord(const CVideoClipRecord& other);
    CVideoClipRecord& operator=(const CVideoClipRecord& other);
    ~CVideoClipRecord() override;

    void Write(CStream& stream) const;
    // Refuses any version but 1 before it changes anything; a read that fails half-way
    // keeps what it read.
    void Read(CStream& stream);

    DWORD GetRecordID() const { return m_recordId; }
    void SetRecordID(DWORD id) { m_recordId = id; }
    StringA GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    DWORD GetChangeKey() const { return m_changeKey; }
    void SetChangeKey(DWORD key) { m_changeKey = key; }
    DWORD GetFlags() const { return m_flags; }
    void SetFlags(DWORD flags) { m_flags = flags; }
    StringW GetDescription() const { return m_description; }
    void SetDescription(const WCHAR* text) { m_description = text; }
    DWORD GetCategory() const { return m_category; }
    void SetCategory(DWORD category) { m_category = category; }

    DWORD GetStartTimecode() const { return m_start; }
    DWORD GetEndTimecode() const { return m_end; }
    void SetTimecodes(DWORD start, DWORD end);

    StringA GetSourceTapeName() const { return m_sourceTapeName; }
    void SetSourceTapeName(const char* name) { m_sourceTapeName = name; }
    DWORD GetSourceTapeStartTimecode() const { return m_sourceTapeStart; }
    DWORD GetSourceTapeEndTimecode() const { return m_sourceTapeEnd; }
    void SetSourceTapeTimecodes(DWORD start, DWORD end);
    void SetSourceTapeInfo(const char* name, DWORD start, DWORD end);

    StringW GetCreateUser() const { return m_createUser; }
    StringW GetCreateStation() const { return m_createStation; }
    DWORD GetCreateTime() const { return m_createTime; }
    void SetCreateUser(const WCHAR* user) { m_createUser = user; }
    void SetCreateStation(const WCHAR* station) { m_createStation = station; }
    void SetCreateTime(DWORD time) { m_createTime = time; }
    void SetCreateInfo(const WCHAR* user, const WCHAR* station, DWORD time);

    StringW GetModifyUser() const { return m_modifyUser; }
    StringW GetModifyStation() const { return m_modifyStation; }
    DWORD GetModifyTime() const { return m_modifyTime; }
    void SetModifyTime(DWORD time) { m_modifyTime = time; }
    void SetModifyInfo(const WCHAR* user, const WCHAR* station, DWORD time);

    StringW GetDeleteUser() const { return m_deleteUser; }
    StringW GetDeleteStation() const { return m_deleteStation; }
    DWORD GetDeleteTime() const { return m_deleteTime; }
    void SetDeleteUser(const WCHAR* user) { m_deleteUser = user; }
    void SetDeleteStation(const WCHAR* station) { m_deleteStation = station; }
    void SetDeleteTime(DWORD time) { m_deleteTime = time; }
    void SetDeleteInfo(const WCHAR* user, const WCHAR* station, DWORD time);

    StringA GetExternalReference() const { return m_externalReference; }
    void SetExternalReference(const char* reference) { m_externalReference = reference; }
    DWORD GetDorvRecordID() const { return m_dorvRecordId; }
    void SetDorvRecordID(DWORD id) { m_dorvRecordId = id; }
    StringA GetThumbnailDeviceName() const { return m_thumbnailDevice; }
    void SetThumbnailDeviceName(const char* name) { m_thumbnailDevice = name; }
    StringA GetThumbnailName() const { return m_thumbnailName; }
    void SetThumbnailName(const char* name) { m_thumbnailName = name; }

    // Hi-res list. Device comparisons ignore case; HasHiResClipName and SameHiResList
    // compare exactly. Look-ups by device take the last matching pair.
    void AddHiResEntry(const char* device, const char* clip);
    bool RemoveHiResEntry(const char* device, const char* clip);
    void RemoveAllHiRes();
    bool HasAnyHiRes() const { return !m_hiRes.IsEmpty(); }
    bool HasHiResDevice(const char* device) const;
    bool HasHiResEntry(const char* device, const char* clip) const;
    bool HasHiResClipName(const char* clip) const;
    bool GetHiResClip(const char* device, StringA& clip) const;
    int GetHiResEntryCount() const { return static_cast<int>(m_hiRes.GetSize()); }
    void GetHiResEntry(int index, StringA& device, StringA& clip) const;
    void GetHiResDeviceList(CArray<StringA, const char*>& devices) const;
    bool GetFirstVideoServer(StringA& device, StringA& clip) const;
    bool SameHiResList(const CVideoClipRecord& other) const;

    void AddPlaceholderEntry(const char* device, const char* clip);
    bool RemovePlaceholderEntry(const char* device, const char* clip);
    void RemoveAllPlaceholders() { m_placeholders.RemoveAll(); }
    bool HasAnyPlaceholders() const { return !m_placeholders.IsEmpty(); }
    bool HasPlaceholderDevice(const char* device) const;
    bool HasPlaceholderEntry(const char* device, const char* clip) const;
    bool GetPlaceholder(const char* device, StringA& clip) const;
    int GetPlaceholderEntryCount() const { return static_cast<int>(m_placeholders.GetSize()); }
    void GetPlaceholderEntry(int index, StringA& device, StringA& clip) const;
    bool GetFirstPlaceholderServer(StringA& device, StringA& clip) const;

    void AddLowResEntry(const char* device, const char* clip);
    bool HasAnyLowRes() const { return !m_lowRes.IsEmpty(); }
    bool GetLowResClip(const char* device, StringA& clip) const;
    int GetLowResEntryCount() const { return static_cast<int>(m_lowRes.GetSize()); }
    void GetLowResEntry(int index, StringA& device, StringA& clip) const;
    bool GetFirstLowResEntry(StringA& device, StringA& clip) const;

    // Field 1 the name, 2 the description; others empty.
    void GetFieldString(int field, StringW& value) const;
    // Field 3 the start, 4 the end timecode; others 0.
    DWORD GetTimecodeField(int field) const;

    void Convert(int recordId, const sLegacyVideoClipRecord& legacy);

private:
    using PairList = CArray<sVCDeviceClip, const sVCDeviceClip&>;

    DWORD m_recordId = 0;
    StringA m_name;
    DWORD m_changeKey = 0;
    DWORD m_flags = 0;
    StringW m_description;
    DWORD m_category = 0;
    DWORD m_start = 0;
    DWORD m_end = 0;
    PairList m_hiRes;
    PairList m_placeholders;
    StringA m_sourceTapeName;
    DWORD m_sourceTapeStart = 0;
    DWORD m_sourceTapeEnd = 0;
    PairList m_lowRes;
    StringW m_createUser;
    StringW m_createStation;
    DWORD m_createTime = 0;
    StringW m_modifyUser;
    StringW m_modifyStation;
    DWORD m_modifyTime = 0;
    StringW m_deleteUser;
    StringW m_deleteStation;
    DWORD m_deleteTime = 0;
    StringA m_externalReference;
    DWORD m_dorvRecordId = 0;
    StringA m_thumbnailDevice;
    StringA m_thumbnailName;
};

struct KOLVANE_API sVCCacheEntry {
    DWORD m_recordId = 0;
    StringA m_name;
    DWORD m_changeKey = 0;
};

KOLVANE_API void Write(CStream& stream, const sVCCacheEntry& entry);
KOLVANE_API void Read(CStream& stream, sVCCacheEntry& entry);

class KOLVANE_API CVideoClipIndex : public CArray<sVCCacheEntry, const sVCCacheEntry&> {
    DECLARE_DYNAMIC(CVideoClipIndex)
public:
    CVideoClipIndex();
    ~CVideoClipIndex() override;

    void Write(CStream& stream) const;
    // Replaces the entries with those of the stream; the count is only trusted as far as
    // the data holds entries, and what was read before a failure stays.
    void Read(CStream& stream);
};
