// The Unicode support's Keyboards page: which keyboards are enabled, and the default one.

#include "TavrelStrings.h"
#include "platform/MessageBox.h"
#include "tavrel/KBLayout.h"
#include "tavrel/OptionPages.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(PPage_Unicode_Languages, CWJPropertyPage)

namespace {

// Dialog template and control ids; the list and the box must carry these ids in the template,
// since DoDataExchange attaches the members by them.
constexpr UINT kTemplate = 4100;
constexpr int kKeyboardList = 1009;
constexpr int kDefaultBox = 1013;
constexpr const char* kSettingsPath = "Software\\Brevant\\Unicode Support";
constexpr const char* kDefaultLocale = "Default Locale";

// Lets the manager switch keyboards for the page's own switch and switch back, whatever
// the host set, as its start-up does for the default keyboard.
class SwitchingAllowed {
public:
    // The host's setting is saved before switching is turned on. The object must stay in scope
    // until the last switch back, because its destructor puts that setting back.
    explicit SwitchingAllowed(CUnicodeManager& manager)
        : m_manager(manager), m_before(manager.KeyboardSwitchingEnabled()) {
        m_manager.EnableKeyboardSwitching(1);
    }
    ~SwitchingAllowed() { m_manager.EnableKeyboardSwitching(m_before); }
    SwitchingAllowed(const SwitchingAllowed&) = delete;
    SwitchingAllowed& operator=(const SwitchingAllowed&) = delete;

private:
    CUnicodeManager& m_manager;
    int m_before;
};

} // namespace

BEGIN_MESSAGE_MAP(PPage_Unicode_Languages, CWJPropertyPage)
ON_CONTROL(LBN_SELCHANGE, kKeyboardList, &PPage_Unicode_Languages::OnKeyboardsChange)
ON_CONTROL(CLBN_CHKCHANGE, kKeyboardList, &PPage_Unicode_Languages::OnKeyboardsChange)
ON_CONTROL(CBN_SELCHANGE, kDefaultBox, &PPage_Unicode_Languages::OnDefaultChange)
END_MESSAGE_MAP()

PPage_Unicode_Languages::PPage_Unicode_Languages()
    : CWJPropertyPage(kTemplate, 0), m_pManager(CUnicodeManager::GetObjectA()) {}

PPage_Unicode_Languages::~PPage_Unicode_Languages() = default;

// Saving takes the text chosen in the box into m_defaultKeyboard. Loading goes the other way and
// selects the entry by name, because its position changes whenever the box is refilled.
void PPage_Unicode_Languages::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kKeyboardList, m_keyboards);
    DDX_Control(pDX, kDefaultBox, m_defaultBox);
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, kDefaultBox, m_defaultKeyboard);
    } else {
        // The keyboard of that very name first: one name can begin another.
        pDX->PrepareCtrl(kDefaultBox);
        int at = m_defaultBox.FindStringExact(-1, m_defaultKeyboard);
        if (at < 0 && !m_defaultKeyboard.IsEmpty())
            at = m_defaultBox.FindString(-1, m_defaultKeyboard);
        // With no match at is -1, which clears the selection.
        m_defaultBox.SetCurSel(at);
    }
}

// The registry holds a locale number, not a name, so the name is found by switching to that
// locale, asking for the active keyboard and switching back. If the key cannot be opened or has no
// such value, m_defaultKeyboard keeps what it had.
void PPage_Unicode_Languages::ReadDefaultName() {
    CRegistryKey key;
    unsigned int locale = 0;
    try {
        key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    } catch (CException* e) {
        e->Delete();
        return;
    }
    if (!key.GetValue(kDefaultLocale, locale))
        return;
    SwitchingAllowed switching(*m_pManager);
    WORD before = m_pManager->GetCurrentKeyboardLocale();
    m_pManager->SetKeyboardFromLocale(static_cast<WORD>(locale), 0);
    // The name has to be read here, before the previous keyboard returns on the next line.
    m_defaultKeyboard = m_pManager->GetActiveKeyboardName();
    m_pManager->SetKeyboardFromLocale(before, 0);
}

void PPage_Unicode_Languages::LoadInitialData() {
    m_keyboards.ResetContent();
    for (int i = 0; i < m_pManager->GetKeyboardCount(); ++i) {
        CKBLayout* keyboard = m_pManager->GetKeyboard(i);
        // AddString returns the row where the name landed, which in a sorted list need not be i,
        // so the tick goes to that row.
        int at = m_keyboards.AddString(keyboard->GetName());
        m_keyboards.SetCheck(at, keyboard->IsEnabled() ? 1 : 0);
    }
    m_defaultBox.ResetContent();
    for (int i = 0; i < m_pManager->GetKeyboardCount(); ++i) {
        CString name;
        WORD language = 0;
        if (m_pManager->GetKeyboardInfo(i, name, language))
            m_defaultBox.AddString(name);
    }
    // This sets only the member; the box shows it at the next exchange in the loading direction.
    ReadDefaultName();
}

void PPage_Unicode_Languages::OnKeyboardsChange() {
    UpdateData(TRUE);
    SetModified(TRUE);
    // The box is rebuilt from the ticked rows, so an unticked keyboard cannot be picked as the
    // default.
    m_defaultBox.ResetContent();
    for (int i = 0; i < m_keyboards.GetCount(); ++i)
        if (m_keyboards.GetCheck(i) > 0) {
            CString name;
            m_keyboards.GetText(i, name);
            m_defaultBox.AddString(name);
        }
    ReadDefaultName();
    // When the default is not among the ticked keyboards, the first entry of the box replaces it.
    // With nothing ticked the box is empty, and GetLBText must not be called.
    if (m_defaultBox.GetCount() > 0 && m_defaultBox.FindStringExact(-1, m_defaultKeyboard) < 0)
        m_defaultBox.GetLBText(0, m_defaultKeyboard);
    UpdateData(FALSE);
}

// Only the change is noted; the name itself is read when DoDataExchange saves.
void PPage_Unicode_Languages::OnDefaultChange() {
    SetModified(TRUE);
}

// Works from m_defaultKeyboard, so the exchange must have saved the box beforehand. FALSE means
// that no keyboard was ticked, and this is checked before any setting is touched.
BOOL PPage_Unicode_Languages::CommitData() {
    bool anyChecked = false;
    for (int i = 0; i < m_keyboards.GetCount() && !anyChecked; ++i)
        anyChecked = m_keyboards.GetCheck(i) > 0;
    if (!anyChecked) {
        MessageBox(LoadResourceString(IDS_UNICODE_NO_KEYBOARD_ENABLED), nullptr,
                   MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    for (int i = 0; i < m_keyboards.GetCount(); ++i) {
        CString name;
        m_keyboards.GetText(i, name);
        // Rows and manager indexes may be in different orders, so each row is matched by name.
        for (int k = 0; k < m_pManager->GetKeyboardCount(); ++k) {
            CKBLayout* keyboard = m_pManager->GetKeyboard(k);
            if (keyboard->GetName() == name) {
                keyboard->SetEnabled(m_keyboards.GetCheck(i) > 0 ? 1 : 0);
                break;
            }
        }
    }
    m_pManager->SaveEnabledKeyboardsConfig();
    // With no default chosen, the enabled set is already saved and the stored locale stays as it
    // was.
    if (m_defaultKeyboard.IsEmpty())
        return TRUE;

    WORD locale = 0;
    {
        SwitchingAllowed switching(*m_pManager);
        WORD before = m_pManager->GetCurrentKeyboardLocale();
        for (int k = 0; k < m_pManager->GetKeyboardCount(); ++k) {
            CKBLayout* keyboard = m_pManager->GetKeyboard(k);
            if (keyboard->GetName() == m_defaultKeyboard) {
                m_pManager->ActivateKeyboard(k, 0);
                m_pManager->SetDefaultKeyboard(keyboard->GetLanguage());
            }
        }
        // The locale is that of the keyboard just activated, so it is read before the user's own
        // keyboard is put back.
        locale = m_pManager->GetCurrentKeyboardLocale();
        m_pManager->SetKeyboardFromLocale(before, 0);
    }
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    key.SetValue(kDefaultLocale, static_cast<unsigned int>(locale));
    return TRUE;
}
