/*
 * Checks CNetServerInfo through its defaults, kind names, socket address, proxy conversion and
 * three stored forms: stream, registry and ini file. Most tests start from Sample, whose values
 * differ from the defaults, and compare two servers through the single string built by Describe.
 * The stored forms fail differently. A failed stream read changes nothing, whereas a failed
 * registry or ini load keeps what it had already read. The registry and ini fixtures give each
 * test its own storage.
 */
#include "kolvane/NetServerInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "kolvane/support/RecordStreams.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/IniFile.h"
#include "tavrel/RegistryKey.h"

namespace {

// The exact bytes that a server set up by InitDefault("Db1", eNetServerDatabase) must write. A
// mismatch means that the stream format or those defaults have changed.
const Bytes kDb1Record = {0x03, 0x00, 0x44, 0x00, 0x62, 0x00, 0x31, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x64, 0x00, 0x62, 0x00,
                          0x31, 0x00, 0x88, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x88,
                          0x13, 0x00, 0x00, 0x03, 0x00, 0x44, 0x00, 0x42, 0x00, 0x31, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};

// The four octets of the private address, first octet first.
std::string Address(const CNetServerInfo& server) {
    sockaddr_in address;
    server.GetPrivateNetAddr(address);
    // Reading the address as bytes in memory order gives the same text whatever the byte order of
    // the machine.
    const auto* b = reinterpret_cast<const BYTE*>(&address.sin_addr);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
           std::to_string(b[3]);
}

// Every field, for comparing two servers.
std::string Describe(const CNetServerInfo& s) {
    return std::to_string(s.GetType()) + "|" + std::string(s.GetServerName()) + "|" +
           std::to_string(s.IsTcpEnabled()) + "|" + std::string(s.GetTcpHostName()) + "|" +
           std::to_string(s.GetTcpPort()) + "|" + std::to_string(s.IsSpxEnabled()) + "|" +
           std::to_string(s.GetSpxSocket()) + "|" + std::string(s.GetSpxHostName()) + "|" +
           Address(s) + "|" + std::to_string(s.UsePrivateNetForDB());
}

CNetServerInfo Sample() {
    CNetServerInfo server;
    // Port and socket differ, as do the two host names, so a mix-up between the TCP and SPX halves
    // shows in a comparison.
    server.SetData("Wire1", eNetServerWire, 1, 6004, "wire1.news", 1, 7004, "WIRE1");
    const BYTE address[4] = {192, 168, 1, 20};
    server.SetPrivateNet(address, 1);
    return server;
}

} // namespace

TEST(NetServerInfo, DefaultsPerKind) {
    struct Case {
        const char* name;
        eNetServerType type;
        const char* tcpHost;
        const char* spxHost;
        int port;
        int privateNet;
    } cases[] = {
        {"Db1", eNetServerDatabase, "db1", "DB1", 5000, 1},
        {"Db1", eNetServerWeb, "db1", "DB1", 5007, 0},
        {"News-Int", eNetServerNewsInterface, "news-int", "NEWS-INT", 5013, 0},
        {nullptr, eNetServerArchive, "", "", 5001, 0},
        // A kind without defaults keeps the port and socket it had.
        {"x", static_cast<eNetServerType>(14), "x", "X", 6004, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // InitDefault runs on a filled server, so SPX being on and the private address both have
        // to be cleared by the call itself.
        CNetServerInfo server = Sample();
        server.InitDefault(c.name, c.type);
        EXPECT_EQ(server.GetType(), c.type);
        // A null name is accepted and stored as an empty one.
        EXPECT_STREQ(server.GetServerName(), c.name ? c.name : "");
        EXPECT_TRUE(server.IsTcpEnabled());
        EXPECT_FALSE(server.IsSpxEnabled());
        EXPECT_STREQ(server.GetTcpHostName(), c.tcpHost);
        EXPECT_STREQ(server.GetSpxHostName(), c.spxHost);
        EXPECT_EQ(server.GetTcpPort(), c.port);
        // Only the kind without defaults expects port 6004. There the socket keeps Sample's 7004;
        // in the other rows it equals the port.
        EXPECT_EQ(server.GetSpxSocket(), c.port == 6004 ? 7004 : c.port);
        EXPECT_EQ(server.UsePrivateNetForDB(), c.privateNet);
        EXPECT_FALSE(server.HasPrivateNet());
    }
    // A server that was never set up already has TCP enabled and 5000 as port and socket, yet it
    // is not valid.
    CNetServerInfo empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.GetTcpPort(), 5000);
    EXPECT_EQ(empty.GetSpxSocket(), 5000);
    EXPECT_TRUE(empty.IsTcpEnabled());
}

TEST(NetServerInfo, KindNamesAndIds) {
    // Indexed by the numeric value of the kind, so the rows must stay in enum order.
    const std::pair<UINT, const char*> names[] = {
        {5274, "Database Server"},
        {5275, "Archive Server"},
        {5256, "Device Control Interface Server"},
        {5258, "Diviride Server"},
        {5260, "Wire Server"},
        {12045, "Gazelyn Compatibility Export Server"},
        {12068, "Proxy Server"},
        {5008, "Web Server"},
        {5017, "Export Server"},
        {5143, "MOS Export Server"},
        {12106, "Varovive Server"},
        {12120, "XML Gateway"},
        {5157, "Multiprompt Server"},
        {12135, "News Interface Server"},
    };
    for (int kind = 0; kind < 14; ++kind) {
        auto type = static_cast<eNetServerType>(kind);
        EXPECT_EQ(CNetServerInfo::GetServerTypeIDS(type), names[kind].first);
        EXPECT_STREQ(CNetServerInfo::GetServerTypeName(type), names[kind].second);
    }
    // Just past the last kind, below the first, and far outside. The name is then an empty string,
    // not null, so callers can print it.
    for (LONG unknown : {14, -1, 1000}) {
        EXPECT_EQ(CNetServerInfo::GetServerTypeIDS(static_cast<eNetServerType>(unknown)), 0u);
        EXPECT_STREQ(CNetServerInfo::GetServerTypeName(static_cast<eNetServerType>(unknown)), "");
    }
    CNetServerInfo proxy;
    proxy.InitDefault("P", eNetServerProxy);
    EXPECT_STREQ(proxy.GetTypeName(), "Proxy Server");
    EXPECT_EQ(proxy.GetTypeNameIDS(), 12068u);
}

TEST(NetServerInfo, PrivateNetAddressIsInNetworkOrder) {
    CNetServerInfo server;
    server.InitDefault("Db1", eNetServerDatabase);
    sockaddr_in address;
    // Filling the structure with 0xAB first proves that GetPrivateNetAddr writes the padding zeros
    // itself and does not rely on a cleared buffer.
    std::memset(&address, 0xAB, sizeof address);
    server.GetPrivateNetAddr(address);
    EXPECT_EQ(address.sin_family, AF_INET);
    const auto* port = reinterpret_cast<const BYTE*>(&address.sin_port);
    // The port 5000 is 0x1388, and network order puts 0x13 first.
    EXPECT_EQ(port[0], 0x13);
    EXPECT_EQ(port[1], 0x88);
    for (char c : address.sin_zero)
        EXPECT_EQ(c, 0);
    // Without a private net the address reads as zeros; HasPrivateNet is the way to tell.
    EXPECT_EQ(Address(server), "0.0.0.0");

    CNetServerInfo sample = Sample();
    EXPECT_TRUE(sample.HasPrivateNet());
    EXPECT_EQ(Address(sample), "192.168.1.20");
    sample.GetPrivateNetAddr(address);
    port = reinterpret_cast<const BYTE*>(&address.sin_port);
    // 6004 is 0x1774: 0x17 shifted up gives 5888, and 0x74 adds 116.
    EXPECT_EQ(port[0] << 8 | port[1], 6004);
}

TEST(NetServerInfo, ProxyTakesOnlyTheWaysIn) {
    CNetServerInfo server = Sample();
    CNetServerInfo proxy;
    proxy.SetData("Gate", eNetServerProxy, 0, 81, "gate", 1, 82, "GATE");
    server.ConvertToProxy(proxy);
    // The enabled flags, hosts, port and socket come from the proxy. The type 4, the name Wire1,
    // the private address and its flag stay the server's own, so TCP ends up off as it is in the
    // proxy.
    EXPECT_EQ(Describe(server), "4|Wire1|0|gate|81|1|82|GATE|192.168.1.20|1");
}

TEST(NetServerInfo, StreamRecord) {
    CNetServerInfo server;
    server.InitDefault("Db1", eNetServerDatabase);
    Bytes bytes = Written([&](CStream& s) { server.WriteStream(s); });
    EXPECT_EQ(bytes, kDb1Record);

    CNetServerInfo sample = Sample();
    Bytes sampleBytes = Written([&](CStream& s) { sample.WriteStream(s); });
    CNetServerInfo read;
    EXPECT_EQ(ReadError(sampleBytes, [&](CStream& s) { read.ReadStream(s, 256); }), "");
    EXPECT_EQ(Describe(read), Describe(sample));

    // Every cut of the record throws the stream's exception and changes nothing.
    for (size_t cut = 0; cut < sampleBytes.size(); ++cut) {
        // A fresh copy for every cut, so that a change made by one failed read cannot hide in the
        // next.
        CNetServerInfo target = server;
        EXPECT_NE(ReadError(Bytes(sampleBytes.begin(), sampleBytes.begin() + cut),
                            [&](CStream& s) { target.ReadStream(s, 257); }),
                  "")
            << cut;
        EXPECT_EQ(Describe(target), Describe(server));
    }
}

class NetServerRegistry : public ::testing::Test {
protected:
    NetServerRegistry() { m_key.Create(HKEY_CURRENT_USER, "Software\\Test\\Server"); }

    // Declared before the key, so it is constructed first and destroyed after the key has gone.
    RegistryFolder m_registry;
    CRegistryKey m_key;
};

TEST_F(NetServerRegistry, AllTenValuesRoundTrip) {
    CNetServerInfo sample = Sample();
    sample.SaveRegistry(m_key);
    unsigned int address = 0;
    ASSERT_TRUE(m_key.GetValue("Private Net IP Address", address));
    // The first octet sits in the lowest byte: 192 is C0, 168 is A8, 1 is 01 and 20 is 14, which
    // read from the top gives 0x1401A8C0.
    EXPECT_EQ(address, 0x1401A8C0u);
    // A null text marks a numeric value. The tenth value, the address, was checked just above.
    struct Value {
        const char* name;
        const char* text;
        int number;
    } values[] = {
        {"Name", "Wire1", 0},
        {"Type", nullptr, 4},
        {"TCP/IP Enabled", nullptr, 1},
        {"TCP/IP Host Name", "wire1.news", 0},
        {"TCP/IP Port", nullptr, 6004},
        {"SPX Enabled", nullptr, 1},
        {"SPX Socket", nullptr, 7004},
        {"SPX Host Name", "WIRE1", 0},
        {"Use Private Net For DB Connection", nullptr, 1},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.name);
        if (v.text) {
            CString text;
            EXPECT_TRUE(m_key.GetValue(v.name, text));
            EXPECT_STREQ(text, v.text);
        } else {
            // No expected number is -1, so a read that leaves the variable alone cannot pass.
            int number = -1;
            EXPECT_TRUE(m_key.GetValue(v.name, number));
            EXPECT_EQ(number, v.number);
        }
    }
    CNetServerInfo read;
    EXPECT_TRUE(read.LoadRegistry(m_key));
    EXPECT_EQ(Describe(read), Describe(sample));
}

TEST_F(NetServerRegistry, OptionalAndRequiredValues) {
    Sample().SaveRegistry(m_key);
    m_key.DeleteValue("SPX Host Name");
    m_key.DeleteValue("Private Net IP Address");
    m_key.DeleteValue("Use Private Net For DB Connection");
    CNetServerInfo read;
    EXPECT_TRUE(read.LoadRegistry(m_key));
    EXPECT_EQ(Describe(read), "4|Wire1|1|wire1.news|6004|1|7004|WIRE1|0.0.0.0|0");

    // A required value missing, or of another type, fails; the values before it are kept.
    m_key.DeleteValue("TCP/IP Port");
    CNetServerInfo partial;
    EXPECT_FALSE(partial.LoadRegistry(m_key));
    EXPECT_STREQ(partial.GetTcpHostName(), "wire1.news");
    // The load stopped at the port, so the 5000 is the one the new object started with.
    EXPECT_EQ(partial.GetTcpPort(), 5000);
    // The text "6004" is not converted: the value has to be stored as a number.
    m_key.SetValue("TCP/IP Port", "6004");
    EXPECT_FALSE(partial.LoadRegistry(m_key));
    // The port is put right again so that the missing name is the only reason left for the
    // failure.
    m_key.SetValue("TCP/IP Port", 6004);
    m_key.DeleteValue("Name");
    EXPECT_FALSE(partial.LoadRegistry(m_key));
}

class NetServerIni : public ::testing::Test {
protected:
    // m_ini takes its path from m_folder, which works because m_folder is declared first and
    // members are constructed in that order.
    NetServerIni() : m_ini((m_folder / "net.ini").c_str()) {}

    void Put(const char* key, const char* text) { m_ini.SetString("S", key, text); }

    TempFolder m_folder;
    CIniFile m_ini;
};

TEST_F(NetServerIni, RoundTripWithAddressBytes) {
    Sample().WriteIniFile(m_ini, "S");
    const char* octets[] = {"192", "168", "1", "20"};
    for (int i = 0; i < 4; ++i) {
        CString text;
        // The ini form stores the address as four keys numbered 0 to 3, one decimal octet each,
        // unlike the single number in the registry.
        EXPECT_TRUE(
            m_ini.GetString("S", ("Private Net IP Address " + std::to_string(i)).c_str(), text));
        EXPECT_STREQ(text, octets[i]);
    }
    CString flag;
    m_ini.GetString("S", "SPX Enabled", flag);
    EXPECT_STREQ(flag, "True");
    CNetServerInfo read;
    EXPECT_TRUE(read.ReadIniFile(m_ini, "S"));
    EXPECT_EQ(Describe(read), Describe(Sample()));

    // Integers take their base from a prefix; an address byte keeps its low 8 bits.
    Put("TCP/IP Port", "0x1388");
    Put("Private Net IP Address 0", "300");
    EXPECT_TRUE(read.ReadIniFile(m_ini, "S"));
    EXPECT_EQ(read.GetTcpPort(), 5000);
    EXPECT_EQ(Address(read), "44.168.1.20");
}

TEST_F(NetServerIni, FailingSections) {
    struct Case {
        const char* key;
        const char* value; // null: the key is removed
    } cases[] = {
        {"Name", nullptr},
        {"Type", nullptr},
        {"Type", "-1"},
        {"TCP/IP Host Name", nullptr},
        {"TCP/IP Port", "0"},
        {"SPX Socket", nullptr},
        {"SPX Host Name", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The section is rebuilt for every row, so damage from the previous one does not carry
        // over.
        m_ini.DeleteSection("S");
        Sample().WriteIniFile(m_ini, "S");
        if (c.value)
            Put(c.key, c.value);
        else
            m_ini.DeleteEntry("S", c.key);
        CNetServerInfo read;
        EXPECT_FALSE(read.ReadIniFile(m_ini, "S"));
    }

    // A disabled way in needs neither host nor port.
    m_ini.DeleteSection("S");
    Sample().WriteIniFile(m_ini, "S");
    Put("SPX Enabled", "no");
    m_ini.DeleteEntry("S", "SPX Host Name");
    m_ini.DeleteEntry("S", "SPX Socket");
    CNetServerInfo read;
    EXPECT_TRUE(read.ReadIniFile(m_ini, "S"));
    // With SPX off a missing socket is read as 0, not as the default 5000.
    EXPECT_EQ(read.GetSpxSocket(), 0);

    // Both ways off: every key is read, and the section still fails.
    Put("TCP/IP Enabled", "Off");
    Put("Use Private Net For DB Connection", "False");
    EXPECT_FALSE(read.ReadIniFile(m_ini, "S"));
    EXPECT_EQ(Address(read), "192.168.1.20");
    EXPECT_FALSE(read.UsePrivateNetForDB());
}
