/*
 * Builds small zip archives with minizip or Python and checks what CMiniUnz makes of them, on
 * disk, in a stream and in the message boxes it shows. Each test runs with a work folder as the
 * current one, because extracting everything writes relative to it. The archives lie beside that
 * folder, so listing the work folder shows extracted files alone. Besides plain extraction the
 * tests cover name decoding and matching, refused names, the output limit, and failures that must
 * leave earlier files and stream contents as they were.
 */
#include "tavrel/MiniUnz.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <ctime>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/DriveMap.h"
#include "platform/HostSettings.h"
#include "support/MessageBoxRecorder.h"
#include "support/PinnedTime.h"
#include "support/SmallDisk.h"
#include "support/Python.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// What one entry of a test archive is to hold; method applies unless badCrc is set, since MakeZip
// then stores the bytes as they are.
struct ZipEntry {
    std::string name;
    std::string data;
    int method = Z_DEFLATED;
    bool badCrc = false;
};

// 2021-06-07 10:20:30 as the entries' MS-DOS date and time.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    // The assertions return from this function alone, so after a failure here the calling test
    // still goes on.
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // The order is second, minute, hour, day, month, year. Months count from 0, so 5 is June.
        info.tmz_date = {30, 20, 10, 7, 5, 2021};
        // A damaged entry is stored raw with a checksum that does not match its bytes.
        ASSERT_EQ(zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                       nullptr, entry.badCrc ? 0 : entry.method,
                                       Z_DEFAULT_COMPRESSION, entry.badCrc ? 1 : 0),
                  ZIP_OK);
        ASSERT_EQ(
            zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())),
            ZIP_OK);
        // A raw close takes the size and checksum from the caller instead of computing them, which
        // is how the wrong checksum gets into the archive.
        if (entry.badCrc)
            ASSERT_EQ(zipCloseFileInZipRaw(zip, entry.data.size(), 12345), ZIP_OK);
        else
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// An entry written by minizip with its name bytes as given: the UTF-8 flag set or clear,
// or encrypted the traditional way with a password.
void MakeRawZip(const std::string& path, const std::vector<ZipEntry>& entries, bool utf8Flag,
                const char* password = nullptr) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        // Traditional encryption puts a part of the checksum ahead of the data, so it has to be
        // known before the first byte is written.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                static_cast<uInt>(entry.data.size()));
        // The negative window size asks for a deflate stream without a zlib header, as zip entries
        // have it. Bit 11 of the flags marks the name as UTF-8.
        ASSERT_EQ(zipOpenNewFileInZip4(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                       nullptr, entry.method, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, password, crc, 0,
                                       utf8Flag ? 1u << 11 : 0),
                  ZIP_OK);
        ASSERT_EQ(
            zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())),
            ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// An archive written by Python's zipfile, as another program writes one; the script gets
// the archive's path as sys.argv[1].
void MakePythonZip(const std::string& path, const std::string& script) {
    std::string output;
    ASSERT_TRUE(RunPython("import sys, zipfile\n" + script, {path}, output)) << output;
}

// The shifted term changes every 128 bytes, so the data does not simply repeat every 256 and a
// swapped or repeated block would show.
std::string Pattern(size_t size) {
    std::string data(size, 0);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7919) ^ (i >> 7));
    return data;
}

// Takes the whole stream from its start, wherever the position is.
std::string Text(const CMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()), stream.GetSize());
}

// Lists regular files at any depth by their path below the folder; empty folders do not show up.
std::set<std::string> Files(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

class AnsiCodePageScope {
public:
    explicit AnsiCodePageScope(UINT codePage) { EXPECT_TRUE(SetAnsiCodePage(codePage)); }
    // Goes back to 1252 and not to the page set before, so these scopes must not be nested.
    ~AnsiCodePageScope() { SetAnsiCodePage(1252); }
};

std::vector<std::string> Texts(const MessageBoxRecorder& boxes) {
    std::vector<std::string> texts;
    for (const MESSAGEBOX_REQUEST& box : boxes.Shown())
        texts.push_back(box.text);
    return texts;
}

// Extraction of everything writes relative to the current folder: each test works in a
// folder of its own and goes back afterwards.
class MiniUnzTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousFolder = fs::current_path();
        fs::create_directories(m_temp / "work");
        fs::current_path(m_temp / "work");
    }
    void TearDown() override {
        // The current folder has to be left before m_temp is destroyed along with the fixture.
        fs::current_path(m_previousFolder);
        SetDriveMapping('C', nullptr);
    }

    // The file name is fixed, so a second call in a test replaces the first archive.
    std::string Archive(const std::vector<ZipEntry>& entries) {
        const std::string path = m_temp / "test.zip";
        MakeZip(path, entries);
        return path;
    }
    std::string Work(const std::string& name = "") const { return m_temp / ("work/" + name); }

    TempFolder m_temp;
    fs::path m_previousFolder;
};

TEST_F(MiniUnzTest, ExtractsOneEntryToDiskWithItsDateOrIntoMemoryOnly) {
    PinnedTime pinned;
    // The entry's 10:20:30 is local time, so two hours east of UTC it means 08:20:30 UTC, the time
    // built below.
    pinned.SetZone(-120); // two hours east of UTC
    const std::string big = Pattern(70000);
    const std::string archive = Archive({{"dir/a.txt", "alpha"}, {"b.bin", big}});
    MessageBoxRecorder boxes;
    CMiniUnz unz;

    // With false as the first argument the entry goes to disk and into the stream, with true into
    // the stream alone. The sixth argument set to 1 drops the entry's folders, and the seventh set
    // to 1 replaces existing files without asking.
    CMemoryStream stream(16, 1024);
    ASSERT_TRUE(
        unz.unzip(false, stream, archive.c_str(), "dir/a.txt", Work("out").c_str(), 0, 0, nullptr));
    EXPECT_EQ(TempFolder::ReadText(Work("out/dir/a.txt")), "alpha");
    EXPECT_EQ(Text(stream), "alpha"); // the bytes go into the stream as well
    struct stat info {};
    ASSERT_EQ(stat(Work("out/dir/a.txt").c_str(), &info), 0);
    std::tm utc{};
    // Years count from 1900 and months from 0, so this is June 2021.
    utc.tm_year = 121;
    utc.tm_mon = 5;
    utc.tm_mday = 7;
    utc.tm_hour = 8;
    utc.tm_min = 20;
    utc.tm_sec = 30;
    EXPECT_EQ(info.st_mtime, timegm(&utc));

    fs::create_directories(Work("flat"));
    ASSERT_TRUE(unz.unzip(false, stream, archive.c_str(), "dir/a.txt", Work("flat").c_str(), 1, 0,
                          nullptr));
    EXPECT_EQ(TempFolder::ReadText(Work("flat/a.txt")), "alpha");

    CMemoryStream memory(16, 1024);
    ASSERT_TRUE(
        unz.unzip(true, memory, archive.c_str(), "b.bin", Work("mem").c_str(), 0, 0, nullptr));
    EXPECT_EQ(Text(memory), big);
    EXPECT_FALSE(fs::exists(Work("mem")));

    // A missing entry or archive is reported by the result alone, with no message box.
    EXPECT_FALSE(unz.unzip(true, memory, archive.c_str(), "missing", "", 0, 0, nullptr));
    EXPECT_FALSE(unz.unzip(true, memory, Work("none.zip").c_str(), "b.bin", "", 0, 0, nullptr));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MiniUnzTest, ExtractAllWritesIntoTheCurrentFolderAndCreatesFolderEntries) {
    // The folders here come in three ways: as an entry of its own, through a name with mixed
    // slashes, and with dots that are part of a name and no step upward.
    const std::string archive =
        Archive({{"empty/", ""}, {"sub\\deep/c.txt", "gamma"}, {"a..b/..c.txt", "dots"}});
    MessageBoxRecorder boxes;
    CMemoryStream stream(16, 1024);
    // A null entry name asks for everything; the folder argument is then not used, and files land
    // in the current folder.
    ASSERT_TRUE(
        CMiniUnz().unzip(false, stream, archive.c_str(), nullptr, "ignored", 0, 1, nullptr));
    EXPECT_TRUE(fs::is_directory(Work("empty")));
    EXPECT_EQ(TempFolder::ReadText(Work("sub/deep/c.txt")), "gamma");
    EXPECT_EQ(TempFolder::ReadText(Work("a..b/..c.txt")), "dots");
    EXPECT_FALSE(fs::exists(Work("ignored")));
    // The folder entry is announced, while the folders made on the way to a file are not.
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Creating directory: empty/"});
}

TEST_F(MiniUnzTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    const std::string archive = Archive({{"a.txt", "new"}});
    const std::string target = Work("a.txt");
    TempFolder::WriteText(target, "old");
    CMemoryStream stream(16, 1024);
    {
        MessageBoxRecorder boxes(IDNO);
        // Declining the question is no failure: the call returns true and the old file stays.
        EXPECT_TRUE(CMiniUnz().unzip(false, stream, archive.c_str(), "a.txt", Work().c_str(), 0, 0,
                                     nullptr));
        EXPECT_EQ(TempFolder::ReadText(target), "old");
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "The file " + Work() + "\\a.txt exists. Overwrite ?");
        EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, MB_YESNO);
    }
    {
        MessageBoxRecorder boxes(IDYES);
        EXPECT_TRUE(CMiniUnz().unzip(false, stream, archive.c_str(), "a.txt", Work().c_str(), 0, 0,
                                     nullptr));
        EXPECT_EQ(TempFolder::ReadText(target), "new");
    }
    {
        TempFolder::WriteText(target, "old");
        MessageBoxRecorder boxes(IDNO);
        // The recorder would answer no, so the new content shows that the question was never
        // asked.
        EXPECT_TRUE(CMiniUnz().unzip(false, stream, archive.c_str(), "a.txt", Work().c_str(), 0, 1,
                                     nullptr));
        EXPECT_EQ(TempFolder::ReadText(target), "new");
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

// Each name would reach outside the work folder; drive C leads to a folder beside it.
TEST_F(MiniUnzTest, NamesLeadingOutsideTheTargetAreRefusedAndStopExtractAll) {
    fs::create_directories(m_temp / "drive");
    // Gives drive C a real folder, so that a name with a drive letter would leave a file there for
    // the search below to find.
    SetDriveMapping('C', (m_temp / "drive").c_str());
    const std::string abs = m_temp / "evil-abs.txt";
    // Steps upward with either slash, after a folder or as the whole name, then absolute names,
    // names with a drive letter with and without a slash, and a folder entry.
    for (const std::string& bad : std::vector<std::string>{
             "../evil.txt", "a/../../evil.txt", "..\\evil.txt", "a\\..\\..\\evil.txt", "..", abs,
             "\\evil.txt", "C:evil.txt", "c:\\evil.txt", "../evil/"}) {
        SCOPED_TRACE(bad);
        const std::string archive =
            Archive({{"before.txt", "1"}, {bad, "evil"}, {"after.txt", "2"}});
        MessageBoxRecorder boxes;
        CMemoryStream stream(16, 1024);
        EXPECT_FALSE(
            CMiniUnz().unzip(false, stream, archive.c_str(), nullptr, nullptr, 0, 1, nullptr));
        // Entries are handled in order: the one before the bad name is written, and the refusal
        // ends the run before the one after it.
        EXPECT_TRUE(fs::exists(Work("before.txt")));
        EXPECT_FALSE(fs::exists(Work("after.txt")));
        EXPECT_EQ(Texts(boxes),
                  std::vector<std::string>{"Refused the zip entry " + bad +
                                           ": its name leads outside the target folder"});
        EXPECT_FALSE(CMiniUnz().unzip(false, stream, archive.c_str(), bad.c_str(),
                                      Work("x").c_str(), 0, 1, nullptr));
        EXPECT_FALSE(
            CMiniUnz().unzip(true, stream, archive.c_str(), bad.c_str(), "", 0, 1, nullptr));
        // The 1 came from before.txt in the first call. Neither that call nor the two that ask for
        // the bad name directly added a byte of it.
        EXPECT_EQ(Text(stream), "1");
        // Searches the whole temporary tree, work folder and drive folder included.
        for (const auto& entry : fs::recursive_directory_iterator(m_temp.Path()))
            EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos)
                << entry.path();
        // Removed so that the next round has to write it again.
        fs::remove(Work("before.txt"));
    }
}

TEST_F(MiniUnzTest, OutputLimitAndDamagedEntriesFailWithoutLeavingAPartialFile) {
    MessageBoxRecorder boxes;
    const std::string limitText = "[Inflate] the output passed the limit set for it";
    const std::string archive = Archive({{"one.bin", Pattern(30000)}, {"two.bin", Pattern(30000)}});
    CMiniUnz unz;
    // The two entries make 60000 bytes together: the first fits, the second passes 50000 and fails
    // the call. The first file stays in place.
    unz.SetOutputLimit(50000);

    CMemoryStream stream(16, 1024);
    EXPECT_FALSE(unz.unzip(false, stream, archive.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_EQ(TempFolder::ReadText(Work("one.bin")), Pattern(30000));
    EXPECT_FALSE(fs::exists(Work("two.bin")));
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{limitText});

    // The limit counts a whole call: one entry alone fits.
    EXPECT_TRUE(
        unz.unzip(false, stream, archive.c_str(), "two.bin", Work().c_str(), 0, 1, nullptr));
    // The limit also applies to extraction into memory, and the stream ends up with no more than
    // the limit.
    unz.SetOutputLimit(20000);
    CMemoryStream memory(16, 1024);
    EXPECT_FALSE(unz.unzip(true, memory, archive.c_str(), "one.bin", "", 0, 1, nullptr));
    EXPECT_LE(memory.GetSize(), 20000u);

    const std::string damaged =
        Archive({{"ok.txt", "fine"}, {"bad.txt", "bytes", Z_DEFLATED, true}, {"z.txt", "z"}});
    CMiniUnz defaults;
    EXPECT_EQ(defaults.GetOutputLimit(), CMiniUnz::kDefaultOutputLimit);
    // The checksum is compared when the entry is closed, after its bytes have been read. By then
    // output exists, and bad.txt must still not be left on disk.
    EXPECT_FALSE(defaults.unzip(false, stream, damaged.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_TRUE(fs::exists(Work("ok.txt")));
    EXPECT_FALSE(fs::exists(Work("bad.txt")));
    EXPECT_FALSE(fs::exists(Work("z.txt")));
    EXPECT_EQ(Texts(boxes).back(), "Error with zipfile in unzCloseCurrentFile");

    // A file that cannot be opened fails the entry.
    fs::create_directories(Work("blocked/ok.txt"));
    // A folder already has the name of the target file, so it cannot be opened for writing.
    EXPECT_FALSE(defaults.unzip(false, stream, damaged.c_str(), "ok.txt", Work("blocked").c_str(),
                                0, 1, nullptr));
    EXPECT_EQ(Texts(boxes).back(), "Error opening " + Work("blocked") + "\\ok.txt");
}

// An entry that finds no room, or turns out damaged, over a file already there leaves that
// file as it was and nothing beside it: on a real small disk where one can be mounted, and
// under the file layer's length limit.
TEST_F(MiniUnzTest, AnEntryThatFailsLeavesTheFileItWasToReplace) {
    MessageBoxRecorder boxes;
    const std::string archive =
        Archive({{"big.bin", Pattern(30000)}, {"bad.txt", "bytes", Z_DEFLATED, true}});
    bool mounted = true;
    // The round with the length limit runs first and needs no mount, so even where the test ends
    // as skipped that half was checked.
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "small disk" : "length limit");
        SmallDisk disk(64 << 10);
        if (real && !disk.IsMounted()) {
            mounted = false;
            continue;
        }
        const std::string folder = real ? disk / "out" : Work("out");
        fs::create_directories(folder);
        for (const char* name : {"big.bin", "bad.txt"})
            TempFolder::WriteText(folder + "/" + name, "old");
        CMemoryStream stream(16, 1024);
        // The room is taken away after the old files are written, so the failure falls on the
        // extraction.
        if (real)
            disk.Fill();
        else
            SetFileLengthLimit(100);
        EXPECT_FALSE(CMiniUnz().unzip(false, stream, archive.c_str(), "big.bin", folder.c_str(), 0,
                                      1, nullptr));
        disk.Empty();
        SetFileLengthLimit(0);
        // There is room again here, so this failure comes from the damaged entry itself.
        EXPECT_FALSE(CMiniUnz().unzip(false, stream, archive.c_str(), "bad.txt", folder.c_str(), 0,
                                      1, nullptr));
        for (const char* name : {"big.bin", "bad.txt"})
            EXPECT_EQ(TempFolder::ReadText(folder + "/" + name), "old") << name;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        // Lists every name in the folder, so a temporary file left behind by the failed
        // extractions would show.
        EXPECT_EQ(names, (std::set<std::string>{"bad.txt", "big.bin"}));
        // The same entry succeeds once there is room, and it then replaces the old file.
        EXPECT_TRUE(CMiniUnz().unzip(false, stream, archive.c_str(), "big.bin", folder.c_str(), 0,
                                     1, nullptr));
        EXPECT_EQ(TempFolder::ReadText(folder + "/big.bin"), Pattern(30000));
    }
    if (!mounted)
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
}

// Every entry keeps its whole name, however long.
TEST_F(MiniUnzTest, LongNamesAreReadWhole) {
    // The whole name has 258 characters, more than a buffer of 256 would hold, while the file's
    // own part with 254 is still a valid name on common file systems.
    const std::string name = "sub/" + std::string(250, 'N') + ".txt";
    const std::string archive = Archive({{name, "long"}, {"short.txt", "s"}});
    MessageBoxRecorder boxes;
    CMemoryStream stream(16, 1024);
    ASSERT_TRUE(CMiniUnz().unzip(false, stream, archive.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_EQ(Files(Work()), (std::set<std::string>{name, "short.txt"}));
    CMemoryStream memory(16, 1024);
    ASSERT_TRUE(CMiniUnz().unzip(true, memory, archive.c_str(), name.c_str(), "", 0, 1, nullptr));
    EXPECT_EQ(Text(memory), "long");
    EXPECT_TRUE(boxes.Shown().empty());
}

// Names without the UTF-8 flag are OEM text (437), names with it UTF-8; either way the file
// gets that name, as an ANSI name, which reaches the disk as UTF-8.
TEST_F(MiniUnzTest, EntryNamesAreDecodedByTheirFlag) {
    const std::string oem = m_temp / "oem.zip";
    // In code page 437 the bytes 82, 81 and E6 stand for é, ü and µ; the expected set below has
    // the same letters in UTF-8.
    MakeRawZip(oem, {{"caf\x82.txt", "oem"}, {"dir\x81/\xE6.txt", "micro"}}, false);
    const std::string flagged = m_temp / "flagged.zip";
    MakeRawZip(flagged, {{"caf\xC3\xA9-u.txt", "utf8"}}, true);
    const std::string peer = m_temp / "peer.zip";
    // Python sets the UTF-8 flag by itself for names that are not plain ASCII.
    MakePythonZip(peer, "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                        "    z.writestr('\\u03a9\\u03bc\\u03ad\\u03b3\\u03b1.txt', 'greek')\n"
                        "    z.writestr('na\\u00efve.txt', 'naive')\n");
    MessageBoxRecorder boxes;
    CMemoryStream stream(16, 1024);
    for (const std::string& archive : {oem, flagged, peer})
        ASSERT_TRUE(
            CMiniUnz().unzip(false, stream, archive.c_str(), nullptr, nullptr, 0, 1, nullptr));
    // The five Greek letters have no place in code page 1252, so each becomes a question mark,
    // while ï does exist there and is kept.
    EXPECT_EQ(Files(Work()),
              (std::set<std::string>{"caf\xC3\xA9.txt", "dir\xC3\xBC/\xC2\xB5.txt",
                                     "caf\xC3\xA9-u.txt", "?????.txt", "na\xC3\xAFve.txt"}));
    // Under the Greek ANSI code page the Greek name is whole.
    {
        AnsiCodePageScope greek(1253);
        fs::create_directories(Work("greek"));
        // The bytes asked for are the same five letters in code page 1253.
        ASSERT_TRUE(CMiniUnz().unzip(false, stream, peer.c_str(), "\xD9\xEC\xDD\xE3\xE1.txt",
                                     Work("greek").c_str(), 0, 1, nullptr));
        EXPECT_EQ(TempFolder::ReadText(Work("greek/\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.txt")),
                  "greek");
    }
    // Entries are asked for by their ANSI names.
    CMemoryStream memory(16, 1024);
    // The archive stores é as byte 82, but the caller's ANSI page has it as E9: the match is made
    // after the stored name has been converted.
    ASSERT_TRUE(CMiniUnz().unzip(true, memory, oem.c_str(), "caf\xE9.txt", "", 0, 1, nullptr));
    EXPECT_EQ(Text(memory), "oem");
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MiniUnzTest, LocatingAnEntryIgnoresCase) {
    const std::string peer = m_temp / "peer.zip";
    MakePythonZip(peer, "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    z.writestr('Docs/ReadMe.TXT', 'read me')\n"
                        "    z.writestr('\\u00c9T\\u00c9.txt', 'summer')\n");
    // A null data means that the entry must not be found. A name one letter short and a name
    // without its folder both fail, so the whole path has to match. The lower-case é finding its
    // capital shows that case is ignored beyond ASCII.
    const struct {
        const char* asked;
        const char* data;
    } cases[] = {{"docs/readme.txt", "read me"}, {"DOCS/README.TXT", "read me"},
                 {"Docs/ReadMe.TXT", "read me"}, {"\xE9t\xE9.TXT", "summer"},
                 {"docs/readme.tx", nullptr},    {"readme.txt", nullptr}};
    for (const auto& c : cases) {
        CMemoryStream memory(16, 1024);
        EXPECT_EQ(CMiniUnz().unzip(true, memory, peer.c_str(), c.asked, "", 0, 1, nullptr),
                  c.data != nullptr)
            << c.asked;
        EXPECT_EQ(Text(memory), c.data ? c.data : "") << c.asked;
    }
}

// Traditional encryption (minizip with a password) and AES (method 99, as a peer marks it):
// the entry fails with its own message, and neither a file nor a byte of the stream is left
// of it. A damaged entry also leaves the stream as it was.
TEST_F(MiniUnzTest, EncryptedAndDamagedEntriesLeaveNothingBehind) {
    const std::string traditional = m_temp / "traditional.zip";
    MakeRawZip(traditional, {{"secret.txt", "attack at dawn"}}, false, "password");
    const std::string aes = m_temp / "aes.zip";
    // Writes two plain entries, then patches the last one's local and central header: bit 0 of the
    // flags marks it encrypted and the method becomes 99. The method field lies two bytes after
    // the flags in both headers. The first entry stays readable.
    MakePythonZip(aes, "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    z.writestr('plain.txt', 'plain')\n"
                       "    z.writestr('secret.txt', 'ten bytes!')\n"
                       "data = bytearray(open(sys.argv[1], 'rb').read())\n"
                       "for signature, flags in ((b'PK\\x03\\x04', 6), (b'PK\\x01\\x02', 8)):\n"
                       "    at = data.rfind(signature)\n"
                       "    data[at + flags] |= 1\n"
                       "    data[at + flags + 2:at + flags + 4] = (99).to_bytes(2, 'little')\n"
                       "open(sys.argv[1], 'wb').write(data)\n");
    const std::string damaged = Archive({{"bad.txt", "bytes", Z_DEFLATED, true}});
    const struct {
        std::string archive;
        const char* entry;
        std::string message;
    } cases[] = {
        {traditional, "secret.txt",
         "the zip entry secret.txt is encrypted, which is not supported"},
        {aes, "secret.txt", "the zip entry secret.txt is encrypted, which is not supported"},
        {damaged, "bad.txt", "Error with zipfile in unzCloseCurrentFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        MessageBoxRecorder boxes;
        CMemoryStream memory(16, 1024);
        memory.Write("keep-", 5);
        // The position is put inside the contents, so a write would overwrite the dash. That shows
        // whether old bytes are restored as well as new ones removed.
        memory.SeekToPos(4);
        EXPECT_FALSE(CMiniUnz().unzip(true, memory, c.archive.c_str(), c.entry, "", 0, 1, nullptr));
        EXPECT_EQ(Text(memory), "keep-");
        EXPECT_EQ(memory.GetCurrentPos(), 4u);
        EXPECT_EQ(Texts(boxes).back(), c.message);

        EXPECT_FALSE(
            CMiniUnz().unzip(false, memory, c.archive.c_str(), nullptr, nullptr, 0, 1, nullptr));
        EXPECT_FALSE(fs::exists(Work(c.entry)));
        // In the AES archive plain.txt comes first and is written at position 4, over the dash,
        // which gives keepplain. The failure of the second entry takes back its own bytes and
        // leaves those of the first.
        EXPECT_EQ(Text(memory), c.archive == aes ? "keepplain" : "keep-");
        EXPECT_EQ(Texts(boxes).back(), c.message);
        fs::remove(Work("plain.txt"));
    }
}

// An archive of nothing but the end record has no entries.
TEST_F(MiniUnzTest, AnEmptyArchiveHasNoEntries) {
    const std::string empty = m_temp / "empty.zip";
    MakePythonZip(empty, "zipfile.ZipFile(sys.argv[1], 'w').close()\n");
    // The end record without a comment is 22 bytes long, so the archive holds nothing else.
    ASSERT_EQ(fs::file_size(empty), 22u);
    MessageBoxRecorder boxes;
    CMemoryStream memory(16, 1024);
    // Extracting everything from an empty archive succeeds with nothing done; asking for a name in
    // it fails, without a message.
    EXPECT_TRUE(CMiniUnz().unzip(false, memory, empty.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_TRUE(CMiniUnz().unzip(true, memory, empty.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_FALSE(CMiniUnz().unzip(true, memory, empty.c_str(), "a.txt", "", 0, 1, nullptr));
    EXPECT_TRUE(Files(Work()).empty());
    EXPECT_EQ(memory.GetSize(), 0u);
    EXPECT_TRUE(boxes.Shown().empty());
}

} // namespace
