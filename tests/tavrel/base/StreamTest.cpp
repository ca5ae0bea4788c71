/*
 * Pins down the byte format of the stream classes and how they fail. Typed values are written to
 * memory streams and compared with literal bytes, then literal bytes are read back and compared
 * with values, so a mistake made alike in reader and writer still shows. Failures arrive as
 * chained exceptions thrown by pointer, which a helper turns into their message text for
 * comparison. A stream has one position shared by reading and writing, so a test that reads what
 * it has just written must seek back to 0 first. The last tests record the size of each low-level
 * write to check how copies are cut into pieces.
 */
#include "tavrel/Stream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/File.h"
#include "platform/HostSettings.h"
#include "support/TempFolder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Contents(const CMemoryStream& stream) {
    // Takes the bytes from the start of the buffer up to the stream's size and does not move the
    // stream's position, so it can be called at any point.
    const auto* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return Bytes(data, data + stream.GetSize());
}

Bytes Written(const std::function<void(CStream&)>& write) {
    // A new stream for each call, so the result holds only what this one action wrote.
    CMemoryStream stream(16, 16);
    write(stream);
    return Contents(stream);
}

// The message of the chained exception that action throws.
std::string ChainedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (CChainedException* e) {
        // The text has to be copied out before Delete, because the exception object is gone
        // afterwards. An exception of another type passes through and fails the test by itself.
        std::string text(e->BuildMessageString());
        e->Delete();
        return text;
    }
    // A marker no real message equals, so an action that wrongly succeeds fails the comparison and
    // shows why.
    return "<nothing thrown>";
}

// The most memory the process has held so far, in bytes.
long PeakMemory() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes. It is a high-water mark that never falls, so
    // it also counts whatever earlier tests in the same process used.
    return usage.ru_maxrss * 1024L;
}

const std::string kReadPastEnd = "[Memory Stream] Read past end of buffer";

// Logs the size of every primitive write.
class RecordingStream : public CMemoryStream {
public:
    RecordingStream() : CMemoryStream(0, 4096) {}
    std::vector<DWORD> m_writes;

protected:
    void InternalWrite(const void* data, DWORD count) override {
        // Recorded before the base class stores the data, so an attempt that throws would be
        // listed too.
        m_writes.push_back(count);
        CMemoryStream::InternalWrite(data, count);
    }
};

// The sixteen bytes are all different, so a field stored in the wrong byte order or place cannot
// go unnoticed.
constexpr GUID kGuid = {
    0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

} // namespace

TEST(Stream, TypedValuesHaveTheirStoredBytes) {
    struct Case {
        const char* name;
        std::function<void(CStream&)> write;
        Bytes bytes;
    };
    // Wide text is a 16-bit count of units, then the units, low byte first, with no terminator:
    // "ab" gives 02 00, 61 00, 62 00. A null pointer is stored like empty text. 8-bit text is
    // converted first, so byte 0x80 becomes the euro sign 0x20AC, stored as AC 20. CSize keeps
    // only the low 16 bits of each member, while CPoint and CRect keep 32.
    const Case cases[] = {
        {"wide text ab", [](CStream& s) { s.Write(u"ab"); }, {0x02, 0x00, 0x61, 0x00, 0x62, 0x00}},
        {"empty wide text", [](CStream& s) { s.Write(u""); }, {0x00, 0x00}},
        {"null wide text",
         [](CStream& s) { s.Write(static_cast<const WCHAR*>(nullptr)); },
         {0x00, 0x00}},
        {"8-bit text through code page 1252",
         [](CStream& s) { s.Write("a\xE9\x80"); },
         {0x03, 0x00, 0x61, 0x00, 0xE9, 0x00, 0xAC, 0x20}},
        {"CSize cut to 16 bits",
         [](CStream& s) { s.Write(CSize(-1, 2)); },
         {0xFF, 0xFF, 0x02, 0x00}},
        {"CPoint",
         [](CStream& s) { s.Write(CPoint(-1, 2)); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00}},
        {"CRect",
         [](CStream& s) { s.Write(CRect(1, -2, 0x01020304, 4)); },
         {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 4, 0, 0, 0}},
        {"GUID",
         [](CStream& s) { s.Write(kGuid); },
         {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
          0x10}},
        {"bools",
         [](CStream& s) {
             // Each bool takes a single byte.
             s.write_bool(true);
             s.write_bool(false);
         },
         {0x01, 0x00}},
        {"integers",
         [](CStream& s) {
             // Integers go low byte first with no padding between them: 0x1234 becomes 34 12, and
             // -2 becomes FE, FE FF and so on, by width.
             s.write_uint8(0xAB);
             s.write_int8(-2);
             s.write_WORD(0x1234);
             s.write_int16(-2);
             s.write_DWORD(0x01020304);
             s.write_int32(-2);
             s.write_uint64(0x0102030405060708ull);
             s.write_int64(-2);
         },
         {0xAB, 0xFE, 0x34, 0x12, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01,
          0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
          0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"raw 8-bit text",
         [](CStream& s) { s.WriteStringRaw("abc"), s.WriteStringRaw("xyz", 1); },
         {0x61, 0x62, 0x63, 0x78}},
        {"raw wide text",
         [](CStream& s) { s.WriteStringRaw(u"ab"), s.WriteStringRaw(u"xyz", 1); },
         {0x61, 0x00, 0x62, 0x00, 0x78, 0x00}},
        {"string array",
         [](CStream& s) {
             // An array is a 32-bit element count followed by its texts, each with its own 16-bit
             // count. The empty second text still takes two bytes, 00 00.
             CStringArray a;
             a.Add("a");
             a.Add("");
             s.Write(a);
         },
         {0x02, 0, 0, 0, 0x01, 0x00, 0x61, 0x00, 0x00, 0x00}},
        {"wide string array",
         [](CStream& s) {
             CArray<StringW, const WCHAR*> a;
             a.Add(u"b");
             s.Write(a);
         },
         {0x01, 0, 0, 0, 0x01, 0x00, 0x62, 0x00}},
        {"byte array",
         [](CStream& s) {
             // Bytes follow the 32-bit count directly, with nothing between them.
             CByteArray a;
             a.Add(7);
             a.Add(8);
             s.Write(a);
         },
         {0x02, 0, 0, 0, 7, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.write), c.bytes) << c.name;
}

TEST(Stream, ReadsGiveBackTheStoredValues) {
    // Four bytes feed the size, one the first bool, two the count of an empty text, and the last
    // one the second bool.
    BYTE bytes[] = {0xFF, 0xFF, 0x02, 0x00, 0x07, 0x00, 0x00, 0x00};
    CMemoryStream stream(bytes, sizeof bytes);
    CSize size;
    stream.Read(size);
    // The 16-bit members are read as unsigned, so a -1 written by CSize comes back as 65535.
    // Negative sizes do not survive the round trip.
    EXPECT_EQ(size, CSize(65535, 2));
    bool flag = false;
    stream.read_bool(flag);
    // The byte was 7: a value other than 1 also reads as true.
    EXPECT_TRUE(flag);
    StringW empty(u"not empty");
    stream.Read(empty);
    // The old contents must be replaced even though the stored text is empty.
    EXPECT_TRUE(empty.IsEmpty());
    stream.read_bool(flag);
    EXPECT_FALSE(flag);

    BYTE guidBytes[] = {0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07,
                        0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};
    CMemoryStream guidStream(guidBytes, sizeof guidBytes);
    GUID guid = {};
    guidStream.Read(guid);
    EXPECT_EQ(guid, kGuid);
    // The hash of a GUID is its first 32-bit field.
    EXPECT_EQ(HashKey(guid), 0x01020304u);
}

TEST(Stream, WideTextKeepsInnerZerosOnReadAndRefusesTextsItsCountCannotHold) {
    // The count says three units, and the middle one is zero. A reader that looked for a
    // terminator would stop after "a".
    BYTE inner[] = {0x03, 0x00, 0x61, 0x00, 0x00, 0x00, 0x62, 0x00};
    CMemoryStream in(inner, sizeof inner);
    StringW text;
    in.Read(text);
    ASSERT_EQ(text.GetLength(), 3);
    EXPECT_EQ(text.GetAt(2), u'b');

    // The longest text the 16-bit count holds comes back whole.
    std::u16string longest(65535, u'x');
    CMemoryStream stream(0, 65536);
    stream.Write(longest.c_str());
    // Writing left the position at the end, so reading without the seek would find nothing.
    stream.SeekToPos(0);
    StringW back;
    stream.Read(back);
    EXPECT_EQ(back.GetLength(), 65535);

    // A longer one throws, naming its length, before anything is written: every writer of
    // the form, the 8-bit ones through the ANSI code page too.
    const std::string tooLong =
        "[Stream] A text of 65536 units is too long to store: the most is 65535.";
    // One unit more than a 16-bit count can express. Cut to 16 bits, 65536 would be stored as 0.
    std::u16string wide(65536, u'y');
    std::string narrow(200000, 'n');
    // An array whose second text is too long writes none of itself, not even its count.
    CStringArray strings;
    strings.Add("short");
    strings.Add(std::string(65536, 's').c_str());
    CArray<StringA, const char*> narrowStrings;
    narrowStrings.Add("short");
    narrowStrings.Add(std::string(65536, 's').c_str());
    CArray<StringW, const WCHAR*> wideStrings;
    wideStrings.Add(u"short");
    wideStrings.Add(wide.c_str());
    // The short first element matters in the array cases: a writer that checked each text only
    // when its turn came would already have stored the count and "short".
    const std::function<void(CStream&)> writes[] = {
        [&](CStream& s) { s.Write(wide.c_str()); },
        [&](CStream& s) { s.Write(strings); },
        [&](CStream& s) { s.Write(narrowStrings); },
        [&](CStream& s) { s.Write(wideStrings); },
    };
    for (const auto& write : writes) {
        CMemoryStream out(0, 4096);
        EXPECT_EQ(ChainedMessage([&] { write(out); }), tooLong);
        // Nothing at all may be stored, since a half-written value would leave the stream
        // unreadable from there on.
        EXPECT_EQ(out.GetSize(), 0u);
    }
    CMemoryStream out(0, 4096);
    EXPECT_EQ(ChainedMessage([&] { out.Write(narrow.c_str()); }),
              "[Stream] A text of 200000 units is too long to store: the most is 65535.");
    EXPECT_EQ(out.GetSize(), 0u);
    // An array's 8-bit texts are measured in units, not bytes: 65,535 characters of two
    // bytes each in a double-byte code page are stored whole.
    const UINT saved = GetACP();
    // Code page 932 is a Japanese one in which a character takes one or two bytes. The setting
    // belongs to the whole process, so the old value is put back once the write is done.
    ASSERT_TRUE(SetAnsiCodePage(932));
    std::string doubled;
    // The pair 82 A0 is a single character there, so the text is 131070 bytes long but only 65535
    // units, the most that is allowed.
    for (int i = 0; i < 65535; ++i)
        doubled += "\x82\xA0";
    CStringArray japanese;
    japanese.Add(doubled.c_str());
    CMemoryStream kept(0, 65536);
    kept.Write(japanese);
    SetAnsiCodePage(saved);
    // Four bytes of array count, two of text count and 131070 of text make 131076.
    EXPECT_EQ(kept.GetSize(), 4u + 2u + 2u * 65535u);

    // A zero unit still ends the text, however long what follows.
    std::u16string stopped = u"ab" + std::u16string(1, u'\0') + std::u16string(70000, u'z');
    // Only the two units before the zero count. Measuring the full 70003 would throw instead.
    EXPECT_EQ(Written([&](CStream& s) { s.Write(stopped.c_str()); }),
              (Bytes{0x02, 0x00, 'a', 0x00, 'b', 0x00}));
}

TEST(Stream, CountsThatTheDataCannotHoldFailBeforeAnythingIsBuilt) {
    // Wide string: 10 units announced, 6 bytes left.
    BYTE shortText[] = {0x0A, 0x00, 1, 2, 3, 4, 5, 6};
    // Ten units need 20 bytes and only 6 are left, so the read must fail on the count alone.
    CMemoryStream textStream(shortText, sizeof shortText);
    StringW text(u"old");
    EXPECT_EQ(ChainedMessage([&] { textStream.Read(text); }), kReadPastEnd);
    // The target does not keep "old" after a failed read: callers find it empty, neither unchanged
    // nor half filled.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(textStream.GetCurrentPos(), 2u); // after the last complete primitive

    // Counts near 4 G would otherwise size the target before the read fails.
    BYTE hugeCount[] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    // The count reads as 4294967295 with three bytes behind it. It has to be checked against the
    // remaining data before the array is given a size.
    CMemoryStream bytesStream(hugeCount, sizeof hugeCount);
    CByteArray bytes;
    bytes.Add(9);
    EXPECT_EQ(ChainedMessage([&] { bytesStream.Read(bytes); }), kReadPastEnd);
    // The element added beforehand is gone as well, so a failed read leaves an empty array.
    EXPECT_EQ(bytes.GetSize(), 0);
    // Memory sized from the count would be close to 4 GB, far above this limit of 1 GB.
    EXPECT_LT(PeakMemory(), 1L << 30) << "the byte array was sized from the count";

    // The same bytes serve again, since text arrays start with the same 32-bit count.
    CMemoryStream arrayStream(hugeCount, sizeof hugeCount);
    CStringArray strings;
    strings.Add("old");
    EXPECT_EQ(ChainedMessage([&] { arrayStream.Read(strings); }), kReadPastEnd);
    EXPECT_EQ(strings.GetSize(), 0);

    CMemoryStream wideStream(hugeCount, sizeof hugeCount);
    CArray<StringW, const WCHAR*> wide;
    EXPECT_EQ(ChainedMessage([&] { wideStream.Read(wide); }), kReadPastEnd);
    EXPECT_EQ(wide.GetSize(), 0);
}

namespace {

// One record with every typed field.
void WriteEverything(CStream& s) {
    // The order and widths here must match ReadAndCheckEverything step for step, because the
    // stream stores no type marks. A new field has to be added to both functions at the same
    // place.
    s.write_uint32(257);
    s.write_uint8(1);
    s.write_int8(-1);
    s.write_uint16(0xBEEF);
    s.write_int16(-3);
    s.write_int32(-4);
    s.write_uint64(0x1122334455667788ull);
    s.write_int64(-5);
    s.write_bool(true);
    s.Write(u"wide");
    s.Write("narrow");
    s.Write(CSize(3, 4));
    s.Write(CPoint(-5, 6));
    s.Write(CRect(1, 2, 3, 4));
    s.Write(kGuid);
    CStringArray strings;
    strings.Add("x");
    strings.Add("yz");
    s.Write(strings);
    CArray<StringA, const char*> narrow;
    narrow.Add("n");
    s.Write(narrow);
    CArray<StringW, const WCHAR*> wide;
    wide.Add(u"w");
    wide.Add(u"");
    s.Write(wide);
    CByteArray bytes;
    bytes.Add(0x55);
    bytes.Add(0xAA);
    s.Write(bytes);
}

// The reads come first and the checks after them. On a cut-off record a read throws out of the
// function before a check runs, so the plain variables left without a value are never looked at.
void ReadAndCheckEverything(CStream& s) {
    DWORD u32;
    BYTE u8;
    signed char i8;
    WORD u16;
    SHORT i16;
    LONG i32;
    ULONGLONG u64;
    LONGLONG i64;
    bool flag;
    StringW wide;
    CString narrow;
    CSize size;
    CPoint point;
    CRect rect;
    GUID guid;
    CStringArray strings;
    CArray<StringA, const char*> narrowArray;
    CArray<StringW, const WCHAR*> wideArray;
    CByteArray bytes;
    s.read_uint32(u32);
    s.read_uint8(u8);
    s.read_int8(i8);
    s.read_uint16(u16);
    s.read_int16(i16);
    s.read_int32(i32);
    s.read_uint64(u64);
    s.read_int64(i64);
    s.read_bool(flag);
    s.Read(wide);
    s.Read(narrow);
    s.Read(size);
    s.Read(point);
    s.Read(rect);
    s.Read(guid);
    s.Read(strings);
    s.Read(narrowArray);
    s.Read(wideArray);
    s.Read(bytes);
    EXPECT_EQ(u32, 257u);
    EXPECT_EQ(u8, 1);
    EXPECT_EQ(i8, -1);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i16, -3);
    EXPECT_EQ(i32, -4);
    EXPECT_EQ(u64, 0x1122334455667788ull);
    EXPECT_EQ(i64, -5);
    EXPECT_TRUE(flag);
    EXPECT_TRUE(wide == u"wide");
    EXPECT_EQ(std::string(narrow), "narrow");
    EXPECT_EQ(size, CSize(3, 4));
    EXPECT_EQ(point, CPoint(-5, 6));
    EXPECT_EQ(rect, CRect(1, 2, 3, 4));
    EXPECT_EQ(guid, kGuid);
    // The sizes are asserted before indexing, so a wrong size ends this function instead of
    // reading past an array.
    ASSERT_EQ(strings.GetSize(), 2);
    EXPECT_EQ(std::string(strings[1]), "yz");
    ASSERT_EQ(narrowArray.GetSize(), 1);
    EXPECT_EQ(std::string(narrowArray[0]), "n");
    ASSERT_EQ(wideArray.GetSize(), 2);
    EXPECT_TRUE(wideArray[0] == u"w");
    EXPECT_TRUE(wideArray[1].IsEmpty());
    ASSERT_EQ(bytes.GetSize(), 2);
    EXPECT_EQ(bytes[1], 0xAA);
    // Reader and writer must agree on the total length too, with no byte left over.
    EXPECT_TRUE(s.GetCurrentPos() == s.GetSize());
}

} // namespace

TEST(Stream, EveryTruncatedPrefixOfARecordFailsCleanly) {
    Bytes record = Written(WriteEverything);
    {
        // The complete record has to read correctly first. Otherwise the failures expected below
        // could come from the record itself rather than from the cut.
        CMemoryStream whole(record.data(), static_cast<int>(record.size()));
        ReadAndCheckEverything(whole);
    }
    // Runs from an empty stream to one that lacks just the last byte, so the cut falls inside each
    // field and between fields. Each one must give the same message, wherever it lands.
    for (size_t length = 0; length < record.size(); ++length) {
        CMemoryStream prefix(record.data(), static_cast<int>(length));
        EXPECT_EQ(ChainedMessage([&] { ReadAndCheckEverything(prefix); }), kReadPastEnd)
            << "prefix of " << length << " bytes";
        // A failed read may stop early but must not move the position beyond the data.
        EXPECT_LE(prefix.GetCurrentPos(), length);
    }
}

namespace {

// A record that knows two versions: 1.00 holds a, 1.01 adds b.
struct VersionedRecord {
    // The high byte is the major version and the low byte the minor one: 257 is 0x0101, shown as
    // 1.01, and 256 is 1.00.
    static constexpr DWORD kNewest = 257;
    DWORD a = 0;
    DWORD b = 0;

    void Write(CStream& s) const {
        s.write_uint32(kNewest);
        s.write_uint32(a);
        s.write_uint32(b);
    }
    void Read(CStream& s) {
        DWORD version;
        s.read_uint32(version);
        // Checked before another field is read, because the layout that follows depends on the
        // version.
        if (version < 256 || version > kNewest)
            ThrowInvalidVersionException("Test Record", version, kNewest);
        s.read_uint32(a);
        // An older record has no b, and the object may be reused after a newer one, so the old
        // value must not remain.
        b = 0;
        if (version >= 257)
            s.read_uint32(b);
    }
};

} // namespace

TEST(Stream, VersionedRecordsAcceptTheirRangeAndNameTheRest) {
    VersionedRecord written{7, 8};
    CMemoryStream stream(0, 64);
    written.Write(stream);
    stream.SeekToPos(0);
    VersionedRecord read;
    read.Read(stream);
    EXPECT_EQ(read.a, 7u);
    EXPECT_EQ(read.b, 8u);

    // Version bytes 00 01 make 256, followed by a = 5 and nothing for b.
    BYTE older[] = {0x00, 0x01, 0, 0, 5, 0, 0, 0};
    CMemoryStream olderStream(older, sizeof older);
    // Goes into the same object, which still holds b = 8 from the first read. That shows the field
    // is reset.
    read.Read(olderStream);
    EXPECT_EQ(read.a, 5u);
    EXPECT_EQ(read.b, 0u);

    struct Rejected {
        DWORD version;
        const char* shown;
    };
    // One below and one above the accepted range. 255 is major 0, minor 255; 258 is major 1, minor
    // 2, shown with two digits as 1.02.
    for (Rejected r : {Rejected{255, "0.255"}, Rejected{258, "1.02"}}) {
        CMemoryStream s(0, 16);
        s.write_uint32(r.version);
        s.SeekToPos(0);
        EXPECT_EQ(
            ChainedMessage([&] { read.Read(s); }),
            std::string("Invalid object version found.  Object=[Test Record], version found=") +
                r.shown + ", max supported version=1.01");
    }
}

TEST(Stream, CopyFromStreamMovesPiecesOfAtMost4096Bytes) {
    CMemoryStream source(0, 10000);
    for (int i = 0; i < 10000; ++i)
        source.write_uint8(static_cast<BYTE>(i * 7));
    source.SeekToPos(0);
    RecordingStream target;
    target.CopyFromStream(source, 10000);
    // 4096 + 4096 + 1808 = 10000: full pieces first, then the rest.
    EXPECT_EQ(target.m_writes, (std::vector<DWORD>{4096, 4096, 1808}));
    EXPECT_EQ(Contents(target), Contents(source));
    // The source now stands at its end, so asking for one more byte must fail.
    EXPECT_EQ(ChainedMessage([&] { target.CopyFromStream(source, 1); }), kReadPastEnd);
}

TEST(Stream, CopiesFromAFileHandleIn16KPiecesAndReportsShortReads) {
    TempFolder folder;
    std::string path = folder.Path("source.bin");
    Bytes data(40000);
    // The pattern repeats every 251 bytes, which does not divide 16384, so a piece copied twice or
    // in the wrong order changes the contents.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<BYTE>(i % 251);
    WriteAllBytes(path, data);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    DWORD ignored = 0;
    BYTE first[10];
    // Moves the handle ten bytes forward, to prove that the copy below goes back to the start.
    ASSERT_TRUE(ReadFile(file, first, sizeof first, &ignored, nullptr));
    RecordingStream whole;
    whole.CopyEntireFile(file); // from the start, wherever the handle stood
    // 16384 + 16384 + 7232 = 40000.
    EXPECT_EQ(whole.m_writes, (std::vector<DWORD>{16384, 16384, 7232}));
    EXPECT_EQ(Contents(whole), data);

    // Ten bytes remain and twenty are asked for, so the file ends in the middle of the copy.
    SetFilePointer(file, 39990, nullptr, FILE_BEGIN);
    CMemoryStream part(0, 64);
    EXPECT_EQ(ChainedMessage([&] { part.CopyFromFile(file, 20); }),
              "[Stream] I/O error reading data from Win32 file handle\nReached the end of the "
              "file.\r\n");
    CloseHandle(file);
    // The handle was closed just above on purpose. The system's own error text must appear after
    // the stream's line.
    EXPECT_EQ(ChainedMessage([&] { part.CopyEntireFile(file); }),
              "[Stream] I/O error reading data from Win32 file handle\nThe handle is invalid.\r\n");
}
