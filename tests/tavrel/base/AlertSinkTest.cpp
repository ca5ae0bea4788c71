/*
 * Checks how a CAlertSink passes an alert on: to its hooks in the order they were registered, and
 * to a log file at a level chosen by the category. The hooks write to one shared list, which is
 * emptied before each test and compared with the expected calls.
 */
#include "tavrel/AlertSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/LastError.h"
#include "tavrel/LogTarget.h"
#include "tavrel/ResourceStrings.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_calls;

void FirstHook(eAlertCategory category, const char* text) {
    g_calls.push_back("1:" + std::to_string(category) + ":" + text);
}
void SecondHook(eAlertCategory category, const char* text) {
    g_calls.push_back("2:" + std::to_string(category) + ":" + text);
}

class AlertSinkTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }

    TempFolder m_temp;
    // Built from m_temp, so it must stay declared after it.
    const fs::path m_folder = m_temp.Path();
};

} // namespace

TEST_F(AlertSinkTest, HooksInOrderThenTheLogAtTheCategorysLevel) {
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("alerts", m_folder.c_str(), 0), 1);
    CAlertSink sink;
    EXPECT_EQ(sink.Initialise(CAlertSinkConfig(), "alerts"), 1);
    EXPECT_STREQ(sink.GetName(), "alerts");
    sink.RegisterHook(FirstHook);
    sink.RegisterHook(SecondHook);
    sink.SetLogTarget(&log);

    // Categories without a level of their own, here 7 and -1, are logged like 3, as MinorError.
    const struct {
        eAlertCategory category;
        const char* level;
    } cases[] = {{0, "Information"}, {1, "Warning"},    {2, "MajorError"},
                 {3, "MinorError"},  {7, "MinorError"}, {-1, "MinorError"}};
    for (const auto& c : cases)
        CAlertSink::Alert(&sink, c.category, "text");
    CAlertSink::Alert(&sink, 1, "first", "second");
    log.CloseLogFile();

    // Six cases and the two-text alert make seven alerts, each heard by two hooks: 7 * 2 = 14,
    // with the last at index 13.
    ASSERT_EQ(g_calls.size(), 14u);
    EXPECT_EQ(g_calls[0], "1:0:text");
    EXPECT_EQ(g_calls[1], "2:0:text");
    EXPECT_EQ(g_calls[13], "2:1:first\nsecond");

    std::ifstream in(m_folder / "alerts.log", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    size_t at = text.find("\r\n") + 2; // past "Log file opened"
    for (const auto& c : cases) {
        const size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        // The first 21 characters are skipped. The level is padded to 16 and two spaces follow, so
        // Warning (7 letters) has 9 + 2 = 11 spaces before the text.
        EXPECT_EQ(line.substr(21),
                  (std::string(c.level) + "                ").substr(0, 16) + "  text");
        at = end + 2;
    }
    // The hooks got the two texts joined by a bare line feed; the log has a carriage return before
    // it.
    EXPECT_NE(text.find("Warning           first\r\nsecond\r\n"), std::string::npos);
}

TEST_F(AlertSinkTest, NullSinkAndEmptySinkDoNothing) {
    CAlertSink::Alert(nullptr, 2, "lost");
    CAlertSink::Alert(nullptr, 2, "a", "b");
    CAlertSink::AlertSysError(nullptr, 2, "lost");
    CAlertSink::AlertException(nullptr, 2, "lost", 0xC0000005u);
    CAlertSink empty;
    CAlertSink::Alert(&empty, 0, "nobody listens");
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(AlertSinkTest, SystemErrorsAndExceptionsAddTheirTextOnASecondLine) {
    CAlertSink sink;
    sink.RegisterHook(FirstHook);
    HANDLE file = CreateFileA((m_folder / "missing.bin").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(file, INVALID_HANDLE_VALUE);
    // Taken right after the failed open, before another call can change the last error;
    // AlertSysError must add this same text.
    const std::string system = static_cast<const char*>(GetLastErrorString());
    CAlertSink::AlertSysError(&sink, 1, "Opening failed");
    CAlertSink::AlertException(&sink, 2, "Caught", 0xC0000005u);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], "1:1:Opening failed\n" + system);
    EXPECT_EQ(g_calls[1], "1:2:Caught\nStructured Exception code 0xC0000005");
}
