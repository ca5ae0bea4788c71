#pragma once

// The framework's open-file (and save-file) dialog. The layer has no dialog of its own for
// it: the request goes to the file-dialog handler (HostSettings.h), and with no handler to
// the display's path dialog when a person is at a display; headless and without a handler
// the request is written to standard error and cancelled, as nobody is there to choose.
//
// The chosen path is taken as the layer's file calls name it (MapPathName). A name without
// an extension gets the default extension. With OFN_FILEMUSTEXIST a path that names no
// file is refused as the system's dialog refuses it: a box says so (through the message-box
// handler) and the dialog asks again; a path refused once and answered again ends the
// dialog as cancelled, so an answer that never changes cannot keep it open.

#include <string>

#include "platform/CString.h"
#include "platform/Dialog.h"

inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class PLATFORM_API CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // openFileDialog: TRUE for an open dialog, FALSE for a save dialog. filter is pairs of
    // a description and its patterns, each part ended by "|", the whole by "||":
    // "Bitmap Files (*.bmp)|*.bmp||".
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr,
                         LPCSTR fileName = nullptr, DWORD flags = OFN_HIDEREADONLY,
                         LPCSTR filter = nullptr, CWnd* parent = nullptr);
    ~CFileDialog() override;

    // IDOK with a path chosen, IDCANCEL otherwise.
    INT_PTR DoModal() override;
    // The path chosen by the last DoModal that answered IDOK (else the initial name).
    CString GetPathName() const;

private:
    BOOL m_bOpenFileDialog;
    std::string m_defaultExtension;
    std::string m_fileName;
    DWORD m_flags;
    std::string m_filter;
};
