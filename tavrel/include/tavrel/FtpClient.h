#pragma once

// A blocking FTP client over one control connection: log-on, directories, listings,
// downloads into a stream and uploads from one, in passive mode or the ZevaFast server
// extension (listings and downloads on the control connection, ended by an EOT byte).
// No operation throws: a failure gives FALSE and leaves its message in the object.
//
// A server's whole reply must come within the time-out, and one more time-out for each
// further 64 KB of a long one; a server that sends it more slowly fails the call as a
// silent one does. Names are ANSI code-page text: when the server lists UTF8 among its
// features (FEAT, asked after log-on) they travel as UTF-8 (after OPTS UTF8 ON), and
// listings are read back from UTF-8; otherwise their bytes go as they are.

#include <memory>

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class CChainedException;
class CStream;
class XSocket;

enum eFtpMode { eFtpModeNormal = 0, eFtpModePassive = 1, eFtpModeZevaFast = 2 };

// type 0: commands, replies and progress; 1: errors.
using FtpLoggingCallback = void (*)(void* context, int type, const char* text);

class TAVREL_API CFtpClient : public CObject {
    DECLARE_DYNAMIC(CFtpClient)
public:
    static constexpr DWORD kDefaultReplyLimit = 64 * 1024;

    CFtpClient();
    // A copy shares the control connection; each copy drops its own share, and the
    // connection closes with the last one.
    CFtpClient(const CFtpClient& other);
    CFtpClient& operator=(const CFtpClient& other);
    ~CFtpClient() override;

    BOOL Connect(const char* host, USHORT port, const CString& user, const CString& password,
                 int noDelay);
    // Drops this object's share of the control connection (no QUIT is sent).
    void Disconnect();
    BOOL IsConnected() const { return m_control != nullptr; }

    void SetLoggingCallback(FtpLoggingCallback callback, void* context);
    DWORD GetTimeout() const { return m_timeout; }
    void SetTimeout(DWORD milliseconds) { m_timeout = milliseconds; }
    // The most bytes a control line, a whole reply or a listing line may take.
    DWORD GetReplyLimit() const { return m_replyLimit; }
    void SetReplyLimit(DWORD bytes) { m_replyLimit = bytes; }
    BOOL SetConnectionMode(eFtpMode mode);
    BOOL SetIdleTimeout(int seconds);

    BOOL ChangeDirectory(const CString& directory);
    BOOL MakeDirectory(const CString& directory);
    BOOL RemoveDirectoryA(const CString& directory);
    BOOL DeleteFileA(const CString& file);
    BOOL NoOp();

    BOOL GetRawDirectoryListing(CStringArray& lines);
    BOOL GetNameList(CStringArray& lines);
    BOOL GetFileToStream(const CString& file, CStream& stream);
    BOOL UploadStream(const CString& file, CStream& stream);
    BOOL UploadBuffer(const CString& file, const void* buffer, DWORD length);

    CString GetLastError() const { return m_lastError; }
    CString GetLastFtpMessage() const { return m_lastFtpMessage; }
    // A new exception with the last error (and the last reply inside); the caller owns it.
    CChainedException* GetException() const;

private:
    struct ReplyClock;

    // name: the argument is a file or folder name, sent in the server's encoding.
    BOOL SendCommand(const char* command, const CString* argument = nullptr, bool name = false);
    BOOL GetServerMessage(CStringArray& reply);
    BOOL ReadOneLine(CString& line, ReplyClock& clock);
    // One read on the control connection; within a reply, its clock bounds the wait.
    BOOL GetMoreData(ReplyClock* clock = nullptr);
    BOOL Command(const char* command, const CString* argument, CStringArray& reply,
                 bool name = false);
    // Asks for the server's features after log-on and switches names to UTF-8 when
    // it lists UTF8.
    BOOL NegotiateFeatures();
    BOOL SimpleCommand(const char* command, const CString& argument, UINT failure);
    BOOL SetTransferMode(BOOL image);
    XSocket* SetupPassiveConnection();
    BOOL GetDirList(const char* command, CStringArray& lines);
    BOOL GetDirList_Passive(const char* command, CStringArray& lines);
    BOOL GetDirList_ZevaFast(const char* command, CStringArray& lines);
    BOOL GetFile_Passive(const CString& file, CStream& stream);
    BOOL GetFile_ZevaFast(const CString& file, CStream& stream);
    BOOL Upload_Passive(const CString& file, CStream& stream);
    BOOL ReadSocketToArray(XSocket& socket, CStringArray& lines);
    BOOL ReadSocketToStream(XSocket& socket, CStream& stream);
    BOOL WriteStreamToSocket(XSocket& socket, CStream& stream);
    BOOL ReadFastModeData(CStringArray& lines);
    BOOL ReadFastModeData(CStream& stream);
    // Reads the reply that closes a transfer that already failed, so the next command
    // gets its own reply.
    void DrainClosingReply();

    static int ReplyClass(const CStringArray& reply);
    static BOOL IsReplyLine(const char* text, int length);
    BOOL ArgumentIsSafe(const CString& argument) const;

    void Fail(UINT id, const CStringArray* reply);
    void FailText(const CString& text);
    void Log(int type, const char* text);
    void LogTransfer(UINT kind, LONGLONG bytes, DWORD elapsed);

    std::shared_ptr<XSocket> m_control;
    CString m_lastError;
    CString m_lastFtpMessage;
    CByteArray m_receiveBuffer;
    eFtpMode m_mode;
    FtpLoggingCallback m_logging;
    void* m_loggingContext;
    DWORD m_timeout;
    DWORD m_replyLimit;
    BOOL m_utf8; // names travel as UTF-8 on this connection
};
