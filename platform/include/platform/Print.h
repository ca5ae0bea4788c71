#pragma once

// Printing: the framework's print dialog and a printer's device context. The dialog asks
// the print-dialog handler (set here, as SetFileDialogHandler is for the file dialogs) for a
// printer or a cancel; without a handler, a display asks for the name of a PDF file to print
// into; headless with neither, the dialog is reported on standard error and cancelled as
// unanswered. A printer's context records when the screen records (its drawing log also
// holds the document's calls) and otherwise draws each page and writes the pages as a PDF
// file when the document ends.

#include <functional>
#include <optional>
#include <string>

#include "platform/Gdi.h"
#include "platform/Window.h"

// GetDeviceCaps indexes: the page's size in device units (also for a printer's
// printable area, which is the whole page here).
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;

// A printer context's size for index, in device units; 0 for any other index or context.
PLATFORM_API int GetDeviceCaps(HDC dc, int index);

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};

// A document on a printer context: StartDocA answers a job number above 0, or a value of 0
// or less when the document cannot start (not a printer context, a document already
// started, or a printer that refuses). Pages lie between StartPage and EndPage; EndDoc
// ends the document (a PDF printer writes its file then, whole or not at all: a file that
// cannot be written leaves nothing under its name and an older file there as it was).
// Each answers above 0, or 0 or less on failure with the reason as the last error.
PLATFORM_API int StartDocA(HDC dc, const DOCINFOA* info);
PLATFORM_API int StartPage(HDC dc);
PLATFORM_API int EndPage(HDC dc);
PLATFORM_API int EndDoc(HDC dc);

// A printer as the print dialog's handler chooses it.
struct PRINTER_CHOICE {
    std::string name;
    int width = 816; // device units (8.5 x 11 inches at 96 an inch); 0: not told
    int height = 1056;
    std::string pdfFile;         // where a drawing printer writes its pages
    bool refuseDocument = false; // StartDocA fails
};

struct PRINTDIALOG_REQUEST {
    HWND owner;
    DWORD flags;
};

// The printer chosen, or nothing for a cancel; an empty handler gives the defaults back.
using PrintDialogHandler =
    std::function<std::optional<PRINTER_CHOICE>(const PRINTDIALOG_REQUEST& request)>;
PLATFORM_API PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);

// A context for the printer, deleted with DeleteDC.
PLATFORM_API HDC CreatePrinterDC(const PRINTER_CHOICE& printer);
// TRUE for a context made by CreatePrinterDC.
PLATFORM_API BOOL IsPrinterDC(HDC dc);

inline constexpr DWORD PD_ALLPAGES = 0x0;
inline constexpr DWORD PD_NOSELECTION = 0x4;
inline constexpr DWORD PD_NOPAGENUMS = 0x8;
inline constexpr DWORD PD_RETURNDC = 0x100;
inline constexpr DWORD PD_PRINTSETUP = 0x40;

struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    DWORD Flags;
};

// The framework's print dialog: DoModal asks for a printer (IDOK) or a cancel (IDCANCEL);
// after IDOK, GetPrinterDC answers a new context for it, which the caller deletes.
class PLATFORM_API CPrintDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly, DWORD flags = PD_ALLPAGES | PD_NOPAGENUMS,
                          CWnd* parent = nullptr);
    ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    INT_PTR DoModal();
    HDC GetPrinterDC() const;
    // TRUE when the last DoModal ended because no answer could come.
    BOOL EndedUnanswered() const { return m_bUnanswered; }

    PRINTDLGA m_pd;

private:
    CWnd* m_pParentWnd;
    std::optional<PRINTER_CHOICE> m_printer;
    BOOL m_bUnanswered = FALSE;
};
