/*
 * Runs an open or save prompt by passing a request to whoever can answer it. DoModal packs the
 * dialog's settings and calls Ask, which tries the installed handler, then the active display, and
 * otherwise logs a cancelled prompt. An answer gets the default extension if it has none and, when
 * the flags demand it, must name an existing file before it is stored. The handler is shared by
 * all dialogs in the process and guarded by a mutex.
 */
#include "platform/FileDialog.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/DriveMap.h"
#include "platform/HostSettings.h"
#include "platform/MessageBox.h"
#include "user/Display.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

namespace {

struct FileDialogState {
    std::mutex lock;
    FileDialogHandler handler;
};

FileDialogState& State() {
    // Never freed, so the mutex and handler remain usable while other static objects are being
    // destroyed.
    static FileDialogState* state = new FileDialogState;
    return *state;
}

// "A|*.a|B|*.b||": pairs up to the first empty part; a description without its patterns
// is dropped.
std::vector<FILEDIALOG_FILTER> ParseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t bar = filter.find('|', start);
        std::string part =
            filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (part.empty())
            break;
        parts.push_back(std::move(part));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<FILEDIALOG_FILTER> filters;
    // Testing i + 1 keeps parts[i + 1] in range: for "A|*.a|B" there are three parts, and the loop
    // ends at i = 2 with one filter.
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back(FILEDIALOG_FILTER{parts[i], parts[i + 1]});
    return filters;
}

// A dot counts only after the last separator: "dir.x/name" has its dot at 3 and its slash at 5, so
// it has no extension. A trailing dot, as in "name.", does count.
bool HasExtension(const std::string& path) {
    const size_t name = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (name == std::string::npos || dot > name);
}

// The path is first mapped to a host path, which is what stat needs; a failed mapping counts as no
// file.
bool IsFile(const std::string& path) {
    std::string local;
    struct stat st;
    return MapPathName(path.c_str(), local) && ::stat(local.c_str(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

std::optional<std::string> Ask(const FILEDIALOG_REQUEST& request, bool* unanswered) {
    FileDialogHandler handler;
    {
        // The handler is copied under the lock but called after its release, so it may itself open
        // a dialog or install another handler without deadlock.
        FileDialogState& s = State();
        std::lock_guard guard(s.lock);
        handler = s.handler;
    }
    if (handler)
        return handler(request);
    if (user::ActiveDisplay()) {
        std::string prompt = "File name:";
        for (const FILEDIALOG_FILTER& f : request.filters)
            prompt.append("\n").append(f.description);
        return user::DisplayPathDialog(request.owner, request.open ? "Open" : "Save As", prompt,
                                       request.fileName);
    }
    // The flag lets DoModal tell "nobody could answer" from a user's cancel, as both end in
    // IDCANCEL.
    std::fprintf(stderr, "[%s] %s -> cancelled\n", request.open ? "Open" : "Save As",
                 request.fileName.c_str());
    *unanswered = true;
    return std::nullopt;
}

} // namespace

// Returns the replaced handler so the caller can put it back; an empty one brings back the
// fallbacks in Ask.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogState& s = State();
    std::lock_guard guard(s.lock);
    FileDialogHandler previous = std::move(s.handler);
    s.handler = std::move(handler);
    return previous;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : m_bOpenFileDialog(openFileDialog),
      m_defaultExtension(defaultExtension ? defaultExtension : ""),
      m_fileName(fileName ? fileName : ""), m_flags(flags), m_filter(filter ? filter : "") {
    m_pParentWnd = parent;
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
    m_bUnanswered = FALSE;
    const CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    FILEDIALOG_REQUEST request{parent ? parent->m_hWnd : nullptr,
                               m_bOpenFileDialog != FALSE,
                               m_defaultExtension,
                               m_fileName,
                               m_flags,
                               ParseFilter(m_filter)};
    std::set<std::string> refused;
    for (;;) {
        bool unanswered = false;
        std::optional<std::string> chosen = Ask(request, &unanswered);
        if (!chosen || chosen->empty()) {
            m_bUnanswered = unanswered ? TRUE : FALSE;
            return IDCANCEL;
        }
        std::string path = *chosen;
        // Done before the existence test, so that the test sees the final name: "report" with
        // extension "txt" is looked up as "report.txt".
        if (!m_defaultExtension.empty() && !HasExtension(path))
            path.append(".").append(m_defaultExtension);
        if ((m_flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
            // The system's dialog stays open on such a name; the same name refused again
            // means nobody is choosing another.
            if (!refused.insert(path).second)
                return IDCANCEL;
            std::string text = path;
            text += "\nFile not found.\nPlease verify the correct file name was given.";
            MessageBoxA(request.owner, text.c_str(), request.open ? "Open" : "Save As",
                        MB_OK | MB_ICONEXCLAMATION);
            // The next round offers the name as it was given, without the appended extension.
            request.fileName = *chosen;
            continue;
        }
        // Stored only on acceptance; after IDCANCEL, GetPathName still returns the earlier name.
        m_fileName = path;
        return IDOK;
    }
}

CString CFileDialog::GetPathName() const {
    return CString(m_fileName.c_str());
}
