#include "platform/Profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "win32/FileObject.h"
#include "win32/LastErrorInternal.h"

namespace {

std::string_view Trim(std::string_view s) {
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool IsBareName(LPCSTR fileName) {
    return !std::strpbrk(fileName, "\\/") && !(fileName[0] != 0 && fileName[1] == ':');
}

// The Windows folder always existed; here it is made the first time a file goes into it.
void MakeFolders(const std::string& folder) {
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        ::mkdir(folder.substr(0, at).c_str(), 0777);
        if (at == std::string::npos)
            return;
    }
}

bool ProfilePath(LPCSTR fileName, std::string& path) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    if (IsBareName(fileName)) {
        char folder[MAX_PATH];
        UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return false;
        path = std::string(folder) + "/" + fileName;
        return true;
    }
    return MapPathName(fileName, path) != FALSE;
}

// A file held open and locked for one call; released on every way out. A writer replaces
// the file whole under its name, so a writer that was waiting for the lock on the file it
// opened finds that file gone from the name once it has the lock: it opens the name again,
// and so always reads what the writer before it left. A writer that made the file takes it
// away again where its save fails, so that a failed save leaves no empty file behind.
// Writers also take turns on the folder that holds the file: with the file's own lock
// alone, a writer that saves again and again would replace the file under one that waits
// for it every time, and the waiting one would never have its turn.
class LockedFile {
public:
    LockedFile(const std::string& path, bool write, bool create) : m_path(path) {
        if (write)
            HoldWriters();
        // A pipe or device under the name must not keep the open waiting for its other end.
        const int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        // As many writers as this may have replaced the file meanwhile before it gives up.
        constexpr int kTries = 64;
        for (int attempt = 1;; ++attempt) {
            m_fd = create ? OpenOrMake(path, flags, 0666, m_made) : OpenRetrying(path, flags);
            if (m_fd < 0) {
                m_error = errno;
                return;
            }
            // Settings live in a file: anything else is neither read nor replaced.
            struct stat info;
            if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                m_error = ::fstat(m_fd, &info) != 0 ? errno
                          : S_ISDIR(info.st_mode)   ? EISDIR
                                                    : EACCES;
                Close();
                return;
            }
            while (::flock(m_fd, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
            }
            struct stat named;
            if (!write || (::stat(path.c_str(), &named) == 0 && ::fstat(m_fd, &info) == 0 &&
                           named.st_dev == info.st_dev && named.st_ino == info.st_ino))
                return;
            Close();
            if (attempt == kTries) {
                m_error = EBUSY;
                return;
            }
        }
    }
    ~LockedFile() {
        Close();
        if (m_writers >= 0)
            ::close(m_writers); // also lets the next writer in
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    int Error() const { return m_error; }

    bool ReadAll(std::string& text) {
        text.clear();
        char chunk[8192];
        for (;;) {
            ssize_t n = ::pread(m_fd, chunk, sizeof chunk, static_cast<off_t>(text.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = errno;
                return false;
            }
            if (n == 0)
                return true;
            text.append(chunk, static_cast<size_t>(n));
        }
    }

    // The file's new text, whole under its name or not at all; FALSE with the last error.
    bool Replace(const std::string& text) {
        HANDLE file = CreateReplacementFor(m_path, GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        bool written = true;
        for (size_t done = 0; written && done < text.size();) {
            DWORD count = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 30));
            DWORD put = 0;
            written = WriteFile(file, text.data() + done, count, &put, nullptr) && put == count;
            done += count;
        }
        written = written && CommitReplacementFile(file);
        DWORD error = GetLastError();
        CloseHandle(file);
        if (!written)
            Unmake();
        SetLastError(error);
        return written;
    }

private:
    // Where the folder cannot be read or locked, the file's own lock is all there is.
    void HoldWriters() {
        CNameEnd end;
        if (!FindNameEnd(m_path, end))
            return;
        m_writers = ::openat(end.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_writers < 0)
            return;
        int held;
        while ((held = ::flock(m_writers, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (held != 0) {
            ::close(m_writers);
            m_writers = -1;
        }
    }

    static int OpenRetrying(const std::string& path, int flags) {
        int fd;
        do {
            fd = ::open(path.c_str(), flags);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }

    // Takes away the file this writer made, still empty and under its name: writers that
    // wait for it then find it gone and make it anew.
    void Unmake() {
        struct stat named, open;
        if (m_made.folder >= 0 &&
            ::fstatat(m_made.folder, m_made.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstat(m_fd, &open) == 0 && named.st_dev == open.st_dev &&
            named.st_ino == open.st_ino && open.st_size == 0)
            ::unlinkat(m_made.folder, m_made.name.c_str(), 0);
    }

    void Close() {
        if (m_fd >= 0)
            ::close(m_fd); // also drops the lock
        m_fd = -1;
        m_made = CNameEnd();
    }

    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    CNameEnd m_made;    // where this writer made the file, where it did
    int m_writers = -1; // the folder, locked for this writer's turn
};

struct Line {
    std::string text; // without its line end
    bool isSection = false;
    std::string_view name; // section or key name, into text
    std::string_view value;
    bool isKey = false;
};

std::vector<Line> SplitLines(const std::string& content) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = content.find('\n', pos);
        size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        Line line;
        line.text = content.substr(pos, end - pos);
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        lines.push_back(std::move(line));
        pos = next;
    }
    for (Line& line : lines) {
        std::string_view t = Trim(line.text);
        if (!t.empty() && t.front() == '[') {
            size_t close = t.find(']');
            line.isSection = true;
            line.name =
                Trim(t.substr(1, close == std::string_view::npos ? t.size() - 1 : close - 1));
        } else if (!t.empty() && t.front() != ';') {
            size_t equals = t.find('=');
            if (equals != std::string_view::npos) {
                line.isKey = true;
                line.name = Trim(t.substr(0, equals));
                line.value = Trim(t.substr(equals + 1));
            }
        }
    }
    return lines;
}

// The first section of that name: its header's index, and one past its last line.
bool FindSection(const std::vector<Line>& lines, std::string_view section, size_t& header,
                 size_t& end) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isSection && SameName(lines[i].name, section)) {
            header = i;
            end = i + 1;
            while (end < lines.size() && !lines[end].isSection)
                ++end;
            return true;
        }
    }
    return false;
}

DWORD CopyResult(std::string_view value, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0)
        return 0;
    size_t n = std::min<size_t>(value.size(), size - 1);
    if (n > 0)
        std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    // The default loses its trailing blanks only.
    std::string_view fallback = defaultValue ? defaultValue : "";
    while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t'))
        fallback.remove_suffix(1);
    std::string path;
    if (!section || !key || !ProfilePath(fileName, path))
        return CopyResult(fallback, buffer, size);
    std::string content;
    {
        LockedFile file(path, false, false);
        if (!file.IsOpen() || !file.ReadAll(content)) {
            SetLastError(Win32ErrorFromErrno(file.Error()));
            return CopyResult(fallback, buffer, size);
        }
    }
    std::vector<Line> lines = SplitLines(content);
    size_t header = 0, end = 0;
    if (FindSection(lines, Trim(section), header, end)) {
        for (size_t i = header + 1; i < end; ++i) {
            if (lines[i].isKey && SameName(lines[i].name, Trim(key))) {
                std::string_view value = lines[i].value;
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                    value.back() == value.front())
                    value = value.substr(1, value.size() - 2);
                SetLastError(ERROR_SUCCESS);
                return CopyResult(value, buffer, size);
            }
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyResult(fallback, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    std::string path;
    if (!section || !ProfilePath(fileName, path)) {
        if (!section)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::unique_ptr<LockedFile> opened = std::make_unique<LockedFile>(path, true, key && value);
    if (!opened->IsOpen() && opened->Error() == ENOENT && key && value && IsBareName(fileName)) {
        MakeFolders(path.substr(0, path.find_last_of('/')));
        opened.reset(); // its turn ends before the next one begins
        opened = std::make_unique<LockedFile>(path, true, true);
    }
    LockedFile& file = *opened;
    std::string content;
    if (!file.IsOpen()) {
        // Removing from a file that is not there has nothing to do.
        if (!(key && value) && file.Error() == ENOENT)
            return TRUE;
        SetLastError(Win32ErrorFromErrno(file.Error()));
        return FALSE;
    }
    if (!file.ReadAll(content)) {
        SetLastError(Win32ErrorFromErrno(file.Error()));
        return FALSE;
    }
    const char* eol = content.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::vector<Line> lines = SplitLines(content);
    std::string_view sectionName = Trim(section);
    size_t header = 0, end = 0;
    bool found = FindSection(lines, sectionName, header, end);

    std::vector<std::string> out;
    out.reserve(lines.size() + 2);
    for (const Line& line : lines)
        out.push_back(line.text);

    if (!key) {
        if (!found)
            return TRUE;
        out.erase(out.begin() + static_cast<ptrdiff_t>(header),
                  out.begin() + static_cast<ptrdiff_t>(end));
    } else {
        std::string_view keyName = Trim(key);
        size_t keyLine = 0;
        bool keyFound = false;
        if (found) {
            for (size_t i = header + 1; i < end && !keyFound; ++i) {
                if (lines[i].isKey && SameName(lines[i].name, keyName)) {
                    keyLine = i;
                    keyFound = true;
                }
            }
        }
        if (!value) {
            if (!keyFound)
                return TRUE;
            out.erase(out.begin() + static_cast<ptrdiff_t>(keyLine));
        } else if (keyFound) {
            out[keyLine] = std::string(lines[keyLine].name) + "=" + value;
        } else if (found) {
            // After the section's last non-blank line.
            size_t at = end;
            while (at > header + 1 && Trim(lines[at - 1].text).empty())
                --at;
            out.insert(out.begin() + static_cast<ptrdiff_t>(at),
                       std::string(keyName) + "=" + value);
        } else {
            // Built by appending: GCC 12 at -O3 takes "literal" + std::string for an
            // overlapping copy and warns (-Wrestrict) where none can happen.
            out.push_back(std::string("[").append(sectionName).append("]"));
            out.push_back(std::string(keyName) + "=" + value);
        }
    }

    std::string text;
    for (const std::string& line : out) {
        text += line;
        text += eol;
    }
    return file.Replace(text) ? TRUE : FALSE;
}
