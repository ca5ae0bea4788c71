// Serial settings in their three forms, and the serial port over a pseudo-terminal, with
// the termios and ioctl calls seen through the platform's seam.

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/SerialPort.h"
#include "tavrel/SerialPortConfig.h"

// After the layer's headers: the system's ioctl names are macros that would clash with the
// socket layer's constants of the same names.
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;

// Gives the bytes that WriteStream produces. They are copied out because the buffer belongs to the
// stream, which ends with this function.
Bytes Written(const CSerialPortConfig& config) {
    CMemoryStream stream(64, 64);
    config.WriteStream(stream);
    const auto* p = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return Bytes(p, p + stream.GetSize());
}

// Reads a record and turns the outcome into text: empty for success, otherwise the exception's
// message. An exception without a message gives "exception", so a failure cannot pass for success.
// The message is copied before Delete frees the exception.
std::string ReadInto(CSerialPortConfig& config, const Bytes& bytes) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    try {
        config.ReadStream(stream);
    } catch (CException* e) {
        char text[512] = {};
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        return text[0] ? text : "exception";
    }
    return "";
}

TEST(SerialPortConfig, StreamRecord) {
    // Seven little-endian 32-bit values, 28 bytes: version 256, port 1, 9600 baud (0x2580), parity
    // 0, 8 data bits, stop bits 0 and flow control 1. This is a stored format, so a change here
    // means that existing records no longer read back.
    const Bytes defaults = {0, 1, 0, 0, 1, 0, 0, 0, 0x80, 0x25, 0, 0, 0, 0,
                            0, 0, 8, 0, 0, 0, 0, 0, 0,    0,    1, 0, 0, 0};
    EXPECT_EQ(Written(CSerialPortConfig()), defaults);

    CSerialPortConfig other;
    // Each of the six values differs from its default, so a field lost or swapped on the way makes
    // the comparison fail.
    other.SetData(12, 115200, 4, 7, 2, 2);
    CSerialPortConfig back;
    EXPECT_EQ(ReadInto(back, Written(other)), "");
    EXPECT_TRUE(back == other);

    // Cuts the record at every length from 0 to 27. Each must raise an exception, even where the
    // cut falls between two fields and the values before it are whole.
    for (size_t length = 0; length < defaults.size(); ++length) {
        CSerialPortConfig partial;
        EXPECT_NE(ReadInto(partial, Bytes(defaults.begin(), defaults.begin() + length)), "")
            << length;
    }
    Bytes newer = defaults;
    // The version is little-endian, so the first two bytes are now 1, 1: 0x0101. A record newer
    // than the code is refused, and the message has to name the class and both versions.
    newer[0] = 1; // 257
    std::string message = ReadInto(back, newer);
    // Versions are shown as 1.01 (257) and 1.00 (256).
    for (const char* part : {"CSerialPortConfig", "1.01", "1.00"})
        EXPECT_NE(message.find(part), std::string::npos) << message;
}

TEST(SerialPortConfig, RegistryAndPropertyStoreForms) {
    RegistryFolder registry;
    CSerialPortConfig saved;
    // Flow control is 0 here while a new configuration has 1. The partial load below relies on
    // that difference.
    saved.SetData(3, 19200, 2, 7, 2, 0);
    saved.SaveToRegistry(HKEY_CURRENT_USER, "Software\\Test\\Port");
    CSerialPortConfig loaded;
    EXPECT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\Port"));
    EXPECT_TRUE(loaded == saved);

    CPropertyStore store;
    saved.SaveToPropertyStore(store);
    CSerialPortConfig fromStore;
    EXPECT_TRUE(fromStore.LoadFromPropertyStore(store));
    EXPECT_TRUE(fromStore == saved);

    // Without "Flow Control" the load fails, having taken the other five.
    CRegistryKey key;
    key.Create(HKEY_CURRENT_USER, "Software\\Test\\Port");
    EXPECT_EQ(key.DeleteValue("Flow Control"), ERROR_SUCCESS);
    CSerialPortConfig partial;
    EXPECT_FALSE(partial.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\Port"));
    // The values found are kept although the load returned FALSE, so the object is a mix: 19200
    // baud and 2 stop bits from the registry, flow control still at its default of 1 and not the
    // saved 0.
    EXPECT_EQ(partial.GetBaudRate(), 19200);
    EXPECT_EQ(partial.GetStopBits(), 2);
    EXPECT_EQ(partial.GetFlowControl(), 1);

    // A missing key is created empty.
    CSerialPortConfig fresh;
    EXPECT_FALSE(fresh.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Test\\None"));
    // Opening succeeds because the failed load has already created the key. Loading thus has a
    // side effect on the registry even when nothing is there to read.
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\Test\\None"));
}

// A pseudo-terminal posing as COM5, and every termios and ioctl call of the layer on it.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An ASSERT inside OpenLine leaves that helper alone. This wrapper makes SetUp stop as
        // well, before a seam is installed over a line that does not exist.
        ASSERT_NO_FATAL_FAILURE(OpenLine());
        // Notes each call and then hands it to the real terminal, so tests see both the request
        // and its true effect. Arguments are copied at the time of the call, since the pointers
        // lead to the caller's variables.
        SetSerialCallSeam([this](const SERIAL_CALL& call) {
            Recorded entry{call.kind, call.action, call.request, {}, 0};
            if (call.kind == SERIAL_CALL::SetAttributes)
                entry.attributes = *static_cast<termios*>(call.argument);
            // A test that sets m_modemLines gets those bits as the modem status and the real call
            // is skipped. With 0 the question goes to the terminal.
            if (call.kind == SERIAL_CALL::Ioctl && call.request == TIOCMGET && m_modemLines) {
                *static_cast<int*>(call.argument) = m_modemLines;
                m_calls.push_back(entry);
                return 0;
            }
            // These two requests, which raise and drop modem lines, take a pointer to a bit mask.
            // For other requests lines stays 0, the value that tests pass to Called for them.
            if (call.kind == SERIAL_CALL::Ioctl && call.argument &&
                (call.request == TIOCMBIS || call.request == TIOCMBIC))
                entry.lines = *static_cast<int*>(call.argument);
            m_calls.push_back(entry);
            return PerformSerialCall(call);
        });
    }
    // The seam goes first because it captures this fixture. The map is dropped before the line, so
    // COM5 does not name a terminal that has been closed.
    void TearDown() override {
        SetSerialCallSeam(nullptr);
        SetComPortMap(nullptr);
        CloseLine();
    }

    // A fresh pseudo-terminal as COM5.
    void OpenLine() {
        CloseLine();
        ASSERT_EQ(openpty(&m_master, &m_slave, m_name, nullptr, nullptr), 0);
        // COM5 leads to the slave side by its device name. The test keeps the master side and
        // plays the remote end of the cable.
        std::map<int, std::string> map = {{5, m_name}};
        SetComPortMap(&map);
    }
    // Sets both descriptors to -1 after closing them, so a second call does nothing. OpenLine
    // depends on that when it replaces a line.
    void CloseLine() {
        for (int* fd : {&m_master, &m_slave}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    struct Recorded {
        SERIAL_CALL::Kind kind;
        int action;
        unsigned long request;
        termios attributes;
        int lines;
    };
    // The latest settings sent to the terminal, or null if none were. The pointer leads into
    // m_calls, so it must be used before another call is recorded or the list is cleared.
    const Recorded* LastSet() const {
        for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
            if (it->kind == SERIAL_CALL::SetAttributes)
                return &*it;
        return nullptr;
    }
    // The last argument is compared with the modem line bits for an ioctl and with the action for
    // other kinds, which are looked up with a request of 0. The order of the calls and how often
    // they occur are not checked.
    bool Called(SERIAL_CALL::Kind kind, unsigned long request, int actionOrLines) const {
        for (const Recorded& r : m_calls)
            if (r.kind == kind && r.request == request &&
                (kind == SERIAL_CALL::Ioctl ? r.lines : r.action) == actionOrLines)
                return true;
        return false;
    }
    // The flags of a DCB are bit-fields behind two 32-bit members, DCBlength and BaudRate, so they
    // start at byte 8. Copying the four bytes allows one comparison for them all.
    static DWORD FlagWord(HANDLE port) {
        DCB dcb = {};
        EXPECT_TRUE(GetCommState(port, &dcb));
        DWORD word = 0;
        std::memcpy(&word, reinterpret_cast<const BYTE*>(&dcb) + 8, 4);
        return word;
    }
    // Reads until count bytes have come, as a single read may give fewer. It waits as long as the
    // line is open and silent, and returns a shorter text on an error or at the end.
    std::string ReadMaster(size_t count) {
        std::string text;
        while (text.size() < count) {
            char buffer[64];
            ssize_t n = ::read(m_master, buffer, std::min(sizeof buffer, count - text.size()));
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    int m_master = -1;
    int m_slave = -1;
    char m_name[256] = {};
    std::vector<Recorded> m_calls;
    // Modem bits to report in place of the terminal's own; 0 means ask the terminal.
    int m_modemLines = 0;
};

TEST_F(SerialPortTest, FlowControlFlagWordsAndTheirTermios) {
    struct Case {
        int parity;
        eFlowControlMode flow;
        DWORD word;
        tcflag_t cflagSet;
        tcflag_t iflagSet;
    };
    // The words are DCB flag bits. In 0x2095 these are binary (0x1), CTS flow (0x4), DTR on
    // (0x10), continue on XOFF (0x80) and RTS handshake (0x2000). Parity adds 0x2, giving 0x2097.
    // Software flow has 0x300 for XON/XOFF in both directions and plain RTS on, 0x1000. Parity 3
    // and 4 are mark and space, which differ in PARODD.
    const Case cases[] = {
        {0, eFlowControlHardware, 0x2095, CRTSCTS, 0},
        {2, eFlowControlHardware, 0x2097, CRTSCTS | PARENB, INPCK},
        {0, eFlowControlSoftware, 0x1391, 0, IXON | IXOFF},
        {0, eFlowControlNone, 0x1091, 0, 0},
        {3, eFlowControlNone, 0x1093, PARENB | PARODD | CMSPAR, INPCK},
        {4, eFlowControlNone, 0x1093, PARENB | CMSPAR, INPCK},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that it is gone before the next round: COM5 admits one
        // opener at a time.
        CSerialPort port;
        ASSERT_TRUE(port.OpenPort(5, 9600, c.parity, 8, 0, c.flow, nullptr)) << c.word;
        EXPECT_EQ(FlagWord(port), c.word);
        const Recorded* set = LastSet();
        ASSERT_NE(set, nullptr);
        // The mask also takes in bits that no row sets, such as CSTOPB, so a stray second stop bit
        // would fail. CS8 is added below because each row opens with 8 data bits.
        const tcflag_t cflagMask = CRTSCTS | PARENB | PARODD | CMSPAR | CSTOPB | CSIZE;
        EXPECT_EQ(set->attributes.c_cflag & cflagMask, c.cflagSet | CS8) << c.word;
        EXPECT_EQ(set->attributes.c_iflag & (IXON | IXOFF | INPCK), c.iflagSet) << c.word;
        EXPECT_EQ(cfgetospeed(&set->attributes), static_cast<speed_t>(B9600));
    }
}

TEST_F(SerialPortTest, StopBitsAndRates) {
    struct Case {
        int dataBits;
        int stopBits;
        bool accepted;
        bool cstopb;
    };
    // Stop bits are codes: 0 is one, 1 is one and a half, 2 is two. One and a half is accepted
    // just with 5 data bits, and two is refused with 5. Termios has one flag for both longer
    // forms, so {5, 1} and {8, 2} each set CSTOPB.
    const Case cases[] = {
        {8, 0, true, false},  {5, 1, true, true},   {8, 1, false, false},
        {6, 1, false, false}, {5, 2, false, false}, {8, 2, true, true},
    };
    for (const Case& c : cases) {
        CSerialPort port;
        EXPECT_EQ(port.OpenPort(5, 9600, 0, c.dataBits, c.stopBits, 0, nullptr), c.accepted)
            << c.dataBits << " " << c.stopBits;
        // A refused setting must leave the port closed, not open with its earlier settings.
        EXPECT_EQ(port.IsOpen(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ((LastSet()->attributes.c_cflag & CSTOPB) != 0, c.cstopb);
        }
    }
    // A rate without a termios constant goes through the kernel's free-rate call.
    m_calls.clear();
    CSerialPort port;
    ASSERT_TRUE(port.OpenPort(5, 31250, 0, 8, 0, 0, nullptr)) << GetLastError();
    // This is the request number of TCSETS2, built from the 44-byte size of its termios2 argument.
    // The expected lines value is 0 because the seam fills it for TIOCMBIS and TIOCMBIC alone.
    EXPECT_TRUE(Called(SERIAL_CALL::Ioctl, _IOW('T', 0x2B, char[44]), 0));
}

TEST_F(SerialPortTest, ModemStatusEscapesAndPurges) {
    CSerialPort port;
    ASSERT_TRUE(port.OpenPort(5, nullptr));
    // The carrier bit TIOCM_CAR comes back as MS_RLSD_ON, its Windows name. The lines not set here
    // must be absent from the status too.
    m_modemLines = TIOCM_CTS | TIOCM_CAR;
    DWORD status = 0;
    ASSERT_TRUE(port.GetCommModemStatus(status));
    EXPECT_EQ(status, MS_CTS_ON | MS_RLSD_ON);

    m_calls.clear();
    for (DWORD function : {SETDTR, CLRRTS, SETBREAK, CLRBREAK, SETXOFF, SETXON})
        port.EscapeCommFunction(function);
    EXPECT_TRUE(Called(SERIAL_CALL::Ioctl, TIOCMBIS, TIOCM_DTR));
    EXPECT_TRUE(Called(SERIAL_CALL::Ioctl, TIOCMBIC, TIOCM_RTS));
    EXPECT_TRUE(Called(SERIAL_CALL::Ioctl, TIOCSBRK, 0));
    EXPECT_TRUE(Called(SERIAL_CALL::Ioctl, TIOCCBRK, 0));
    EXPECT_TRUE(Called(SERIAL_CALL::Flow, 0, TCOOFF));
    EXPECT_TRUE(Called(SERIAL_CALL::Flow, 0, TCOON));

    struct Case {
        BOOL transmit;
        BOOL receive;
        int queue; // -1: no call
    };
    for (const Case& c : {Case{TRUE, TRUE, TCIOFLUSH}, Case{TRUE, FALSE, TCOFLUSH},
                          Case{FALSE, TRUE, TCIFLUSH}, Case{FALSE, FALSE, -1}}) {
        // Cleared for each case, so that a purge from the row before cannot satisfy this one. With
        // neither queue chosen, FlushPort succeeds without making any call.
        m_calls.clear();
        EXPECT_TRUE(port.FlushPort(c.transmit, c.receive));
        if (c.queue < 0) {
            EXPECT_TRUE(m_calls.empty());
        } else {
            EXPECT_TRUE(Called(SERIAL_CALL::Flush, 0, c.queue));
        }
    }
}

TEST_F(SerialPortTest, ReadsWritesAndExclusiveOpen) {
    CSerialPortConfig config;
    config.SetData(5, 9600, 0, 8, 0, eFlowControlNone);
    CSerialPort port;
    ASSERT_TRUE(port.OpenPort(config, nullptr)) << GetLastError();
    EXPECT_STREQ(port.GetPortName(), "\\\\.\\COM5");

    CSerialPort second;
    EXPECT_FALSE(second.OpenPort(5, nullptr));
    // The error is read right after the failed open, before another call can replace it. The same
    // object opens COM5 at the end of the test, once the first port is closed.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(second.IsOpen());

    ASSERT_TRUE(port.WriteSynchronous("hello", 5));
    EXPECT_EQ(ReadMaster(5), "hello");

    // Nothing discarded by a flush of neither queue.
    ASSERT_EQ(::write(m_master, "xyz", 3), 3);
    port.FlushPort(FALSE, FALSE);
    // The third value is a total time-out of 300 ms. Ten bytes are asked for and three are there,
    // so the read ends at the time-out and still counts as a success with a count of 3.
    COMMTIMEOUTS timeouts = {0, 0, 300, 0, 0};
    ASSERT_TRUE(port.SetCommTimeouts(timeouts));
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(port.ReadSynchronous(buffer, 10, read));
    EXPECT_EQ(std::string(buffer, read), "xyz");

    // All zero: the read waits for the whole length.
    COMMTIMEOUTS none = {};
    ASSERT_TRUE(port.SetCommTimeouts(none));
    // The four bytes arrive in two parts 100 ms apart. A read that returned with whatever had come
    // first would give "ab".
    std::thread writer([this] {
        ASSERT_EQ(::write(m_master, "ab", 2), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(::write(m_master, "cd", 2), 2);
    });
    ASSERT_TRUE(port.ReadSynchronous(buffer, 4, read));
    writer.join();
    EXPECT_EQ(std::string(buffer, read), "abcd");

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(second.OpenPort(5, nullptr));
}

TEST_F(SerialPortTest, AHungUpLineEndsTheReadWithWhatCameBefore) {
    // The other end sends two bytes and closes the line (the master of the pty going away
    // hangs up its terminal). Whatever the time-outs, the reads give the two bytes and
    // then fail at once, instead of spinning or waiting out a total time-out as success.
    const COMMTIMEOUTS cases[] = {
        {0, 0, 0, 0, 0},                  // wait for the whole length
        {0, 0, 5000, 0, 0},               // a total time-out
        {50, 0, 0, 0, 0},                 // an interval time-out
        {MAXDWORD, 0, 0, 0, 0},           // what has arrived, at once
        {MAXDWORD, MAXDWORD, 5000, 0, 0}, // the first byte within the time-out
    };
    for (const COMMTIMEOUTS& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ReadIntervalTimeout << " " << c.ReadTotalTimeoutConstant);
        // Each round needs a new line, because the peer thread closes the master of the one
        // before.
        ASSERT_NO_FATAL_FAILURE(OpenLine());
        CSerialPort port;
        ASSERT_TRUE(port.OpenPort(5, nullptr)) << GetLastError();
        COMMTIMEOUTS timeouts = c;
        ASSERT_TRUE(port.SetCommTimeouts(timeouts));
        // The thread works on its own copy and closes it. The member is set to -1 after the join,
        // so CloseLine does not close the same number again, which might by then belong to another
        // file.
        int master = m_master;
        std::thread peer([master] {
            ASSERT_EQ(::write(master, "ab", 2), 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(master);
        });
        auto start = std::chrono::steady_clock::now();
        std::string got;
        BOOL last = TRUE;
        // Three seconds is less than the 5000 ms time-outs in the table, so a read that sits out
        // its time-out after the hang-up fails the elapsed check. The limit also ends the loop if
        // reads keep succeeding with nothing.
        while (last && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            char buffer[16];
            DWORD read = 0;
            last = port.ReadSynchronous(buffer, 10, read);
            // Appended before the result is looked at, so bytes delivered together with a failure
            // would count too.
            got.append(buffer, read);
            // Some of the time-outs let a read return at once with nothing. The short pause keeps
            // this loop from running hot until the line hangs up.
            if (last && read == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Taken before the join and the checks, since later calls may change the last error.
        DWORD error = GetLastError();
        auto elapsed = std::chrono::steady_clock::now() - start;
        peer.join();
        m_master = -1;
        EXPECT_FALSE(last);
        EXPECT_EQ(error, ERROR_OPERATION_ABORTED);
        EXPECT_EQ(got, "ab");
        EXPECT_LT(elapsed, std::chrono::seconds(3));
    }
}

TEST(SerialPortList, MapThenHandConfiguredPortsOnThe95Family) {
    RegistryFolder registry;
    // The registry serves the COM map, read-only.
    std::map<int, std::string> comMap = {{3, "/dev/null"}, {12, "/dev/null"}};
    SetComPortMap(&comMap);
    CRegistryKey map;
    ASSERT_TRUE(map.Open(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", KEY_READ));
    CString text;
    ASSERT_TRUE(map.GetValue("\\Device\\Serial1", text));
    // Names follow the order of the map, counted from 0, and not the port numbers: Serial0 is COM3
    // and Serial1 is COM12.
    EXPECT_STREQ(text, "COM12");
    bool refused = false;
    try {
        map.Close();
        // The key could be opened with KEY_READ above. Create asks for more than reading, and that
        // raises an exception instead of returning an error code.
        map.Create(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm");
    } catch (CException* e) {
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);

    CRegistryKey hand;
    hand.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Hardware Device Map\\Serial Ports");
    // A count of 3 covers "Port 0" to "Port 2". "Port 1" is absent and has to be skipped without
    // ending the list, so 7 and 9 are the ports expected from here.
    hand.SetValue("Count", 3);
    hand.SetValue("Port 0", 7);
    hand.SetValue("Port 2", 9);
    hand.SetValue("Port 3", 11); // beyond the count

    CArray<int, int> ports;
    CSerialPort::GetPortList(ports);
    // With the platform unchanged, the hand-configured ports are ignored and the COM map alone is
    // listed.
    ASSERT_EQ(ports.GetSize(), 2);
    EXPECT_EQ(ports[0], 3);
    EXPECT_EQ(ports[1], 12);

    SYSTEM_FACTS facts = GetSystemFacts();
    facts.platformId = VER_PLATFORM_WIN32_WINDOWS;
    facts.majorVersion = 4;
    facts.minorVersion = 10;
    SetSystemFacts(&facts);
    // The array still holds the two ports from the first call. A size of 4 and not 6 shows that
    // GetPortList replaces the contents; the map's ports come first, then the configured ones.
    CSerialPort::GetPortList(ports);
    // Facts and map are put back before the ASSERT, which would leave the function on failure.
    // This test has no fixture to clean up after it.
    SetSystemFacts(nullptr);
    SetComPortMap(nullptr);
    ASSERT_EQ(ports.GetSize(), 4);
    EXPECT_EQ(ports[2], 7);
    EXPECT_EQ(ports[3], 9);
}

} // namespace
