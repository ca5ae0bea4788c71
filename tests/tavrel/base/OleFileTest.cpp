/*
 * Exercises compound files through COleFile and COleStream, from creation to reopening. Data
 * passes through three stages: a stream's window, the storage when the window changes or Flush is
 * called, and the file on disk at Commit. The tests stop at different stages to show what survives
 * each one. Results are read back through the same classes, as raw file bytes, or through libgsf
 * as an independent reader and writer. The remaining tests cover error texts, sharing and the
 * translation of open flags.
 */
#include "tavrel/OleFile.h"

#include <gtest/gtest.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/StructuredStorage.h"
#include "support/TempFolder.h"
#include "tavrel/ChainedException.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr GUID kClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
// The class id as a compound file stores it.
constexpr guint8 kClassBytes[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                    1,    2,    3,    4,    5,    6,    7,    8};

// Long enough to cross the 64 KB window three times.
Bytes Pattern(size_t size, int seed) {
    // The multiplier alone would repeat every 256 bytes; the shifted index makes neighbouring
    // blocks differ. With seed 1, byte 0 is 1 and byte 256 is 0. Different seeds keep the contents
    // of different streams apart.
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = BYTE((i * 131 + seed) ^ (i >> 8));
    return bytes;
}

// The chained exception `body` raises: this level's message and the inner one's, or
// empty texts when nothing is thrown.
struct Failure {
    std::string message;
    std::string inner;
};
// Exceptions arrive as pointers and must be released with Delete, so both texts are copied into
// strings first. An inner exception of another type leaves `inner` empty, and anything that is not
// a CChainedException passes through to the test framework.
template <class F> Failure FailureOf(F body) {
    try {
        body();
    } catch (CChainedException* e) {
        Failure f{static_cast<const char*>(e->GetMessage()), ""};
        if (auto* inner = dynamic_cast<CChainedException*>(e->GetInnerException()))
            f.inner = static_cast<const char*>(inner->GetMessage());
        e->Delete();
        return f;
    }
    return {};
}

// Rewinds first, so the result doesn't depend on where the caller left the position. The read asks
// for exactly GetSize() bytes, because a request beyond the end throws.
Bytes ReadStream(COleStream& stream) {
    Bytes bytes(stream.GetSize());
    stream.SeekToPos(0);
    stream.Read(bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
}

// The Flush is essential: destroying a stream does not write its window back, so without it the
// last part of the data would be lost. The stream is released on return, which lets the same name
// be opened again.
void WriteStream(COleFile& file, const WCHAR* name, const Bytes& bytes) {
    std::unique_ptr<COleStream> stream(file.CreateStream(name));
    stream->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    stream->Flush();
}

// GObject references are counted, so the deleter drops one reference instead of freeing the
// object; libgsf objects may hold references to each other.
template <class T> struct Unref {
    void operator()(T* p) const { g_object_unref(p); }
};
template <class T> using GPtr = std::unique_ptr<T, Unref<T>>;

// Another reader of the format: libgsf's own, with no part of our storage code.
struct ForeignView {
    bool opened = false;
    std::vector<std::string> names;
    Bytes contents;
    Bytes classId;
};
// Returns early with `opened` false when the path can't be read or isn't a compound file. A
// missing stream only leaves `contents` empty, so callers check `opened` separately. Names come in
// the order libgsf lists them, not sorted.
ForeignView ReadWithLibgsf(const std::string& path, const char* stream) {
    ForeignView view;
    GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), nullptr));
    if (!input)
        return view;
    GPtr<GsfInfile> file(gsf_infile_msole_new(input.get(), nullptr));
    if (!file)
        return view;
    view.opened = true;
    for (int i = 0; i < gsf_infile_num_children(file.get()); ++i)
        view.names.emplace_back(gsf_infile_name_by_index(file.get(), i));
    guint8 id[16] = {};
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(file.get()), id);
    view.classId.assign(id, id + 16);
    if (GsfInput* child = gsf_infile_child_by_name(file.get(), stream)) {
        // The child lookup hands over a reference of its own, which this pointer releases.
        GPtr<GsfInput> owned(child);
        view.contents.resize(size_t(gsf_input_size(child)));
        if (!view.contents.empty())
            gsf_input_read(child, view.contents.size(), view.contents.data());
    }
    return view;
}

class OleFileTest : public ::testing::Test {
protected:
    // Must stay declared before m_path, whose initializer calls it; members are initialized in
    // declaration order.
    TempFolder m_folder;
    std::string m_path = m_folder.Path("store.ole");
};

// The framework's read-write and exclusive flags.
constexpr UINT kReadWrite = 0x12;

TEST_F(OleFileTest, CommittedStreamsAndClassReadBack) {
    // 200000 bytes fill three windows of 65536 (196608 bytes) and leave 3392 in a fourth, which
    // only the Flush in WriteStream delivers. The inner scope ends before the file is reopened,
    // since the first object holds it exclusively.
    const Bytes contents = Pattern(200000, 1);
    {
        COleFile file;
        file.Create(m_path.c_str(), FALSE);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetFilename(), m_path.c_str());
        WriteStream(file, u"Contents", contents);
        WriteStream(file, u"Empty", {});
        file.SetClassID(kClass);
        file.Commit();
    }
    EXPECT_TRUE(COleFile::IsOleFile(m_path.c_str()));

    COleFile file;
    ASSERT_TRUE(file.Open(m_path.c_str(), kReadWrite));
    GUID id{};
    ASSERT_TRUE(file.GetClassID(id));
    EXPECT_EQ(std::memcmp(&id, &kClass, sizeof id), 0);
    std::unique_ptr<COleStream> stream(file.OpenStream(u"contents")); // names ignore case
    EXPECT_EQ(ReadStream(*stream), contents);
    std::unique_ptr<COleStream> empty(file.OpenStream(u"Empty"));
    EXPECT_EQ(empty->GetSize(), 0u);
}

TEST_F(OleFileTest, UncommittedChangesLeaveTheFileAsItWas) {
    const Bytes first = Pattern(70000, 2);
    {
        COleFile file;
        file.Create(m_path.c_str(), FALSE);
        WriteStream(file, u"Data", first);
        file.Commit();
    }
    // Taken after the first object is gone, as the baseline for a byte-for-byte comparison.
    const Bytes committed = ReadAllBytes(m_path);
    {
        COleFile file;
        ASSERT_TRUE(file.Open(m_path.c_str(), kReadWrite));
        std::unique_ptr<COleStream> stream(file.OpenStream(u"Data"));
        // Overwrites the first 100 bytes, then cuts the stream to 10. Flush carries this as far as
        // the storage, but with no Commit the scope's end discards it, along with the new stream
        // and the class id.
        stream->Write(Pattern(100, 3).data(), 100);
        stream->SeekToPos(10);
        stream->SetEndOfStream();
        stream->Flush();
        WriteStream(file, u"Other", Pattern(10, 4));
        file.SetClassID(kClass);
    }
    EXPECT_EQ(ReadAllBytes(m_path), committed);
    COleFile file;
    ASSERT_TRUE(file.Open(m_path.c_str(), kReadWrite));
    std::unique_ptr<COleStream> stream(file.OpenStream(u"Data"));
    EXPECT_EQ(ReadStream(*stream), first);
    // The delete only matters if the open unexpectedly succeeds: the stream is then freed, and the
    // empty message fails the check.
    EXPECT_NE(FailureOf([&] { delete file.OpenStream(u"Other"); }).message, "");
}

// The stream reaches the storage only at a window change or Flush.
TEST_F(OleFileTest, StreamWritesBackAtWindowChangesAndFlushOnly) {
    COleFile file;
    file.Create(m_path.c_str(), FALSE);
    // 20 bytes more than one window, so the tail lands in the second one.
    const Bytes bytes = Pattern(65536 + 20, 5);
    {
        std::unique_ptr<COleStream> stream(file.CreateStream(u"S"));
        stream->Write(bytes.data(), 10); // stays in the window
    }
    {
        std::unique_ptr<COleStream> stream(file.OpenStream(u"S"));
        EXPECT_EQ(stream->GetSize(), 0u);
        // Crossing offset 65536 sends the full first window to the storage. The 20 bytes after it
        // are still in the window when the stream is destroyed without Flush, hence the size of
        // 65536 seen next.
        stream->Write(bytes.data(), DWORD(bytes.size())); // the first window goes back
    }
    {
        std::unique_ptr<COleStream> stream(file.OpenStream(u"S"));
        EXPECT_EQ(stream->GetSize(), 65536u);
        EXPECT_EQ(ReadStream(*stream), Bytes(bytes.begin(), bytes.begin() + 65536));
        // A position equal to the size is valid and is where appending starts. The write makes
        // 65556 bytes, the seek to 100 goes back to the first window, and the cut there leaves
        // 100.
        stream->SeekToPos(65536);
        stream->Write(bytes.data() + 65536, 20);
        stream->SeekToPos(100);
        stream->SetEndOfStream();
        stream->Flush();
    }
    std::unique_ptr<COleStream> stream(file.OpenStream(u"S"));
    EXPECT_EQ(ReadStream(*stream), Bytes(bytes.begin(), bytes.begin() + 100));
}

TEST_F(OleFileTest, AnotherReaderOpensTheFile) {
    const Bytes contents = Pattern(5000, 6);
    {
        COleFile file;
        file.Create(m_path.c_str(), FALSE);
        WriteStream(file, u"Contents", contents);
        WriteStream(file, u"\u00c4rger", Pattern(3, 7));
        file.SetClassID(kClass);
        file.Commit();
    }
    ForeignView view = ReadWithLibgsf(m_path, "Contents");
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.contents, contents);
    EXPECT_EQ(view.classId, Bytes(kClassBytes, kClassBytes + 16));
    // Sorted because the directory order is not the creation order in general. The second name was
    // given as UTF-16 and comes back from libgsf as UTF-8, where its first letter takes two bytes.
    std::sort(view.names.begin(), view.names.end());
    EXPECT_EQ(view.names, (std::vector<std::string>{"Contents", "\xc3\x84rger"}));
}

// A file written by another writer, with a nested storage we cannot open but keep.
TEST_F(OleFileTest, ForeignFileOpensAndKeepsWhatItCannotOpen) {
    {
        GPtr<GsfOutput> sink(gsf_output_stdio_new(m_path.c_str(), nullptr));
        ASSERT_TRUE(sink);
        GPtr<GsfOutfile> root(gsf_outfile_msole_new(sink.get()));
        GPtr<GsfOutput> stream(gsf_outfile_new_child(root.get(), "Plain", FALSE));
        gsf_output_write(stream.get(), 5, reinterpret_cast<const guint8*>("hello"));
        // Each child is closed before its parent, and the root last, so that the container is
        // completed only once its contents are final.
        gsf_output_close(stream.get());
        GPtr<GsfOutput> folder(gsf_outfile_new_child(root.get(), "Folder", TRUE));
        GPtr<GsfOutput> inner(gsf_outfile_new_child(GSF_OUTFILE(folder.get()), "Inner", FALSE));
        gsf_output_write(inner.get(), 3, reinterpret_cast<const guint8*>("abc"));
        gsf_output_close(inner.get());
        gsf_output_close(folder.get());
        gsf_output_close(GSF_OUTPUT(root.get()));
    }
    {
        COleFile file;
        ASSERT_TRUE(file.Open(m_path.c_str(), kReadWrite));
        std::unique_ptr<COleStream> plain(file.OpenStream(u"Plain"));
        EXPECT_EQ(ReadStream(*plain), (Bytes{'h', 'e', 'l', 'l', 'o'}));
        // Position 5 is the end of "hello", so the write appends and the stream grows to 6 bytes.
        plain->SeekToPos(5);
        plain->Write("!", 1);
        plain->Flush();
        file.Commit();
    }
    GPtr<GsfInput> input(gsf_input_stdio_new(m_path.c_str(), nullptr));
    GPtr<GsfInfile> file(gsf_infile_msole_new(input.get(), nullptr));
    ASSERT_TRUE(file);
    // The lookup takes a path of names ended by a null pointer. Finding "abc" here shows that the
    // commit carried the nested storage over.
    GPtr<GsfInput> inner(gsf_infile_child_by_vname(file.get(), "Folder", "Inner", nullptr));
    ASSERT_TRUE(inner);
    guint8 text[3] = {};
    gsf_input_read(inner.get(), 3, text);
    EXPECT_EQ(std::string(text, text + 3), "abc");
    EXPECT_EQ(ReadWithLibgsf(m_path, "Plain").contents, (Bytes{'h', 'e', 'l', 'l', 'o', '!'}));
}

TEST_F(OleFileTest, FailuresCarryTheirMessagesAndReasons) {
    TempFolder::WriteText(m_path, "plain text, long enough to hold a header of eight bytes");
    EXPECT_FALSE(COleFile::IsOleFile(m_path.c_str()));
    COleFile file;
    EXPECT_FALSE(file.Open(m_path.c_str(), kReadWrite));
    EXPECT_FALSE(file.IsOpen());
    // Open reports failure by returning FALSE and leaves the status in the last error, whereas
    // Create and the stream calls throw.
    EXPECT_FALSE(file.Open(m_folder.Path("missing.ole").c_str(), kReadWrite));
    EXPECT_EQ(GetLastError(), 0x80030002u);

    Failure exists = FailureOf([&] { file.Create(m_path.c_str(), FALSE); });
    EXPECT_EQ(exists.message, "[OLE File] Cannot create the file, name=" + m_path);
    EXPECT_EQ(exists.inner, "The file exists.\r\n");
    // The text written above is 55 bytes long, so the refused Create left the file alone. With
    // TRUE, the next call replaces it.
    EXPECT_EQ(ReadAllBytes(m_path).size(), 55u);

    file.Create(m_path.c_str(), TRUE);
    EXPECT_TRUE(COleFile::IsOleFile(m_path.c_str()));
    Failure missing = FailureOf([&] { delete file.OpenStream(u"Nothing"); });
    EXPECT_EQ(missing.message, "[OLE File] Open stream failed, name=Nothing");
    EXPECT_EQ(missing.inner, "The storage file could not be found.\r\n");
    Failure badName = FailureOf([&] { delete file.CreateStream(u"a/b"); });
    EXPECT_EQ(badName.message, "[OLE File] Create stream failed, name=a/b");
    EXPECT_NE(badName.inner, "");

    // Kept open on purpose: a second open of the same stream is refused while this one lives.
    std::unique_ptr<COleStream> stream(file.CreateStream(u"S"));
    Failure twice = FailureOf([&] { delete file.OpenStream(u"S"); });
    EXPECT_EQ(twice.inner, "Access to the storage or stream is denied.\r\n");
    stream->Write("abc", 3);
    char buffer[4];
    // Failed requests must not move the position. From 1 in a 3-byte stream, reading 3 would end
    // at 4, skipping 3 would reach 4, and skipping -2 would reach -1. Skip(2) then lands exactly
    // on the end, 3, which is allowed.
    stream->SeekToPos(1);
    EXPECT_EQ(FailureOf([&] { stream->Read(buffer, 3); }).message,
              "[OLE Stream] Read request would pass beyond the end of the file.");
    EXPECT_EQ(FailureOf([&] { stream->SeekToPos(4); }).message,
              "[OLE Stream] Seek position is beyond the end of the stream.");
    EXPECT_EQ(FailureOf([&] { stream->Skip(3); }).message,
              "[OLE Stream] Skip request would pass beyond the end of the file.");
    EXPECT_EQ(FailureOf([&] { stream->Skip(-2); }).message,
              "[OLE Stream] Skip request would pass beyond the end of the file.");
    stream->Skip(2);
    EXPECT_EQ(stream->GetCurrentPos(), 3u);
    stream->Flush();
    // Released before the file closes; otherwise the stream would live until the test ends, past
    // the close and reopen below.
    stream.reset();
    file.Commit();
    file.Close();

    // Read only: no stream opens for writing, nothing is committed.
    ASSERT_TRUE(file.Open(m_path.c_str(), 0));
    EXPECT_EQ(FailureOf([&] { delete file.OpenStream(u"S"); }).inner,
              "Access to the storage or stream is denied.\r\n");
    EXPECT_EQ(FailureOf([&] { file.Commit(); }).message, "[OLE File] Commit() failed");
    EXPECT_EQ(FailureOf([&] { file.SetClassID(kClass); }).message,
              "[OLE File] Set class ID failed");
    file.Close();
    GUID id{};
    // On a closed file this query returns FALSE and does not throw.
    EXPECT_FALSE(file.GetClassID(id));
}

// The framework's exclusive share holds among every user of the file calls.
TEST_F(OleFileTest, ExclusiveOpenHoldsTheFile) {
    {
        COleFile file;
        file.Create(m_path.c_str(), FALSE);
        COleFile other;
        EXPECT_FALSE(other.Open(m_path.c_str(), kReadWrite));
        EXPECT_EQ(GetLastError(), DWORD(STG_E_SHAREVIOLATION));
        file.Commit();
        // Tried again after Commit, which must not give up the exclusive hold, and this time with
        // a request for reading only.
        EXPECT_FALSE(other.Open(m_path.c_str(), 0x20)); // read, deny write
        // This caller shares both reading and writing, so the refusal can only come from the mode
        // in which the file is already held.
        EXPECT_EQ(CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    COleFile file;
    // No Close was called above; leaving the scope is enough to release the file.
    EXPECT_TRUE(file.Open(m_path.c_str(), kReadWrite));
}

// Makes ParseFlags callable as a public static name, so the mapping can be tested without opening
// a file.
struct FlagsProbe : COleFile {
    using COleFile::ParseFlags;
};

TEST(OleFileFlags, ParseFlags) {
    // Each result carries 0x10000. The lowest hex digit is kept up to 2, and 3 falls back to 0;
    // the next digit is kept up to 4, and 5 falls back to 0. Higher bits are dropped, so 0x1002
    // gives 0x10002.
    const std::pair<UINT, DWORD> cases[] = {
        {0x00, 0x10000}, {0x01, 0x10001}, {0x02, 0x10002}, {0x03, 0x10000}, {0x22, 0x10022},
        {0x12, 0x10012}, {0x32, 0x10032}, {0x40, 0x10040}, {0x50, 0x10000}, {0x1002, 0x10002},
    };
    for (auto [flags, mode] : cases)
        EXPECT_EQ(FlagsProbe::ParseFlags(flags), mode) << std::hex << flags;
}

} // namespace
