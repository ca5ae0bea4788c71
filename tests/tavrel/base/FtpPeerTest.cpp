// The FTP client against a real server: Debian's pyftpdlib on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/TempFolder.h"
#include "tavrel/FtpClient.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/support/FtpPeer.h"

namespace {

std::string Text(UINT id) {
    return std::string(LoadResourceString(id));
}

// Looks for a part of a line, because a line of a raw listing holds more than the file name.
bool Contains(const CStringArray& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const CString& line) {
        return std::string(line).find(part) != std::string::npos;
    });
}

class FtpPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server works directly on the temporary folder, so the tests can check on disk what
        // the client did.
        peer = std::make_unique<FtpPeer>(root.Path(), "anchor", "s3cret word");
        // Port 0 means that the server is not running. A fatal failure in SetUp makes gtest skip
        // the test body, which could only fail with misleading errors.
        if (peer->Port() == 0)
            GTEST_FAIL() << "pyftpdlib did not start (scripts/setup installs python3-pyftpdlib)";
        client.SetTimeout(5000);
    }

    // The default password contains a space, so a login works only if the whole rest of the PASS
    // line is taken as the password.
    BOOL Connect(CFtpClient& c, const char* password = "s3cret word") {
        return c.Connect("127.0.0.1", peer->Port(), "anchor", password, 1);
    }

    // Declared before the peer and so destroyed after it: the server is gone before its folder is
    // removed.
    TempFolder root;
    std::unique_ptr<FtpPeer> peer;
    CFtpClient client;
};

TEST_F(FtpPeerTest, WorksWithARealServer) {
    ASSERT_TRUE(Connect(client)) << client.GetLastError() << " " << client.GetLastFtpMessage();
    ASSERT_TRUE(client.MakeDirectory("scripts")) << client.GetLastFtpMessage();
    ASSERT_TRUE(client.ChangeDirectory("scripts"));
    EXPECT_TRUE(std::filesystem::is_directory(root.Path("scripts")));

    // 1 MB of patterned bytes. Index 100 gives 13100 >> 3 = 1637, stored as 101.
    std::string data(1 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 131) >> 3);
    // Puts a NUL, an EOT and two line ends into the data, bytes that a text transfer or a search
    // for an end mark would trip over. The length is given because of the leading NUL.
    data.replace(1000, 6, std::string("\0\x04\r\n\r\n", 6));
    ASSERT_TRUE(client.UploadBuffer("story.bin", data.data(), static_cast<DWORD>(data.size())))
        << client.GetLastError() << " " << client.GetLastFtpMessage();
    EXPECT_EQ(TempFolder::ReadText(root.Path("scripts/story.bin")), data);
    CMemoryStream back(16, 1 << 16);
    ASSERT_TRUE(client.GetFileToStream("story.bin", back));
    ASSERT_EQ(back.GetSize(), data.size());
    EXPECT_EQ(std::string(static_cast<const char*>(back.GetMemoryBufferPointer()), back.GetSize()),
              data);

    CStringArray lines;
    ASSERT_TRUE(client.GetRawDirectoryListing(lines));
    EXPECT_TRUE(Contains(lines, "story.bin"));
    ASSERT_TRUE(client.GetNameList(lines));
    // The array still held the raw listing, so a count of one also shows that the call replaces
    // the old lines.
    ASSERT_EQ(lines.GetSize(), 1);
    EXPECT_EQ(std::string(lines[0]), "story.bin");

    // The file is deleted and the directory left before it is removed, as a server may refuse to
    // remove one that is not empty.
    ASSERT_TRUE(client.DeleteFileA("story.bin"));
    ASSERT_TRUE(client.ChangeDirectory(".."));
    ASSERT_TRUE(client.RemoveDirectoryA("scripts"));
    EXPECT_FALSE(std::filesystem::exists(root.Path("scripts")));

    // The server does not know the command, but answers it, so NOOP gets its own reply.
    EXPECT_TRUE(client.SetIdleTimeout(300));
    EXPECT_TRUE(client.NoOp());

    EXPECT_FALSE(client.ChangeDirectory("missing"));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4176));
    // Only the code is compared, since the words after it are the server's own.
    EXPECT_EQ(std::string(client.GetLastFtpMessage()).substr(0, 3), "550");
}

TEST_F(FtpPeerTest, NonAsciiNamesReachTheServerAsUtf8) {
    // The server reads names as UTF-8 and says so; the client's names are ANSI (1252).
    ASSERT_TRUE(Connect(client)) << client.GetLastError() << " " << client.GetLastFtpMessage();
    ASSERT_TRUE(client.MakeDirectory("Men\xFC")) << client.GetLastFtpMessage();
    ASSERT_TRUE(client.ChangeDirectory("Men\xFC"));
    ASSERT_TRUE(client.UploadBuffer("caf\xE9.txt", "story", 5)) << client.GetLastFtpMessage();
    // Checks the bytes of the names on disk: \xFC must have become C3 BC, and \xE9 must have
    // become C3 A9.
    EXPECT_EQ(TempFolder::ReadText(root.Path("Men\xC3\xBC/caf\xC3\xA9.txt")), "story");

    CStringArray lines;
    ASSERT_TRUE(client.GetNameList(lines));
    ASSERT_EQ(lines.GetSize(), 1);
    // The way back: the server lists the name in UTF-8 and the caller gets the single ANSI byte
    // again.
    EXPECT_EQ(std::string(lines[0]), "caf\xE9.txt");
    ASSERT_TRUE(client.GetRawDirectoryListing(lines));
    EXPECT_TRUE(Contains(lines, "caf\xE9.txt"));
    CMemoryStream back(16, 16);
    ASSERT_TRUE(client.GetFileToStream("caf\xE9.txt", back)) << client.GetLastFtpMessage();
    EXPECT_EQ(std::string(static_cast<const char*>(back.GetMemoryBufferPointer()), back.GetSize()),
              "story");
    ASSERT_TRUE(client.DeleteFileA("caf\xE9.txt"));
    ASSERT_TRUE(client.ChangeDirectory(".."));
    ASSERT_TRUE(client.RemoveDirectoryA("Men\xFC"));
    // An empty root shows that no file or folder was left behind under a wrongly encoded name.
    EXPECT_TRUE(std::filesystem::is_empty(root.Path()));
}

TEST_F(FtpPeerTest, AWrongPasswordIsRefused) {
    EXPECT_FALSE(Connect(client, "wrong"));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4093));
    EXPECT_EQ(std::string(client.GetLastFtpMessage()).substr(0, 3), "530");
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(FtpPeerTest, ACopyWorksAfterTheOriginalDisconnects) {
    ASSERT_TRUE(Connect(client));
    {
        CFtpClient copy(client);
        client.Disconnect();
        EXPECT_TRUE(copy.NoOp());
        CStringArray lines;
        EXPECT_TRUE(copy.GetNameList(lines));
        // An empty string means that the server reported nothing within 200 ms. The session is
        // still open although the original has disconnected.
        EXPECT_EQ(peer->NextLine(200), "");
    }
    // The server sees the close at the last drop.
    EXPECT_EQ(peer->NextLine(5000), "closed");
}

} // namespace
