/*
 * Asks for a file name, starting from the caller's suggestion; a null suggestion counts as empty,
 * and the answer is left in m_fileName.
 */
#include "kolvane/SelectionDialogs.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kFileName = 1018;
} // namespace

IMPLEMENT_DYNAMIC(DLG_ExportFilename, CDialog)

DLG_ExportFilename::DLG_ExportFilename(CWnd* parent, const char* fileName)
    : CDialog(IDD_EXPORT_FILENAME, parent), m_fileName(fileName ? fileName : "") {}

void DLG_ExportFilename::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kFileName, m_fileName);
}
