/*
 * Covers the 2260-byte session id, the array of such ids and the short message. An id is a fixed
 * layout of two type words, four texts and two numbers that can be taken straight from packet
 * bytes, so offsets, terminators and unused bytes decide what equality may look at. The array cuts
 * raw bytes into whole records and searches by that same equality. Short messages go through a
 * byte stream and back, and a failed read must leave the target name as it was.
 */
#include "kolvane/SessionID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kolvane/ShortMessage.h"
#include "kolvane/support/RecordStreams.h"

namespace {

// Gives each field a value other than zero, so that a change to one of them can show up in a
// comparison. Bytes 204 to 207 have no setter and stay zero.
CSessionID MakeId() {
    CSessionID id;
    id.SetMasterSessionType(2);
    id.SetSecondarySessionType(1);
    id.SetText(1, u"Studio A");
    id.SetText(2, u"Rundown");
    id.SetNumber(1, 42);
    id.SetText(3, u"host-7");
    id.SetNumber(2, -3);
    id.SetText(4, u"Evening News");
    return id;
}

// Writes one UTF-16 unit, low byte first, past the setters. SetText could not place a character
// behind a terminator.
void PutUnit(CSessionID& id, size_t offset, WCHAR c) {
    id.GetData()[offset] = static_cast<BYTE>(c);
    id.GetData()[offset + 1] = static_cast<BYTE>(c >> 8);
}

} // namespace

TEST(SessionID, LayoutAndAccessors) {
    CSessionID zero;
    EXPECT_TRUE(std::all_of(zero.GetData(), zero.GetData() + CSessionID::kSize,
                            [](BYTE b) { return b == 0; }));
    CSessionID id = MakeId();
    const BYTE* d = id.GetData();
    EXPECT_EQ(d[0], 2);
    EXPECT_EQ(d[2], 1);
    EXPECT_EQ(d[4], 'S');
    EXPECT_EQ(d[68], 'R');
    EXPECT_EQ(d[132], 42);
    EXPECT_EQ(d[136], 'h');
    // The number -3 is stored low byte first as FD FF FF FF; its first and last bytes are checked.
    EXPECT_EQ(d[200], 0xFD);
    EXPECT_EQ(d[203], 0xFF);
    // Text 4 starts at 208 and not at 204, because four bytes after number 2 belong to no field.
    EXPECT_EQ(d[208], 'E');
    EXPECT_EQ(Str(id.GetText(4)), u"Evening News");
    EXPECT_EQ(id.GetNumber(2), -3);
    // A text is cut to leave room for its terminator.
    id.SetText(1, std::u16string(40, u'x').c_str());
    EXPECT_EQ(id.GetText(1).GetLength(), 31);
    // Text 1 has 32 units, so 31 of the 40 characters fit and the terminator is unit 31, at byte 4
    // + 62 = 66.
    EXPECT_EQ(d[4 + 62], 0);
}

TEST(SessionID, Equality) {
    struct Case {
        const char* name;
        void (*change)(CSessionID&);
        bool equal;
    };
    // The first five changes must not matter: letter case in texts 2 and 4, the unused bytes, and
    // units behind a terminator. Offset 2258 is the very last unit of text 4. The others each
    // change a value that counts.
    const Case cases[] = {
        {"case of text 2", [](CSessionID& id) { id.SetText(2, u"RUNDOWN"); }, true},
        {"case of text 4", [](CSessionID& id) { id.SetText(4, u"evening news"); }, true},
        {"bytes 204-207", [](CSessionID& id) { std::memset(id.GetData() + 204, 0xAB, 4); }, true},
        {"after text 1's terminator", [](CSessionID& id) { PutUnit(id, 4 + 2 * 20, u'q'); }, true},
        {"after text 4's terminator", [](CSessionID& id) { PutUnit(id, 2258, u'q'); }, true},
        {"master type", [](CSessionID& id) { id.SetMasterSessionType(3); }, false},
        {"secondary type", [](CSessionID& id) { id.SetSecondarySessionType(0); }, false},
        {"number 1", [](CSessionID& id) { id.SetNumber(1, 43); }, false},
        {"number 2", [](CSessionID& id) { id.SetNumber(2, 0); }, false},
        {"text 1", [](CSessionID& id) { id.SetText(1, u"Studio B"); }, false},
        {"text 3", [](CSessionID& id) { id.SetText(3, u"host-8"); }, false},
        {"text 4 longer", [](CSessionID& id) { id.SetText(4, u"Evening News 2"); }, false},
    };
    const CSessionID base = MakeId();
    for (const Case& c : cases) {
        CSessionID other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal) << c.name;
        EXPECT_EQ(base != other, !c.equal) << c.name;
        // Equality must hold the same way with the operands exchanged.
        EXPECT_EQ(other == base, c.equal) << c.name;
    }
}

TEST(SessionID, TextsWithoutTerminatorAreComparedWithinTheirFields) {
    // Whole records of non-zero bytes, as a packet may hold them, kept on the heap so
    // that a read past a record's end is caught.
    std::vector<BYTE> raw(2 * CSessionID::kSize, 0x41);
    CSessionIDArray ids;
    ids.SetFromData(raw.data(), static_cast<DWORD>(raw.size()));
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_TRUE(ids[0] == ids[1]);
    // Without a terminator a text ends with its field: 32 units for text 1 and (2260 - 208) / 2 =
    // 1026 for text 4.
    EXPECT_EQ(ids[0].GetText(1).GetLength(), 32);
    EXPECT_EQ(ids[0].GetText(4).GetLength(), 1026);
    // A text that fills its field ends there: the next field is still compared as its
    // own.
    raw[CSessionID::kSize + 70] = 0x42;
    CSessionIDArray changed;
    // Takes the second record alone. Its byte 70 lies in the second unit of text 2, which begins
    // at 68, so only that text differs from the stored ids.
    changed.SetFromData(raw.data() + CSessionID::kSize, CSessionID::kSize);
    EXPECT_FALSE(ids.IsPresent(changed[0]));
}

TEST(SessionIDArray, SetFromDataTakesWholeRecords) {
    std::vector<BYTE> raw(4521);
    // The bytes repeat every 256, and 2260 is not a multiple of that, so the two records differ
    // and a copy from the wrong offset would be noticed.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<BYTE>(i * 13);
    // The sizes lie on both sides of a record boundary: 4521 bytes give two records with one byte
    // left over, 4519 give one, and 2259 give none.
    for (DWORD n : {4521u, 4519u, 2260u, 2259u, 0u}) {
        CSessionIDArray ids;
        // An id already in the array shows that SetFromData replaces the contents, even when no
        // whole record arrives.
        ids.Add(MakeId());
        ids.SetFromData(raw.data(), n);
        EXPECT_EQ(ids.GetSize(), static_cast<int>(n / 2260)) << n;
        EXPECT_EQ(ids.IsEmpty(), n < 2260) << n;
        if (ids.GetSize() > 0) {
            EXPECT_EQ(std::memcmp(ids.GetData(), raw.data(), n / 2260 * 2260), 0) << n;
        }
    }
}

TEST(SessionIDArray, AddRemoveAndCopy) {
    CSessionID first = MakeId();
    CSessionID second = MakeId();
    // Equal ids that differ where equality does not look.
    std::memset(second.GetData() + 204, 7, 4);
    CSessionID other = MakeId();
    other.SetNumber(1, 1);

    CSessionIDArray ids;
    ids.Add(first);
    ids.Add(other);
    ids.Add(second);
    EXPECT_EQ(ids.GetUpperBound(), 2);
    // Both first and second equal the argument. Only one is removed, the later one, which bytes
    // 204 to 207 make possible to tell apart.
    ids.Remove(first);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0].GetData()[204], 0) << "the later copy goes";
    EXPECT_EQ(std::memcmp(ids[1].GetData(), other.GetData(), CSessionID::kSize), 0);
    EXPECT_TRUE(ids.IsPresent(second));

    CSessionIDArray copy(ids);
    ids.RemoveAll();
    EXPECT_TRUE(ids.IsEmpty());
    EXPECT_EQ(ids.GetUpperBound(), -1);
    EXPECT_EQ(copy.GetSize(), 2);
    // Assigning an array to itself must not empty it before the copy is made.
    copy = copy;
    EXPECT_EQ(copy.GetSize(), 2);
    ids = copy;
    EXPECT_EQ(std::memcmp(ids.GetData(), copy.GetData(), 2 * CSessionID::kSize), 0);
    // The first call removes the one id that matches; the second finds nothing and must leave the
    // other id alone.
    ids.Remove(MakeId());
    ids.Remove(MakeId());
    EXPECT_EQ(ids.GetSize(), 1);
    EXPECT_FALSE(ids.IsPresent(first));
}

TEST(SessionID, SessionTypeTexts) {
    struct Case {
        WORD master;
        WORD secondary;
        const char* text;
    };
    // Some types take no suffix from the secondary type, such as 24 and 1, and 0 with 14 has a
    // text of its own. Secondary 11 reads "(Unknown)" but 99, outside the table, reads "(* Unknown
    // *)"; master types without a name ignore the secondary type.
    const Case cases[] = {
        {2, 1, "Client Rundown Queue (Client)"},
        {0, 11, "Client Master (Unknown)"},
        {0, 0, "Client Master (Logging On)"},
        {0, 14, "Export Monitor"},
        {0, 15, "Client Master (Unknown)"},
        {17, 0, "-- UNKNOWN --"},
        {41, 0, "-- UNKNOWN --"},
        {0xFFFF, 0, "-- UNKNOWN --"},
        {24, 5, "Diviride Queue Diviride Server"},
        {28, 6, "Tape Library Connector (Adminstrator)"},
        {3, 99, "Client Wire Queue (* Unknown *)"},
        {15, 10, "Client Dead Queue (Systems Integration Server)"},
        {1, 3, "Cluster Interlink"},
        {39, 0, "Varovive Monitor Primary Connection"},
        {40, 0, "MOS Export Server Primary Connection"},
    };
    for (const Case& c : cases) {
        CSessionID id;
        id.SetMasterSessionType(c.master);
        id.SetSecondarySessionType(c.secondary);
        EXPECT_EQ(std::string(id.GetSessionType()), c.text) << c.master << "/" << c.secondary;
    }
}

TEST(ShortMessage, NewMessageStreamAndTargetTexts) {
    CShortMessage message;
    EXPECT_EQ(Written([&](CStream& s) { message.WriteStream(s); }),
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0xAD, 0xDE, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    // A new message has target type -1, and a type without a name is shown by its number.
    EXPECT_EQ(std::string(message.GetTargetTypeString()), "(type -1)");
    message.SetTarget(eSMTargetUser, u"jo");
    EXPECT_EQ(std::string(message.GetTargetTypeString()), "User");
    message.SetTarget(eSMTargetGroup, u"desk");
    EXPECT_EQ(std::string(message.GetTargetTypeString()), "Group");
    message.SetTarget(static_cast<eSMTargetType>(7), u"x");
    EXPECT_EQ(std::string(message.GetTargetTypeString()), "(type 7)");
}

TEST(ShortMessage, RoundTripKeepsPersistentFieldsOnly) {
    CShortMessage message;
    message.SetClass(static_cast<eShortMessageClass>(3));
    message.SetTarget(eSMTargetGroup, u"Night Desk");
    message.SetValue(1, u"Flash");
    // Field 6 is not written to streams: it survives the copy below but must be missing after the
    // round trip.
    message.SetValue(6, 5);
    CShortMessage copy(message);
    EXPECT_TRUE(copy.GetFieldStore()->FieldPresent(6)) << "copies keep every field";

    Bytes bytes = Written([&](CStream& s) { message.WriteStream(s); });
    CShortMessage read;
    EXPECT_EQ(ReadError(bytes, [&](CStream& s) { read.ReadStream(s); }), "");
    StringW title;
    EXPECT_TRUE(read.GetValue(1, title));
    EXPECT_EQ(Str(title), u"Flash");
    int six = 0;
    EXPECT_FALSE(read.GetValue(6, six));
    EXPECT_EQ(read.GetClass(), 3);
    EXPECT_EQ(read.GetTargetType(), eSMTargetGroup);
    EXPECT_EQ(Str(read.GetTargetName()), u"Night Desk");
}

TEST(ShortMessage, BadStreamsFailAndLeaveTheMessage) {
    CShortMessage message;
    message.SetValue(1, u"Flash");
    message.SetTarget(eSMTargetUser, u"jo");
    Bytes bytes = Written([&](CStream& s) { message.WriteStream(s); });
    // Tries each cut from an empty stream to one byte short of the whole.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CShortMessage target;
        // A target set beforehand shows whether a read that fails halfway has already overwritten
        // it.
        target.SetTarget(eSMTargetGroup, u"kept");
        EXPECT_NE(ReadError(Bytes(bytes.begin(), bytes.begin() + n),
                            [&](CStream& s) { target.ReadStream(s); }),
                  "")
            << n;
        EXPECT_EQ(Str(target.GetTargetName()), u"kept") << n;
    }
    Bytes later = bytes;
    // The low byte of the version goes from 0 to 1, which turns 1.00 into 1.01, newer than the
    // reader accepts.
    later[0] = 0x01;
    CShortMessage target;
    EXPECT_EQ(ReadError(later, [&](CStream& s) { target.ReadStream(s); }),
              "Invalid object version found.  Object=[CShortMessage], version found=1.01, max "
              "supported version=1.00");
}
