#pragma once

// A small FTP server on 127.0.0.1 for the client's tests. It answers each command with a
// handler (defaults serve a well-behaved server), records every line it receives, and
// misbehaves on cue through handlers of the test's own. Every socket has a time-out, so
// a test that goes wrong fails instead of hanging.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedFtpServer {
public:
    using Handler = std::function<void(ScriptedFtpServer& server, const std::string& argument)>;

    explicit ScriptedFtpServer(std::string banner = "220 Scripted server ready\r\n");
    ~ScriptedFtpServer();

    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    unsigned short Port() const { return m_port; }

    // Replaces the handler of a command word (upper case).
    void On(const std::string& command, Handler handler);

    // Milliseconds between the banner's bytes; 0 sends it at once.
    std::atomic<int> bannerDrip{0};
    // What the next LIST/NLST sends, and the bytes RETR sends.
    std::string listing = "line one\r\nline two\r\n";
    std::string file = "file contents";
    // The bytes the last STOR received.
    std::string Stored();

    // For handlers: send raw text on the control connection.
    void Send(const std::string& text);
    // Opens a data listener on 127.0.0.1 and announces it with a 227 reply naming
    // `announced` ("a,b,c,d") as the address.
    void AnswerPasv(const std::string& announced = "127,0,0,1");
    // Accepts the data connection and sends bytes; then closes it, or resets it when
    // reset is set.
    void SendData(const std::string& bytes, bool reset = false);
    // Accepts the data connection and reads it to its end.
    std::string ReceiveData();
    // Accepts the data connection and sends bytes until the client goes away (at most
    // limit bytes).
    void SendEndless(char fill, size_t limit);
    // Sends text on the control connection a byte at a time, milliseconds apart, until
    // it is all sent, a send fails or the server stops.
    void Drip(const std::string& text, int milliseconds);
    // Reads raw bytes from the control connection for at most the time given.
    std::string ReadControl(int milliseconds);

    // Every line received, without its CR LF.
    std::vector<std::string> Transcript();
    // Waits until the client has closed the control connection.
    bool WaitForClose(int milliseconds);

private:
    void Run();
    void Serve(int control);
    int AcceptData();

    int m_listener = -1;
    unsigned short m_port = 0;
    std::string m_banner;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_transcript;
    std::map<std::string, Handler> m_handlers;
    std::string m_stored;
    int m_control = -1;
    int m_dataListener = -1;
    bool m_closed = false;
    bool m_stopping = false;
};
