/*
 * Keeps the data of one video clip: names, timecodes, user and station stamps, and three lists of
 * device and clip pairs (high resolution, low resolution, placeholder). File-local helpers do the
 * list work; the member functions choose the list and update the matching bits in m_flags. Write
 * and Read move the record through a stream in one fixed field order behind a version number,
 * while Convert fills it from an older layout of fixed byte offsets. Lookups by device search from
 * the end of a list, so the newest pair wins, but the GetFirst methods take the front.
 */
#include "kolvane/VideoClipRecord.h"

#include <cstring>

#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/detail/ByteOrder.h"

IMPLEMENT_DYNAMIC(CVideoClipRecord, CObject)

namespace {

using PairArray = CArray<sVCDeviceClip, const sVCDeviceClip&>;

// Null counts as the empty string, so a null argument matches just an empty stored name.
bool SameText(const StringA& a, const char* b) {
    return a.CompareNoCase(b ? b : "") == 0;
}

// Case counts here: "Clip1" and "CLIP1" differ, while SameText takes them as equal.
bool ExactText(const StringA& a, const char* b) {
    return a.Compare(b ? b : "") == 0;
}

// Index of the last pair whose device matches ignoring case (and whose clip does too when
// a clip is given), or -1.
INT_PTR FindLast(const PairArray& pairs, const char* device, const char* clip) {
    // Runs backwards, so with the pairs A/x, B/y, a/z a search for device "A" gives index 2, the
    // pair added last. The index is signed, so an empty list starts at -1 and goes straight to the
    // final return.
    for (INT_PTR i = pairs.GetSize() - 1; i >= 0; --i) {
        const sVCDeviceClip& pair = pairs[i];
        if (SameText(pair.m_device, device) && (clip == nullptr || SameText(pair.m_clip, clip)))
            return i;
    }
    return -1;
}

bool RemoveLast(PairArray& pairs, const char* device, const char* clip) {
    // To FindLast a null clip means any clip. Turning it into "" keeps a removal without a clip
    // name from taking out some other clip of the same device.
    INT_PTR i = FindLast(pairs, device, clip ? clip : "");
    if (i < 0)
        return false;
    // One pair goes per call; an earlier duplicate stays in the list.
    pairs.RemoveAt(i);
    return true;
}

// The clip argument is left untouched when the device is not found, so callers have to look at the
// result first.
bool ClipOfDevice(const PairArray& pairs, const char* device, StringA& clip) {
    INT_PTR i = FindLast(pairs, device, nullptr);
    if (i < 0)
        return false;
    clip = pairs[i].m_clip;
    return true;
}

bool FirstPair(const PairArray& pairs, StringA& device, StringA& clip) {
    if (pairs.IsEmpty())
        return false;
    device = pairs[0].m_device;
    clip = pairs[0].m_clip;
    return true;
}

// Makes no range test of its own: index must lie between 0 and the list's size less one.
void PairAt(const PairArray& pairs, int index, StringA& device, StringA& clip) {
    const sVCDeviceClip& pair = pairs[index];
    device = pair.m_device;
    clip = pair.m_clip;
}

// Adds without looking for duplicates; null names are stored as empty strings.
void Append(PairArray& pairs, const char* device, const char* clip) {
    sVCDeviceClip pair;
    pair.m_device = device ? device : "";
    pair.m_clip = clip ? clip : "";
    pairs.Add(pair);
}

// A u32 count comes first, then device and clip for each pair, the order in which ReadPairs takes
// them back.
void WritePairs(CStream& stream, const PairArray& pairs) {
    stream.write_uint32(static_cast<DWORD>(pairs.GetSize()));
    for (const sVCDeviceClip& pair : pairs) {
        stream.Write(static_cast<const char*>(pair.m_device));
        stream.Write(static_cast<const char*>(pair.m_clip));
    }
}

// Pairs are appended as they are read, never presized from the count: a count the data
// cannot hold ends in the stream's exception once the bytes run out, with the pairs read
// so far kept.
void ReadPairs(CStream& stream, PairArray& pairs) {
    DWORD count;
    stream.read_uint32(count);
    // Cleared after the count is read, so if that read throws, the old pairs are still there.
    pairs.RemoveAll();
    for (DWORD i = 0; i < count; ++i) {
        // The pair is added after both reads, so a failure between device and clip leaves no
        // half-filled pair in the list.
        sVCDeviceClip pair;
        stream.Read(pair.m_device);
        stream.Read(pair.m_clip);
        pairs.Add(pair);
    }
}

// The legacy layout, by byte offset.
constexpr size_t kLegacyName = 4;
// The name starts at byte 4 and is 24 bytes wide, which gives 28. The widths stand in Convert,
// apart from these offsets, so the two have to agree.
constexpr size_t kLegacyChangeKey = 28;
constexpr size_t kLegacyFlags = 32;
constexpr size_t kLegacyDescription = 36;
// The description's 128 two-byte units take 256 bytes: 36 + 256 = 292.
constexpr size_t kLegacyCategory = 292;
constexpr size_t kLegacyStart = 296;
constexpr size_t kLegacyEnd = 300;
constexpr size_t kLegacyDevice = 304;
constexpr size_t kLegacyDeviceClip = 336;
constexpr size_t kLegacyTapeName = 382;
constexpr size_t kLegacyTapeStart = 396;
constexpr size_t kLegacyTapeEnd = 400;
constexpr size_t kLegacyLowResDevice = 404;
constexpr size_t kLegacyLowResClip = 436;
constexpr size_t kLegacyCreateUser = 482;
constexpr size_t kLegacyCreateStation = 546;
// The station ends at 546 + 64 = 610; the time starts two bytes later, on a multiple of four.
constexpr size_t kLegacyCreateTime = 612;
constexpr size_t kLegacyModifyUser = 616;
constexpr size_t kLegacyModifyStation = 680;
constexpr size_t kLegacyModifyTime = 744;
constexpr size_t kLegacyDeleteUser = 748;
constexpr size_t kLegacyDeleteStation = 812;
constexpr size_t kLegacyDeleteTime = 876;
constexpr size_t kLegacyExternalReference = 880;
constexpr size_t kLegacyThumbnailName = 928;
constexpr size_t kLegacyDorvRecordId = 944;
constexpr size_t kLegacyThumbnailDevice = 1004;

// Picks fields out of the legacy bytes by offset. It keeps a pointer into the record instead of a
// copy, so the record must outlive the reader, and each offset and width must stay within the
// block.
class CLegacyReader {
public:
    explicit CLegacyReader(const sLegacyVideoClipRecord& record) : m_bytes(record.m_bytes) {}

    DWORD U32(size_t offset) const { return ByteOrder::GetLittleEndian<DWORD>(m_bytes + offset); }

    // Up to the first zero or the field's end.
    StringA Text(size_t offset, size_t width) const {
        const char* chars = reinterpret_cast<const char*>(m_bytes + offset);
        // strnlen stops at the width, so a field filled to its last byte, with no zero, still
        // yields its full text: 24 characters for the name.
        return StringA(chars, static_cast<int>(strnlen(chars, width)));
    }

    // The offset counts bytes but units counts two-byte units. A zero unit ends the text early;
    // without one, all the units are taken.
    StringW Wide(size_t offset, size_t units) const {
        StringW text;
        WCHAR* out = text.GetBuffer(static_cast<int>(units));
        size_t count = 0;
        for (; count < units; ++count) {
            auto unit = ByteOrder::GetLittleEndian<WORD>(m_bytes + offset + 2 * count);
            if (unit == 0)
                break;
            out[count] = unit;
        }
        // The count is passed because the loop writes no terminator, so the length could not be
        // found by searching the buffer for a zero.
        text.ReleaseBuffer(static_cast<int>(count));
        return text;
    }

private:
    const BYTE* m_bytes;
};

} // namespace

CVideoClipRecord::CVideoClipRecord() = default;
CVideoClipRecord::CVideoClipRecord(const CVideoClipRecord& other) = default;
CVideoClipRecord& CVideoClipRecord::operator=(const CVideoClipRecord& other) = default;
CVideoClipRecord::~CVideoClipRecord() = default;

// The field order is the format: nothing in the stream marks a field, so a change here needs the
// same change in Read, and a new kVersion to keep the two layouts apart.
void CVideoClipRecord::Write(CStream& stream) const {
    stream.write_uint32(kVersion);
    stream.write_uint32(m_recordId);
    stream.Write(static_cast<const char*>(m_name));
    stream.write_uint32(m_changeKey);
    stream.write_uint32(m_flags);
    stream.Write(static_cast<const WCHAR*>(m_description));
    stream.write_uint32(m_category);
    stream.write_uint32(m_start);
    stream.write_uint32(m_end);
    WritePairs(stream, m_hiRes);
    stream.Write(static_cast<const char*>(m_sourceTapeName));
    stream.write_uint32(m_sourceTapeStart);
    stream.write_uint32(m_sourceTapeEnd);
    WritePairs(stream, m_lowRes);
    stream.Write(static_cast<const WCHAR*>(m_createUser));
    stream.Write(static_cast<const WCHAR*>(m_createStation));
    stream.write_uint32(m_createTime);
    stream.Write(static_cast<const WCHAR*>(m_modifyUser));
    stream.Write(static_cast<const WCHAR*>(m_modifyStation));
    stream.write_uint32(m_modifyTime);
    stream.Write(static_cast<const WCHAR*>(m_deleteUser));
    stream.Write(static_cast<const WCHAR*>(m_deleteStation));
    stream.write_uint32(m_deleteTime);
    stream.Write(static_cast<const char*>(m_externalReference));
    stream.write_uint32(m_dorvRecordId);
    stream.Write(static_cast<const char*>(m_thumbnailDevice));
    stream.Write(static_cast<const char*>(m_thumbnailName));
    WritePairs(stream, m_placeholders);
}

void CVideoClipRecord::Read(CStream& stream) {
    DWORD version;
    stream.read_uint32(version);
    // Tested before a member is set, so a record of another version leaves this object as it was.
    // A read that fails further on leaves the earlier fields already replaced.
    if (version != kVersion)
        ThrowInvalidVersionException("CVideoClipRecord", version, kVersion);
    stream.read_uint32(m_recordId);
    stream.Read(m_name);
    stream.read_uint32(m_changeKey);
    stream.read_uint32(m_flags);
    stream.Read(m_description);
    stream.read_uint32(m_category);
    stream.read_uint32(m_start);
    stream.read_uint32(m_end);
    ReadPairs(stream, m_hiRes);
    stream.Read(m_sourceTapeName);
    stream.read_uint32(m_sourceTapeStart);
    stream.read_uint32(m_sourceTapeEnd);
    ReadPairs(stream, m_lowRes);
    stream.Read(m_createUser);
    stream.Read(m_createStation);
    stream.read_uint32(m_createTime);
    stream.Read(m_modifyUser);
    stream.Read(m_modifyStation);
    stream.read_uint32(m_modifyTime);
    stream.Read(m_deleteUser);
    stream.Read(m_deleteStation);
    stream.read_uint32(m_deleteTime);
    stream.Read(m_externalReference);
    stream.read_uint32(m_dorvRecordId);
    stream.Read(m_thumbnailDevice);
    stream.Read(m_thumbnailName);
    ReadPairs(stream, m_placeholders);
}

void CVideoClipRecord::SetTimecodes(DWORD start, DWORD end) {
    m_start = start;
    m_end = end;
}

void CVideoClipRecord::SetSourceTapeTimecodes(DWORD start, DWORD end) {
    m_sourceTapeStart = start;
    m_sourceTapeEnd = end;
}

void CVideoClipRecord::SetSourceTapeInfo(const char* name, DWORD start, DWORD end) {
    m_sourceTapeName = name;
    SetSourceTapeTimecodes(start, end);
}

void CVideoClipRecord::SetCreateInfo(const WCHAR* user, const WCHAR* station, DWORD time) {
    m_createUser = user;
    m_createStation = station;
    m_createTime = time;
}

void CVideoClipRecord::SetModifyInfo(const WCHAR* user, const WCHAR* station, DWORD time) {
    m_modifyUser = user;
    m_modifyStation = station;
    m_modifyTime = time;
}

void CVideoClipRecord::SetDeleteInfo(const WCHAR* user, const WCHAR* station, DWORD time) {
    m_deleteUser = user;
    m_deleteStation = station;
    m_deleteTime = time;
}

// Turns a placeholder into a real entry. After AddPlaceholderEntry("A", "x") on an empty record,
// this call with "a" and "X" removes that placeholder, because the match ignores case, then sets
// kFlagHiRes and clears kFlagPlaceholderOnly.
void CVideoClipRecord::AddHiResEntry(const char* device, const char* clip) {
    Append(m_hiRes, device, clip);
    RemovePlaceholderEntry(device, clip);
    m_flags |= kFlagHiRes;
    m_flags &= ~kFlagPlaceholderOnly;
}

bool CVideoClipRecord::RemoveHiResEntry(const char* device, const char* clip) {
    if (!RemoveLast(m_hiRes, device, clip))
        return false;
    // The flag goes with the last pair; while others remain it has to stay set.
    if (m_hiRes.IsEmpty())
        m_flags &= ~kFlagHiRes;
    return true;
}

void CVideoClipRecord::RemoveAllHiRes() {
    m_hiRes.RemoveAll();
    m_flags &= ~kFlagHiRes;
}

bool CVideoClipRecord::HasHiResDevice(const char* device) const {
    return FindLast(m_hiRes, device, nullptr) >= 0;
}

// A null clip looks for an empty clip name here; HasHiResDevice is the one that accepts any clip.
bool CVideoClipRecord::HasHiResEntry(const char* device, const char* clip) const {
    return FindLast(m_hiRes, device, clip ? clip : "") >= 0;
}

// Compares with case, unlike the entry lookups, and does not look at the device.
bool CVideoClipRecord::HasHiResClipName(const char* clip) const {
    for (const sVCDeviceClip& pair : m_hiRes) {
        if (ExactText(pair.m_clip, clip))
            return true;
    }
    return false;
}

bool CVideoClipRecord::GetHiResClip(const char* device, StringA& clip) const {
    return ClipOfDevice(m_hiRes, device, clip);
}

void CVideoClipRecord::GetHiResEntry(int index, StringA& device, StringA& clip) const {
    PairAt(m_hiRes, index, device, clip);
}

// Gives one name per pair in list order, so a device that holds two clips appears twice.
void CVideoClipRecord::GetHiResDeviceList(CArray<StringA, const char*>& devices) const {
    devices.RemoveAll();
    for (const sVCDeviceClip& pair : m_hiRes)
        devices.Add(pair.m_device);
}

bool CVideoClipRecord::GetFirstVideoServer(StringA& device, StringA& clip) const {
    return FirstPair(m_hiRes, device, clip);
}

// Order and case both count: the same two pairs in swapped order make the lists differ.
bool CVideoClipRecord::SameHiResList(const CVideoClipRecord& other) const {
    if (m_hiRes.GetSize() != other.m_hiRes.GetSize())
        return false;
    for (INT_PTR i = 0; i < m_hiRes.GetSize(); ++i) {
        if (!ExactText(m_hiRes[i].m_device, other.m_hiRes[i].m_device) ||
            !ExactText(m_hiRes[i].m_clip, other.m_hiRes[i].m_clip))
            return false;
    }
    return true;
}

void CVideoClipRecord::AddPlaceholderEntry(const char* device, const char* clip) {
    Append(m_placeholders, device, clip);
    // Has to run before the test below, as it may take out the last high-resolution pair. If A/x
    // was the sole one, adding it as a placeholder clears kFlagHiRes here and then sets
    // kFlagPlaceholderOnly.
    RemoveHiResEntry(device, clip);
    if (m_hiRes.IsEmpty())
        m_flags |= kFlagPlaceholderOnly;
}

bool CVideoClipRecord::RemovePlaceholderEntry(const char* device, const char* clip) {
    return RemoveLast(m_placeholders, device, clip);
}

bool CVideoClipRecord::HasPlaceholderDevice(const char* device) const {
    return FindLast(m_placeholders, device, nullptr) >= 0;
}

bool CVideoClipRecord::HasPlaceholderEntry(const char* device, const char* clip) const {
    return FindLast(m_placeholders, device, clip ? clip : "") >= 0;
}

bool CVideoClipRecord::GetPlaceholder(const char* device, StringA& clip) const {
    return ClipOfDevice(m_placeholders, device, clip);
}

void CVideoClipRecord::GetPlaceholderEntry(int index, StringA& device, StringA& clip) const {
    PairAt(m_placeholders, index, device, clip);
}

bool CVideoClipRecord::GetFirstPlaceholderServer(StringA& device, StringA& clip) const {
    return FirstPair(m_placeholders, device, clip);
}

// Low-resolution pairs have no tie to the other two lists, so nothing is removed from those.
void CVideoClipRecord::AddLowResEntry(const char* device, const char* clip) {
    Append(m_lowRes, device, clip);
    m_flags |= kFlagLowRes;
}

bool CVideoClipRecord::GetLowResClip(const char* device, StringA& clip) const {
    return ClipOfDevice(m_lowRes, device, clip);
}

void CVideoClipRecord::GetLowResEntry(int index, StringA& device, StringA& clip) const {
    PairAt(m_lowRes, index, device, clip);
}

bool CVideoClipRecord::GetFirstLowResEntry(StringA& device, StringA& clip) const {
    return FirstPair(m_lowRes, device, clip);
}

// Serves fields 1 and 2, the text ones; 3 and 4 are numbers and come from GetTimecodeField. Other
// field numbers give an empty string here and 0 there.
void CVideoClipRecord::GetFieldString(int field, StringW& value) const {
    switch (field) {
        case 1:
            value = static_cast<const char*>(m_name);
            break;
        case 2:
            value = m_description;
            break;
        default:
            value.Empty();
            break;
    }
}

DWORD CVideoClipRecord::GetTimecodeField(int field) const {
    switch (field) {
        case 3:
            return m_start;
        case 4:
            return m_end;
        default:
            return 0;
    }
}

void CVideoClipRecord::Convert(int recordId, const sLegacyVideoClipRecord& legacy) {
    const CLegacyReader in(legacy);
    const DWORD legacyFlags = in.U32(kLegacyFlags);

    m_recordId = static_cast<DWORD>(recordId);
    m_name = in.Text(kLegacyName, 24);
    m_changeKey = in.U32(kLegacyChangeKey);
    m_description = in.Wide(kLegacyDescription, 128);
    m_category = in.U32(kLegacyCategory);
    m_start = in.U32(kLegacyStart);
    m_end = in.U32(kLegacyEnd);
    m_sourceTapeName = in.Text(kLegacyTapeName, 14);
    m_sourceTapeStart = in.U32(kLegacyTapeStart);
    m_sourceTapeEnd = in.U32(kLegacyTapeEnd);
    m_createUser = in.Wide(kLegacyCreateUser, 32);
    m_createStation = in.Wide(kLegacyCreateStation, 32);
    m_createTime = in.U32(kLegacyCreateTime);
    m_modifyUser = in.Wide(kLegacyModifyUser, 32);
    m_modifyStation = in.Wide(kLegacyModifyStation, 32);
    m_modifyTime = in.U32(kLegacyModifyTime);
    m_deleteUser = in.Wide(kLegacyDeleteUser, 32);
    m_deleteStation = in.Wide(kLegacyDeleteStation, 32);
    m_deleteTime = in.U32(kLegacyDeleteTime);

    // kFlagLegacyLinks tells whether the link fields of the old layout are to be read, so it is
    // used up here and not carried into the record. The other legacy flags are taken over as they
    // are.
    m_flags = legacyFlags & ~kFlagLegacyLinks;
    if (legacyFlags & kFlagLegacyLinks) {
        m_externalReference = in.Text(kLegacyExternalReference, 48);
        m_dorvRecordId = in.U32(kLegacyDorvRecordId);
        m_thumbnailName = in.Text(kLegacyThumbnailName, 16);
    }
    m_thumbnailDevice = in.Text(kLegacyThumbnailDevice, 32);

    const StringA device = in.Text(kLegacyDevice, 32);
    const StringA clip = in.Text(kLegacyDeviceClip, 46);
    // The legacy layout has one device field for both uses, and this flag decides which list gets
    // it: placeholders if set, high resolution if not.
    const bool placeholderOnly = (legacyFlags & kFlagPlaceholderOnly) != 0;

    m_hiRes.RemoveAll();
    if (!device.IsEmpty() && !placeholderOnly) {
        int star = device.Find('*');
        if (star < 0) {
            Append(m_hiRes, device, clip);
        } else {
            // The clip lay on two servers: "first*second", with the clip name split the
            // same way or, without a "*", the same name on both.
            int clipStar = clip.Find('*');
            // Device "A*B" with clip "x*y" gives A/x and B/y; with clip "x" it gives A/x and B/x.
            // Mid starts one past the star, so the mark itself is dropped.
            StringA firstClip = clipStar < 0 ? clip : clip.Left(clipStar);
            StringA secondClip = clipStar < 0 ? clip : clip.Mid(clipStar + 1);
            Append(m_hiRes, device.Left(star), firstClip);
            Append(m_hiRes, device.Mid(star + 1), secondClip);
        }
    }

    m_lowRes.RemoveAll();
    const StringA lowResDevice = in.Text(kLegacyLowResDevice, 32);
    // An empty device name means there is no pair, so an unused field leaves the list empty.
    if (!lowResDevice.IsEmpty())
        Append(m_lowRes, lowResDevice, in.Text(kLegacyLowResClip, 46));

    m_placeholders.RemoveAll();
    if (!device.IsEmpty() && placeholderOnly)
        Append(m_placeholders, device, clip);
}
