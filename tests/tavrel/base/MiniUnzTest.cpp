#include "tavrel/MiniUnz.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/DriveMap.h"
#include "support/MessageBoxRecorder.h"
#include "support/PinnedTime.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct ZipEntry {
    std::string name;
    std::string data;
    int method = Z_DEFLATED;
    bool badCrc = false;
};

// 2021-06-07 10:20:30 as the entries' MS-DOS date and time.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        info.tmz_date = {30, 20, 10, 7, 5, 2021};
        // A damaged entry is stored raw with a checksum that does not match its bytes.
        ASSERT_EQ(zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                       nullptr, entry.badCrc ? 0 : entry.method,
                                       Z_DEFAULT_COMPRESSION, entry.badCrc ? 1 : 0),
                  ZIP_OK);
        ASSERT_EQ(
            zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())),
            ZIP_OK);
        if (entry.badCrc)
            ASSERT_EQ(zipCloseFileInZipRaw(zip, entry.data.size(), 12345), ZIP_OK);
        else
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

std::string Pattern(size_t size) {
    std::string data(size, 0);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7919) ^ (i >> 7));
    return data;
}

std::string Text(const CMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()), stream.GetSize());
}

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
        fs::current_path(m_previousFolder);
        SetDriveMapping('C', nullptr);
    }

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
    pinned.SetZone(-120); // two hours east of UTC
    const std::string big = Pattern(70000);
    const std::string archive = Archive({{"dir/a.txt", "alpha"}, {"b.bin", big}});
    MessageBoxRecorder boxes;
    CMiniUnz unz;

    CMemoryStream stream(16, 1024);
    ASSERT_TRUE(
        unz.unzip(false, stream, archive.c_str(), "dir/a.txt", Work("out").c_str(), 0, 0, nullptr));
    EXPECT_EQ(TempFolder::ReadText(Work("out/dir/a.txt")), "alpha");
    EXPECT_EQ(Text(stream), "alpha"); // the bytes go into the stream as well
    struct stat info {};
    ASSERT_EQ(stat(Work("out/dir/a.txt").c_str(), &info), 0);
    std::tm utc{};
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

    EXPECT_FALSE(unz.unzip(true, memory, archive.c_str(), "missing", "", 0, 0, nullptr));
    EXPECT_FALSE(unz.unzip(true, memory, Work("none.zip").c_str(), "b.bin", "", 0, 0, nullptr));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(MiniUnzTest, ExtractAllWritesIntoTheCurrentFolderAndCreatesFolderEntries) {
    const std::string archive =
        Archive({{"empty/", ""}, {"sub\\deep/c.txt", "gamma"}, {"a..b/..c.txt", "dots"}});
    MessageBoxRecorder boxes;
    CMemoryStream stream(16, 1024);
    ASSERT_TRUE(
        CMiniUnz().unzip(false, stream, archive.c_str(), nullptr, "ignored", 0, 1, nullptr));
    EXPECT_TRUE(fs::is_directory(Work("empty")));
    EXPECT_EQ(TempFolder::ReadText(Work("sub/deep/c.txt")), "gamma");
    EXPECT_EQ(TempFolder::ReadText(Work("a..b/..c.txt")), "dots");
    EXPECT_FALSE(fs::exists(Work("ignored")));
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{"Creating directory: empty/"});
}

TEST_F(MiniUnzTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    const std::string archive = Archive({{"a.txt", "new"}});
    const std::string target = Work("a.txt");
    TempFolder::WriteText(target, "old");
    CMemoryStream stream(16, 1024);
    {
        MessageBoxRecorder boxes(IDNO);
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
        EXPECT_TRUE(CMiniUnz().unzip(false, stream, archive.c_str(), "a.txt", Work().c_str(), 0, 1,
                                     nullptr));
        EXPECT_EQ(TempFolder::ReadText(target), "new");
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

// Each name would reach outside the work folder; drive C leads to a folder beside it.
TEST_F(MiniUnzTest, NamesLeadingOutsideTheTargetAreRefusedAndStopExtractAll) {
    fs::create_directories(m_temp / "drive");
    SetDriveMapping('C', (m_temp / "drive").c_str());
    const std::string abs = m_temp / "evil-abs.txt";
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
        EXPECT_TRUE(fs::exists(Work("before.txt")));
        EXPECT_FALSE(fs::exists(Work("after.txt")));
        EXPECT_EQ(Texts(boxes),
                  std::vector<std::string>{"Refused the zip entry " + bad +
                                           ": its name leads outside the target folder"});
        EXPECT_FALSE(CMiniUnz().unzip(false, stream, archive.c_str(), bad.c_str(),
                                      Work("x").c_str(), 0, 1, nullptr));
        EXPECT_FALSE(
            CMiniUnz().unzip(true, stream, archive.c_str(), bad.c_str(), "", 0, 1, nullptr));
        EXPECT_EQ(Text(stream), "1");
        for (const auto& entry : fs::recursive_directory_iterator(m_temp.Path()))
            EXPECT_EQ(entry.path().filename().string().find("evil"), std::string::npos)
                << entry.path();
        fs::remove(Work("before.txt"));
    }
}

TEST_F(MiniUnzTest, OutputLimitAndDamagedEntriesFailWithoutLeavingAPartialFile) {
    MessageBoxRecorder boxes;
    const std::string limitText = "[Inflate] the output passed the limit set for it";
    const std::string archive = Archive({{"one.bin", Pattern(30000)}, {"two.bin", Pattern(30000)}});
    CMiniUnz unz;
    unz.SetOutputLimit(50000);

    CMemoryStream stream(16, 1024);
    EXPECT_FALSE(unz.unzip(false, stream, archive.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_EQ(TempFolder::ReadText(Work("one.bin")), Pattern(30000));
    EXPECT_FALSE(fs::exists(Work("two.bin")));
    EXPECT_EQ(Texts(boxes), std::vector<std::string>{limitText});

    // The limit counts a whole call: one entry alone fits.
    EXPECT_TRUE(
        unz.unzip(false, stream, archive.c_str(), "two.bin", Work().c_str(), 0, 1, nullptr));
    unz.SetOutputLimit(20000);
    CMemoryStream memory(16, 1024);
    EXPECT_FALSE(unz.unzip(true, memory, archive.c_str(), "one.bin", "", 0, 1, nullptr));
    EXPECT_LE(memory.GetSize(), 20000u);

    const std::string damaged =
        Archive({{"ok.txt", "fine"}, {"bad.txt", "bytes", Z_DEFLATED, true}, {"z.txt", "z"}});
    CMiniUnz defaults;
    EXPECT_EQ(defaults.GetOutputLimit(), CMiniUnz::kDefaultOutputLimit);
    EXPECT_FALSE(defaults.unzip(false, stream, damaged.c_str(), nullptr, nullptr, 0, 1, nullptr));
    EXPECT_TRUE(fs::exists(Work("ok.txt")));
    EXPECT_FALSE(fs::exists(Work("bad.txt")));
    EXPECT_FALSE(fs::exists(Work("z.txt")));
    EXPECT_EQ(Texts(boxes).back(), "Error with zipfile in unzCloseCurrentFile");

    // A file that cannot be opened fails the entry.
    fs::create_directories(Work("blocked/ok.txt"));
    EXPECT_FALSE(defaults.unzip(false, stream, damaged.c_str(), "ok.txt", Work("blocked").c_str(),
                                0, 1, nullptr));
    EXPECT_EQ(Texts(boxes).back(), "Error opening " + Work("blocked") + "\\ok.txt");
}

} // namespace
