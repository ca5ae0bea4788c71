/*
 * Tests CFileStream, which works on a cached window of 65536 bytes of the file. Reads and writes
 * go to that window; its changes reach the disk when a write runs on into the next window or on
 * Flush, while closing drops them. OnDisk reads the file separately from the stream, so comparing
 * both shows which bytes have been written at a given moment. Requests outside the file must raise
 * a chained exception and leave the position alone.
 */
#include "tavrel/FileStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/LastError.h"
#include "support/TempFolder.h"
#include "tavrel/ChainedException.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string ChainedMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (CChainedException* e) {
        // This text joins the whole chain: the stream's own message, then the system's reason on a
        // new line, as the refused write below shows.
        std::string text(e->BuildMessageString());
        e->Delete();
        return text;
    }
    // The marker differs from the messages expected below, so a missing exception shows up in the
    // comparison.
    return "<nothing thrown>";
}

Bytes Pattern(size_t size, unsigned seed = 0) {
    Bytes bytes(size);
    // The pattern repeats every 253 bytes, and 65536 leaves 9 over, so the same offset in two
    // neighbouring windows holds different bytes and mixing them up is noticed.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 31 + seed) % 253);
    return bytes;
}

class FileStreamTest : public ::testing::Test {
protected:
    // Opens path for reading and writing, creating it when missing.
    void OpenReadWrite(CFileStream& stream) {
        ASSERT_TRUE(stream.Open(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL));
    }
    Bytes OnDisk() const { return ReadAllBytes(m_path); }

    TempFolder m_folder;
    // Must stay below m_folder: members are initialised in the order of declaration, and this one
    // uses the folder.
    std::string m_path = m_folder.Path("stream.bin");
};

} // namespace

TEST_F(FileStreamTest, WritesReachTheDiskAtTheWindowBoundaryAndAtFlush) {
    Bytes data = Pattern(100000);
    CFileStream stream;
    OpenReadWrite(stream);
    EXPECT_EQ(std::string(stream.GetFilename()), m_path);
    stream.Write(data.data(), 100000);
    // The size already counts the 34464 bytes that so far exist only in the second window.
    EXPECT_EQ(stream.GetSize(), 100000u);
    // Only the first window has been written back so far.
    EXPECT_EQ(OnDisk(), Bytes(data.begin(), data.begin() + 65536));
    stream.Flush();
    EXPECT_EQ(OnDisk(), data);
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());

    // Read back across the boundary after reopening.
    CFileStream again;
    OpenReadWrite(again);
    EXPECT_EQ(again.GetSize(), 100000u);
    // Four bytes from 65534 take two from each window, and the lowest address supplies the lowest
    // byte of the number.
    again.SeekToPos(65534);
    DWORD across = 0;
    again.read_uint32(across);
    EXPECT_EQ(across, static_cast<DWORD>(data[65534] | data[65535] << 8 | data[65536] << 16 |
                                         data[65537] << 24));
    again.SeekToPos(0);
    Bytes back(100000);
    again.Read(back.data(), 100000);
    EXPECT_EQ(back, data);
    EXPECT_TRUE(again.IsEOF());
}

TEST_F(FileStreamTest, ClosingWithoutFlushLeavesTheFileUnchanged) {
    Bytes original = Pattern(20, 5);
    WriteAllBytes(m_path, original);
    {
        CFileStream stream;
        OpenReadWrite(stream);
        stream.Write(Pattern(10, 9).data(), 10);
        // Moving and reading inside the window does not write it back either.
        stream.SeekToPos(0);
        BYTE first[4];
        stream.Read(first, 4);
        stream.Close();
    }
    EXPECT_EQ(OnDisk(), original);
    {
        CFileStream destroyed;
        OpenReadWrite(destroyed);
        // There is no Close here; the destructor has to drop the four bytes in the same way.
        destroyed.write_uint32(0xFFFFFFFF);
    }
    EXPECT_EQ(OnDisk(), original);
}

TEST_F(FileStreamTest, AWriteAcrossTheBoundaryWritesTheFirstWindowBack) {
    Bytes original = Pattern(70000);
    WriteAllBytes(m_path, original);
    CFileStream stream;
    OpenReadWrite(stream);
    stream.SeekToPos(65530);
    Bytes block(12, 0xEE);
    // Bytes 65530 to 65535 complete the first window, which is written back as the write goes on
    // to 65536.
    stream.Write(block.data(), 12);
    EXPECT_EQ(stream.GetCurrentPos(), 65542u);

    Bytes expected = original;
    std::fill(expected.begin() + 65530, expected.begin() + 65536, 0xEE);
    EXPECT_EQ(OnDisk(), expected); // the second window's 6 bytes are still cached
    stream.Flush();
    std::fill(expected.begin() + 65536, expected.begin() + 65542, 0xEE);
    EXPECT_EQ(OnDisk(), expected);
}

TEST_F(FileStreamTest, RangeChecksKeepThePosition) {
    WriteAllBytes(m_path, Pattern(1000));
    CFileStream stream;
    OpenReadWrite(stream);
    stream.SeekToPos(999);
    BYTE one = 0;
    stream.Read(&one, 1);
    EXPECT_EQ(one, Pattern(1000)[999]);
    // The read moved to 1000, so step back to leave exactly one byte for a request of two.
    stream.SeekToPos(999);
    BYTE two[2];
    EXPECT_EQ(ChainedMessage([&] { stream.Read(two, 2); }),
              "[File Stream] Read request would pass the end of the file");
    EXPECT_EQ(stream.GetCurrentPos(), 999u);

    // A position equal to the size is allowed; 1001 is the first one refused.
    stream.SeekToPos(1000);
    EXPECT_EQ(ChainedMessage([&] { stream.SeekToPos(1001); }),
              "[File Stream] Seek request to a position beyond the end of the file");
    EXPECT_EQ(ChainedMessage([&] { stream.Skip(1); }),
              "[File Stream] skip would pass past the end of the file");
    // From 1000 this would land at -1. The Skip(-1000) after it reaches 0 only if the refused
    // calls left the position at 1000.
    EXPECT_EQ(ChainedMessage([&] { stream.Skip(-1001); }),
              "[File Stream] skip would pass past the end of the file");
    stream.Skip(-1000);
    EXPECT_EQ(stream.GetCurrentPos(), 0u);
}

TEST_F(FileStreamTest, SetEndOfStreamCutsTheFile) {
    WriteAllBytes(m_path, Pattern(1000));
    CFileStream stream;
    OpenReadWrite(stream);
    stream.SeekToPos(10);
    // The file is cut at the current position and at once, without a Flush.
    stream.SetEndOfStream();
    EXPECT_EQ(stream.GetSize(), 10u);
    EXPECT_EQ(OnDisk(), Pattern(10));
}

TEST_F(FileStreamTest, OpenReportsAMissingFileAndStaysClosed) {
    CFileStream stream;
    // Cleared first, so that the code checked below comes from this Open.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(stream.Open(m_folder.Path("missing.bin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.GetFilename().GetLength(), 0);
}

TEST_F(FileStreamTest, AFailedWriteBackKeepsTheWindowModified) {
    WriteAllBytes(m_path, Pattern(100));
    CFileStream stream;
    // Opened for reading only: the write below still succeeds in the window, and the refusal comes
    // when the window goes to disk.
    ASSERT_TRUE(stream.Open(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL));
    stream.write_uint32(0);
    const std::string refused = "[File Stream] Unable to write to file\nAccess is denied.\r\n";
    EXPECT_EQ(ChainedMessage([&] { stream.Flush(); }), refused);
    // If the failed Flush had marked the window as written, this one would have nothing to do and
    // would not throw.
    EXPECT_EQ(ChainedMessage([&] { stream.Flush(); }), refused); // tried again
    EXPECT_EQ(OnDisk(), Pattern(100));
}

TEST_F(FileStreamTest, DetachHandleGivesBackAnOpenHandle) {
    CFileStream stream;
    OpenReadWrite(stream);
    stream.write_uint16(0x4241);
    // The size is read through the bare handle below, so the two bytes must be in the file before
    // the handle leaves the stream.
    stream.Flush();
    HANDLE file = stream.DetachHandle();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(GetFileSize(file, nullptr), 2u);
    // Once detached, the handle is the caller's to close.
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FileStreamTest, EveryTruncatedPrefixOfARecordFailsCleanly) {
    Bytes record;
    {
        CFileStream writer;
        OpenReadWrite(writer);
        writer.write_uint32(256);
        writer.Write(u"twenty units of text");
        CStringArray strings;
        strings.Add("one");
        strings.Add("two");
        writer.Write(strings);
        writer.write_uint64(42);
        writer.Flush();
        // Taken after the Flush, as OnDisk sees only what was written back. The writer's scope
        // ends before the loop rewrites the same file.
        record = OnDisk();
    }
    // Reads the fields in the order they were written above.
    auto readRecord = [](CStream& s) {
        DWORD version;
        StringW text;
        CStringArray strings;
        ULONGLONG value;
        s.read_uint32(version);
        s.Read(text);
        s.Read(strings);
        s.read_uint64(value);
    };
    // The loop includes the full length, the only one that must read through. A shorter prefix has
    // to end in the range error, whichever field the cut falls in.
    for (size_t length = 0; length <= record.size(); ++length) {
        WriteAllBytes(m_path, Bytes(record.begin(), record.begin() + length));
        CFileStream reader;
        OpenReadWrite(reader);
        if (length == record.size())
            readRecord(reader);
        else
            EXPECT_EQ(ChainedMessage([&] { readRecord(reader); }),
                      "[File Stream] Read request would pass the end of the file")
                << "prefix of " << length << " bytes";
    }
}
