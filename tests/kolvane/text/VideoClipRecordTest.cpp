/*
 * Checks the clip record and the clip index: their stream layout byte by byte, their behaviour on
 * cut or damaged input, the record's device and clip lists with the flag bits tied to them, and
 * the conversion from the fixed-size legacy layout. Most stream tests write an object to bytes,
 * read those into a fresh object and compare fields or rewritten bytes. Legacy records are built
 * by poking values at byte offsets, so these tests pin the offsets as well as the conversion
 * rules.
 */
#include "kolvane/VideoClipRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kolvane/support/RecordStreams.h"

namespace {

// The text ends at its first zero byte, so comparisons made through this helper see only what
// comes before an embedded zero.
std::string Text(const StringA& s) {
    return std::string(static_cast<const char*>(s));
}

std::vector<std::pair<std::string, std::string>> HiRes(const CVideoClipRecord& r) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < r.GetHiResEntryCount(); ++i) {
        StringA device, clip;
        r.GetHiResEntry(i, device, clip);
        pairs.emplace_back(Text(device), Text(clip));
    }
    return pairs;
}

std::vector<std::pair<std::string, std::string>> Placeholders(const CVideoClipRecord& r) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < r.GetPlaceholderEntryCount(); ++i) {
        StringA device, clip;
        r.GetPlaceholderEntry(i, device, clip);
        pairs.emplace_back(Text(device), Text(clip));
    }
    return pairs;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every field set, every list with entries, so a round trip shows each one's place.
CVideoClipRecord FullRecord() {
    // The values differ from field to field, so two fields swapped in reading or writing can't
    // cancel out.
    CVideoClipRecord r;
    r.SetRecordID(11);
    r.SetName("Fire");
    r.SetChangeKey(0x01020304);
    r.SetFlags(0x1000);
    r.SetDescription(u"Blaze at the docks");
    r.SetCategory(3);
    r.SetTimecodes(0x0A000000, 0x0A001000);
    r.AddHiResEntry("SRV1", "fire_hi");
    r.AddHiResEntry("SRV2", "fire_hi2");
    r.AddLowResEntry("PROXY", "fire_lo");
    r.AddPlaceholderEntry("SRV3", "fire_ph");
    r.SetSourceTapeInfo("T-17", 0x01000000, 0x01000500);
    r.SetCreateInfo(u"ann", u"ws1", 100);
    r.SetModifyInfo(u"bob", u"ws2", 200);
    r.SetDeleteInfo(u"cy", u"ws3", 300);
    r.SetExternalReference("EXT-9");
    r.SetDorvRecordID(77);
    r.SetThumbnailDeviceName("THUMBS");
    r.SetThumbnailName("fire.jpg");
    return r;
}

Bytes WrittenRecord(const CVideoClipRecord& r) {
    return Written([&](CStream& s) { r.Write(s); });
}

} // namespace

TEST(VideoClipRecord, GoldenBytes) {
    // A default record takes 88 bytes: the version number 1, low byte first, then zeros, since
    // numbers and list counts take four bytes and an empty text takes its two-byte length alone.
    Bytes empty(88, 0);
    empty[0] = 1;
    EXPECT_EQ(WrittenRecord(CVideoClipRecord()), empty);

    CVideoClipRecord r;
    r.SetRecordID(7);
    r.SetName("A");
    r.SetFlags(0x1000);
    r.AddHiResEntry("S", "C");
    r.SetDorvRecordID(9);
    // Adding the hi-res pair sets bit 0x40 by itself, so 0x1000 becomes 0x1040.
    ASSERT_EQ(r.GetFlags(), 0x1040u);
    Bytes bytes = WrittenRecord(r);
    // Ten bytes more than the empty record: two for the one UTF-16 unit of the name, and four each
    // for "S" and "C", a two-byte length and one unit.
    ASSERT_EQ(bytes.size(), 98u);
    Bytes expected;
    PutU32(expected, 1);
    PutU32(expected, 7);
    PutText(expected, u"A");
    PutU32(expected, 0);
    PutU32(expected, 0x1040);
    PutText(expected, u"");
    PutU32(expected, 0);
    PutU32(expected, 0);
    PutU32(expected, 0);
    PutU32(expected, 1);
    PutText(expected, u"S");
    PutText(expected, u"C");
    // Forty zero bytes: an empty text, three numbers, three groups of two texts and a time, and
    // one more empty text. After the 9, two empty texts and a number close the record.
    expected.insert(expected.end(), 2 + 4 + 4 + 4 + 3 * (2 + 2 + 4) + 2, 0);
    PutU32(expected, 9);
    expected.insert(expected.end(), 2 + 2 + 4, 0);
    EXPECT_EQ(bytes, expected);

    // Writing the record that was read back must give the same bytes, which catches a field that
    // is written but dropped or misplaced on reading.
    for (const CVideoClipRecord& source : {CVideoClipRecord(), r, FullRecord()}) {
        Bytes written = WrittenRecord(source);
        CVideoClipRecord back;
        EXPECT_EQ(ReadError(written, [&](CStream& s) { back.Read(s); }), "");
        EXPECT_EQ(WrittenRecord(back), written);
    }
}

TEST(VideoClipRecord, RoundTripKeepsEveryField) {
    CVideoClipRecord back;
    Bytes bytes = WrittenRecord(FullRecord());
    ASSERT_EQ(ReadError(bytes, [&](CStream& s) { back.Read(s); }), "");
    EXPECT_EQ(back.GetRecordID(), 11u);
    EXPECT_EQ(Text(back.GetName()), "Fire");
    EXPECT_EQ(back.GetChangeKey(), 0x01020304u);
    EXPECT_EQ(Str(back.GetDescription()), u"Blaze at the docks");
    EXPECT_EQ(back.GetEndTimecode(), 0x0A001000u);
    EXPECT_EQ(HiRes(back), (Pairs{{"SRV1", "fire_hi"}, {"SRV2", "fire_hi2"}}));
    EXPECT_EQ(Placeholders(back), (Pairs{{"SRV3", "fire_ph"}}));
    StringA device, clip;
    ASSERT_TRUE(back.GetFirstLowResEntry(device, clip));
    EXPECT_EQ(Text(device) + "/" + Text(clip), "PROXY/fire_lo");
    EXPECT_EQ(Text(back.GetSourceTapeName()), "T-17");
    EXPECT_EQ(back.GetSourceTapeEndTimecode(), 0x01000500u);
    EXPECT_EQ(Str(back.GetModifyStation()), u"ws2");
    EXPECT_EQ(back.GetDeleteTime(), 300u);
    EXPECT_EQ(Text(back.GetExternalReference()), "EXT-9");
    EXPECT_EQ(back.GetDorvRecordID(), 77u);
    EXPECT_EQ(Text(back.GetThumbnailDeviceName()), "THUMBS");
    EXPECT_EQ(Text(back.GetThumbnailName()), "fire.jpg");

    // Reading replaces the lists rather than adding to them.
    ASSERT_EQ(ReadError(bytes, [&](CStream& s) { back.Read(s); }), "");
    EXPECT_EQ(back.GetHiResEntryCount(), 2);
    EXPECT_EQ(back.GetLowResEntryCount(), 1);
    EXPECT_EQ(back.GetPlaceholderEntryCount(), 1);

    // Copies are deep.
    CVideoClipRecord copy(back);
    // Emptying the original must leave the copy's two pairs alone; the assignment after it must
    // then replace those two with the empty list.
    back.RemoveAllHiRes();
    EXPECT_EQ(copy.GetHiResEntryCount(), 2);
    copy = back;
    EXPECT_EQ(copy.GetHiResEntryCount(), 0);
}

TEST(VideoClipRecord, BadVersionAndDamagedStreams) {
    CVideoClipRecord r = FullRecord();
    // The stream holds the version and nothing else, so the version has to be checked before the
    // next field is read; otherwise the error would be about missing data. Versions are shown in
    // hundredths, 2 as 0.02.
    Bytes version2;
    PutU32(version2, 2);
    std::string error = ReadError(version2, [&](CStream& s) { r.Read(s); });
    EXPECT_NE(error.find("Object=[CVideoClipRecord], version found=0.02, max supported "
                         "version=0.01"),
              std::string::npos)
        << error;
    EXPECT_EQ(r.GetRecordID(), 11u); // refused before anything was read

    Bytes bytes = WrittenRecord(FullRecord());
    // Every proper prefix must raise an error, from no bytes at all to one byte short, so a cut
    // record is never taken for a whole one.
    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        CVideoClipRecord target;
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.Read(s); }), "") << n;
    }

    // A hi-res count no data can hold: the pair that is there is kept, the rest fails.
    Bytes huge;
    PutU32(huge, 1);
    // These 28 zero bytes stand for the record ID, name, change key, flags, description, category
    // and two timecodes, which puts the next number where the hi-res count is read.
    huge.insert(huge.end(), 4 + 2 + 4 + 4 + 2 + 4 + 4 + 4, 0);
    // As a signed int this count would be -1, and a loop up to it would read no pair and report no
    // error.
    PutU32(huge, 0xFFFFFFFF);
    PutText(huge, u"D");
    PutText(huge, u"C");
    CVideoClipRecord target;
    EXPECT_NE(ReadError(huge, [&](CStream& s) { target.Read(s); }), "");
    EXPECT_EQ(HiRes(target), (Pairs{{"D", "C"}}));
}

TEST(VideoClipRecord, HiResAndPlaceholderLists) {
    CVideoClipRecord r;
    r.AddHiResEntry("SRV", "one");
    r.AddHiResEntry("srv", "two");
    r.AddHiResEntry("Srv", "three");
    StringA clip;
    // Devices match without regard to case and the last match wins, so "SRV" finds the pair added
    // as "Srv".
    ASSERT_TRUE(r.GetHiResClip("SRV", clip));
    EXPECT_EQ(Text(clip), "three");
    // A failed look-up returns false and leaves the caller's string as it was.
    EXPECT_FALSE(r.GetHiResClip("OTHER", clip));
    EXPECT_EQ(Text(clip), "three");
    EXPECT_TRUE(r.HasHiResDevice("sRv"));
    CArray<StringA, const char*> devices;
    devices.Add("stale");
    r.GetHiResDeviceList(devices);
    // The list is replaced, not extended, and has one name per pair in the order added, so names
    // differing only in case each appear.
    ASSERT_EQ(devices.GetSize(), 3);
    EXPECT_EQ(Text(devices[1]), "srv");

    // Removal takes the last matching pair and keeps the order of the rest.
    r.AddHiResEntry("SRV", "ONE");
    // Pairs 0 and 3 both match when case is ignored; pair 3, "SRV" with "ONE", is the one that
    // goes.
    EXPECT_TRUE(r.RemoveHiResEntry("srv", "one"));
    EXPECT_EQ(HiRes(r), (Pairs{{"SRV", "one"}, {"srv", "two"}, {"Srv", "three"}}));
    // The device matches but no clip does, and removal needs both.
    EXPECT_FALSE(r.RemoveHiResEntry("srv", "four"));

    // A placeholder differing only in case gives way to the hi-res pair.
    CVideoClipRecord p;
    p.AddPlaceholderEntry("Srv", "Clip");
    EXPECT_EQ(p.GetFlags(), 0x100u);
    // One clip on one device is either hi-res or placeholder, not both, so the flag changes from
    // 0x100 to 0x40 along with the pair.
    p.AddHiResEntry("SRV", "clip");
    EXPECT_FALSE(p.HasAnyPlaceholders());
    EXPECT_EQ(p.GetFlags(), 0x40u);

    // A placeholder for the only hi-res pair moves it.
    p.AddPlaceholderEntry("srv", "CLIP");
    EXPECT_FALSE(p.HasAnyHiRes());
    EXPECT_EQ(p.GetFlags(), 0x100u);
    EXPECT_EQ(Placeholders(p), (Pairs{{"srv", "CLIP"}}));
    ASSERT_TRUE(p.GetPlaceholder("SRV", clip));
    EXPECT_EQ(Text(clip), "CLIP");

    // A placeholder beside remaining hi-res material sets no placeholder flag.
    CVideoClipRecord both;
    both.AddHiResEntry("A", "x");
    both.AddHiResEntry("B", "x");
    // Pair B is still hi-res, so 0x40 stays and 0x100 is not set. Removing the placeholders leaves
    // 0x40 alone; only the loss of the last hi-res pair clears it.
    both.AddPlaceholderEntry("A", "x");
    EXPECT_EQ(both.GetFlags(), 0x40u);
    both.RemoveAllPlaceholders();
    EXPECT_EQ(both.GetFlags(), 0x40u);
    both.RemoveAllHiRes();
    EXPECT_EQ(both.GetFlags(), 0u);

    // Exact and case-blind look-ups.
    CVideoClipRecord c;
    c.AddHiResEntry("SRV", "Clip");
    // Looking up a clip name alone is exact, while looking up a device and clip together ignores
    // case.
    EXPECT_FALSE(c.HasHiResClipName("clip"));
    EXPECT_TRUE(c.HasHiResClipName("Clip"));
    EXPECT_TRUE(c.HasHiResEntry("srv", "clip"));

    CVideoClipRecord d;
    // Two empty lists are equal. Clip names are compared exactly here, so "clip" and "Clip" make
    // the lists differ.
    EXPECT_TRUE(d.SameHiResList(CVideoClipRecord()));
    EXPECT_FALSE(d.SameHiResList(c));
    d.AddHiResEntry("SRV", "clip");
    EXPECT_FALSE(d.SameHiResList(c));
    d.RemoveAllHiRes();
    d.AddHiResEntry("SRV", "Clip");
    EXPECT_TRUE(d.SameHiResList(c));

    StringA device;
    EXPECT_FALSE(CVideoClipRecord().GetFirstVideoServer(device, clip));
    EXPECT_FALSE(CVideoClipRecord().GetFirstPlaceholderServer(device, clip));
    EXPECT_FALSE(CVideoClipRecord().GetFirstLowResEntry(device, clip));
    // This takes the first pair in the list, whereas the look-up by device above takes the last
    // match.
    ASSERT_TRUE(r.GetFirstVideoServer(device, clip));
    EXPECT_EQ(Text(device) + "/" + Text(clip), "SRV/one");
}

TEST(VideoClipRecord, LowResAndGenericFields) {
    CVideoClipRecord r;
    r.AddLowResEntry("P", "a");
    r.AddLowResEntry("p", "b");
    EXPECT_EQ(r.GetFlags(), 0x80u);
    StringA clip;
    // As with hi-res, the last case-blind match wins: "P" finds the pair added as "p".
    ASSERT_TRUE(r.GetLowResClip("P", clip));
    EXPECT_EQ(Text(clip), "b");
    EXPECT_FALSE(r.GetLowResClip("Q", clip));

    r.SetName("Name");
    r.SetDescription(u"Desc");
    r.SetTimecodes(5, 6);
    StringW value(u"stale");
    // Field numbers 1 and 2 are the name and description, and 3 and 4 the start and end timecodes.
    // Asking for a field as the wrong sort gives an empty text or zero, and the old value of the
    // string is overwritten.
    r.GetFieldString(1, value);
    EXPECT_EQ(Str(value), u"Name");
    r.GetFieldString(2, value);
    EXPECT_EQ(Str(value), u"Desc");
    r.GetFieldString(3, value);
    EXPECT_EQ(Str(value), u"");
    EXPECT_EQ(r.GetTimecodeField(3), 5u);
    EXPECT_EQ(r.GetTimecodeField(4), 6u);
    EXPECT_EQ(r.GetTimecodeField(1), 0u);
}

namespace {

// Fills a legacy record by byte offset and returns itself, so calls can be chained. Offsets are
// not checked: the caller must keep the offset plus the length within the record.
class LegacyBuilder {
public:
    // Stores the low byte first whatever the host's byte order: 0x1040 becomes 40 10 00 00.
    // Writing single bytes also makes the offset's alignment irrelevant.
    LegacyBuilder& U32(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            m_record.m_bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
        return *this;
    }
    // Copies the bytes as given: a text as long as its field has no zero.
    LegacyBuilder& Text(size_t offset, const std::string& text) {
        std::memcpy(m_record.m_bytes + offset, text.data(), text.size());
        return *this;
    }
    // Each UTF-16 unit takes two bytes, low byte first, so a text of n units covers 2n bytes from
    // the offset.
    LegacyBuilder& Wide(size_t offset, const std::u16string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            m_record.m_bytes[offset + 2 * i] = static_cast<BYTE>(text[i]);
            m_record.m_bytes[offset + 2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
        }
        return *this;
    }
    // The reference points into the builder. A temporary builder lasts until the end of the full
    // expression, long enough for a Convert call; anything kept longer must be copied.
    const sLegacyVideoClipRecord& Get() const { return m_record; }

private:
    sLegacyVideoClipRecord m_record;
};

LegacyBuilder BaseLegacy(uint32_t flags) {
    LegacyBuilder b;
    // The 999 in the first four bytes must not turn up in a result, since Convert takes the record
    // ID as an argument. Fields follow one another by size: the name runs from 4 to 28, the
    // description from 36 to 292 as 128 two-byte units, and the first device from 304 to 336.
    b.U32(0, 999)
        .Text(4, "Legacy")
        .U32(28, 5)
        .U32(32, flags)
        .Wide(36, u"Old description")
        .U32(292, 2)
        .U32(296, 0x01000000)
        .U32(300, 0x02000000)
        .Text(304, "SRV")
        .Text(336, "clip")
        .Text(382, "TAPE")
        .U32(396, 7)
        .U32(400, 8)
        .Wide(482, u"creator")
        .Wide(546, u"station")
        .U32(612, 10)
        .Wide(616, u"modifier")
        .U32(744, 11)
        .Wide(812, u"gone-from")
        .U32(876, 12)
        .Text(880, "EXTREF")
        .Text(928, "thumb.jpg")
        .U32(944, 42)
        .Text(1004, "THUMBDEV");
    return b;
}

} // namespace

TEST(VideoClipRecord, ConvertFromLegacyLayout) {
    // The last text starts at 1004 and is 32 bytes long, which gives 1036. Padding added by the
    // compiler would shift the fixed offsets, so the size is checked when building.
    static_assert(sizeof(sLegacyVideoClipRecord) == 1036);

    CVideoClipRecord r;
    // These values are set beforehand to show which ones Convert leaves alone and which it
    // replaces; the old placeholder pair has to disappear.
    r.SetExternalReference("kept");
    r.SetDorvRecordID(3);
    r.SetThumbnailName("kept.jpg");
    r.AddPlaceholderEntry("OLD", "old");
    r.Convert(17, BaseLegacy(0x1040).Get());
    EXPECT_EQ(r.GetRecordID(), 17u);
    EXPECT_EQ(Text(r.GetName()), "Legacy");
    EXPECT_EQ(r.GetChangeKey(), 5u);
    EXPECT_EQ(r.GetFlags(), 0x1040u);
    EXPECT_EQ(Str(r.GetDescription()), u"Old description");
    EXPECT_EQ(r.GetCategory(), 2u);
    EXPECT_EQ(r.GetStartTimecode(), 0x01000000u);
    EXPECT_EQ(r.GetEndTimecode(), 0x02000000u);
    EXPECT_EQ(Text(r.GetSourceTapeName()), "TAPE");
    EXPECT_EQ(r.GetSourceTapeStartTimecode(), 7u);
    EXPECT_EQ(r.GetSourceTapeEndTimecode(), 8u);
    EXPECT_EQ(Str(r.GetCreateUser()), u"creator");
    EXPECT_EQ(Str(r.GetCreateStation()), u"station");
    EXPECT_EQ(r.GetCreateTime(), 10u);
    EXPECT_EQ(Str(r.GetModifyUser()), u"modifier");
    EXPECT_EQ(Str(r.GetModifyStation()), u"");
    EXPECT_EQ(r.GetModifyTime(), 11u);
    EXPECT_EQ(Str(r.GetDeleteStation()), u"gone-from");
    EXPECT_EQ(r.GetDeleteTime(), 12u);
    // Without 0x400 the three links keep their values; the thumbnail device is always
    // taken.
    EXPECT_EQ(Text(r.GetExternalReference()), "kept");
    EXPECT_EQ(r.GetDorvRecordID(), 3u);
    EXPECT_EQ(Text(r.GetThumbnailName()), "kept.jpg");
    EXPECT_EQ(Text(r.GetThumbnailDeviceName()), "THUMBDEV");
    EXPECT_EQ(HiRes(r), (Pairs{{"SRV", "clip"}}));
    EXPECT_FALSE(r.HasAnyPlaceholders());
    EXPECT_FALSE(r.HasAnyLowRes());

    // Bit 0x400 makes Convert take the three links but is not carried into the flags. The result
    // is 0 although a low-res pair is added, so converted pairs set no flag bits of their own.
    r.Convert(18, BaseLegacy(0x0400).Text(404, "PROXY").Text(436, "lo").Get());
    EXPECT_EQ(r.GetFlags(), 0u);
    EXPECT_EQ(Text(r.GetExternalReference()), "EXTREF");
    EXPECT_EQ(r.GetDorvRecordID(), 42u);
    EXPECT_EQ(Text(r.GetThumbnailName()), "thumb.jpg");
    StringA clip;
    ASSERT_TRUE(r.GetLowResClip("PROXY", clip));
    EXPECT_EQ(Text(clip), "lo");

    // Placeholder only: the pair goes to the placeholder list, unsplit.
    r.Convert(19, BaseLegacy(0x0100).Text(304, "A*B").Get());
    EXPECT_FALSE(r.HasAnyHiRes());
    EXPECT_EQ(Placeholders(r), (Pairs{{"A*B", "clip"}}));
    EXPECT_EQ(r.GetFlags(), 0x100u);
}

TEST(VideoClipRecord, ConvertSplitsTwoServers) {
    // A star in the device field means two servers. The clip field is then split the same way, or
    // shared by both if it has no star. With a single server, a star is just part of the clip
    // name, and an empty device gives no pair.
    struct Case {
        const char* device;
        const char* clip;
        Pairs hiRes;
    } cases[] = {
        {"A*B", "one*two", {{"A", "one"}, {"B", "two"}}},
        {"A*B", "both", {{"A", "both"}, {"B", "both"}}},
        {"A", "one*two", {{"A", "one*two"}}},
        {"", "one", {}},
    };
    for (const Case& c : cases) {
        sLegacyVideoClipRecord legacy = BaseLegacy(0).Get();
        // Clears the 32-byte device and the 46-byte clip field. The copies below bring no final
        // zero, so "A" written over "SRV" would otherwise read as "ARV".
        std::memset(legacy.m_bytes + 304, 0, 32 + 46);
        std::memcpy(legacy.m_bytes + 304, c.device, std::strlen(c.device));
        std::memcpy(legacy.m_bytes + 336, c.clip, std::strlen(c.clip));
        CVideoClipRecord r;
        r.Convert(1, legacy);
        EXPECT_EQ(HiRes(r), c.hiRes) << c.device << " " << c.clip;
    }
}

TEST(VideoClipRecord, ConvertStopsTextsAtTheirFieldsEnd) {
    // Every byte set: no text has a zero, so each ends with its field.
    sLegacyVideoClipRecord legacy;
    // With no zero anywhere, a reader that looked only for the end of the text would run on into
    // the following fields.
    std::memset(legacy.m_bytes, 'x', sizeof legacy.m_bytes);
    // Bytes 00 04 00 00 make the flags 0x400. This is needed because the filler would give
    // 0x78787878, in which that bit is clear, and the link texts would not be converted.
    std::memcpy(legacy.m_bytes + 32, "\0\x04\0\0", 4); // the links are present
    CVideoClipRecord r;
    r.Convert(1, legacy);
    EXPECT_EQ(r.GetName().GetLength(), 24);
    EXPECT_EQ(r.GetSourceTapeName().GetLength(), 14);
    EXPECT_EQ(r.GetExternalReference().GetLength(), 48);
    EXPECT_EQ(r.GetThumbnailName().GetLength(), 16);
    // This field is the last in the record, so reading beyond it would leave the record
    // altogether.
    EXPECT_EQ(r.GetThumbnailDeviceName().GetLength(), 32);
    EXPECT_EQ(r.GetDescription().GetLength(), 128);
    EXPECT_EQ(r.GetCreateUser().GetLength(), 32);
    EXPECT_EQ(r.GetDeleteStation().GetLength(), 32);
    StringA device, clip;
    ASSERT_TRUE(r.GetFirstLowResEntry(device, clip));
    EXPECT_EQ(device.GetLength(), 32);
    EXPECT_EQ(clip.GetLength(), 46);
    ASSERT_TRUE(r.GetFirstVideoServer(device, clip));
    EXPECT_EQ(device.GetLength(), 32);
    EXPECT_EQ(clip.GetLength(), 46);
}

TEST(VideoClipIndex, StreamAndDamagedCounts) {
    CVideoClipIndex index;
    sVCCacheEntry entry;
    entry.m_recordId = 5;
    entry.m_name = "A";
    entry.m_changeKey = 3;
    index.Add(entry);
    Bytes bytes = Written([&](CStream& s) { index.Write(s); });
    // In order: the count 1, the record ID 5, the name's length 1 and its single UTF-16 unit 0x41,
    // and the change key 3, 16 bytes in all. An empty index is the count alone.
    EXPECT_EQ(bytes, (Bytes{0x01, 0, 0, 0, 0x05, 0, 0, 0, 0x01, 0, 0x41, 0, 0x03, 0, 0, 0}));
    EXPECT_EQ(Written([&](CStream& s) { CVideoClipIndex().Write(s); }), (Bytes{0, 0, 0, 0}));

    CVideoClipIndex back;
    // Two entries are put in first, so a size of 1 after reading proves that they were replaced.
    back.Add(entry);
    back.Add(entry);
    ASSERT_EQ(ReadError(bytes, [&](CStream& s) { back.Read(s); }), "");
    ASSERT_EQ(back.GetSize(), 1);
    EXPECT_EQ(back[0].m_recordId, 5u);
    EXPECT_EQ(Text(back[0].m_name), "A");
    EXPECT_EQ(back[0].m_changeKey, 3u);

    for (size_t n = 0; n < bytes.size(); ++n) {
        Bytes prefix(bytes.begin(), bytes.begin() + static_cast<long>(n));
        CVideoClipIndex target;
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.Read(s); }), "") << n;
    }

    // Whatever comes first is the count: a huge one sizes nothing, and the entry the
    // bytes hold is kept when the rest fails.
    Bytes huge = bytes;
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    CVideoClipIndex target;
    EXPECT_NE(ReadError(huge, [&](CStream& s) { target.Read(s); }), "");
    EXPECT_EQ(target.GetSize(), 1);
}

TEST(VideoClipIndex, BulkFormMatchesTheEntryForm) {
    // ASCII, ANSI letters, a zero inside, and the longest name the 16-bit count holds.
    CVideoClipIndex index;
    // The length is passed for the name with a zero inside, as a plain literal would end at that
    // zero.
    const StringA names[] = {StringA("Plain"), StringA("Caf\xE9 \x80"), StringA("ab\0cd", 5),
                             StringA('n', 65535), StringA("")};
    DWORD id = 1;
    for (const StringA& name : names) {
        sVCCacheEntry entry;
        entry.m_recordId = id++;
        entry.m_name = name;
        // The ID has already been raised, so entry 1 gets the key 0xA0000002. Key and ID differ in
        // every entry, and a mix-up of the two would show.
        entry.m_changeKey = 0xA0000000 + id;
        index.Add(entry);
    }
    Bytes bulk = Written([&](CStream& s) { index.Write(s); });
    // Builds the same stream from the count and one Write per entry, as the reference for the bulk
    // form.
    Bytes single = Written([&](CStream& s) {
        s.write_uint32(static_cast<DWORD>(index.GetSize()));
        for (const sVCCacheEntry& entry : index)
            Write(s, entry);
    });
    EXPECT_EQ(bulk, single);

    CVideoClipIndex back;
    ASSERT_EQ(ReadError(bulk, [&](CStream& s) { back.Read(s); }), "");
    ASSERT_EQ(back.GetSize(), index.GetSize());
    CMemoryStream stream(single.data(), static_cast<int>(single.size()));
    // Skips the four-byte count, so that the first Read starts at the first entry.
    stream.SeekToPos(4);
    for (INT_PTR i = 0; i < back.GetSize(); ++i) {
        sVCCacheEntry entry;
        Read(stream, entry);
        EXPECT_EQ(back[i].m_recordId, entry.m_recordId);
        EXPECT_EQ(Text(back[i].m_name), Text(entry.m_name)) << i;
        EXPECT_EQ(back[i].m_changeKey, entry.m_changeKey);
    }
    EXPECT_EQ(Text(back[1].m_name), "Caf\xE9 \x80");
    EXPECT_EQ(Text(back[2].m_name), "ab");
    EXPECT_EQ(back[3].m_name.GetLength(), 65535);

    // A longer name, ASCII or not, is refused alike by both forms, not cut.
    for (const StringA& name : {StringA('n', 70000), StringA('\xE9', 65536)}) {
        CVideoClipIndex one;
        sVCCacheEntry entry;
        entry.m_name = name;
        one.Add(entry);
        std::string expected = "[Stream] A text of " + std::to_string(name.GetLength()) +
                               " units is too long to store: the most is 65535.";
        CMemoryStream stream(64, 4096);
        // Nothing is read here: ReadError only catches the error and returns its text, and the
        // writing goes to the stream declared above.
        EXPECT_EQ(ReadError({}, [&](CStream&) { one.Write(stream); }), expected);
        EXPECT_EQ(ReadError({}, [&](CStream&) { Write(stream, entry); }), expected);
    }
}

TEST(VideoClipIndex, ReadingAgainReplacesTheEntries) {
    // Numbers the entries from 1 in the order of the names.
    auto make = [](std::initializer_list<const char*> names) {
        CVideoClipIndex index;
        DWORD id = 0;
        for (const char* name : names) {
            sVCCacheEntry entry;
            entry.m_recordId = ++id;
            entry.m_name = name;
            index.Add(entry);
        }
        return index;
    };
    CVideoClipIndex index = make({"a much longer first name", "second", "third"});
    CVideoClipIndex copy = index; // shares the names' buffers
    // The new names are shorter than the old ones. Reading them into the existing buffers would
    // spoil the copy, which still shares those, so the copy's names are checked as well.
    Bytes two = Written([&](CStream& s) { make({"x", "yy"}).Write(s); });
    ASSERT_EQ(ReadError(two, [&](CStream& s) { index.Read(s); }), "");
    ASSERT_EQ(index.GetSize(), 2);
    EXPECT_EQ(Text(index[0].m_name), "x");
    EXPECT_EQ(Text(index[1].m_name), "yy");
    EXPECT_EQ(Text(copy[0].m_name), "a much longer first name");
    EXPECT_EQ(Text(copy[1].m_name), "second");

    // A read that fails keeps the entries it finished and none of the old ones.
    Bytes cut = Written([&](CStream& s) { make({"p", "q", "r"}).Write(s); });
    // Takes the last byte of the change key of "r". That entry is never finished and is dropped,
    // leaving "p" and "q" where the copy had three older entries.
    cut.resize(cut.size() - 1);
    EXPECT_NE(ReadError(cut, [&](CStream& s) { copy.Read(s); }), "");
    ASSERT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(Text(copy[1].m_name), "q");
}
