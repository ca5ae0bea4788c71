/*
 * Talks FTP over one control connection and moves listings and files to and from memory or
 * streams. Commands go out through SendCommand, and their replies are cut out of m_receiveBuffer
 * line by line; each command's reply has to be read before the next command, or the two get out of
 * step. In passive mode the data travels over a second socket, opened before the transfer command
 * and closed before the final reply is awaited. In ZevaFast mode downloads and listings arrive on
 * the control connection itself, through the same buffer as the replies. Failures return FALSE and
 * leave their text in m_lastError and m_lastFtpMessage.
 */
#include "tavrel/FtpClient.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Time.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/Socket.h"
#include "tavrel/SocketApi.h"
#include "tavrel/Stream.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CFtpClient, CObject)

namespace {

constexpr DWORD kControlReadSize = 256;
constexpr DWORD kListingReadSize = 256;
constexpr DWORD kDownloadBlock = 4096;
constexpr DWORD kUploadBlock = 65536;
// Each read of a passive download waits this long, whatever m_timeout says.
constexpr DWORD kDownloadTimeout = 20000;
constexpr BYTE kEndOfTransfer = 4;
// A reply gets one more time-out for each such piece of it past the first.
constexpr ULONGLONG kReplyAllowanceStep = 64 * 1024;
// As a time-out this value means no limit, so a computed wait must never come out equal to it.
constexpr DWORD kNoTimeLimit = static_cast<DWORD>(-1);

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal number at the start of text, as the run-time's atoi reads it (kept within
// int's range).
long long ReadNumber(const char* text) {
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    while (IsDigit(*text)) {
        // Capping at every digit keeps the multiplication within long long however many digits
        // follow.
        value = std::min<long long>(value * 10 + (*text - '0'), 0x7FFFFFFF);
        ++text;
    }
    return negative ? -value : value;
}

// text from one code page to another through UTF-16. False, out untouched, when text is
// not valid in from (only asked for with strict) or a conversion fails.
bool Recode(UINT from, UINT to, const CString& text, CString& out, bool strict) {
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here and counts as a
    // success.
    if (text.IsEmpty()) {
        out.Empty();
        return true;
    }
    const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
    const char* bytes = text;
    // The first call of each pair only measures; the second must fill exactly the measured size,
    // or the conversion counts as failed.
    int units = MultiByteToWideChar(from, flags, bytes, text.GetLength(), nullptr, 0);
    if (units <= 0)
        return false;
    std::vector<WCHAR> wide(static_cast<size_t>(units));
    if (MultiByteToWideChar(from, flags, bytes, text.GetLength(), wide.data(), units) != units)
        return false;
    // The last two arguments have to be null when the target is UTF-8, since the call fails
    // otherwise.
    int size = WideCharToMultiByte(to, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    std::vector<char> narrow(static_cast<size_t>(size));
    if (WideCharToMultiByte(to, 0, wide.data(), units, narrow.data(), size, nullptr, nullptr) !=
        size)
        return false;
    // out is written only now, after the last use of text, so a caller may pass the same string
    // for both.
    out = CString(narrow.data(), size);
    return true;
}

} // namespace

// The time a reply has left: the time-out from its start, and one more for every further
// 64 KB received, so a server that drips its reply cannot hold the client for hours.
struct CFtpClient::ReplyClock {
    DWORD began = timeGetTime();
    ULONGLONG received = 0;

    // The wait for the next read; 0 once the reply's time is spent (what has already
    // arrived is still taken).
    DWORD Left(DWORD timeout) const {
        if (timeout == kNoTimeLimit)
            return kNoTimeLimit;
        // With a time-out of 30000 ms and 130000 bytes received, 130000 / 65536 gives 1, so 60000
        // ms are allowed; after 45000 ms the next read may wait 15000 ms. The product is 64 bits
        // wide, so a long time-out cannot overflow it.
        const ULONGLONG allowed = ULONGLONG{timeout} * (1 + received / kReplyAllowanceStep);
        // The difference is cut to 32 bits, which keeps it right when timeGetTime wraps to 0
        // during the reply.
        const ULONGLONG elapsed = static_cast<DWORD>(timeGetTime() - began);
        if (elapsed >= allowed)
            return 0;
        // Stopping one below kNoTimeLimit keeps a very long finite wait from turning into an
        // endless one.
        return static_cast<DWORD>(std::min<ULONGLONG>(allowed - elapsed, kNoTimeLimit - 1));
    }
};

CFtpClient::CFtpClient()
    : m_mode(eFtpModePassive), m_logging(nullptr), m_loggingContext(nullptr), m_timeout(30000),
      m_replyLimit(kDefaultReplyLimit), m_utf8(FALSE) {}

// The copy shares the control connection and its settings, but not the bytes already received or
// the last error. The socket lives until the last client holding it lets go, and a reply read
// through one client is gone for the other.
CFtpClient::CFtpClient(const CFtpClient& other)
    : CObject(), m_control(other.m_control), m_mode(other.m_mode), m_logging(other.m_logging),
      m_loggingContext(other.m_loggingContext), m_timeout(other.m_timeout),
      m_replyLimit(other.m_replyLimit), m_utf8(other.m_utf8) {}

CFtpClient& CFtpClient::operator=(const CFtpClient& other) {
    if (this != &other) {
        m_control = other.m_control;
        m_mode = other.m_mode;
        m_logging = other.m_logging;
        m_loggingContext = other.m_loggingContext;
        m_timeout = other.m_timeout;
        m_replyLimit = other.m_replyLimit;
        m_utf8 = other.m_utf8;
    }
    return *this;
}

CFtpClient::~CFtpClient() = default;

// ---- reporting ----

void CFtpClient::Log(int type, const char* text) {
    if (m_logging)
        m_logging(m_loggingContext, type, text);
}

// Records a failure for GetException. With a reply, its last line is kept as the server's own
// words; without one the old words are cleared, so they are not paired with an error they do not
// belong to. A failed connect is recorded but not sent to the log.
void CFtpClient::Fail(UINT id, const CStringArray* reply) {
    m_lastError = LoadResourceString(id);
    if (reply && reply->GetSize() > 0)
        m_lastFtpMessage = reply->GetAt(reply->GetSize() - 1);
    else
        m_lastFtpMessage.Empty();
    if (id != IDS_FTP_CONNECT_FAILED)
        Log(1, m_lastError);
}

// Does the same for an error whose text is already at hand and has no resource id.
void CFtpClient::FailText(const CString& text) {
    m_lastError = text;
    m_lastFtpMessage.Empty();
    Log(1, m_lastError);
}

void CFtpClient::LogTransfer(UINT kind, LONGLONG bytes, DWORD elapsed) {
    // kind 0: the data connection closed; 1: the EOT of a fast-mode transfer.
    long long rate = elapsed == 0 ? -1 : (bytes * 1000 + elapsed / 2) / elapsed;
    CString text;
    text.Format(kind == 0 ? "Connection closed, received %d bytes in %d.%02d seconds (%d "
                            "bytes/second)"
                          : "Transfer complete, received %d bytes in %d.%02d seconds (%d "
                            "bytes/second)",
                static_cast<int>(bytes), static_cast<int>(elapsed / 1000),
                static_cast<int>((elapsed % 1000) / 10), static_cast<int>(rate));
    Log(0, text);
}

// Builds a new exception from the recorded failure, with the server's words as its inner exception
// when there are some. The recorded texts stay as they are.
CChainedException* CFtpClient::GetException() const {
    CChainedException* inner =
        m_lastFtpMessage.IsEmpty() ? nullptr : new CChainedException(m_lastFtpMessage, nullptr);
    return new CChainedException(m_lastError, inner);
}

// ---- the control connection ----

BOOL CFtpClient::ArgumentIsSafe(const CString& argument) const {
    // A line break or a zero would end the command early and smuggle in another one.
    for (int i = 0; i < argument.GetLength(); ++i) {
        char c = argument[i];
        if (c == '\r' || c == '\n' || c == '\0')
            return FALSE;
    }
    return TRUE;
}

// Sends one command line without waiting for the reply. name marks the argument as a file or
// directory name: only those are turned into UTF-8, while a user name or password goes out with
// its bytes unchanged.
BOOL CFtpClient::SendCommand(const char* command, const CString* argument, bool name) {
    CString line(command);
    if (argument) {
        line += ' ';
        line += *argument;
    }
    // The password is kept out of the log: for PASS the command word is logged alone. Other lines
    // are logged before any recoding, so the log holds the ANSI form.
    Log(0, std::strcmp(command, "PASS") == 0 ? CString(command) : line);
    if (argument && name && m_utf8) {
        // Every ANSI text has a UTF-8 form, and it has a line break only where the text
        // has one.
        CString sent;
        // If the conversion fails, line still holds the original bytes and is sent that way.
        if (Recode(CP_ACP, CP_UTF8, *argument, sent, false)) {
            line = command;
            line += ' ';
            line += sent;
        }
    }
    line += "\r\n";
    if (!m_control || !m_control->WriteSocket(static_cast<const char*>(line),
                                              static_cast<DWORD>(line.GetLength()), m_timeout)) {
        Fail(IDS_FTP_SOCKET_IO_FAILED, nullptr);
        return FALSE;
    }
    return TRUE;
}

// Appends the result of one read, at most 256 bytes, to m_receiveBuffer. With a clock the wait is
// what the reply has left; without one, as for fast-mode data, each read gets the full m_timeout.
BOOL CFtpClient::GetMoreData(ReplyClock* clock) {
    BYTE buffer[kControlReadSize];
    DWORD got = 0;
    DWORD wait = clock ? clock->Left(m_timeout) : m_timeout;
    if (!m_control || !m_control->ReadSocket(buffer, sizeof buffer, got, wait)) {
        Fail(IDS_FTP_SOCKET_IO_FAILED, nullptr);
        return FALSE;
    }
    // A successful read of no bytes means the server has closed the connection.
    if (got == 0) {
        Fail(IDS_FTP_CONTROL_CLOSED, nullptr);
        return FALSE;
    }
    for (DWORD i = 0; i < got; ++i)
        m_receiveBuffer.Add(buffer[i]);
    if (clock)
        clock->received += got;
    return TRUE;
}

// Takes the text up to the first CR out of the buffer and drops the CR with the byte after it.
// What follows stays buffered for the next line or for fast-mode data.
BOOL CFtpClient::ReadOneLine(CString& line, ReplyClock& clock) {
    INT_PTR scanned = 0;
    for (;;) {
        const BYTE* data = m_receiveBuffer.GetData();
        INT_PTR size = m_receiveBuffer.GetSize();
        // The last byte is left out, so the one after the CR has arrived too.
        for (INT_PTR i = scanned; i + 1 < size; ++i) {
            if (data[i] == '\r') {
                line = CString(reinterpret_cast<const char*>(data), static_cast<int>(i));
                m_receiveBuffer.RemoveAt(0, i + 2);
                return TRUE;
            }
        }
        // Bytes already searched are not searched again, except the last, which was left out. With
        // "220 ok" and a CR buffered, size is 7 and the search resumes at 6; once the LF arrives,
        // the CR at 6 is found and 8 bytes are removed.
        scanned = size > 0 ? size - 1 : 0;
        // Without this check a server that never sends a CR could grow the buffer without end.
        if (static_cast<DWORD>(size) > m_replyLimit) {
            Fail(IDS_FTP_SOCKET_IO_FAILED, nullptr);
            return FALSE;
        }
        if (!GetMoreData(&clock))
            return FALSE;
    }
}

// Tells a reply line from a listing line in fast mode. The dash is accepted as well as the space,
// because the reply may begin with a line of a multi-line answer.
BOOL CFtpClient::IsReplyLine(const char* text, int length) {
    return length >= 4 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) &&
           (text[3] == ' ' || text[3] == '-');
}

// Collects a whole reply, one entry per line. Three digits and a space end it, so "211-Features"
// goes on and "211 End" is the last line. On success the reply is therefore never empty, and its
// last entry carries the code that callers test.
BOOL CFtpClient::GetServerMessage(CStringArray& reply) {
    reply.RemoveAll();
    DWORD total = 0;
    // One clock serves all the lines, so splitting a reply into many short lines gains no extra
    // time.
    ReplyClock clock;
    for (;;) {
        CString line;
        if (!ReadOneLine(line, clock))
            return FALSE;
        // ReadOneLine limits a single line; this sum, with 2 for each line end, limits a reply
        // made of many lines.
        total += static_cast<DWORD>(line.GetLength()) + 2;
        if (total > m_replyLimit) {
            Fail(IDS_FTP_SOCKET_IO_FAILED, nullptr);
            return FALSE;
        }
        reply.Add(line);
        Log(0, line);
        if (line.GetLength() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) &&
            line[3] == ' ')
            return TRUE;
    }
}

// Returns the first digit of the final line, so "227 ..." gives 2, or 0 when there is no line to
// read. Callers use 1 for a transfer about to start, 2 for success and 3 for more input wanted.
int CFtpClient::ReplyClass(const CStringArray& reply) {
    if (reply.GetSize() == 0 || reply.GetAt(reply.GetSize() - 1).IsEmpty())
        return 0;
    return reply.GetAt(reply.GetSize() - 1)[0] - '0';
}

// TRUE says only that a reply arrived. Whether the server agreed is for the caller to find out
// with ReplyClass.
BOOL CFtpClient::Command(const char* command, const CString* argument, CStringArray& reply,
                         bool name) {
    return SendCommand(command, argument, name) && GetServerMessage(reply);
}

// Runs a command that takes one name and succeeds only with a reply of class 2. A rejected
// argument fails before anything is sent, so the connection stays in step.
BOOL CFtpClient::SimpleCommand(const char* command, const CString& argument, UINT failure) {
    if (!ArgumentIsSafe(argument)) {
        Fail(failure, nullptr);
        return FALSE;
    }
    CStringArray reply;
    if (!Command(command, &argument, reply, true))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(failure, &reply);
        return FALSE;
    }
    return TRUE;
}

// Reads a reply only to take it off the connection. A failure here overwrites the last error, so
// callers record their own error afterwards.
void CFtpClient::DrainClosingReply() {
    CStringArray reply;
    GetServerMessage(reply);
}

// ---- connection ----

BOOL CFtpClient::Connect(const char* host, USHORT port, const CString& user,
                         const CString& password, int noDelay) {
    // An earlier connection goes first, along with its buffered bytes and its UTF-8 setting.
    Disconnect();
    if (CException* e = XSocketApi::InitSockets()) {
        // The text has to be taken before the exception is deleted.
        CString text = GetExceptionMsg(e);
        e->Delete();
        FailText(text);
        return FALSE;
    }
    CString connecting;
    AfxFormatString1(connecting, IDS_FTP_CONNECTING_TO, host ? host : "");
    Log(0, connecting);

    auto control = std::make_shared<XSocket>();
    if (!control->ConnectTCPStream(host, port, WSA_FLAG_OVERLAPPED, noDelay)) {
        Fail(IDS_FTP_CONNECT_FAILED, nullptr);
        return FALSE;
    }
    // The connection is stored only once it stands, since the reply reader works on m_control.
    m_control = control;
    CStringArray reply;
    // The server speaks first, so its greeting is read before any command is sent.
    BOOL ok = GetServerMessage(reply);
    if (ok && ReplyClass(reply) != 2) {
        Fail(IDS_FTP_BANNER_REFUSED, &reply);
        ok = FALSE;
    }
    if (ok && (!ArgumentIsSafe(user) || !ArgumentIsSafe(password))) {
        Fail(IDS_FTP_LOGIN_FAILED, nullptr);
        ok = FALSE;
    }
    if (ok)
        ok = Command("USER", &user, reply);
    // A reply of class 3 to USER asks for the password. A server that answers with class 2 has
    // already logged the user in, and PASS is skipped.
    if (ok && ReplyClass(reply) == 3)
        ok = Command("PASS", &password, reply);
    if (ok && ReplyClass(reply) != 2) {
        Fail(IDS_FTP_LOGIN_FAILED, &reply);
        ok = FALSE;
    }
    if (ok)
        ok = NegotiateFeatures();
    // Any failure after the socket is connected ends the connection. Disconnect leaves the error
    // texts alone, so the reason can still be fetched.
    if (!ok)
        Disconnect();
    return ok;
}

// Finds out whether names travel as UTF-8. It returns FALSE only when a reply cannot be had; a
// server that refuses FEAT or does not list UTF8 still counts as connected.
BOOL CFtpClient::NegotiateFeatures() {
    CStringArray reply;
    if (!Command("FEAT", nullptr, reply))
        return FALSE;
    // A server without FEAT refuses it; its names keep their bytes.
    if (ReplyClass(reply) != 2)
        return TRUE;
    BOOL utf8 = FALSE;
    // The features are the lines between the first and the last, one to a line.
    for (INT_PTR i = 1; i + 1 < reply.GetSize(); ++i) {
        CString feature = reply.GetAt(i);
        feature.TrimLeft();
        feature.TrimRight();
        if (feature.CompareNoCase("UTF8") == 0)
            utf8 = TRUE;
    }
    if (!utf8)
        return TRUE;
    // A server that lists UTF8 reads names as UTF-8; the option switches on the few that
    // wait to be asked, and a refusal of it changes nothing.
    if (!Command("OPTS UTF8 ON", nullptr, reply))
        return FALSE;
    m_utf8 = TRUE;
    return TRUE;
}

// Drops this client's hold on the socket without sending a command. Leftover bytes must go too, or
// the next connection would read them as its greeting.
void CFtpClient::Disconnect() {
    m_control.reset();
    m_receiveBuffer.RemoveAll();
    m_utf8 = FALSE;
}

void CFtpClient::SetLoggingCallback(FtpLoggingCallback callback, void* context) {
    m_logging = callback;
    m_loggingContext = context;
}

// Normal and passive are only noted here, while ZevaFast has to be granted by the server and so
// needs a connection. Once granted it cannot be left through this method, only confirmed.
BOOL CFtpClient::SetConnectionMode(eFtpMode mode) {
    if (mode == m_mode)
        return TRUE;
    if (m_mode == eFtpModeZevaFast) {
        Fail(IDS_FTP_ZEVAFAST_LOCKED, nullptr);
        return FALSE;
    }
    // An unknown mode is refused without touching the last error.
    if (mode < 0)
        return FALSE;
    if (mode == eFtpModeNormal || mode == eFtpModePassive) {
        m_mode = mode;
        return TRUE;
    }
    if (mode != eFtpModeZevaFast)
        return FALSE;
    CStringArray reply;
    if (!Command("SITE FAST=4", nullptr, reply))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(IDS_FTP_ZEVAFAST_REFUSED, &reply);
        return FALSE;
    }
    m_mode = eFtpModeZevaFast;
    return TRUE;
}

// TRUE means that the server answered, not that it accepted the value: the class of the reply is
// not looked at.
BOOL CFtpClient::SetIdleTimeout(int seconds) {
    CString line;
    line.Format("SITE IDLE=%d", seconds);
    // The reply is read too, so the next command gets its own.
    CStringArray reply;
    return Command(line, nullptr, reply);
}

BOOL CFtpClient::ChangeDirectory(const CString& directory) {
    return SimpleCommand("CWD", directory, IDS_FTP_CWD_FAILED);
}

BOOL CFtpClient::MakeDirectory(const CString& directory) {
    return SimpleCommand("MKD", directory, IDS_FTP_MKD_FAILED);
}

BOOL CFtpClient::RemoveDirectoryA(const CString& directory) {
    return SimpleCommand("RMD", directory, IDS_FTP_RMD_FAILED);
}

BOOL CFtpClient::DeleteFileA(const CString& file) {
    return SimpleCommand("DELE", file, IDS_FTP_DELE_FAILED);
}

BOOL CFtpClient::NoOp() {
    CStringArray reply;
    if (!Command("NOOP", nullptr, reply))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(IDS_FTP_NOOP_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

// ---- transfers ----

BOOL CFtpClient::SetTransferMode(BOOL image) {
    CString type(image ? "I" : "A");
    CStringArray reply;
    if (!Command("TYPE", &type, reply))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(IDS_FTP_TYPE_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

// Asks the server for a port and connects to it. The caller owns the returned socket, and null
// means the failure is already recorded. It has to run before the transfer command, which uses the
// connection made here.
XSocket* CFtpClient::SetupPassiveConnection() {
    CStringArray reply;
    if (!Command("PASV", nullptr, reply))
        return nullptr;
    CString last = reply.GetAt(reply.GetSize() - 1);
    if (last.Left(4) != "227 ") {
        Fail(IDS_FTP_PASV_FAILED, &reply);
        return nullptr;
    }
    // Numbers missing from the reply stay 0. Without a parenthesis all six do, which gives port 0
    // and is refused below.
    long long values[6] = {0, 0, 0, 0, 0, 0};
    int open = last.Find('(');
    if (open >= 0) {
        int close = last.Find(')', open + 1);
        CString inside = close >= 0 ? last.Mid(open + 1, close - open - 1) : last.Mid(open + 1);
        int at = 0;
        for (int i = 0; i < 6; ++i) {
            values[i] = ReadNumber(static_cast<const char*>(inside) + at);
            int comma = inside.Find(',', at);
            if (comma < 0)
                break;
            at = comma + 1;
        }
    }
    // The port comes as two bytes, high one first: 195 and 80 give 195 * 256 + 80 = 50000. Each
    // value is capped by ReadNumber, so even absurd numbers cannot overflow before the range
    // check.
    long long port = values[4] * 256 + values[5];
    if (port < 1 || port > 65535) {
        Fail(IDS_FTP_PASV_FAILED, &reply);
        return nullptr;
    }
    // The data connection goes to the server this client is talking to, whatever address
    // the reply names: a server may not send it elsewhere.
    sockaddr_in address{};
    int length = sizeof address;
    if (XSocketApi::getpeername(*m_control, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Fail(IDS_FTP_PASV_CONNECT_FAILED, nullptr);
        return nullptr;
    }
    // getpeername also filled in the control connection's port, which is replaced here by the one
    // for the data.
    address.sin_port = XSocketApi::htons(static_cast<USHORT>(port));
    // The address is stored in network order, so its four bytes are already in the order they are
    // written.
    const BYTE* a = &address.sin_addr.S_un.S_un_b.s_b1;
    Log(0, scFormatString(IDS_FTP_PASSIVE_TO, a[0], a[1], a[2], a[3], static_cast<int>(port)));
    auto* data = new XSocket;
    if (!data->ConnectTCPStream(address, WSA_FLAG_OVERLAPPED, 0)) {
        delete data;
        Fail(IDS_FTP_PASV_CONNECT_FAILED, nullptr);
        return nullptr;
    }
    return data;
}

BOOL CFtpClient::GetRawDirectoryListing(CStringArray& lines) {
    return GetDirList("LIST", lines);
}

BOOL CFtpClient::GetNameList(CStringArray& lines) {
    return GetDirList("NLST", lines);
}

// Clears lines and fetches a listing in the way the current mode asks for. Normal mode has no
// listing code and ends in the default case as an internal error.
BOOL CFtpClient::GetDirList(const char* command, CStringArray& lines) {
    lines.RemoveAll();
    BOOL ok;
    switch (m_mode) {
        case eFtpModePassive:
            ok = GetDirList_Passive(command, lines);
            break;
        case eFtpModeZevaFast:
            ok = GetDirList_ZevaFast(command, lines);
            break;
        default:
            Fail(IDS_FTP_INTERNAL_ERROR, nullptr);
            return FALSE;
    }
    // A line that is not UTF-8 keeps its bytes; a character the ANSI code page lacks
    // becomes its default character.
    if (ok && m_utf8) {
        for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
            CString& line = lines.ElementAt(i);
            // The same string is source and target, which Recode allows. Strict checking makes it
            // fail on invalid UTF-8 and leave the line alone.
            Recode(CP_UTF8, CP_ACP, line, line, true);
        }
    }
    return ok;
}

// Runs the passive sequence: type, data connection, command, data until the server closes, then
// the final reply. Early returns close the data socket through its unique_ptr.
BOOL CFtpClient::GetDirList_Passive(const char* command, CStringArray& lines) {
    if (!SetTransferMode(FALSE))
        return FALSE;
    std::unique_ptr<XSocket> data(SetupPassiveConnection());
    if (!data)
        return FALSE;
    CStringArray reply;
    if (!Command(command, nullptr, reply))
        return FALSE;
    if (ReplyClass(reply) != 1) {
        data.reset();
        // A 450 reply is taken as a directory with nothing to list, so the call succeeds with
        // lines empty.
        if (reply.GetAt(reply.GetSize() - 1).Left(3) == "450")
            return TRUE;
        Fail(IDS_FTP_LIST_FAILED, &reply);
        return FALSE;
    }
    BOOL whole = ReadSocketToArray(*data, lines);
    data.reset();
    // The final reply is read even after a broken listing, so the next command does not find it in
    // the buffer.
    if (!GetServerMessage(reply))
        return FALSE;
    // A listing cut short fails even when the server reports success.
    if (!whole || ReplyClass(reply) != 2) {
        Fail(IDS_FTP_LIST_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

// Splits the data into lines until the server closes the connection. pending carries an unfinished
// line from one read to the next. The reply limit applies to each line here, not to the whole
// listing.
BOOL CFtpClient::ReadSocketToArray(XSocket& socket, CStringArray& lines) {
    BYTE buffer[kListingReadSize];
    std::string pending;
    for (;;) {
        DWORD got = 0;
        if (!socket.ReadSocket(buffer, sizeof buffer, got, m_timeout))
            return FALSE;
        if (got == 0) {
            // The last line may come without a line break and is kept all the same.
            if (!pending.empty())
                lines.Add(CString(pending.data(), static_cast<int>(pending.size())));
            return TRUE;
        }
        for (DWORD i = 0; i < got; ++i) {
            char c = static_cast<char>(buffer[i]);
            // CR and LF each end a line and empty lines are dropped, so a CR LF pair gives one
            // line even when split between two reads.
            if (c == '\r' || c == '\n') {
                if (!pending.empty())
                    lines.Add(CString(pending.data(), static_cast<int>(pending.size())));
                pending.clear();
            } else {
                pending += c;
                if (pending.size() > m_replyLimit)
                    return FALSE;
            }
        }
    }
}

// Downloads a file into the stream from its current position on. Normal mode fails with both error
// texts empty, so no older message is shown for it.
BOOL CFtpClient::GetFileToStream(const CString& file, CStream& stream) {
    switch (m_mode) {
        case eFtpModeNormal:
            m_lastError.Empty();
            m_lastFtpMessage.Empty();
            return FALSE;
        case eFtpModePassive:
        case eFtpModeZevaFast:
            if (!ArgumentIsSafe(file)) {
                Fail(IDS_FTP_RETRIEVE_FAILED, nullptr);
                return FALSE;
            }
            return m_mode == eFtpModePassive ? GetFile_Passive(file, stream)
                                             : GetFile_ZevaFast(file, stream);
        default:
            Fail(IDS_FTP_INTERNAL_ERROR, nullptr);
            return FALSE;
    }
}

BOOL CFtpClient::GetFile_Passive(const CString& file, CStream& stream) {
    if (!SetTransferMode(TRUE))
        return FALSE;
    std::unique_ptr<XSocket> data(SetupPassiveConnection());
    if (!data)
        return FALSE;
    CStringArray reply;
    if (!Command("RETR", &file, reply, true))
        return FALSE;
    if (ReplyClass(reply) != 1) {
        data.reset();
        Fail(IDS_FTP_RETRIEVE_FAILED, &reply);
        return FALSE;
    }
    // FALSE covers a failed read as well as a stream that could not be written; in both cases the
    // data received so far stays in the stream.
    BOOL whole = ReadSocketToStream(*data, stream);
    data.reset();
    if (!GetServerMessage(reply))
        return FALSE;
    // A download cut short fails even when the server reports success.
    if (!whole || ReplyClass(reply) != 2) {
        Fail(IDS_FTP_RETRIEVE_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

BOOL CFtpClient::ReadSocketToStream(XSocket& socket, CStream& stream) {
    // The log counts from this position, so a stream that already holds data does not inflate the
    // figure.
    DWORD start = stream.GetCurrentPos();
    DWORD began = timeGetTime();
    std::vector<BYTE> buffer(kDownloadBlock);
    for (;;) {
        DWORD got = 0;
        if (!socket.ReadSocket(buffer.data(), kDownloadBlock, got, kDownloadTimeout))
            return FALSE;
        // The end of the file is marked only by the server closing the data connection.
        if (got == 0) {
            LogTransfer(0, static_cast<LONGLONG>(stream.GetCurrentPos()) - start,
                        timeGetTime() - began);
            return TRUE;
        }
        try {
            stream.Write(buffer.data(), got);
        } catch (CException* e) {
            // The stream's exception ends here; the caller sees only the failed transfer.
            e->Delete();
            return FALSE;
        }
    }
}

BOOL CFtpClient::UploadStream(const CString& file, CStream& stream) {
    switch (m_mode) {
        case eFtpModeNormal:
            m_lastError.Empty();
            m_lastFtpMessage.Empty();
            return FALSE;
        case eFtpModePassive:
        case eFtpModeZevaFast:
            if (!ArgumentIsSafe(file)) {
                Fail(IDS_FTP_STORE_FAILED, nullptr);
                return FALSE;
            }
            // ZevaFast changes downloads and listings only, so uploads in that mode use a passive
            // data connection too.
            return Upload_Passive(file, stream);
        default:
            Fail(IDS_FTP_INTERNAL_ERROR, nullptr);
            return FALSE;
    }
}

BOOL CFtpClient::UploadBuffer(const CString& file, const void* buffer, DWORD length) {
    // The memory stream takes its length as an int, which sets the upper bound. A null buffer is
    // accepted with length 0, which uploads an empty file.
    if (length > 0x7FFFFFFF || (!buffer && length > 0)) {
        Fail(IDS_FTP_STORE_FAILED, nullptr);
        return FALSE;
    }
    CMemoryStream stream(buffer, static_cast<int>(length));
    return UploadStream(file, stream);
}

BOOL CFtpClient::Upload_Passive(const CString& file, CStream& stream) {
    if (!SetTransferMode(TRUE))
        return FALSE;
    std::unique_ptr<XSocket> data(SetupPassiveConnection());
    if (!data)
        return FALSE;
    CStringArray reply;
    if (!Command("STOR", &file, reply, true))
        return FALSE;
    if (ReplyClass(reply) != 1) {
        data.reset();
        Fail(IDS_FTP_STORE_FAILED, &reply);
        return FALSE;
    }
    if (!WriteStreamToSocket(*data, stream)) {
        data.reset();
        // The server still answers the broken transfer; that reply is not left to the
        // next command.
        DrainClosingReply();
        // This comes after the drain, which may have recorded an error of its own.
        Fail(IDS_FTP_SOCKET_IO_FAILED, nullptr);
        return FALSE;
    }
    // Closing the data connection tells the server that the file is complete. Waiting for the
    // final reply first would leave both sides waiting for each other.
    data.reset();
    if (!GetServerMessage(reply))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(IDS_FTP_STORE_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

// Sends the stream from its current position to its end; a stream already at its end sends
// nothing. FALSE stands for a stream that failed to read as well as for a broken socket.
BOOL CFtpClient::WriteStreamToSocket(XSocket& socket, CStream& stream) {
    std::vector<BYTE> buffer(kUploadBlock);
    try {
        while (stream.GetCurrentPos() < stream.GetSize()) {
            // Asking for no more than what is left keeps Read from running past the end: 150000
            // bytes go out as 65536, 65536 and 18928.
            DWORD count = std::min(stream.GetSize() - stream.GetCurrentPos(), kUploadBlock);
            stream.Read(buffer.data(), count);
            if (!socket.WriteSocket(buffer.data(), count, m_timeout))
                return FALSE;
        }
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

// ---- ZevaFast ----

BOOL CFtpClient::GetDirList_ZevaFast(const char* command, CStringArray& lines) {
    CStringArray reply;
    if (!Command(command, nullptr, reply))
        return FALSE;
    if (ReplyClass(reply) != 1) {
        Fail(IDS_FTP_LIST_FAILED, &reply);
        return FALSE;
    }
    if (!ReadFastModeData(lines))
        return FALSE;
    if (!GetServerMessage(reply))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(IDS_FTP_LIST_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

// Takes listing lines out of the shared buffer until an EOT or the start of a reply, leaving the
// bytes behind them for GetServerMessage.
BOOL CFtpClient::ReadFastModeData(CStringArray& lines) {
    INT_PTR scanned = 0;
    for (;;) {
        // The pointer is fetched anew on each pass, because adding or removing bytes can move or
        // shift the array.
        const BYTE* data = m_receiveBuffer.GetData();
        INT_PTR size = m_receiveBuffer.GetSize();
        INT_PTR found = -1;
        // The last byte waits for its successor, as in ReadOneLine. An EOT in that place is
        // recognized once the first byte of the final reply arrives.
        for (INT_PTR i = scanned; i + 1 < size; ++i) {
            if (data[i] == '\r' || data[i] == kEndOfTransfer) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            if (static_cast<DWORD>(size) > m_replyLimit) {
                Fail(IDS_FTP_LIST_FAILED, nullptr);
                return FALSE;
            }
            scanned = size > 0 ? size - 1 : 0;
            if (!GetMoreData())
                return FALSE;
            continue;
        }
        const char* text = reinterpret_cast<const char*>(data);
        int length = static_cast<int>(found);
        // The server's reply follows the listing: it is left for the reply reader.
        if (IsReplyLine(text, length))
            return TRUE;
        lines.Add(CString(text, length));
        bool end = data[found] == kEndOfTransfer;
        // An EOT is a single byte, while a CR goes together with the byte after it.
        m_receiveBuffer.RemoveAt(0, found + (end ? 1 : 2));
        if (end)
            return TRUE;
        // The remaining bytes have moved to the front, so the search starts over.
        scanned = 0;
    }
}

BOOL CFtpClient::GetFile_ZevaFast(const CString& file, CStream& stream) {
    CStringArray reply;
    if (!Command("RETR", &file, reply, true))
        return FALSE;
    if (ReplyClass(reply) != 1) {
        Fail(IDS_FTP_RETRIEVE_FAILED, &reply);
        return FALSE;
    }
    if (!ReadFastModeData(stream))
        return FALSE;
    if (!GetServerMessage(reply))
        return FALSE;
    if (ReplyClass(reply) != 2) {
        Fail(IDS_FTP_RETRIEVE_FAILED, &reply);
        return FALSE;
    }
    return TRUE;
}

// Copies file data from the shared buffer to the stream up to the EOT. The buffer is used before
// the first read, because the start of the file may have arrived together with the opening reply.
BOOL CFtpClient::ReadFastModeData(CStream& stream) {
    DWORD start = stream.GetCurrentPos();
    DWORD began = timeGetTime();
    for (;;) {
        const BYTE* data = m_receiveBuffer.GetData();
        INT_PTR size = m_receiveBuffer.GetSize();
        const BYTE* end =
            size > 0 ? static_cast<const BYTE*>(std::memchr(data, kEndOfTransfer, size)) : nullptr;
        // With 256 bytes buffered and the EOT at index 200, 200 bytes are written and 201 removed,
        // which leaves 55 bytes of the final reply for GetServerMessage.
        INT_PTR count = end ? end - data : size;
        try {
            if (count > 0)
                stream.Write(data, static_cast<DWORD>(count));
        } catch (CException* e) {
            e->Delete();
            Fail(IDS_FTP_RETRIEVE_FAILED, nullptr);
            return FALSE;
        }
        // Written data leaves the buffer at once, so a download of any size never grows it.
        m_receiveBuffer.RemoveAt(0, end ? count + 1 : count);
        if (end) {
            LogTransfer(1, static_cast<LONGLONG>(stream.GetCurrentPos()) - start,
                        timeGetTime() - began);
            return TRUE;
        }
        // No clock is passed, so a long download is limited only by the wait for each read, not in
        // its total time.
        if (!GetMoreData())
            return FALSE;
    }
}
