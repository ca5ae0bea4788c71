// The Unicode support's Miscellaneous page: the reading-rate values.

#include "tavrel/OptionPages.h"

#include <utility>

#include "tavrel/RegistryKey.h"

// Keeps the reading-rate values in the registry under HKEY_LOCAL_MACHINE. LoadInitialData reads
// them into members, with defaults for what is absent, and shows them; OnChange follows the user's
// typing; CommitData writes all four back. m_loading connects the exchange with OnChange, so that
// filling the controls is not taken for typing.
IMPLEMENT_DYNAMIC(PPage_Miscellaneous, CWJPropertyPage)

namespace {

constexpr UINT kTemplate = 4007;
constexpr int kUseSecondsPerLine = 1014;
constexpr int kLines = 1015;
constexpr int kSeconds = 1016;
constexpr int kCharactersPerLine = 1017;
constexpr const char* kSettingsPath = "Software\\Brevant\\Unicode Support";

// A key that did not open and a value that cannot be read both give the fallback, so each setting
// falls back on its own.
int ReadInteger(const CRegistryKey& key, const char* name, int fallback) {
    int value = fallback;
    if (!key.IsOpen() || !key.GetValue(name, value))
        return fallback;
    return value;
}

} // namespace

BEGIN_MESSAGE_MAP(PPage_Miscellaneous, CWJPropertyPage)
ON_BN_CLICKED(kUseSecondsPerLine, &PPage_Miscellaneous::OnChange)
ON_CONTROL(EN_CHANGE, kLines, &PPage_Miscellaneous::OnChange)
ON_CONTROL(EN_CHANGE, kSeconds, &PPage_Miscellaneous::OnChange)
ON_CONTROL(EN_CHANGE, kCharactersPerLine, &PPage_Miscellaneous::OnChange)
END_MESSAGE_MAP()

PPage_Miscellaneous::PPage_Miscellaneous() : CWJPropertyPage(kTemplate, 0) {}

PPage_Miscellaneous::~PPage_Miscellaneous() = default;

void PPage_Miscellaneous::DoDataExchange(CDataExchange* pDX) {
    // Filling the controls is no change of the user's.
    struct Loading {
        int& depth;
        bool on;
        // A count instead of a flag, so nested loads unwind correctly; the destructor lowers it
        // even if an exchange throws.
        Loading(int& d, bool load) : depth(d), on(load) { depth += on; }
        ~Loading() { depth -= on; }
    } loading(m_loading, !pDX->m_bSaveAndValidate);
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kLines, m_linesEdit);
    DDX_Control(pDX, kSeconds, m_secondsEdit);
    DDX_Control(pDX, kCharactersPerLine, m_charactersEdit);
    DDX_Check(pDX, kUseSecondsPerLine, m_useSecondsPerLine);
    DDX_Text(pDX, kLines, m_lines);
    DDX_Text(pDX, kSeconds, m_seconds);
    DDX_Text(pDX, kCharactersPerLine, m_charactersPerLine);
}

void PPage_Miscellaneous::LoadInitialData() {
    CRegistryKey key;
    try {
        key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    } catch (CException* e) {
        // A hive we may not write: the values take their defaults.
        e->Delete();
    }
    m_useSecondsPerLine = ReadInteger(key, "Use Seconds Per Line", FALSE);
    m_lines = ReadInteger(key, "Lines", 3);
    m_seconds = ReadInteger(key, "Seconds", 10);
    m_charactersPerLine = ReadInteger(key, "Characters Per Line", 15);
    UpdateData(FALSE);
    // Comes after the values are read, because the tick decides which edits are enabled.
    SetControlStates();
}

void PPage_Miscellaneous::SetControlStates() {
    // Lines and seconds can be edited only while the seconds-per-line box is ticked; the
    // characters per line stay open either way.
    m_linesEdit.EnableWindow(m_useSecondsPerLine ? TRUE : FALSE);
    m_secondsEdit.EnableWindow(m_useSecondsPerLine ? TRUE : FALSE);
    m_charactersEdit.EnableWindow(TRUE);
}

BOOL PPage_Miscellaneous::CommitData() {
    CRegistryKey key;
    // Unlike in LoadInitialData, a CException is not caught here, so a failed write cannot pass
    // for a commit. When the commit runs under COptionsPropertySheet::SaveCurrent, that method
    // reports the exception and keeps the category on view.
    key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    key.SetValue("Use Seconds Per Line", static_cast<unsigned int>(m_useSecondsPerLine));
    key.SetValue("Lines", static_cast<unsigned int>(m_lines));
    key.SetValue("Seconds", static_cast<unsigned int>(m_seconds));
    key.SetValue("Characters Per Line", static_cast<unsigned int>(m_charactersPerLine));
    return TRUE;
}

void PPage_Miscellaneous::OnChange() {
    // While the lines edit is being filled, the seconds edit still holds its old text. Without
    // this return, the loop below would read that text over m_seconds before it was ever shown.
    if (m_loading)
        return;
    // Saved quietly while the user types: a text that is not a number yet keeps the last
    // number and is refused, with its message, when the page is committed or left.
    m_useSecondsPerLine = ::IsDlgButtonChecked(m_hWnd, kUseSecondsPerLine) == BST_CHECKED;
    for (auto [id, value] : {std::pair{kLines, &m_lines}, std::pair{kSeconds, &m_seconds},
                             std::pair{kCharactersPerLine, &m_charactersPerLine}}) {
        BOOL number = FALSE;
        const int typed = static_cast<int>(::GetDlgItemInt(m_hWnd, id, &number, TRUE));
        // With 10 in the seconds edit, clearing the text leaves m_seconds at 10; typing 1 and then
        // 2 stores 1 and then 12.
        if (number)
            *value = typed;
    }
    SetControlStates();
    SetModified(TRUE);
}
