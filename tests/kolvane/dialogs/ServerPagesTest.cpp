// The server and cluster pages and dialogs, and the calls that run them.

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/ListBox.h"
#include "kolvane/ClusterInfo.h"
#include "kolvane/NetServerInfo.h"
#include "kolvane/NetworkPages.h"
#include "kolvane/support/DialogControls.h"
#include "support/RegistryFolder.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Enabled;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using Steps = std::vector<ScriptedLoops::Step>;

// DLG_NewServer
constexpr int kServerName = 1020;
constexpr int kServerType = 1040;
// PPage_NetServer
constexpr int kTypeName = 1043;
constexpr int kTcpEnabled = 1044;
constexpr int kTcpPort = 1045;
constexpr int kTcpHost = 1046;
constexpr int kSpxEnabled = 1047;
constexpr int kSpxSocket = 1048;
constexpr int kSpxHost = 1055;
// PPage_NetServer2
constexpr int kOctet1 = 1059;
constexpr int kUsePrivate = 1066;
// PPage_ClusterServers
constexpr int kClusterName = 1039;
constexpr int kServers = 1019;
constexpr int kAddServer = 1005;
constexpr int kConfigureServer = 1053;
constexpr int kRemoveServer = 1006;
// PPage_ClusterOptions
constexpr int kUseProxy = 1106;
constexpr int kProxy = 1108;

// Keeps just the text of each recorded box, so one comparison checks how many boxes were shown, in
// which order and with what wording.
std::vector<std::string> Texts(const MessageBoxRecorder& boxes) {
    std::vector<std::string> out;
    for (const MESSAGEBOX_REQUEST& r : boxes.Shown())
        out.push_back(r.text);
    return out;
}

// Replaces the whole text of a control at once. A limit set on an edit holds back typing but not
// text set this way, which is how the tests get an over-long name in.
void SetText(HWND dialog, int id, const char* text) {
    ::SetDlgItemTextA(dialog, id, text);
}

// Fills the new-server dialog and accepts it.
ScriptedLoops::Step NameServer(std::string name, int type) {
    // Captured by value because the step runs later, inside DoModal, when NameServer has long
    // returned.
    return [name, type](HWND d) {
        SetText(d, kServerName, name.c_str());
        // The final true goes with the kind combo box; calls for the server list box leave it out.
        // Entry and kind have the same number, so type serves as the index here.
        dialoghost::Choose(d, kServerType, type, true);
        Press(d, IDOK);
    };
}

// The tests count on this order: db1 is server 0 and gate, the one proxy, is server 1.
CClusterInfo Cluster() {
    CClusterInfo cluster;
    cluster.InitDefault("News");
    CNetServerInfo db, proxy;
    db.InitDefault("db1", eNetServerDatabase);
    proxy.InitDefault("gate", eNetServerProxy);
    cluster.AddServer(db);
    cluster.AddServer(proxy);
    return cluster;
}

class ServerPages : public dialogtest::DialogFixture {
protected:
    RegistryFolder m_registry;
};

// The two rounds fill the fields in opposite orders, so OK has to react to a change in either
// field and can't rely on which comes last.
TEST_F(ServerPages, NewServerDialogListsTheKindsAndNeedsNameAndKind) {
    for (bool nameFirst : {true, false}) {
        DLG_NewServer dialog(&m_parent);
        ScriptedLoops steps([&](HWND d) {
            EXPECT_EQ(dialoghost::Text(d), "Enter Server Name");
            std::vector<std::string> kinds;
            // Kinds 0 to 13 make 14 entries, and an entry's item data has to equal its index; the
            // choice of entry 4 therefore yields eNetServerWire at the end.
            for (int t = 0; t <= 13; ++t) {
                kinds.emplace_back(static_cast<LPCSTR>(
                    CNetServerInfo::GetServerTypeName(static_cast<eNetServerType>(t))));
                EXPECT_EQ(::SendDlgItemMessageA(d, kServerType, CB_GETITEMDATA, t, 0), t);
            }
            EXPECT_EQ(dialoghost::Entries(d, kServerType, true), kinds);
            EXPECT_FALSE(Enabled(d, IDOK));
            if (nameFirst)
                SetText(d, kServerName, "wire2");
            else
                dialoghost::Choose(d, kServerType, 4, true);
            EXPECT_FALSE(Enabled(d, IDOK));
            if (nameFirst)
                dialoghost::Choose(d, kServerType, 4, true);
            else
                SetText(d, kServerName, "wire2");
            EXPECT_TRUE(Enabled(d, IDOK));
            Press(d, IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(std::string(dialog.m_name), "wire2");
        EXPECT_EQ(dialog.m_type, eNetServerWire);
    }
}

TEST_F(ServerPages, NamesOverTheirLimitAreRefused) {
    MessageBoxRecorder boxes;
    DLG_NewServer server(&m_parent);
    // The limit is 31: 32 letters get a box that names the limit and leave the dialog open, and
    // the second step then passes with exactly 31.
    ScriptedLoops steps({NameServer(std::string(32, 'a'), 1), [&](HWND d) {
                             EXPECT_EQ(boxes.Shown().size(), 1u);
                             EXPECT_NE(boxes.Shown()[0].text.find("31"), std::string::npos);
                             SetText(d, kServerName, std::string(31, 'a').c_str());
                             Press(d, IDOK);
                         }});
    EXPECT_EQ(server.DoModal(), IDOK);
    EXPECT_EQ(server.m_name.GetLength(), 31);

    DLG_NewCluster cluster(&m_parent);
    ScriptedLoops more([&](HWND d) {
        EXPECT_FALSE(Enabled(d, IDOK));
        SetText(d, 1007, std::string(64, 'c').c_str());
        // OK is enabled at 64 letters, one over the limit of 63, because the length is checked
        // when it is pressed.
        EXPECT_TRUE(Enabled(d, IDOK));
        Press(d, IDOK);
        // The recorder has been running since the first dialog, so its box counts too: one for the
        // server name and one for the cluster name.
        EXPECT_EQ(boxes.Shown().size(), 2u);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(cluster.DoModal(), IDCANCEL);
}

// The name edits are limited when the dialogs load: typing stops at the limit.
TEST_F(ServerPages, NameEditsTakeNoMoreThanTheirLimit) {
    // Sends the letters one by one as WM_CHAR, because setting the text in one go would bypass the
    // limit, and returns the length the edit ended up with.
    auto typeInto = [](HWND d, int id, size_t count) {
        HWND edit = ::GetDlgItem(d, id);
        ::SetFocus(edit);
        for (size_t i = 0; i < count; ++i)
            ::SendMessageA(edit, WM_CHAR, 'n', 0);
        return ::GetWindowTextLengthA(edit);
    };
    MessageBoxRecorder boxes;
    DLG_NewServer server(&m_parent);
    ScriptedLoops steps([&](HWND d) {
        // Of 42 letters the edit keeps 31 and drops 11; the cluster name below keeps 63 of 70.
        EXPECT_EQ(typeInto(d, kServerName, 42), 31);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(server.DoModal(), IDCANCEL);
    DLG_NewCluster cluster(&m_parent);
    ScriptedLoops more([&](HWND d) {
        EXPECT_EQ(typeInto(d, 1007, 70), 63);
        Press(d, IDCANCEL);
    });
    EXPECT_EQ(cluster.DoModal(), IDCANCEL);
    EXPECT_TRUE(boxes.Shown().empty());
}

// A TCP port or SPX socket is 0 to 65535: a number outside gets the range message and the
// page stays, the server untouched; a protocol switched off is not checked.
TEST_F(ServerPages, PortAndSocketNumbersOutOfRangeAreRefused) {
    struct Case {
        int field;
        const char* text;
        bool tcp, spx;
        bool accepted;
    };
    for (Case c :
         {Case{kTcpPort, "999999", true, false, false}, Case{kTcpPort, "65536", true, false, false},
          Case{kTcpPort, "-1", true, false, false}, Case{kTcpPort, "65535", true, false, true},
          Case{kSpxSocket, "70000", false, true, false}, Case{kSpxSocket, "0", false, true, true},
          Case{kTcpPort, "999999", false, false, true}}) {
        const std::string row = std::to_string(c.field) + " " + c.text;
        MessageBoxRecorder boxes;
        CNetServerInfo server;
        server.InitDefault("arch", eNetServerArchive);
        ScriptedLoops steps({[&](HWND sheet) {
                                 HWND p = PageOf(sheet);
                                 // A press toggles the box, so it is pressed just when its state
                                 // differs from the wanted one.
                                 if (dialoghost::Checked(p, kTcpEnabled) != c.tcp)
                                     Press(p, kTcpEnabled);
                                 if (dialoghost::Checked(p, kSpxEnabled) != c.spx)
                                     Press(p, kSpxEnabled);
                                 SetText(p, c.field, c.text);
                                 Press(sheet, IDOK);
                             },
                             [&](HWND sheet) {
                                 // A refused number keeps the sheet open and brings this step; an
                                 // accepted one closed it in the first step. The box has to be
                                 // there already, once.
                                 EXPECT_EQ(Texts(boxes),
                                           std::vector<std::string>{"Please enter a number from 0 "
                                                                    "to 65535."})
                                     << row;
                                 Press(sheet, IDCANCEL);
                             }});
        EXPECT_EQ(server.Configure(&m_parent, 0) != FALSE, c.accepted) << row;
        const int stored = c.field == kTcpPort ? server.GetTcpPort() : server.GetSpxSocket();
        // InitDefault gave both numbers the value 5001, so a refused row must still read 5001. In
        // the last row TCP is off, so 999999 isn't checked and is expected to be stored as typed.
        EXPECT_EQ(stored, c.accepted ? std::atoi(c.text) : 5001) << row;
        if (c.accepted) {
            EXPECT_TRUE(boxes.Shown().empty()) << row;
        }
    }
}

TEST_F(ServerPages, ConfigureShowsBothPagesWithTheNameFixed) {
    CNetServerInfo server;
    server.InitDefault("db1", eNetServerDatabase);
    std::vector<std::string> lines;
    // The new sink refers to the local lines, so the former one has to be put back before the test
    // returns.
    DebugOutputSink previous =
        SetDebugOutputSink([&](const std::string& text) { lines.push_back(text); });
    ScriptedLoops steps([&](HWND sheet) {
        EXPECT_EQ(dialoghost::Text(sheet), "Configure Server \"db1\"");
        CPropertySheet* s = dialoghost::SheetOf(sheet);
        // Inside a lambda ASSERT leaves just the lambda, not the test; it keeps GetPage from being
        // asked for a page that isn't there.
        ASSERT_EQ(s->GetPageCount(), 2);
        EXPECT_TRUE(s->GetPage(0)->IsKindOf(RUNTIME_CLASS(PPage_NetServer)));
        EXPECT_TRUE(s->GetPage(1)->IsKindOf(RUNTIME_CLASS(PPage_NetServer2)));
        HWND p = PageOf(sheet);
        // Configure was called with 0, which shows the name but fixes it; the tests that edit the
        // name pass 1.
        EXPECT_FALSE(Enabled(p, kServerName));
        EXPECT_EQ(dialoghost::ItemText(p, kTypeName), "Database Server");
        // A database server starts with TCP on and SPX off, and the fields of a protocol follow
        // its check box: the SPX host is disabled until the box is pressed.
        EXPECT_TRUE(Enabled(p, kTcpPort));
        EXPECT_FALSE(Enabled(p, kSpxHost));
        Press(p, kSpxEnabled);
        EXPECT_TRUE(Enabled(p, kSpxHost));
        SetText(p, kTcpPort, "6001");
        s->SetActivePage(1);
        HWND p2 = PageOf(sheet);
        // For a database server the use of the private network is ticked and can't be changed; an
        // archive server leaves the box enabled.
        EXPECT_TRUE(dialoghost::Checked(p2, kUsePrivate));
        EXPECT_FALSE(Enabled(p2, kUsePrivate));
        SetText(p2, kOctet1, "10");
        Press(sheet, IDOK);
    });
    EXPECT_TRUE(server.Configure(&m_parent, 0));
    SetDebugOutputSink(previous);
    EXPECT_EQ(server.GetTcpPort(), 6001);
    EXPECT_TRUE(server.IsSpxEnabled());
    EXPECT_TRUE(server.UsePrivateNetForDB());
    EXPECT_TRUE(server.HasPrivateNet());
    // Exactly one begin and one end: the second page commits once, and nothing else may write to
    // the debug output during the run.
    EXPECT_EQ(lines, (std::vector<std::string>{"PPage_NetServer2::CommitData() - begin\n",
                                               "PPage_NetServer2::CommitData() - end\n"}));
}

TEST_F(ServerPages, CancelledConfigureLeavesTheServer) {
    CNetServerInfo server;
    server.InitDefault("wire", eNetServerWire);
    ScriptedLoops steps([&](HWND sheet) {
        SetText(PageOf(sheet), kTcpHost, "elsewhere");
        Press(sheet, IDCANCEL);
    });
    EXPECT_FALSE(server.Configure(&m_parent, 1));
    // InitDefault made the host name equal to the server name, so wire is the value from before
    // the edit.
    EXPECT_EQ(std::string(server.GetTcpHostName()), "wire");
}

// Unlike a number out of range, which leaves the server alone, missing text is noticed after the
// fields were copied into it.
TEST_F(ServerPages, IncompleteSettingsAreRefusedAfterBeingWritten) {
    struct Case {
        const char* name;
        bool tcp;
        const char* tcpHost;
        bool spx;
        const char* spxHost;
        bool accepted;
    };
    // The rows are: no name, TCP without a host, SPX without a host, both protocols off, and
    // everything filled in. A host is required for a protocol that is on; with both off the name
    // is enough.
    for (Case c : {Case{"", true, "h", false, "", false}, Case{"s", true, "", false, "", false},
                   Case{"s", false, "", true, "", false}, Case{"s", false, "", false, "", true},
                   Case{"s", true, "h", true, "H", true}}) {
        MessageBoxRecorder boxes;
        CNetServerInfo server;
        server.InitDefault("old", eNetServerArchive);
        ScriptedLoops steps({[&](HWND sheet) {
                                 HWND p = PageOf(sheet);
                                 SetText(p, kServerName, c.name);
                                 if (dialoghost::Checked(p, kTcpEnabled) != c.tcp)
                                     Press(p, kTcpEnabled);
                                 if (dialoghost::Checked(p, kSpxEnabled) != c.spx)
                                     Press(p, kSpxEnabled);
                                 SetText(p, kTcpHost, c.tcpHost);
                                 SetText(p, kSpxHost, c.spxHost);
                                 Press(sheet, IDOK);
                             },
                             [&](HWND sheet) { Press(sheet, IDCANCEL); }});
        // The result is false after Cancel although the server has changed, so a caller can't take
        // false to mean an untouched server.
        const bool accepted = server.Configure(&m_parent, 1);
        EXPECT_EQ(accepted, c.accepted) << c.name << c.tcp << c.spx;
        EXPECT_EQ(Texts(boxes),
                  c.accepted ? std::vector<std::string>{}
                             : std::vector<std::string>{"Network configuration is incomplete."});
        // Written before the check, kept through the Cancel.
        EXPECT_EQ(std::string(server.GetServerName()), c.name);
        EXPECT_EQ(server.IsTcpEnabled() != 0, c.tcp);
    }
}

TEST_F(ServerPages, AnAddressByteAbove255IsRefused) {
    MessageBoxRecorder boxes;
    CNetServerInfo server;
    server.InitDefault("arch", eNetServerArchive);
    ScriptedLoops steps({[&](HWND sheet) {
                             CPropertySheet* s = dialoghost::SheetOf(sheet);
                             s->SetActivePage(1);
                             HWND p = PageOf(sheet);
                             EXPECT_TRUE(Enabled(p, kUsePrivate));
                             // One above the largest value of a byte, 255, which the message has
                             // to name.
                             SetText(p, kOctet1, "256");
                             Press(sheet, IDOK);
                         },
                         [&](HWND sheet) {
                             EXPECT_EQ(boxes.Shown().size(), 1u);
                             EXPECT_NE(boxes.Shown()[0].text.find("255"), std::string::npos);
                             Press(sheet, IDCANCEL);
                         }});
    EXPECT_FALSE(server.Configure(&m_parent, 0));
    EXPECT_FALSE(server.HasPrivateNet());
}

TEST_F(ServerPages, SetupAsksAgainAfterCancel) {
    MessageBoxRecorder boxes;
    CNetServerInfo server;
    // Each step answers a sheet of its own: a cancelled sheet closes, the box is shown and a new
    // sheet opens, until the third is accepted.
    ScriptedLoops steps({[&](HWND sheet) { Press(sheet, IDCANCEL); },
                         [&](HWND sheet) { Press(sheet, IDCANCEL); },
                         [&](HWND sheet) {
                             EXPECT_EQ(dialoghost::Text(sheet), "Configure New Server");
                             HWND p = PageOf(sheet);
                             EXPECT_TRUE(Enabled(p, kServerName));
                             SetText(p, kServerName, "wire9");
                             SetText(p, kTcpHost, "wirehost");
                             Press(sheet, IDOK);
                         }});
    server.Setup_ConfigureNewServer(eNetServerWire, &m_parent);
    EXPECT_EQ(Texts(boxes),
              (std::vector<std::string>{"You must set the configuration for the new server.",
                                        "You must set the configuration for the new server."}));
    EXPECT_EQ(std::string(server.GetServerName()), "wire9");
    EXPECT_EQ(std::string(server.GetTcpHostName()), "wirehost");
    EXPECT_EQ(server.GetType(), eNetServerWire);
}

TEST_F(ServerPages, SetupWithNobodyToAnswerRunsOnce) {
    MessageBoxRecorder boxes;
    CNetServerInfo server;
    // No steps are scripted, so the sheet ends without an answer. Asking again as after a Cancel
    // would go on for ever, so one round without a box is expected.
    server.Setup_GetDBServerInfo(&m_parent);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(server.GetType(), eNetServerDatabase);
    EXPECT_EQ(std::string(server.GetServerName()), "");
}

TEST_F(ServerPages, ServerListShowsNameAndKindAtItsTabStop) {
    CClusterInfo cluster = Cluster();
    CWJPropertySheet sheet("Cluster", &m_parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    cluster.AddPropertyPages(sheet, 0);
    ScriptedLoops steps([&](HWND s) {
        HWND p = PageOf(s);
        EXPECT_EQ(dialoghost::ItemText(p, kClusterName), "News");
        // With 0 as the second argument of AddPropertyPages the name of the cluster is shown but
        // can't be edited.
        EXPECT_FALSE(Enabled(p, kClusterName));
        // A line of the list box is the name, a tab and the kind; the tab is what the tab stop
        // checked below acts on.
        EXPECT_EQ(dialoghost::Entries(p, kServers),
                  (std::vector<std::string>{"db1\tDatabase Server", "gate\tProxy Server"}));
        EXPECT_FALSE(Enabled(p, kConfigureServer));
        dialoghost::Choose(p, kServers, 1);
        EXPECT_TRUE(Enabled(p, kConfigureServer));
        EXPECT_TRUE(Enabled(p, kRemoveServer));
        // The kind is drawn at the stop (80 dialog units of the list's font), the same
        // place on every line.
        HWND list = ::GetDlgItem(p, kServers);
        // The width has to be measured in the list's own font, so that font is selected into the
        // DC; the old one goes back before the DC is released.
        HDC dc = ::GetDC(list);
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(list, WM_GETFONT, 0, 0)));
        TEXTMETRICA metrics{};
        ::GetTextMetricsA(dc, &metrics);
        ::SelectObject(dc, old);
        ::ReleaseDC(list, dc);
        std::vector<std::string> log;
        // The painting is forced while the sink is in place: UpdateWindow sends WM_PAINT at once
        // instead of leaving it in the queue, so the log is complete when the former sink returns.
        DrawingLogSink previous =
            SetDrawingLogSink([&](const std::string& line) { log.push_back(line); });
        ::InvalidateRect(list, nullptr, TRUE);
        ::UpdateWindow(list);
        SetDrawingLogSink(previous);
        // Finds where a text was drawn. "ExtTextOutA " has 12 characters, so the number read by
        // stoi starts at position 12. The text has to stand in quotes, so name and kind must be
        // drawn as separate strings; -1 means not drawn.
        auto xOf = [&](const char* text) {
            for (const std::string& line : log)
                if (line.rfind("ExtTextOutA ", 0) == 0 &&
                    line.find(std::string("\"") + text + "\"") != std::string::npos)
                    return std::stoi(line.substr(12));
            return -1;
        };
        // Text starts 2 pixels in, and a horizontal dialog unit is a quarter of the average
        // character width. With an average width of 6, say, the stop is 2 + 80 * 6 / 4 = 122.
        const int stop = 2 + 80 * metrics.tmAveCharWidth / 4;
        EXPECT_EQ(xOf("db1"), 2);
        EXPECT_EQ(xOf("Database Server"), stop);
        EXPECT_EQ(xOf("Proxy Server"), stop);
        Press(s, IDCANCEL);
    });
    sheet.DoModal();
}

TEST_F(ServerPages, AddRemoveAndConfigureOnTheServerList) {
    MessageBoxRecorder boxes;
    CClusterInfo cluster = Cluster();
    CWJPropertySheet sheet("Cluster", &m_parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    cluster.AddServerPropertyPages(sheet);
    // Add opens a dialog with a modal loop of its own, so the press is left until the step has
    // returned. The next step then gets that dialog. "DB1" is refused beside db1: server names are
    // compared without regard to case.
    ScriptedLoops steps({[&](HWND s) { PressLater(PageOf(s), kAddServer); }, NameServer("DB1", 2),
                         [&](HWND d) {
                             // Asked again with the name kept.
                             EXPECT_EQ(Texts(boxes),
                                       (std::vector<std::string>{
                                           "This server is already defined within the cluster"}));
                             EXPECT_EQ(dialoghost::ItemText(d, kServerName), "DB1");
                             SetText(d, kServerName, "dev");
                             dialoghost::Choose(d, kServerType, 2, true);
                             Press(d, IDOK);
                         },
                         [&](HWND s) {
                             // Accepting the name leads straight to the new server's own sheet,
                             // and the server joins the list when that is accepted.
                             EXPECT_EQ(dialoghost::Text(s), "Configure Server \"dev\"");
                             Press(s, IDOK);
                         },
                         [&](HWND s) {
                             HWND p = PageOf(s);
                             EXPECT_EQ(dialoghost::Entries(p, kServers).size(), 3u);
                             dialoghost::Choose(p, kServers, 0);
                             PressLater(p, kConfigureServer);
                         },
                         [&](HWND s) {
                             SetText(PageOf(s), kTcpHost, "changed");
                             Press(s, IDCANCEL);
                         },
                         [&](HWND s) {
                             HWND p = PageOf(s);
                             dialoghost::Choose(p, kServers, 1);
                             // Pressed directly, since removing opens no dialog: the count stays
                             // at 1, the box about the duplicate name.
                             Press(p, kRemoveServer);
                             EXPECT_EQ(boxes.Shown().size(), 1u);
                             Press(s, IDOK);
                         }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Three servers less gate, removed at index 1, leave db1 at 0 and dev, of kind 2, at 1.
    ASSERT_EQ(cluster.GetServerCount(), 2);
    EXPECT_EQ(std::string(cluster.GetServer(0).GetTcpHostName()), "db1");
    EXPECT_EQ(std::string(cluster.GetServer(1).GetServerName()), "dev");
    EXPECT_EQ(cluster.GetServer(1).GetType(), eNetServerDeviceControl);
}

// The server list keeps the place of the server a button acted on: the one added or
// configured, or the one after a removed one (else the new last), is selected and in view,
// and Configure and Remove follow it. The list is longer than its window and the server is
// near its end.
TEST_F(ServerPages, TheServerListKeepsThePlaceOfTheServerActedOn) {
    struct Case {
        const char* what;
        int selected; // of 30 servers
        int button;
        int row; // selected after
    };
    // With servers 0 to 29, an added one becomes row 30. Removing 27 moves the former 28 into row
    // 27, and removing 29 leaves 28 as the new last.
    for (const Case& c :
         {Case{"add", 27, kAddServer, 30}, Case{"configure", 27, kConfigureServer, 27},
          Case{"remove in the middle", 27, kRemoveServer, 27},
          Case{"remove the last", 29, kRemoveServer, 28}}) {
        SCOPED_TRACE(c.what);
        CClusterInfo cluster;
        cluster.InitDefault("News");
        for (int i = 0; i < 30; ++i) {
            CNetServerInfo server;
            server.InitDefault(("s" + std::to_string(i)).c_str(), eNetServerDeviceControl);
            cluster.AddServer(server);
        }
        CWJPropertySheet sheet("Cluster", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        cluster.AddServerPropertyPages(sheet);
        const auto check = [&](HWND s) {
            HWND p = PageOf(s);
            EXPECT_EQ(dialoghost::Selection(p, kServers), c.row);
            EXPECT_TRUE(dialogtest::ListBoxRowShown(p, kServers, c.row));
            EXPECT_TRUE(Enabled(p, kConfigureServer));
            EXPECT_TRUE(Enabled(p, kRemoveServer));
            Press(s, IDCANCEL);
        };
        // The number of steps depends on the button. Removing needs one, as no dialog opens.
        // Configuring takes three: the press, OK on the server's sheet, the check. Adding takes a
        // fourth for the name dialog, put before the OK.
        Steps steps{[&](HWND s) {
            HWND p = PageOf(s);
            dialoghost::Choose(p, kServers, c.selected);
            if (c.button == kRemoveServer) {
                Press(p, kRemoveServer);
                check(s);
            } else {
                PressLater(p, c.button);
            }
        }};
        if (c.button == kAddServer)
            steps.push_back(NameServer("new", 2));
        if (c.button != kRemoveServer) {
            steps.push_back([](HWND s) { Press(s, IDOK); });
            steps.push_back(check);
        }
        ScriptedLoops loops(std::move(steps));
        sheet.DoModal();
    }
}

TEST_F(ServerPages, ProxyUseNeedsAProxy) {
    for (bool withProxy : {false, true}) {
        MessageBoxRecorder boxes;
        CClusterInfo cluster = Cluster();
        if (!withProxy)
            cluster.RemoveServerAt(1);
        CWJPropertySheet sheet("Cluster", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        cluster.AddPropertyPages(sheet, 1);
        ScriptedLoops steps({[&](HWND s) {
                                 dialoghost::SheetOf(s)->SetActivePage(1);
                                 HWND p = PageOf(s);
                                 EXPECT_FALSE(Enabled(p, kProxy));
                                 EXPECT_EQ(dialoghost::Entries(p, kProxy, true),
                                           withProxy ? std::vector<std::string>{"gate"}
                                                     : std::vector<std::string>{});
                                 // The proxy list is enabled by the check box even when it is
                                 // empty.
                                 Press(p, kUseProxy);
                                 EXPECT_TRUE(Enabled(p, kProxy));
                                 if (withProxy)
                                     dialoghost::Choose(p, kProxy, 0, true);
                                 // Without a proxy OK is refused and the sheet stays open for the
                                 // Cancel in the second step; with gate chosen the sheet closes
                                 // here.
                                 Press(s, IDOK);
                             },
                             [&](HWND s) { Press(s, IDCANCEL); }});
        EXPECT_EQ(sheet.DoModal(), withProxy ? IDOK : IDCANCEL);
        EXPECT_EQ(Texts(boxes),
                  withProxy
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{
                            "You must select a proxy server if you've got proxying enabled."});
        EXPECT_EQ(cluster.UseProxy() != 0, withProxy);
        EXPECT_EQ(std::string(cluster.GetProxyServerName()), withProxy ? "gate" : "");
    }
}

TEST_F(ServerPages, DoAddServerUIAsksAgainAndAppends) {
    MessageBoxRecorder boxes;
    CClusterInfo cluster = Cluster();
    CString name = "keep";
    {
        // gate is already in the cluster, so one box is shown and the name dialog comes back, to
        // be cancelled.
        ScriptedLoops steps({NameServer("gate", 6), [&](HWND d) { Press(d, IDCANCEL); }});
        EXPECT_FALSE(cluster.DoAddServerUI(&m_parent, name));
    }
    EXPECT_EQ(boxes.Shown().size(), 1u);
    {
        // The name is accepted, but the configuration sheet is cancelled: the server isn't added
        // and name keeps its old value.
        ScriptedLoops steps({NameServer("web", 7), [&](HWND s) { Press(s, IDCANCEL); }});
        EXPECT_FALSE(cluster.DoAddServerUI(&m_parent, name));
    }
    EXPECT_EQ(cluster.GetServerCount(), 2);
    EXPECT_EQ(std::string(name), "keep");
    {
        // Both dialogs are accepted, so the server goes to the end, as index 2, and name is
        // written at last.
        ScriptedLoops steps({NameServer("web", 7), [&](HWND s) { Press(s, IDOK); }});
        EXPECT_TRUE(cluster.DoAddServerUI(&m_parent, name));
    }
    ASSERT_EQ(cluster.GetServerCount(), 3);
    EXPECT_EQ(cluster.GetServer(2).GetType(), eNetServerWeb);
    EXPECT_EQ(std::string(name), "web");
}

TEST_F(ServerPages, DoNewClusterDialogGivesTheNameOnlyOnOk) {
    // A preset value shows that Cancel leaves the caller's string alone instead of emptying it.
    CString name = "keep";
    {
        ScriptedLoops steps([&](HWND d) {
            SetText(d, 1007, "Sport");
            Press(d, IDCANCEL);
        });
        EXPECT_FALSE(CClusterInfo::DoNewClusterDialog(&m_parent, name));
    }
    EXPECT_EQ(std::string(name), "keep");
    ScriptedLoops steps([&](HWND d) {
        SetText(d, 1007, "Sport");
        Press(d, IDOK);
    });
    EXPECT_TRUE(CClusterInfo::DoNewClusterDialog(&m_parent, name));
    EXPECT_EQ(std::string(name), "Sport");
}

// A name of nothing but blanks is refused as an empty one: OK stays disabled and a press on
// it leaves the dialog open; blanks around a name are no bar.
TEST_F(ServerPages, NamesOfBlanksAreRefusedAsEmptyNames) {
    for (const char* blanks : {"   ", " \t "}) {
        SCOPED_TRACE(blanks);
        DLG_NewServer server(&m_parent);
        ScriptedLoops steps({[&](HWND d) {
                                 dialoghost::Choose(d, kServerType, 4, true);
                                 SetText(d, kServerName, blanks);
                                 EXPECT_FALSE(Enabled(d, IDOK));
                                 // The press on the disabled button must do nothing; the second
                                 // step finds the dialog still open.
                                 Press(d, IDOK);
                             },
                             [&](HWND d) {
                                 EXPECT_TRUE(::IsWindowVisible(d));
                                 SetText(d, kServerName, " wire2 ");
                                 EXPECT_TRUE(Enabled(d, IDOK));
                                 Press(d, IDOK);
                             }});
        EXPECT_EQ(server.DoModal(), IDOK);
        // Blanks count for the check but aren't removed: the name keeps both of its own.
        EXPECT_EQ(std::string(server.m_name), " wire2 ");

        DLG_NewCluster cluster(&m_parent);
        ScriptedLoops more({[&](HWND d) {
                                SetText(d, 1007, blanks);
                                EXPECT_FALSE(Enabled(d, IDOK));
                                Press(d, IDOK);
                            },
                            [&](HWND d) {
                                EXPECT_TRUE(::IsWindowVisible(d));
                                SetText(d, 1007, "Sport ");
                                EXPECT_TRUE(Enabled(d, IDOK));
                                Press(d, IDOK);
                            }});
        EXPECT_EQ(cluster.DoModal(), IDOK);
        EXPECT_EQ(std::string(cluster.m_name), "Sport ");
    }
}

// Narrow names are read in the ANSI code page they are written in, by the same rule as
// wide ones whatever the locale: a no-break space of 1252 is a blank, its ellipsis (the
// byte of a next-line control) is none; in UTF-8 the ideographic space is a blank.
TEST_F(ServerPages, NarrowBlanksAreReadInTheirCodePageInEveryLocale) {
    struct Case {
        UINT codePage;
        const char* name;
        bool blank;
    };
    // The UTF-8 names need several bytes for one character, so bytes judged singly would give
    // wrong answers; the name has to be decoded by its code page first.
    const Case cases[] = {
        {1252, "\xA0\xA0", true},
        {1252, "\x85", false},
        {CP_UTF8, "\xE3\x80\x80 \xE2\x80\x83", true},
        {CP_UTF8, "\xE2\x80\x8B", false},
    };
    // Locale and code page are settings of the process; both are saved here and restored at the
    // end.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const UINT ansi = GetACP();
    std::vector<std::string> locales{"C"};
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            locales.emplace_back(name);
            break;
        }
    for (const std::string& locale : locales) {
        ASSERT_NE(std::setlocale(LC_ALL, locale.c_str()), nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(locale + " " + std::to_string(&c - cases));
            // A missing code page is recorded as a failure and the case skipped, so that the loop
            // goes on and the restoring at the end is still reached.
            if (!SetAnsiCodePage(c.codePage)) {
                ADD_FAILURE() << "no code page " << c.codePage;
                continue;
            }
            DLG_NewCluster cluster(&m_parent);
            bool offered = !c.blank;
            // The step leaves the dialog open, as just the state of OK matters; with no step left
            // DoModal returns and its result is ignored.
            ScriptedLoops steps([&](HWND d) {
                SetText(d, 1007, c.name);
                offered = Enabled(d, IDOK);
            });
            cluster.DoModal();
            EXPECT_EQ(offered, !c.blank);
        }
    }
    SetAnsiCodePage(ansi);
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
