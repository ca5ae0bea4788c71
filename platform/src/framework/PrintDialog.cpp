// The framework's print dialog: the handler's printer, a PDF file named on the display, or
// a cancel reported on standard error when nobody can answer.

#include <cstdio>
#include <mutex>

#include "platform/App.h"
#include "platform/Print.h"
#include "user/Display.h"
#include "user/LocalLoop.h"

namespace {

struct PrintDialogState {
    std::mutex lock;
    PrintDialogHandler handler;
};

// Allocated once and never freed, so the lock and the handler stay usable while other static
// objects are destroyed at exit.
PrintDialogState& State() {
    static auto* state = new PrintDialogState;
    return *state;
}

} // namespace

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler) {
    PrintDialogState& s = State();
    std::lock_guard guard(s.lock);
    // The old handler is handed back, so a caller can install its own for a while and then restore
    // the previous one.
    PrintDialogHandler previous = std::move(s.handler);
    s.handler = std::move(handler);
    return previous;
}

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : m_pd{sizeof(PRINTDLGA), nullptr, nullptr, flags | (printSetupOnly ? PD_PRINTSETUP : 0)},
      m_pParentWnd(parent) {}

CPrintDialog::~CPrintDialog() = default;

INT_PTR CPrintDialog::DoModal() {
    m_bUnanswered = FALSE;
    user::SetModalEndedUnanswered(false);
    // A choice left from an earlier run must go, or a cancel now would still return IDOK.
    m_printer.reset();
    const CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    PRINTDIALOG_REQUEST request{parent ? parent->m_hWnd : nullptr, m_pd.Flags};
    m_pd.hwndOwner = request.owner;
    PrintDialogHandler handler;
    {
        // The handler is copied under the lock and called after it is released. A handler that
        // calls SetPrintDialogHandler itself would otherwise block on the mutex this thread
        // already holds.
        PrintDialogState& s = State();
        std::lock_guard guard(s.lock);
        handler = s.handler;
    }
    if (handler) {
        m_printer = handler(request);
    } else if (user::ActiveDisplay()) {
        std::optional<std::string> file =
            user::DisplayPathDialog(request.owner, "Print", "Print to PDF file:", "print.pdf");
        // An empty file name counts as a cancel: m_printer stays empty and the result is IDCANCEL.
        if (file && !file->empty()) {
            PRINTER_CHOICE pdf;
            pdf.name = "PDF";
            pdf.pdfFile = *file;
            m_printer = pdf;
        }
    } else {
        std::fprintf(stderr, "[Print] -> cancelled\n");
        m_bUnanswered = TRUE;
        user::SetModalEndedUnanswered(true);
    }
    return m_printer ? IDOK : IDCANCEL;
}

HDC CPrintDialog::GetPrinterDC() const {
    return m_printer ? CreatePrinterDC(*m_printer) : nullptr;
}
