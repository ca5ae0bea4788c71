/*
 * Runs CLogTarget against real files in a temporary folder and compares what it wrote, byte for
 * byte, with the expected lines. The fixture pins the clock, the time zone and the registry
 * folder, so each time stamp is known in advance and a test makes a day pass by calling SetClock
 * between two log calls. Lines and Files read the result back, which makes the CR LF endings and
 * the set of file names part of each check. The later tests limit the room for a file or leave a
 * half-written line, then check how the following entry begins.
 */
#include "tavrel/LogTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Days since 1970-01-01 of a civil date.
long long DaysFromCivil(int y, unsigned m, unsigned d) {
    // January and February count as the last months of the year before, so a leap day falls at the
    // end of the counted year. For 2026-12-13 the year stays 2026, era is 5, yoe 26, doy 287 and
    // doe 9783; 5 * 146097 + 9783 - 719468 gives 20800 days.
    y -= m <= 2;
    // Integer division rounds toward zero, so a negative year is moved down by 399 first to land
    // in the era below it.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: the division spreads the 31 and 30 day months, so 1 March gives 0 and 13
    // December gives 275 + 12 = 287.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

class LogTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry lives in a subfolder, which Files does not list because it takes regular
        // files alone.
        fs::create_directory(m_folder / "registry");
        SetRegistryFolder((m_folder / "registry").c_str());
        TIME_ZONE_INFORMATION utc{};
        // A zeroed zone has no bias, so local time equals the UTC time given to SetClock and the
        // expected stamps can be written down directly.
        PinTimeZone(&utc, TIME_ZONE_ID_UNKNOWN);
        // This moment is the one spelled out in kHead; a test that moves the clock has to write
        // its own stamps.
        SetClock(2026, 12, 13, 21, 20, 35);
    }
    // Runs after a failed assertion too, so the pinned clock, the zone and a hive left read-only
    // by a test do not carry over into the next one.
    void TearDown() override {
        PinSystemTime(nullptr);
        PinTimeZone(nullptr, 0);
        SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, FALSE);
        SetRegistryFolder(nullptr);
    }

    static void SetClock(int y, unsigned mo, unsigned d, int h, int mi, int s) {
        const long long seconds = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
        // A FILETIME counts ticks of 100 ns from 1601-01-01, which lies 11644473600 seconds before
        // 1970; hence the shift, then ten million ticks to the second.
        const unsigned long long ticks = (seconds + 11644473600LL) * 10000000ULL;
        // The first cast keeps the low 32 bits and the shift supplies the high ones, in the order
        // FILETIME declares them.
        FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        PinSystemTime(&time);
    }

    std::string Folder() const { return m_folder.string(); }
    // Opened as binary so that CR LF pairs arrive unchanged. A file that is missing gives an empty
    // string, not an error.
    std::string Read(const std::string& name) const {
        std::ifstream in(m_folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Splits at CR LF alone, so a bare LF or CR would stay visible inside a line. After the loop
    // start lies just past the last CR LF; if that is not the end of the text, an unfinished line
    // was left and the check fails.
    std::vector<std::string> Lines(const std::string& name) const {
        std::vector<std::string> lines;
        const std::string text = Read(name);
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
        return lines;
    }
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.is_regular_file())
                names.insert(entry.path().filename().string());
        return names;
    }
    void Touch(const std::string& name) const { std::ofstream(m_folder / name) << "old\r\n"; }

    // Must stay declared before m_folder, which is initialised from it.
    TempFolder m_temp;
    const fs::path m_folder = m_temp.Path();
};

// Day before month, then two spaces. The level name that follows is padded to 18 columns, so the
// texts in the expected lines begin at column 39, counted from zero.
const std::string kHead = "13:12:2026 21:20:35  ";

} // namespace

// No mask is set here, so this also shows that a new target lets through these levels, including
// the number 128, which has no name. Each piece of a split text repeats the head, as 2500 = 1024 +
// 1024 + 452 does in three lines.
TEST_F(LogTargetTest, LinesCarryTimeAndPaddedLevelAndLongTextsSplitAt1024) {
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("server", Folder().c_str(), 0), 1);
    log.LogInfoMsg("hello");
    log.LogWarningMsg(std::string(2500, 'a').c_str());
    // Exactly two full pieces: the split must not add a third, empty line.
    log.LogMinorErrorMsg(std::string(2048, 'b').c_str());
    // An empty text still makes an entry, made of the head and the padded level.
    log.LogMessage(LOG_LEVEL_DEBUG, "");
    log.LogMessage(128, u"wide");
    // The LF inside the text comes out as CR LF, and the second line has no head because it
    // belongs to the same entry.
    log.LogMajorErrorMsg("two\nlines");
    log.CloseLogFile();

    const std::vector<std::string> expected = {
        kHead + "Information       Log file opened",
        kHead + "Information       hello",
        kHead + "Warning           " + std::string(1024, 'a'),
        kHead + "Warning           " + std::string(1024, 'a'),
        kHead + "Warning           " + std::string(452, 'a'),
        kHead + "MinorError        " + std::string(1024, 'b'),
        kHead + "MinorError        " + std::string(1024, 'b'),
        kHead + "Debug             ",
        kHead + "*Unknown*         wide",
        kHead + "MajorError        two",
        "lines",
        kHead + "Information       Log file closed",
    };
    EXPECT_EQ(Lines("server.log"), expected);
}

// The lines for opening and closing are written even under a mask of 0. A mask is looked at when
// an entry is logged, so changing it on an open log takes effect from the next call.
TEST_F(LogTargetTest, MaskDropsEntriesButNotTheFixedOnes) {
    CLogTarget log;
    log.SetLogMask(0);
    ASSERT_EQ(log.CreateLogFile("m", Folder().c_str(), 0), 1);
    log.LogInfoMsg("dropped");
    // Mask 4 lets Information through and holds back Warning and CriticalError.
    log.SetLogMask(4);
    log.LogWarningMsg("dropped");
    log.LogCriticalErrorMsg("dropped");
    log.LogInfoMsg("kept");
    log.SetLogMask(0);
    log.CloseLogFile();
    // Logging to a closed target does nothing and does not reopen the file, which keeps its three
    // lines.
    log.LogInfoMsg("closed: dropped");
    const std::vector<std::string> expected = {kHead + "Information       Log file opened",
                                               kHead + "Information       kept",
                                               kHead + "Information       Log file closed"};
    EXPECT_EQ(Lines("m.log"), expected);
}

TEST_F(LogTargetTest, SecondCreateIsRefusedAndTheFolderMayEndInABackslash) {
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("a", Folder().c_str(), 0), 1);
    // A target holds one file at a time: the second call is refused and the first log stays open.
    EXPECT_EQ(log.CreateLogFile("b", Folder().c_str(), 0), 0);
    log.CloseLogFile();
    ASSERT_EQ(log.CreateLogFile("a", (Folder() + "\\").c_str(), 0), 1);
    log.CloseLogFile();
    EXPECT_EQ(Files(), std::set<std::string>{"a.log"});
    // Two runs of two lines each: opening an existing log adds to it instead of emptying it.
    EXPECT_EQ(Lines("a.log").size(), 4u);

    CLogTarget missing;
    EXPECT_EQ(missing.CreateLogFile("a", (Folder() + "/no/such").c_str(), 0), 0);
}

TEST_F(LogTargetTest, AFailedCreateLeavesTheReasonAsTheLastError) {
    CLogTarget missing;
    // Cleared first, so that an error code left by an earlier call cannot make the check below
    // pass.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(missing.CreateLogFile("a", (Folder() + "/no/such").c_str(), 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The target stays closed and usable once the folder exists.
    fs::create_directories(m_folder / "no" / "such");
    ASSERT_EQ(missing.CreateLogFile("a", (Folder() + "/no/such").c_str(), 0), 1);

    SetLastError(ERROR_SUCCESS);
    // Refused before a file is made: b.log must not exist afterwards, although its folder does.
    EXPECT_EQ(missing.CreateLogFile("b", Folder().c_str(), 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    missing.CloseLogFile();
    EXPECT_FALSE(fs::exists(m_folder / "b.log"));
}

TEST_F(LogTargetTest, RolloverSwitchesFilesLogsVersionAndStartTimeAndPurgesOnlyDatedFiles) {
    for (const char* name : {"d.2026-12-01.log", "d.2026-12-02.log", "d.2026-12-03.log",
                             "d.2026-12-04.log", "d.notes.log", "other.2026-01-01.log"})
        Touch(name);
    // One second before midnight. The six files above and the new d.2026-12-05.log make the seven
    // counted below.
    SetClock(2026, 12, 5, 23, 59, 59);
    CLogTarget log;
    log.SetOldLogFileDays(2);
    ASSERT_EQ(log.CreateLogFile("d", Folder().c_str(), 1), 1);
    EXPECT_EQ(Files().size(), 7u); // no purge at opening

    // Nothing happens at midnight itself; the next entry finds the changed date, switches the
    // files and then purges. With two days to keep, the files of the 4th and 5th stay and the
    // older ones go. d.notes.log has no date and other.2026-01-01.log another base name, so both
    // stay.
    SetClock(2026, 12, 6, 0, 0, 5);
    log.SetLogMask(LOG_LEVEL_INFORMATION);
    log.LogInfoMsg("first of the day");
    EXPECT_EQ(Files(),
              (std::set<std::string>{"d.2026-12-04.log", "d.2026-12-05.log", "d.2026-12-06.log",
                                     "d.notes.log", "other.2026-01-01.log"}));
    const std::vector<std::string> old = Lines("d.2026-12-05.log");
    ASSERT_EQ(old.size(), 2u);
    // The closing line goes into the old file but carries the time of the entry that caused the
    // switch, so yesterday's file ends with today's date.
    EXPECT_EQ(old[1], "06:12:2026 00:00:05  Information       "
                      "Date rollover detected, log file closed.");

    // The first rollover found no start time in the fresh registry, so the log of the 6th has no
    // such line. It stored its own time, which the log of the 7th then shows as its third line.
    SetClock(2026, 12, 7, 8, 1, 2);
    log.LogInfoMsg("second day");
    log.CloseLogFile();
    const std::string head6 = "06:12:2026 00:00:05  Information       ";
    const std::vector<std::string> day6 = {
        head6 + "Log file opened after date rollover", head6 + "Version 1.50 (Build 1891)",
        head6 + "first of the day",
        "07:12:2026 08:01:02  Information       Date rollover detected, log file closed."};
    EXPECT_EQ(Lines("d.2026-12-06.log"), day6);
    const std::vector<std::string> day7 = Lines("d.2026-12-07.log");
    ASSERT_EQ(day7.size(), 5u);
    EXPECT_EQ(day7[2], "07:12:2026 08:01:02  Information       Last start: 06/12/2026\t00:00:05");

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin\\Network", 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    char value[64] = {};
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "Last Start Time", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    // The value now holds the second rollover's time, while the log shows the first one's: the old
    // value is read before it is replaced.
    EXPECT_STREQ(value, "Last start: 07/12/2026\t08:01:02");
    RegCloseKey(key);
}

// A negative count leaves nothing but the new file: even k.2026-12-02.log, closed a moment earlier
// by the same rollover, is deleted.
TEST_F(LogTargetTest, NegativeDaysKeepOnlyTheCurrentFile) {
    Touch("k.2026-12-01.log");
    SetClock(2026, 12, 2, 12, 0, 0);
    CLogTarget log;
    log.SetOldLogFileDays(-5);
    ASSERT_EQ(log.CreateLogFile("k", Folder().c_str(), 1), 1);
    SetClock(2026, 12, 3, 12, 0, 0);
    log.LogDebugMsg("x");
    EXPECT_EQ(Files(), std::set<std::string>{"k.2026-12-03.log"});
}

TEST_F(LogTargetTest, ARegistryFailureAtRolloverIsLoggedAndTheEntryStillWritten) {
    SetClock(2026, 12, 2, 12, 0, 0);
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("r", Folder().c_str(), 1), 1);
    // Set after the log is open and lifted in TearDown, so the failure strikes at the rollover.
    ASSERT_EQ(SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE), ERROR_SUCCESS);
    SetClock(2026, 12, 3, 12, 0, 0);
    EXPECT_NO_THROW(log.LogWarningMsg("caller's entry"));
    const std::vector<std::string> lines = Lines("r.2026-12-03.log");
    // Opened, version, the registry error, then the caller's entry.
    ASSERT_EQ(lines.size(), 4u) << Read("r.2026-12-03.log");
    // rfind with position 0 is a test for a prefix; the rest of the message is left open.
    EXPECT_EQ(lines[2].rfind("03:12:2026 12:00:00  MajorError        Writing the registry", 0), 0u);
    EXPECT_EQ(lines[3], "03:12:2026 12:00:00  Warning           caller's entry");
}

// A full disk cuts an entry wherever its room ends; the entry after it, once there is room,
// starts on a line of its own, and the cut line ends as every line does.
TEST_F(LogTargetTest, AnEntryCutByAFullDiskIsEndedBeforeTheNextEntry) {
    const std::string opened = kHead + "Information       Log file opened";
    const std::string cutText = kHead + "Information       cut by the full disk";
    // The head and level take 39 bytes and the text 20, so cutText has 59 bytes and the whole
    // entry 61. The cases therefore keep 10, 55, 59, 60 and 0 bytes.
    const size_t entryBytes = cutText.size() + 2;
    const struct {
        const char* what;
        size_t kept; // bytes of the cut entry that reached the file
    } cases[] = {
        {"inside the head", 10},
        {"inside the text", cutText.size() - 4},
        {"before the CR", cutText.size()},
        {"between CR and LF", entryBytes - 1},
        {"nothing", 0},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "cut" + std::to_string(run++);
        CLogTarget log;
        ASSERT_EQ(log.CreateLogFile(base.c_str(), Folder().c_str(), 0), 1);
        const auto before = fs::file_size(m_folder / (base + ".log"));
        // The limit is an absolute file length, so the size after the opening line is added to let
        // exactly c.kept bytes of the entry through.
        SetFileLengthLimit(before + c.kept);
        log.LogInfoMsg("cut by the full disk");
        log.LogInfoMsg("lost while the disk is full");
        SetFileLengthLimit(0);
        log.LogInfoMsg("after");
        log.CloseLogFile();
        std::vector<std::string> expected = {opened};
        // With nothing kept there is no cut line and no empty one either. With 60 bytes kept the
        // last is the CR, which is part of the line end, so the text is clipped at 59.
        if (c.kept != 0)
            expected.push_back(cutText.substr(0, std::min(c.kept, cutText.size())));
        expected.push_back(kHead + "Information       after");
        expected.push_back(kHead + "Information       Log file closed");
        EXPECT_EQ(Lines(base + ".log"), expected);
    }
}

// A run that ended inside an entry (a full disk, a killed process) leaves a file whose last
// line is open: the next run's first entry starts on a line of its own, and every byte
// written before stays.
TEST_F(LogTargetTest, ANewRunStartsOnALineOfItsOwn) {
    const std::string opened = kHead + "Information       Log file opened";
    const std::string closed = kHead + "Information       Log file closed";
    // The log has to add just what is missing: CR LF after "half", a lone LF after "half\r", and
    // nothing to an empty file or one that ends whole.
    const struct {
        const char* left;
        std::vector<std::string> lines; // what the earlier run leaves, as lines
    } cases[] = {
        {"", {}},
        {"whole\r\n", {"whole"}},
        {"whole\r\nhalf", {"whole", "half"}},
        {"whole\r\nhalf\r", {"whole", "half"}},
        {"half", {"half"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        const std::string base = "run" + std::to_string(run++);
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the log opens it.
        std::ofstream(m_folder / (base + ".log"), std::ios::binary) << c.left;
        CLogTarget log;
        ASSERT_EQ(log.CreateLogFile(base.c_str(), Folder().c_str(), 0), 1);
        log.CloseLogFile();
        std::vector<std::string> expected = c.lines;
        expected.push_back(opened);
        expected.push_back(closed);
        EXPECT_EQ(Lines(base + ".log"), expected);
    }
}

// The same on a disk that really fills: the entry is cut where the file's last page ends.
TEST_F(LogTargetTest, AnEntryCutOnAFullSmallDiskIsEndedBeforeTheNextEntry) {
    SmallDisk disk(256 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("small", (disk / "").c_str(), 0), 1);
    disk.Fill();
    log.LogInfoMsg(std::string(1000, 'a').c_str()); // fits in the file's first page
    // Split at 1024, each full piece takes 1065 bytes with head and CR LF. The file holds 1097
    // bytes before it, so two pieces end at 3227 and the third would end at 4292, past a page of
    // 4096.
    log.LogInfoMsg(std::string(5000, 'b').c_str()); // does not
    log.LogInfoMsg("lost while the disk is full");
    disk.Empty();
    log.LogInfoMsg("after");
    log.CloseLogFile();
    std::ifstream in(disk / "small.log", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    ASSERT_GE(text.size(), 4096u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 2) {
        end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(text.substr(start, end - start));
    }
    // How many lines the cut text left is not fixed, so the last two are found from the end.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], kHead + "Information       Log file opened");
    EXPECT_EQ(lines[1], kHead + "Information       " + std::string(1000, 'a'));
    EXPECT_EQ(lines[2].rfind(kHead + "Information       bbb", 0), 0u); // the cut entry
    EXPECT_EQ(lines[lines.size() - 2], kHead + "Information       after");
    EXPECT_EQ(lines.back(), kHead + "Information       Log file closed");
}
