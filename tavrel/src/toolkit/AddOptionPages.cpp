// The calls of the base and Unicode libraries that add their option pages to a caller's
// sheet. Each page is made on the heap and handed to the sheet, which frees it.

#include "platform/Resources.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/CustomMessageBox.h"
#include "tavrel/LogTarget.h"
#include "tavrel/OptionPages.h"
#include "tavrel/SerialPort.h"
#include "tavrel/SerialPortConfig.h"
#include "tavrel/UnicodeManager.h"

extern const RESOURCE_MODULE_DATA g_tavrelResources;

namespace {

// The host's application title.
constexpr UINT kApplicationTitle = 57344;

} // namespace

void AddCodePagePropertyPage(CPropertySheet& sheet, int* codePage, UINT captionId) {
    sheet.AddPage(new PPage_CodePage(codePage, captionId));
}

void CLogTarget::AddPropertyPage(CPropertySheet& sheet, UINT captionId, int* enabled,
                                 unsigned long* levelMask, int* days) {
    sheet.AddPage(new PPage_LoggingDetails(captionId, enabled, levelMask, days));
}

void CSerialPortConfig::AddPropertyPages(CWJPropertySheet& sheet, UINT captionId, BOOL allPorts) {
    sheet.AddPage(new PPage_SerialPort(this, captionId, allPorts));
}

BOOL CSerialPort::ModifyHandConfiguredPorts(CWnd*) {
    return scShowStandardAboutDialog(RegisterResourceModule(&g_tavrelResources), 0,
                                     kApplicationTitle, nullptr);
}

void CUnicodeManager::AddPropertyPages(CWJPropertySheet& sheet) {
    sheet.AddPage(new PPage_Unicode_General);
    sheet.AddPage(new PPage_Unicode_Languages);
    sheet.AddPage(new PPage_Miscellaneous);
}
