#include "tavrel/FtpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/support/ScriptedFtpServer.h"

namespace {

// One call of the logging callback. The tests look for error messages under type 1 and for
// ordinary traffic under type 0.
struct LogLine {
    int type;
    std::string text;
};

// The context is the address of the fixture's log vector. The text is copied into a std::string,
// so the pointer needs to be valid only during the call.
void Record(void* context, int type, const char* text) {
    static_cast<std::vector<LogLine>*>(context)->push_back({type, text});
}

std::string Text(UINT id) {
    return std::string(LoadResourceString(id));
}

// Copies the array into standard strings, so that gtest can compare whole lists and print both
// when they differ.
std::vector<std::string> Lines(const CStringArray& array) {
    std::vector<std::string> lines;
    for (const CString& line : array)
        lines.push_back(std::string(line));
    return lines;
}

// Takes the length from the stream and not from a terminator, because downloaded data may hold NUL
// bytes.
std::string Contents(CMemoryStream& stream) {
    return std::string(static_cast<const char*>(stream.GetMemoryBufferPointer()), stream.GetSize());
}

class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before a test connects, since the connection message and the banner are logged from
        // within Connect.
        client.SetLoggingCallback(Record, &log);
        client.SetTimeout(3000);
    }

    BOOL Connect(ScriptedFtpServer& server) {
        return client.Connect("127.0.0.1", server.Port(), "user", "secret", 1);
    }

    // Matches the whole text and the type. A test that knows only the start of a line has to
    // search the log itself.
    bool Logged(const std::string& text, int type = 0) const {
        for (const LogLine& line : log)
            if (line.type == type && line.text == text)
                return true;
        return false;
    }

    // Declared before the client and so destroyed after it: the client holds the address of this
    // vector for as long as it lives.
    std::vector<LogLine> log;
    CFtpClient client;
};

TEST_F(FtpClientTest, LogsOnAfterTheWholeBannerAndNeverLogsThePassword) {
    // A hyphen after the code marks a line that continues the reply, and a space marks the last
    // one. USER may go out only after "220 Ready".
    ScriptedFtpServer server("220-Welcome\r\n220-to the test\r\n220 Ready\r\n");
    ASSERT_TRUE(Connect(server)) << client.GetLastError();
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(client.NoOp());
    // The transcript holds the real password, which shows that it was sent, while the log must
    // show the bare word PASS in its place.
    EXPECT_EQ(server.Transcript(),
              (std::vector<std::string>{"USER user", "PASS secret", "FEAT", "NOOP"}));
    EXPECT_TRUE(Logged("Connecting to host \"127.0.0.1\""));
    EXPECT_TRUE(Logged("220-Welcome"));
    EXPECT_TRUE(Logged("220 Ready"));
    EXPECT_TRUE(Logged("PASS"));
    // Searches the lines of both types, so the password may not turn up in an error text either.
    for (const LogLine& line : log)
        EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
}

TEST_F(FtpClientTest, UserAcceptedAtOnceSendsNoPassword) {
    ScriptedFtpServer server;
    // 230 in answer to USER means that the login is complete. PASS must then be left out, but FEAT
    // is still asked.
    server.On("USER", [](ScriptedFtpServer& s, const std::string&) { s.Send("230 Welcome\r\n"); });
    ASSERT_TRUE(Connect(server));
    client.Disconnect();
    // After the close no more commands can arrive, so the transcript is final and a late PASS
    // could not be missed.
    ASSERT_TRUE(server.WaitForClose(3000));
    EXPECT_EQ(server.Transcript(), (std::vector<std::string>{"USER user", "FEAT"}));
}

TEST_F(FtpClientTest, ConnectFailuresReportTheirMessage) {
    {
        // A server may refuse in its banner. That has its own message, 4091, apart from 4093 for a
        // refused login.
        ScriptedFtpServer server("421 Too many users\r\n");
        EXPECT_FALSE(Connect(server));
        EXPECT_EQ(std::string(client.GetLastError()), Text(4091));
        EXPECT_EQ(std::string(client.GetLastFtpMessage()), "421 Too many users");
    }
    {
        // The same client tries again after the refused banner, so a failed Connect must leave it
        // ready for another one.
        ScriptedFtpServer server;
        server.On("PASS", [](ScriptedFtpServer& s, const std::string&) {
            s.Send("530 Login incorrect\r\n");
        });
        EXPECT_FALSE(Connect(server));
        EXPECT_FALSE(client.IsConnected());
        EXPECT_EQ(std::string(client.GetLastError()), Text(4093));
        EXPECT_EQ(std::string(client.GetLastFtpMessage()), "530 Login incorrect");
        EXPECT_TRUE(Logged(Text(4093), 1));
    }
    // Taken from a server that is destroyed at the end of the block, so that nothing listens on
    // the port when the client tries it.
    unsigned short closedPort;
    {
        ScriptedFtpServer gone;
        closedPort = gone.Port();
    }
    // The refused login above left an error line of type 1, which would trip the loop at the end
    // of this test.
    log.clear();
    EXPECT_FALSE(client.Connect("127.0.0.1", closedPort, "user", "secret", 0));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4089));
    // The last message was "530 Login incorrect". A new attempt has to clear it even when no
    // server ever answers.
    EXPECT_TRUE(client.GetLastFtpMessage().IsEmpty());
    for (const LogLine& line : log)
        EXPECT_NE(line.type, 1) << "4089 is not logged as an error";
}

TEST_F(FtpClientTest, SimpleCommandsAndTheirFailureMessages) {
    // The four commands share one signature, so a pointer to member lets a single loop run the
    // same checks on each of them.
    struct Case {
        const char* word;
        BOOL (CFtpClient::*call)(const CString&);
        UINT failure;
    };
    const Case cases[] = {
        {"CWD", &CFtpClient::ChangeDirectory, 4176},
        {"MKD", &CFtpClient::MakeDirectory, 4362},
        {"RMD", &CFtpClient::RemoveDirectoryA, 4363},
        {"DELE", &CFtpClient::DeleteFileA, 4364},
    };
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Runs before On replaces the answer, so it gets the scripted server's standard success
        // reply.
        EXPECT_TRUE((client.*c.call)("good"));
        server.On(c.word, [](ScriptedFtpServer& s, const std::string&) {
            s.Send("550 No such file or directory\r\n");
        });
        EXPECT_FALSE((client.*c.call)("bad"));
        EXPECT_EQ(std::string(client.GetLastError()), Text(c.failure));
        EXPECT_EQ(std::string(client.GetLastFtpMessage()), "550 No such file or directory");
        // A line break in an argument would smuggle in a second command.
        EXPECT_FALSE((client.*c.call)("x\r\nDELE precious"));
        EXPECT_EQ(std::string(client.GetLastError()), Text(c.failure));
        // The explicit length of 3 keeps the NUL inside the string. Without it the argument would
        // end after "x" and be an ordinary name.
        EXPECT_FALSE((client.*c.call)(CString("x\0y", 3)));
    }
    server.On("NOOP", [](ScriptedFtpServer& s, const std::string&) { s.Send("500 What?\r\n"); });
    EXPECT_FALSE(client.NoOp());
    EXPECT_EQ(std::string(client.GetLastError()), Text(4365));
    // The scripted 550 would make the calls fail in any case, so only the transcript shows that
    // the second command never left the client.
    for (const std::string& line : server.Transcript())
        EXPECT_EQ(line.find("precious"), std::string::npos);

    // The caller owns the returned exception. The outer one has the client's message and the inner
    // one the server's reply, so both can be shown to a user.
    std::unique_ptr<CChainedException> e(client.GetException());
    EXPECT_EQ(std::string(e->GetMessage()), Text(4365));
    ASSERT_NE(e->GetInnerException(), nullptr);
    EXPECT_EQ(std::string(static_cast<CChainedException*>(e->GetInnerException())->GetMessage()),
              "500 What?");
}

TEST_F(FtpClientTest, UserOrPasswordWithALineBreakIsRefusedBeforeSending) {
    ScriptedFtpServer server;
    // The line break is in the password, yet USER must not be sent either: both values are checked
    // before the first command goes out.
    EXPECT_FALSE(client.Connect("127.0.0.1", server.Port(), "user", "pw\r\nDELE x", 0));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4093));
    EXPECT_FALSE(client.IsConnected());
    // Waiting for the close makes sure that the empty transcript is not just an early look at it.
    ASSERT_TRUE(server.WaitForClose(3000));
    EXPECT_TRUE(server.Transcript().empty());
}

TEST_F(FtpClientTest, PassiveListingsAndTheirReplies) {
    ScriptedFtpServer server;
    // Mixes a CRLF line, a blank line, a line ended by a bare LF and a last line with no end. In
    // passive mode the blank one is dropped, which leaves three.
    server.listing = "drw x\r\n\r\nfile a\nlast without end";
    ASSERT_TRUE(Connect(server));
    CStringArray lines;
    ASSERT_TRUE(client.GetRawDirectoryListing(lines)) << client.GetLastError();
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"drw x", "file a", "last without end"}));
    ASSERT_TRUE(client.GetNameList(lines));
    // The type and the data connection are asked for anew before each transfer, so the second
    // listing repeats TYPE A and PASV.
    EXPECT_EQ(server.Transcript(),
              (std::vector<std::string>{"USER user", "PASS secret", "FEAT", "TYPE A", "PASV",
                                        "LIST", "TYPE A", "PASV", "NLST"}));

    // 450 in answer to LIST counts as an empty directory, not as a failure. The call succeeds and
    // must also remove the stale line from the caller's array.
    server.On("LIST",
              [](ScriptedFtpServer& s, const std::string&) { s.Send("450 No files found\r\n"); });
    lines.Add("stale");
    EXPECT_TRUE(client.GetRawDirectoryListing(lines));
    EXPECT_EQ(lines.GetSize(), 0);

    // Unlike 450, a 550 is a real refusal and has to reach the caller as one.
    server.On("LIST", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("550 Permission denied\r\n");
    });
    EXPECT_FALSE(client.GetRawDirectoryListing(lines));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4178));
}

TEST_F(FtpClientTest, DataConnectionGoesToTheControlPeerWhateverTheServerAnnounces) {
    ScriptedFtpServer server;
    server.On("PASV", [](ScriptedFtpServer& s, const std::string&) { s.AnswerPasv("10,0,0,5"); });
    ASSERT_TRUE(Connect(server));
    CMemoryStream stream(16, 4096);
    ASSERT_TRUE(client.GetFileToStream("a.txt", stream)) << client.GetLastError();
    EXPECT_EQ(Contents(stream), server.file);
    // Only the start of the line is compared, because the port is chosen at run time.
    bool loggedLoopback = false;
    for (const LogLine& line : log)
        loggedLoopback =
            loggedLoopback ||
            line.text.rfind("Establishing passive mode connection to 127.0.0.1 port ", 0) == 0;
    EXPECT_TRUE(loggedLoopback);

    // The port of the reply stays: 4,1 is 1025.
    server.On("PASV", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("227 Entering Passive Mode (10,0,0,5,4,1)\r\n");
    });
    CStringArray lines;
    // The result is ignored, as nothing has to listen on port 1025. The log line shows how the
    // reply was read: 4 * 256 + 1.
    client.GetRawDirectoryListing(lines);
    EXPECT_TRUE(Logged("Establishing passive mode connection to 127.0.0.1 port 1025"));

    // Four replies that give no usable port: port 0, a number that does not fit in a byte, no
    // numbers at all, and a code other than 227. Each must fail with 4179.
    for (const char* reply : {"227 Entering Passive Mode (127,0,0,1,0,0)\r\n",
                              "227 Entering Passive Mode (127,0,0,1,256,0)\r\n",
                              "227 Passive without numbers\r\n", "200 Not passive\r\n"}) {
        SCOPED_TRACE(reply);
        server.On("PASV", [reply](ScriptedFtpServer& s, const std::string&) { s.Send(reply); });
        EXPECT_FALSE(client.GetRawDirectoryListing(lines));
        EXPECT_EQ(std::string(client.GetLastError()), Text(4179));
    }
}

TEST_F(FtpClientTest, DownloadsIntoTheStreamAtItsPosition) {
    ScriptedFtpServer server;
    // Ten bytes with a NUL, an EOT and a line end, then 10000 letters, 10010 in all. None of these
    // bytes may end or change a binary download.
    server.file = std::string("bin\0ary\x04\r\n", 10) + std::string(10000, 'z');
    ASSERT_TRUE(Connect(server));
    CMemoryStream stream(16, 4096);
    // Leaves the stream position at 4. The download must go on from there and keep "head" in front
    // of the data.
    stream.Write("head", 4);
    ASSERT_TRUE(client.GetFileToStream("data.bin", stream));
    EXPECT_EQ(Contents(stream), "head" + server.file);
    std::vector<std::string> transcript = server.Transcript();
    // Files travel as TYPE I, so that no line end is converted, while listings use TYPE A.
    EXPECT_EQ(std::vector<std::string>(transcript.end() - 3, transcript.end()),
              (std::vector<std::string>{"TYPE I", "PASV", "RETR data.bin"}));
    // The line goes on with the time taken, which varies, so the comparison stops before it. The
    // count is that of the file and leaves out the four bytes already in the stream.
    bool summary = false;
    for (const LogLine& line : log)
        summary = summary || line.text.rfind("Connection closed, received 10010 bytes in ", 0) == 0;
    EXPECT_TRUE(summary);

    server.On("RETR",
              [](ScriptedFtpServer& s, const std::string&) { s.Send("550 No such file\r\n"); });
    EXPECT_FALSE(client.GetFileToStream("missing", stream));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4186));
}

TEST_F(FtpClientTest, AResetDataConnectionFailsTheTransferDespiteTheClosingReply) {
    ScriptedFtpServer server;
    // The second argument of SendData makes the data connection end in a reset. The 226 that
    // follows claims success all the same, so the client has to remember the broken read.
    server.On("RETR", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Opening\r\n");
        s.SendData(std::string(200000, 'd'), true);
        s.Send("226 Transfer complete\r\n");
    });
    server.On("LIST", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Opening\r\n");
        // The cut falls inside the line "more", after a long complete line. A partial listing must
        // not pass for a whole one.
        s.SendData(std::string(20000, 'l') + "\r\nmore", true);
        s.Send("226 Listing sent\r\n");
    });
    ASSERT_TRUE(Connect(server));
    CMemoryStream stream(16, 4096);
    EXPECT_FALSE(client.GetFileToStream("cut", stream));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4186));
    // Shows that the closing reply was read although the transfer had already failed. Left unread,
    // it would be taken as the answer to the next command.
    EXPECT_EQ(std::string(client.GetLastFtpMessage()), "226 Transfer complete");
    CStringArray lines;
    EXPECT_FALSE(client.GetRawDirectoryListing(lines));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4178));
    // The connection stays in step: the next command gets its own reply.
    EXPECT_TRUE(client.NoOp());
}

TEST_F(FtpClientTest, EndlessLinesAreCutOffAtTheLimit) {
    ScriptedFtpServer server;
    // 100000 bytes with no line end, which is above the client's default limit for a reply.
    server.On("NOOP",
              [](ScriptedFtpServer& s, const std::string&) { s.Send(std::string(100000, 'n')); });
    server.On("LIST", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Opening\r\n");
        // Up to 50 MB of a single line on the data connection. The client has to give up at its
        // limit instead of collecting the whole line in memory.
        s.SendEndless('x', 50 << 20);
        s.Send("426 Aborted\r\n");
    });
    ASSERT_TRUE(Connect(server));
    CStringArray lines;
    EXPECT_FALSE(client.GetRawDirectoryListing(lines));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4178));
    // Stopping early does not skip the closing reply: the client still reads the 426 from the
    // control connection.
    EXPECT_EQ(std::string(client.GetLastFtpMessage()), "426 Aborted");
    EXPECT_FALSE(client.NoOp());
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));

    // A reply of many short lines is bounded as a whole.
    ScriptedFtpServer chatty;
    chatty.On("NOOP", [](ScriptedFtpServer& s, const std::string&) {
        std::string reply;
        // Each line has 35 bytes with its CRLF, so 3000 of them make 105000. No single line is
        // long, and only a limit on the sum can stop this reply.
        for (int i = 0; i < 3000; ++i)
            reply += "200-This line continues the reply\r\n";
        s.Send(reply + "200 done\r\n");
    });
    ASSERT_TRUE(Connect(chatty));
    EXPECT_FALSE(client.NoOp());
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));
}

TEST_F(FtpClientTest, UploadsBuffersAndEmptyStreams) {
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    std::string data(100000, '\0');
    // Since 7 and 256 have no common factor, each run of 256 bytes holds every byte value once,
    // among them NUL, CR and LF. Index 37 gives 259, stored as 3.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(client.UploadBuffer("up.bin", data.data(), static_cast<DWORD>(data.size())));
    EXPECT_EQ(server.Stored(), data);
    // An empty stream is still a transfer: STOR is sent, and the server's stored data goes from
    // 100000 bytes to none.
    CMemoryStream empty(16, 16);
    ASSERT_TRUE(client.UploadStream("empty.bin", empty));
    EXPECT_EQ(server.Stored(), "");
    std::vector<std::string> transcript = server.Transcript();
    EXPECT_EQ(transcript.back(), "STOR empty.bin");

    // Here the server refuses STOR itself, before any data is sent, and the client reports that as
    // 4201.
    server.On("STOR",
              [](ScriptedFtpServer& s, const std::string&) { s.Send("553 Not allowed\r\n"); });
    EXPECT_FALSE(client.UploadBuffer("no", "x", 1));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4201));
}

TEST_F(FtpClientTest, AFailedUploadWriteReadsTheClosingReplyFirst) {
    ScriptedFtpServer server;
    // Accepts the upload, resets the data connection without reading from it, and then explains
    // itself with a 426 on the control connection.
    server.On("STOR", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Ready\r\n");
        s.SendData("", true);
        s.Send("426 Connection closed; transfer aborted\r\n");
    });
    ASSERT_TRUE(Connect(server));
    // 32 MB, so that the client is still writing when the reset arrives. A small upload might fit
    // into the socket buffers and never see a failed write.
    std::string data(32 << 20, 'u');
    EXPECT_FALSE(client.UploadBuffer("big", data.data(), static_cast<DWORD>(data.size())));
    // A write that breaks off is reported as 4095, not as the 4201 of a refused STOR.
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));
    // If the 426 were left unread, NOOP would take it as its own answer. The log check below
    // confirms that the right reply came.
    EXPECT_TRUE(client.NoOp());
    EXPECT_TRUE(Logged("200 NOOP ok"));
}

TEST_F(FtpClientTest, NormalModeTransfersAreNotProvided) {
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    // Choosing this mode succeeds. It is the transfers that fail later, so a caller cannot rely on
    // this result to learn that they work.
    ASSERT_TRUE(client.SetConnectionMode(eFtpModeNormal));
    CStringArray lines;
    EXPECT_FALSE(client.GetRawDirectoryListing(lines));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4177));
    CMemoryStream stream(16, 16);
    EXPECT_FALSE(client.GetFileToStream("a", stream));
    // A download in this mode sets no error text, while a listing gives 4177. Callers must go by
    // the return value.
    EXPECT_TRUE(client.GetLastError().IsEmpty());
    EXPECT_FALSE(client.UploadStream("a", stream));
    // Values just outside the modes, one at either end, have to be refused and not stored.
    EXPECT_FALSE(client.SetConnectionMode(static_cast<eFtpMode>(-1)));
    EXPECT_FALSE(client.SetConnectionMode(static_cast<eFtpMode>(3)));
}

TEST_F(FtpClientTest, ZevaFastModeStaysOnceSet) {
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    // The first call sends SITE FAST=4. Asking for the same mode again succeeds without sending
    // anything, which the count below confirms.
    ASSERT_TRUE(client.SetConnectionMode(eFtpModeZevaFast));
    EXPECT_TRUE(client.SetConnectionMode(eFtpModeZevaFast));
    // There is no way back to another mode on this connection, and the attempt is reported as
    // 4187.
    EXPECT_FALSE(client.SetConnectionMode(eFtpModePassive));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4187));
    int sites = 0;
    for (const std::string& line : server.Transcript())
        sites += line == "SITE FAST=4";
    EXPECT_EQ(sites, 1);

    // Uploads still go through a passive data connection.
    ASSERT_TRUE(client.UploadBuffer("z.txt", "zz", 2));
    std::vector<std::string> transcript = server.Transcript();
    EXPECT_EQ(std::vector<std::string>(transcript.end() - 3, transcript.end()),
              (std::vector<std::string>{"TYPE I", "PASV", "STOR z.txt"}));

    // A second client is needed, because the first is already in fast mode and would not send SITE
    // again.
    CFtpClient refused;
    ScriptedFtpServer other;
    other.On("SITE", [](ScriptedFtpServer& s, const std::string&) { s.Send("500 Unknown\r\n"); });
    ASSERT_TRUE(refused.Connect("127.0.0.1", other.Port(), "u", "p", 0));
    EXPECT_FALSE(refused.SetConnectionMode(eFtpModeZevaFast));
    EXPECT_EQ(std::string(refused.GetLastError()), Text(4188));
}

TEST_F(FtpClientTest, ZevaFastListingsAndDownloadsComeOnTheControlConnection) {
    ScriptedFtpServer server;
    server.On("LIST", [](ScriptedFtpServer& s, const std::string&) {
        // In this mode the listing follows the 150 line on the control connection, and an EOT byte
        // ends it. The blank line is kept here, unlike in a passive listing. The literal is split
        // after \x04 because the digits of 226 would otherwise be read as part of the escape.
        s.Send("150 Listing\r\nfirst\r\n\r\nsecond\x04"
               "226 Done\r\n");
    });
    // No EOT is sent this time. The "226 Done" line must be taken as the closing reply and not as
    // a second name.
    server.On("NLST", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Listing\r\nonly\r\n226 Done\r\n");
    });
    // Holds only the letters A to Z, so no EOT occurs in the data and ends it early. The pattern
    // repeats every 26 bytes, so a lost or doubled block would show.
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('A' + i % 26);
    server.On("RETR", [big](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Sending\r\n" + big + "\x04" + "226 Sent\r\n");
    });
    ASSERT_TRUE(Connect(server));
    ASSERT_TRUE(client.SetConnectionMode(eFtpModeZevaFast));
    CStringArray lines;
    ASSERT_TRUE(client.GetRawDirectoryListing(lines)) << client.GetLastError();
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"first", "", "second"}));
    // A reply line ends the listing without an EOT.
    ASSERT_TRUE(client.GetNameList(lines));
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"only"});

    // Larger than the reply limit, and received whole.
    CMemoryStream stream(16, 65536);
    ASSERT_TRUE(client.GetFileToStream("big", stream)) << client.GetLastError();
    EXPECT_EQ(Contents(stream), big);
    std::vector<std::string> transcript = server.Transcript();
    EXPECT_EQ(transcript.back(), "RETR big");
    // Covers the whole session: neither the listings nor the download may open a data connection.
    for (const std::string& line : transcript)
        EXPECT_NE(line, "PASV");

    // Half the size of the download above, but with no line end and no EOT. A listing does not get
    // the freedom in length that a download has.
    server.On("LIST", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Listing\r\n" + std::string(100000, 'q'));
    });
    EXPECT_FALSE(client.GetRawDirectoryListing(lines));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4178));
}

TEST_F(FtpClientTest, IdleTimeoutReadsItsReply) {
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    // The answer to SITE must be consumed within this call, or the following NOOP would read it in
    // place of its own.
    EXPECT_TRUE(client.SetIdleTimeout(600));
    EXPECT_TRUE(client.NoOp());
    std::vector<std::string> transcript = server.Transcript();
    EXPECT_EQ(std::vector<std::string>(transcript.end() - 2, transcript.end()),
              (std::vector<std::string>{"SITE IDLE=600", "NOOP"}));
    EXPECT_TRUE(Logged("200 NOOP ok"));

    // The handler answers nothing, so the call can end only by the time-out. The shorter time set
    // here applies to the connection that is already open.
    server.On("SITE", [](ScriptedFtpServer&, const std::string&) {});
    client.SetTimeout(200);
    EXPECT_FALSE(client.SetIdleTimeout(5));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));
}

TEST_F(FtpClientTest, ACopySharesTheConnectionAndTheLastDropClosesIt) {
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    {
        // Both objects now use one connection. Disconnect gives up only the caller's share, so the
        // copy goes on working while the original reports that it is not connected.
        CFtpClient copy(client);
        client.Disconnect();
        EXPECT_FALSE(client.IsConnected());
        EXPECT_TRUE(copy.IsConnected());
        EXPECT_TRUE(copy.NoOp());
        // False means that the server saw no close within 100 ms.
        EXPECT_FALSE(server.WaitForClose(100));
        CFtpClient assigned;
        assigned = copy;
        // Leaves the assigned client as the only holder. It is not disconnected by hand: its
        // destructor at the end of the block drops the last share.
        copy.Disconnect();
        EXPECT_TRUE(assigned.NoOp());
        EXPECT_FALSE(server.WaitForClose(100));
    }
    EXPECT_TRUE(server.WaitForClose(3000));
}

TEST_F(FtpClientTest, AClosedControlConnectionIsReported) {
    ScriptedFtpServer server;
    ASSERT_TRUE(Connect(server));
    // The code is there but the line end is not, so this is no complete reply and must not count
    // as success.
    server.On("NOOP", [](ScriptedFtpServer& s, const std::string&) { s.Send("200 half"); });
    server.On("CWD", [](ScriptedFtpServer&, const std::string&) {});
    // The server goes away: the half line never ends.
    client.SetTimeout(300);
    EXPECT_FALSE(client.NoOp());
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));
}

TEST_F(FtpClientTest, AReplyMustComeWholeWithinTheTimeout) {
    using Clock = std::chrono::steady_clock;
    // Set before connecting, so that it covers the banner as well as the later replies.
    client.SetTimeout(400);
    // A banner, and a reply, sent a byte every 100 ms: each read gets a byte in time, the
    // whole never does.
    ScriptedFtpServer slow("220 " + std::string(60, 'w'));
    slow.bannerDrip = 100;
    auto start = Clock::now();
    EXPECT_FALSE(Connect(slow));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));
    EXPECT_FALSE(client.IsConnected());

    ScriptedFtpServer server;
    server.On("NOOP", [](ScriptedFtpServer& s, const std::string&) {
        // 66 bytes, so about 6.6 seconds, against a time-out of 400 ms.
        s.Drip("200 " + std::string(60, 'n') + "\r\n", 100);
    });
    ASSERT_TRUE(Connect(server));
    start = Clock::now();
    EXPECT_FALSE(client.NoOp());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(std::string(client.GetLastError()), Text(4095));

    // A long reply gets one more time-out for every further 64 KB: three pieces of 66 KB,
    // 250 ms apart, take longer than one time-out and arrive in time.
    ScriptedFtpServer chatty;
    chatty.On("NOOP", [](ScriptedFtpServer& s, const std::string&) {
        std::string piece;
        for (int i = 0; i < 1000; ++i)
            piece += "200-" + std::string(60, 'c') + "\r\n";
        // A line has 66 bytes, so a piece has 66000, just above 64 KB. With 400 ms to start with,
        // the pieces raise the allowed time to 800, 1200 and 1600 ms. They arrive at about 0, 250
        // and 500 ms and the last line at 750, each within its time.
        for (int i = 0; i < 3; ++i) {
            s.Send(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        s.Send("200 done\r\n");
    });
    // The reply comes to 198010 bytes, more than the default limit lets through, so the limit is
    // raised to 1 MB to leave time as the only bound.
    client.SetReplyLimit(1 << 20);
    ASSERT_TRUE(Connect(chatty));
    start = Clock::now();
    EXPECT_TRUE(client.NoOp()) << client.GetLastError();
    // Proves that the reply really took longer than one time-out, so that success was due to the
    // added time.
    EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(400));
}

TEST_F(FtpClientTest, NamesTravelAsUtf8OnlyWhenTheServerListsIt) {
    // Makes a handler that sends a fixed text. The text is captured by value, because the handler
    // runs long after the argument is gone.
    auto reply = [](const std::string& text) {
        return [text](ScriptedFtpServer& s, const std::string&) { s.Send(text); };
    };
    // An ANSI (1252) name, and a listing with a UTF-8 name, a line that is not UTF-8
    // and a character the code page has at 0x80.
    const CString name("caf\xE9");
    const std::string listing = "caf\xC3\xA9.txt\r\nold \xE9.txt\r\n\xE2\x82\xAC\r\n";
    // One kind of server: its answer to FEAT, or null to keep the standard one, the commands it
    // should then receive, and the names the caller should get from the listing.
    struct Case {
        const char* features;
        std::vector<std::string> sent;
        std::vector<std::string> listed;
    };
    // In the first case the feature counts although it is in lower case with a space after it. In
    // the second, UTF8 stands only in the closing 211 line, which is not a feature line, so names
    // go out as they are. Without UTF-8 the listing comes back byte for byte.
    const Case cases[] = {
        {"211-Features:\r\n MDTM\r\n utf8 \r\n211 End\r\n",
         {"FEAT", "OPTS UTF8 ON", "CWD caf\xC3\xA9", "MKD caf\xC3\xA9", "STOR caf\xC3\xA9",
          "RETR caf\xC3\xA9", "DELE caf\xC3\xA9"},
         {"caf\xE9.txt", "old \xE9.txt", "\x80"}},
        {"211-Features:\r\n MDTM\r\n211 UTF8 is not a feature here\r\n",
         {"FEAT", "CWD caf\xE9", "MKD caf\xE9", "STOR caf\xE9", "RETR caf\xE9", "DELE caf\xE9"},
         {"caf\xC3\xA9.txt", "old \xE9.txt", "\xE2\x82\xAC"}},
        {nullptr, // FEAT unknown to the server
         {"FEAT", "CWD caf\xE9", "MKD caf\xE9", "STOR caf\xE9", "RETR caf\xE9", "DELE caf\xE9"},
         {"caf\xC3\xA9.txt", "old \xE9.txt", "\xE2\x82\xAC"}},
    };
    // The client is reused, so the UTF-8 setting of the first case must not carry over to the
    // servers that do not list it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features ? c.features : "no FEAT");
        ScriptedFtpServer server;
        if (c.features)
            server.On("FEAT", reply(c.features));
        server.On("OPTS", reply("200 Always in UTF8 mode.\r\n"));
        server.listing = listing;
        // Otherwise the check for the logged name could be met by a line from an earlier case.
        log.clear();
        ASSERT_TRUE(Connect(server)) << client.GetLastError();
        ASSERT_TRUE(client.ChangeDirectory(name));
        ASSERT_TRUE(client.MakeDirectory(name));
        ASSERT_TRUE(client.UploadBuffer(name, "x", 1));
        CMemoryStream stream(16, 16);
        ASSERT_TRUE(client.GetFileToStream(name, stream));
        ASSERT_TRUE(client.DeleteFileA(name));
        CStringArray lines;
        ASSERT_TRUE(client.GetNameList(lines));
        EXPECT_EQ(Lines(lines), c.listed);

        std::vector<std::string> sent;
        // Leaves out the login and the set-up of transfers. What remains is FEAT, OPTS and the
        // commands that carry a name.
        for (const std::string& line : server.Transcript())
            if (line.rfind("USER", 0) != 0 && line.rfind("PASS", 0) != 0 &&
                line.rfind("TYPE", 0) != 0 && line != "PASV" && line != "NLST")
                sent.push_back(line);
        EXPECT_EQ(sent, c.sent);
        // The log shows the name as the caller gave it.
        EXPECT_TRUE(Logged("CWD caf\xE9"));
    }
}

} // namespace
