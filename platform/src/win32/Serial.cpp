/*
 * Carries out the Windows serial port calls on Linux tty devices. OpenSerialByName turns a COM
 * name into a device path through the port map, opens and locks the device and registers a
 * CSerialObject, which the other port calls look up from the handle. SetCommState hands a DCB to
 * Apply for translation to termios, while Read and Write poll the non-blocking descriptor under
 * the stored timeouts. Attribute, flush, flow and ioctl calls go through Call, where a replaceable
 * seam can stand in for the system. g_lock guards the seam and the map; each port's m_lock guards
 * its DCB and timeouts.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Comm.h"
#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "win32/DeviceObject.h"
#include "win32/LastErrorInternal.h"
#include "win32/SerialPorts.h"

// After the layer's headers: the system's ioctl names are macros that would clash with
// the socket layer's constants of the same names.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The kernel's termios with free rates (TCGETS2 / TCSETS2); its header cannot be included
// beside <termios.h>.
struct KernelTermios2 {
    tcflag_t c_iflag;
    tcflag_t c_oflag;
    tcflag_t c_cflag;
    tcflag_t c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed;
    speed_t c_ospeed;
};
// The request number encodes the size of KernelTermios2 and the kernel fills it by position, so
// the fields must keep the kernel's order and sizes.
constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
// The rate bits of c_cflag. Apply clears them and sets kOtherBaud, so that the rate is taken from
// c_ispeed and c_ospeed.
constexpr tcflag_t kBaudMask = 0010017;
constexpr tcflag_t kOtherBaud = 0010000;

// ---- The seam and the COM map

std::mutex g_lock;
SerialCallSeam g_seam;
// Tells a map set on purpose, even an empty one, from no map at all.
bool g_mapSet = false;
std::map<int, std::string> g_map;

// The seam is copied under the lock and run outside it, so it may itself call SetSerialCallSeam
// without deadlock, and a slow call does not hold up others. Callers read errno after a failure,
// so a seam that fails a call has to set it.
int Call(SERIAL_CALL call) {
    SerialCallSeam seam;
    {
        std::lock_guard hold(g_lock);
        seam = g_seam;
    }
    return seam ? seam(call) : PerformSerialCall(call);
}

int GetAttributes(int fd, termios& t) {
    return Call({SERIAL_CALL::GetAttributes, fd, 0, 0, &t});
}
int SetAttributes(int fd, termios& t) {
    return Call({SERIAL_CALL::SetAttributes, fd, TCSANOW, 0, &t});
}
int Ioctl(int fd, unsigned long request, void* argument) {
    return Call({SERIAL_CALL::Ioctl, fd, 0, request, argument});
}

// Gives /dev paths in the order of their numbers, so ttyS10 comes after ttyS2, where plain name
// order would put it before. A directory that cannot be opened gives an empty list.
std::vector<std::string> DevicesNamed(const char* prefix) {
    std::vector<std::pair<int, std::string>> found;
    if (DIR* dir = ::opendir("/sys/class/tty")) {
        size_t length = std::strlen(prefix);
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, length, prefix) != 0 || name.size() == length)
                continue;
            // Only ports with hardware behind them: the kernel lists every possible ttyS.
            std::string device = "/sys/class/tty/" + name + "/device/driver";
            if (::access(device.c_str(), F_OK) != 0)
                continue;
            found.emplace_back(std::atoi(name.c_str() + length), "/dev/" + name);
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// A setting of "1=/dev/ttyS0,5=/dev/ttyUSB0" gives ports 1 and 5. Items without an equals sign or
// with a number below 1 are skipped, and a later item replaces an earlier one of the same number.
// The variable being present, even empty, turns the device scan off.
std::map<int, std::string> DefaultMap() {
    std::map<int, std::string> map;
    if (const char* setting = std::getenv("RAVLIN_COM_PORTS")) {
        std::string rest = setting;
        while (!rest.empty()) {
            size_t end = rest.find(',');
            std::string item = rest.substr(0, end);
            size_t equals = item.find('=');
            if (equals != std::string::npos) {
                int number = std::atoi(item.substr(0, equals).c_str());
                if (number > 0)
                    map[number] = item.substr(equals + 1);
            }
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        }
        return map;
    }
    // Numbers run on across the three kinds: with ttyS0, ttyS1 and ttyUSB0 present, ttyUSB0 is
    // port 3. They follow what is plugged in when the scan runs.
    int number = 1;
    for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
        for (const std::string& device : DevicesNamed(prefix))
            map[number++] = device;
    return map;
}

// ---- The port

DWORD ErrorOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EBUSY:
        case EWOULDBLOCK:
            return ERROR_ACCESS_DENIED;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOTTY:
            return ERROR_NOT_SUPPORTED;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// The result is false in every case, so a caller can set the last error and leave in one
// statement.
bool FailErrno(int error) {
    SetLastError(ErrorOfErrno(error));
    return false;
}

// Gives 0 for a rate that is not in the table, such as 250000; Apply then sets it through
// KernelTermios2.
speed_t StandardSpeed(DWORD rate) {
    static const std::pair<DWORD, speed_t> kRates[] = {
        {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (auto& [value, speed] : kRates)
        if (value == rate)
            return speed;
    return 0;
}

// A modem-line ioctl that the device may lack (a pseudo-terminal has no DTR).
bool OptionalIoctl(int fd, unsigned long request, void* argument) {
    if (Ioctl(fd, request, argument) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

// Owns the open descriptor. The calls below hold the object by shared_ptr while they work, so the
// descriptor outlives a handle closed meanwhile.
class CSerialObject final : public CDeviceObject {
public:
    explicit CSerialObject(int fd) : m_fd(fd) {
        m_dcb.DCBlength = sizeof(DCB);
        m_dcb.BaudRate = 9600;
        m_dcb.fBinary = 1;
        m_dcb.fDtrControl = DTR_CONTROL_ENABLE;
        m_dcb.fRtsControl = RTS_CONTROL_ENABLE;
        m_dcb.ByteSize = 8;
        m_dcb.XonChar = 0x11;
        m_dcb.XoffChar = 0x13;
    }
    // Closing the descriptor also gives up the flock taken in OpenSerialByName.
    ~CSerialObject() override { ::close(m_fd); }

    BOOL Read(void* buffer, DWORD count, DWORD& transferred) override;
    BOOL Write(const void* data, DWORD count, DWORD& transferred) override;
    bool Apply(const DCB& dcb);

    const int m_fd;
    std::mutex m_lock; // guards the two records
    DCB m_dcb = {};
    COMMTIMEOUTS m_timeouts = {};
};

using Clock = std::chrono::steady_clock;

// Waits for the descriptor; false when the deadline passed first.
bool WaitReady(int fd, short events, const Clock::time_point* deadline) {
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Worked out anew on each turn, so a signal that interrupts poll does not lengthen the
            // wait. Less than one whole millisecond left rounds to 0 and counts as passed.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        }
        pollfd p = {fd, events, 0};
        int n = ::poll(&p, 1, timeout);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the read or write that follows reports the error
    }
}

// Running out of time is a success with fewer bytes than asked, perhaps none; FALSE means a failed
// or hung-up line. Two special forms of the timeouts are handled first, and the general loop takes
// the rest.
BOOL CSerialObject::Read(void* buffer, DWORD count, DWORD& transferred) {
    transferred = 0;
    COMMTIMEOUTS t;
    {
        std::lock_guard hold(m_lock);
        // A copy, so a SetCommTimeouts during this read is not held up and takes effect with the
        // next one.
        t = m_timeouts;
    }
    char* out = static_cast<char*>(buffer);
    // 1: bytes came; 0: none yet; -1: failed, the last error set. The port is raw with
    // VMIN 1, so a read of 0 bytes is a hung-up line (the other end closed, the carrier
    // dropped): it ends the read as ERROR_OPERATION_ABORTED, with what came before it
    // kept, rather than being taken for "nothing yet" and polled again for ever.
    auto readSome = [&]() -> int {
        ssize_t n = ::read(m_fd, out + transferred, count - transferred);
        if (n > 0) {
            transferred += static_cast<DWORD>(n);
            return 1;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        if (n == 0)
            SetLastError(ERROR_OPERATION_ABORTED);
        else
            FailErrno(errno);
        return -1;
    };
    const bool intervalOnly = t.ReadIntervalTimeout == MAXDWORD;
    if (intervalOnly && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        // Whatever has arrived, at once.
        return readSome() < 0 ? FALSE : TRUE;
    }
    if (intervalOnly && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
        t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD) {
        // The first byte within the constant, then whatever else is there.
        Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
        // readSome can give 0 after a wake-up with nothing to take; the loop then waits again
        // against the same deadline.
        while (transferred == 0 && count > 0) {
            if (!WaitReady(m_fd, POLLIN, &deadline))
                return TRUE;
            if (readSome() < 0)
                return FALSE;
        }
        return TRUE;
    }
    bool hasTotal = t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0;
    // The multiplier counts per requested byte: 2 ms times 50 bytes plus 100 ms gives 200 ms for
    // the whole read. It is widened to 64 bits first so that the product is not cut to 32. With
    // both values 0 this time is not used.
    Clock::time_point total =
        Clock::now() + std::chrono::milliseconds(
                           static_cast<unsigned long long>(t.ReadTotalTimeoutMultiplier) * count +
                           t.ReadTotalTimeoutConstant);
    bool hasInterval = t.ReadIntervalTimeout != 0 && !intervalOnly;
    while (transferred < count) {
        Clock::time_point deadline = total;
        bool limited = hasTotal;
        // The gap limit starts only after the first byte, so without a total timeout the first
        // wait has no end. The earlier of the two deadlines applies: with 300 ms of the total left
        // and a 20 ms gap, the wait is 20 ms.
        if (hasInterval && transferred > 0) {
            Clock::time_point gap = Clock::now() + std::chrono::milliseconds(t.ReadIntervalTimeout);
            if (!limited || gap < deadline)
                deadline = gap;
            limited = true;
        }
        if (!WaitReady(m_fd, POLLIN, limited ? &deadline : nullptr))
            return TRUE; // timed out: what arrived is the result
        if (readSome() < 0)
            return FALSE;
    }
    return TRUE;
}

// Tries to write before it waits, so the deadline matters only when the device takes no more.
// Unlike Read, a timeout here is a failure, and transferred then tells how many bytes the driver
// had accepted.
BOOL CSerialObject::Write(const void* data, DWORD count, DWORD& transferred) {
    transferred = 0;
    COMMTIMEOUTS t;
    {
        std::lock_guard hold(m_lock);
        t = m_timeouts;
    }
    bool limited = t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0;
    Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(
                           static_cast<unsigned long long>(t.WriteTotalTimeoutMultiplier) * count +
                           t.WriteTotalTimeoutConstant);
    const char* in = static_cast<const char*>(data);
    while (transferred < count) {
        ssize_t n = ::write(m_fd, in + transferred, count - transferred);
        if (n > 0) {
            transferred += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return FailErrno(errno);
        if (!WaitReady(m_fd, POLLOUT, limited ? &deadline : nullptr)) {
            SetLastError(ERROR_TIMEOUT);
            return FALSE;
        }
    }
    return TRUE;
}

// The values are checked before the device is touched, so a DCB that fails these checks leaves the
// line as it was. Then come the flags, the rate, the modem lines and the stored record, in that
// order.
bool CSerialObject::Apply(const DCB& dcb) {
    tcflag_t size;
    switch (dcb.ByteSize) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return FailErrno(EINVAL);
    }
    tcflag_t parity;
    switch (dcb.Parity) {
        case NOPARITY:
            parity = 0;
            break;
        case ODDPARITY:
            parity = PARENB | PARODD;
            break;
        case EVENPARITY:
            parity = PARENB;
            break;
        // CMSPAR makes the parity bit constant: 1 with PARODD, 0 without.
        case MARKPARITY:
            parity = PARENB | CMSPAR | PARODD;
            break;
        case SPACEPARITY:
            parity = PARENB | CMSPAR;
            break;
        default:
            return FailErrno(EINVAL);
    }
    // One and a half stop bits exist only with five data bits, where the UART sends them
    // for CSTOPB; two stop bits need six or more.
    tcflag_t stop;
    if (dcb.StopBits == ONESTOPBIT)
        stop = 0;
    else if (dcb.StopBits == ONE5STOPBITS && dcb.ByteSize == 5)
        stop = CSTOPB;
    else if (dcb.StopBits == TWOSTOPBITS && dcb.ByteSize != 5)
        stop = CSTOPB;
    else
        return FailErrno(EINVAL);
    if (dcb.BaudRate == 0)
        return FailErrno(EINVAL);

    // Starts from the device's present settings, so flags not named below keep their values.
    termios t = {};
    if (GetAttributes(m_fd, t) != 0)
        return FailErrno(errno);
    t.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Cleared before the new bits go in, because CSIZE is a field of several bits: adding CS7 to
    // an old CS8 would still read as CS8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | size | parity | stop;
    // Parity is sent as chosen in any case; fParity only decides whether incoming bytes are
    // checked.
    if (parity && dcb.fParity)
        t.c_iflag |= INPCK;
    // termios has one flag for both directions, so asking for either turns on RTS and CTS
    // handshaking together.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        t.c_cflag |= CRTSCTS;
    if (dcb.fOutX)
        t.c_iflag |= IXON;
    if (dcb.fInX)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // Read relies on this: with VMIN 0 an idle line could return 0 bytes, which it takes for a
    // hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    speed_t speed = StandardSpeed(dcb.BaudRate);
    if (speed) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    if (SetAttributes(m_fd, t) != 0)
        return FailErrno(errno);
    // A rate outside the table goes in last. The second structure is read after the flags were
    // set, so writing it back keeps them and changes only the rate.
    if (!speed) {
        KernelTermios2 t2 = {};
        if (Ioctl(m_fd, kGetTermios2, &t2) != 0)
            return FailErrno(errno);
        t2.c_cflag = (t2.c_cflag & ~kBaudMask) | kOtherBaud;
        t2.c_cflag &= ~(kBaudMask << 16); // the input rate follows the output rate
        t2.c_ispeed = dcb.BaudRate;
        t2.c_ospeed = dcb.BaudRate;
        if (Ioctl(m_fd, kSetTermios2, &t2) != 0)
            return FailErrno(errno);
    }
    // With RTS_CONTROL_HANDSHAKE neither branch below moves RTS, since the driver works that line
    // under CRTSCTS.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    bool lines = true;
    if (dcb.fDtrControl == DTR_CONTROL_ENABLE)
        lines = OptionalIoctl(m_fd, TIOCMBIS, &dtr);
    else if (dcb.fDtrControl == DTR_CONTROL_DISABLE)
        lines = OptionalIoctl(m_fd, TIOCMBIC, &dtr);
    if (lines && dcb.fRtsControl == RTS_CONTROL_ENABLE)
        lines = OptionalIoctl(m_fd, TIOCMBIS, &rts);
    else if (lines && dcb.fRtsControl == RTS_CONTROL_DISABLE)
        lines = OptionalIoctl(m_fd, TIOCMBIC, &rts);
    if (!lines)
        return FailErrno(errno);
    // Recorded only now, so GetCommState shows the last DCB that went through whole.
    std::lock_guard hold(m_lock);
    m_dcb = dcb;
    return true;
}

std::shared_ptr<CSerialObject> LookupSerial(HANDLE file) {
    return LookupKernelObjectAs<CSerialObject>(file);
}

// "\\.\COMn" (any case) gives n; 0 for another name.
int ComNumber(const char* name) {
    // Four characters of prefix and three of COM put the digits at index 7. The first may not be 0
    // and at most six are taken, so COM10 gives 10, while COM0, COM01 and COM1x give 0.
    if (!name || std::strncmp(name, "\\\\.\\", 4) != 0 || strncasecmp(name + 4, "COM", 3) != 0)
        return 0;
    const char* digits = name + 7;
    if (*digits < '1' || *digits > '9' || std::strlen(digits) > 6)
        return 0;
    for (const char* d = digits; *d; ++d)
        if (*d < '0' || *d > '9')
            return 0;
    return std::atoi(digits);
}

} // namespace

int PerformSerialCall(const SERIAL_CALL& call) {
    switch (call.kind) {
        case SERIAL_CALL::GetAttributes:
            return ::tcgetattr(call.fd, static_cast<termios*>(call.argument));
        case SERIAL_CALL::SetAttributes:
            return ::tcsetattr(call.fd, call.action, static_cast<termios*>(call.argument));
        case SERIAL_CALL::Flush:
            return ::tcflush(call.fd, call.action);
        case SERIAL_CALL::Flow:
            return ::tcflow(call.fd, call.action);
        case SERIAL_CALL::Ioctl:
            return ::ioctl(call.fd, call.request, call.argument);
    }
    // An unknown kind fails the way a system call does, so callers can read errno as usual.
    errno = EINVAL;
    return -1;
}

// Returns the former seam, so a caller can put it back later.
SerialCallSeam SetSerialCallSeam(SerialCallSeam seam) {
    std::lock_guard hold(g_lock);
    std::swap(seam, g_seam);
    return seam;
}

// Null goes back to the default map; an empty map means no ports at all.
void SetComPortMap(const std::map<int, std::string>* map) {
    std::lock_guard hold(g_lock);
    g_mapSet = map != nullptr;
    g_map = map ? *map : std::map<int, std::string>();
}

std::map<int, std::string> GetComPortMap() {
    {
        std::lock_guard hold(g_lock);
        if (g_mapSet)
            return g_map;
    }
    return DefaultMap();
}

bool OpenSerialByName(const char* name, DWORD access, DWORD share, DWORD disposition,
                      HANDLE& result) {
    int number = ComNumber(name);
    if (number == 0)
        return false;
    result = INVALID_HANDLE_VALUE;
    std::map<int, std::string> map = GetComPortMap();
    auto found = map.find(number);
    if (found == map.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return true;
    }
    if (disposition != OPEN_EXISTING || share != 0 ||
        (access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        // A port is an existing device that nobody shares.
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and leaves the timing to poll in Read
    // and Write. O_NOCTTY stops the port from becoming the controlling terminal. O_CLOEXEC keeps
    // the descriptor, and with it the lock, out of programs started later.
    int fd = ::open(found->second.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FailErrno(errno);
        return true;
    }
    // Exclusive: the lock keeps out every other user of this layer, root included, which
    // TIOCEXCL alone would not.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return true;
    }
    Ioctl(fd, TIOCEXCL, nullptr);
    termios t = {};
    if (GetAttributes(fd, t) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        FailErrno(error);
        return true;
    }
    // Raw from the start, so bytes pass unaltered even before a first SetCommState.
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    if (SetAttributes(fd, t) != 0) {
        int error = errno;
        ::close(fd);
        FailErrno(error);
        return true;
    }
    result = RegisterKernelObject(std::make_shared<CSerialObject>(fd));
    SetLastError(ERROR_SUCCESS);
    return true;
}

BOOL SetCommState(HANDLE file, LPDCB dcb) {
    std::shared_ptr<CSerialObject> port = LookupSerial(file);
    if (!port)
        return FALSE;
    if (!dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return port->Apply(*dcb) ? TRUE : FALSE;
}

BOOL GetCommState(HANDLE file, LPDCB dcb) {
    std::shared_ptr<CSerialObject> port = LookupSerial(file);
    if (!port)
        return FALSE;
    if (!dcb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard hold(port->m_lock);
    *dcb = port->m_dcb;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    std::shared_ptr<CSerialObject> port = LookupSerial(file);
    if (!port)
        return FALSE;
    if (!timeouts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard hold(port->m_lock);
    port->m_timeouts = *timeouts;
    return TRUE;
}

BOOL GetCommModemStatus(HANDLE file, LPDWORD status) {
    std::shared_ptr<CSerialObject> port = LookupSerial(file);
    if (!port)
        return FALSE;
    if (!status) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int lines = 0;
    // Here a device without modem lines is an error, unlike in Apply, as there is no state to
    // report.
    if (Ioctl(port->m_fd, TIOCMGET, &lines) != 0)
        return FailErrno(errno);
    *status = ((lines & TIOCM_CTS) ? MS_CTS_ON : 0) | ((lines & TIOCM_DSR) ? MS_DSR_ON : 0) |
              ((lines & TIOCM_RNG) ? MS_RING_ON : 0) | ((lines & TIOCM_CAR) ? MS_RLSD_ON : 0);
    return TRUE;
}

// Flow functions go through tcflow, where TCOOFF holds output back until TCOON; the others are
// ioctls. A device that lacks the modem line makes the call fail, where Apply would go on.
BOOL EscapeCommFunction(HANDLE file, DWORD function) {
    std::shared_ptr<CSerialObject> port = LookupSerial(file);
    if (!port)
        return FALSE;
    int fd = port->m_fd;
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    int result;
    switch (function) {
        case SETXOFF:
            result = Call({SERIAL_CALL::Flow, fd, TCOOFF, 0, nullptr});
            break;
        case SETXON:
            result = Call({SERIAL_CALL::Flow, fd, TCOON, 0, nullptr});
            break;
        case SETRTS:
            result = Ioctl(fd, TIOCMBIS, &rts);
            break;
        case CLRRTS:
            result = Ioctl(fd, TIOCMBIC, &rts);
            break;
        case SETDTR:
            result = Ioctl(fd, TIOCMBIS, &dtr);
            break;
        case CLRDTR:
            result = Ioctl(fd, TIOCMBIC, &dtr);
            break;
        case SETBREAK:
            result = Ioctl(fd, TIOCSBRK, nullptr);
            break;
        case CLRBREAK:
            result = Ioctl(fd, TIOCCBRK, nullptr);
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
    return result == 0 ? TRUE : FailErrno(errno);
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
    std::shared_ptr<CSerialObject> port = LookupSerial(file);
    if (!port)
        return FALSE;
    // The abort and clear flags of one direction have the same effect: its queued bytes are
    // dropped.
    bool transmit = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    bool receive = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    if (!transmit && !receive)
        return TRUE;
    int queue = transmit && receive ? TCIOFLUSH : transmit ? TCOFLUSH : TCIFLUSH;
    return Call({SERIAL_CALL::Flush, port->m_fd, queue, 0, nullptr}) == 0 ? TRUE : FailErrno(errno);
}
