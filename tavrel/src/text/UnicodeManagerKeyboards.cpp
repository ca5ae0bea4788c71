// The keyboard side of the Unicode manager: the keyboard list, the changes between
// keyboards and the message hook.

#include "platform/CodePage.h"
#include "platform/Keyboard.h"
#include "tavrel/KBLayout.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Marks a WM_CHAR whose low word already holds a UTF-16 unit: 0x800005D0 carries U+05D0. Replace
// sets the bit, and TMH_Char leaves such a message alone, so nothing is converted twice.
constexpr DWORD kUnicodeCharacter = 0x80000000u;
constexpr const char* kEnabledKeyboardsPath =
    "Software\\Brevant\\Unicode Support\\Enabled Keyboards";
constexpr int kMaxLayouts = 1024;

// The low ten bits of a language identifier are the primary language, so 0x0416 and 0x0816 both
// give 0x16 and regional variants match.
constexpr WORD PrimaryLanguage(unsigned long language) {
    return static_cast<WORD>(language & 0x3FF);
}

} // namespace

// Appends the platform's layouts first and the own layouts after them. It does not clear
// m_keyboards, so it expects an empty list; the order of the calls fixes the index of each
// keyboard.
void CUnicodeManager::InitKeyboards() {
    std::vector<HKL> layouts(kMaxLayouts);
    int count = GetKeyboardLayoutList(kMaxLayouts, layouts.data());
    for (int i = 0; i < count; ++i)
        InitSystemKB(layouts[i]);
    // Taken before the own layouts are added, so it is both the number of system entries and the
    // index of the first own one. With three system layouts, they hold 0 to 2 and the own ones 3
    // to 14.
    int installed = GetKeyboardCount();

    m_keyboards.push_back(std::make_unique<KBT_Devanagari>(0));
    m_keyboards.push_back(std::make_unique<KBT_Devanagari>(1));
    m_keyboards.push_back(std::make_unique<KBT_Bengali>());
    m_keyboards.push_back(std::make_unique<KBT_Persian>());
    m_keyboards.push_back(std::make_unique<KBT_Arabic>());
    m_keyboards.push_back(std::make_unique<KBT_Urdu>());
    m_keyboards.push_back(std::make_unique<KBT_UrduIndian>());
    m_keyboards.push_back(std::make_unique<KBT_Hebrew>());
    m_keyboards.push_back(std::make_unique<KBT_Welsh>());
    m_keyboards.push_back(std::make_unique<KBT_Tamil>());
    m_keyboards.push_back(std::make_unique<KBT_BengaliInscript>());
    m_keyboards.push_back(std::make_unique<KBT_Assamme>());

    HKL current = GetKeyboardLayout(0);
    m_activeKeyboard = installed; // the first own layout, unless the current one is listed
    for (int i = 0; i < installed; ++i)
        if (m_keyboards[i]->GetKeyboardLayoutHandle() == current) {
            m_activeKeyboard = i;
            break;
        }
    // Taken from the platform's current layout even when the loop found no entry for it and an own
    // layout became the active index.
    m_activeCodePage = CKBLayout::GetLayoutCodePage(current);
}

void CUnicodeManager::InitSystemKB(HKL layout) {
    // The low word of a layout handle is its language identifier. Each branch must add exactly one
    // entry, since InitKeyboards takes the list's size as the index of the first own layout.
    switch (reinterpret_cast<UINT_PTR>(layout) & 0xFFFF) {
        case 0x0416:
            m_keyboards.push_back(std::make_unique<KBT_PortugueseExtension>(layout));
            break;
        case 0x041E:
            m_keyboards.push_back(std::make_unique<KBT_ThaiExtension>(layout));
            break;
        default:
            m_keyboards.push_back(std::make_unique<CSystemKeyboard>(layout));
            break;
    }
}

int CUnicodeManager::GetKeyboardCount() const {
    return static_cast<int>(m_keyboards.size());
}

// Gives null for an index out of range, including the -1 that stands for no default keyboard. The
// list keeps ownership of the object.
CKBLayout* CUnicodeManager::GetKeyboard(int index) const {
    if (index < 0 || index >= GetKeyboardCount())
        return nullptr;
    return m_keyboards[index].get();
}

// A return of 0 means either a bad index or a disabled keyboard. For a bad index, name and
// language are left as they were.
int CUnicodeManager::GetKeyboardInfo(int index, CString& name, WORD& language) const {
    CKBLayout* keyboard = GetKeyboard(index);
    if (!keyboard)
        return 0;
    name = keyboard->GetName();
    language = keyboard->GetLanguage();
    return keyboard->IsEnabled();
}

CString CUnicodeManager::GetActiveKeyboardName() const {
    CKBLayout* keyboard = GetKeyboard(m_activeKeyboard);
    return keyboard ? keyboard->GetName() : CString();
}

WORD CUnicodeManager::GetCurrentKeyboardLocale() const {
    CKBLayout* keyboard = GetKeyboard(m_activeKeyboard);
    return keyboard ? keyboard->GetLanguage() : WORD{0};
}

// The new index must be valid: callers check it, and it is used here unchecked. The index and code
// page are stored after Activate returns, so an exception leaves both at their old values.
void CUnicodeManager::ChangeKeyboard(int index) {
    if (index == m_activeKeyboard)
        return;
    // Our own layout change sends an input-language notice at once; it is not news.
    m_activating = 1;
    try {
        if (CKBLayout* active = GetKeyboard(m_activeKeyboard))
            active->Deactivate();
        m_keyboards[index]->Activate();
    } catch (...) {
        // Were the flag left set after an exception, HandleInputLangChange would ignore all later
        // notices.
        m_activating = 0;
        throw;
    }
    m_activating = 0;
    m_activeCodePage = m_keyboards[index]->GetCodePage();
    m_activeKeyboard = index;
}

// A nonzero useDefault replaces index with the default keyboard. The result is 1 when switching is
// turned off, though nothing changes, and 0 when the target is missing or disabled.
int CUnicodeManager::ActivateKeyboard(int index, int useDefault) {
    int target = useDefault ? m_defaultKeyboard : index;
    if (!m_keyboardSwitching)
        return 1;
    CKBLayout* keyboard = GetKeyboard(target);
    if (!keyboard || !keyboard->IsEnabled())
        return 0;
    ChangeKeyboard(target);
    return 1;
}

int CUnicodeManager::ActivateNeighbour(int step) {
    if (!m_keyboardSwitching)
        return 1;
    int count = GetKeyboardCount();
    if (count == 0 || m_activeKeyboard < 0)
        return 1;
    // Steps round the list past disabled keyboards. Adding count keeps the remainder from going
    // negative: from 0 with step -1 and count 5, the next index is 4. Coming back to the start
    // ends the loop, so it stops even if no other keyboard is enabled.
    int index = m_activeKeyboard;
    do
        index = (index + step + count) % count;
    while (index != m_activeKeyboard && !m_keyboards[index]->IsEnabled());
    if (index != m_activeKeyboard)
        ChangeKeyboard(index);
    return 1;
}

int CUnicodeManager::ActivateNextKeyboard() {
    return ActivateNeighbour(1);
}

int CUnicodeManager::ActivatePrevKeyboard() {
    return ActivateNeighbour(-1);
}

// Searches the enabled keyboards twice: for the exact language first, then for the same primary
// language. A request for 0x0816 can thus settle on a 0x0416 keyboard, but not while an exact
// match exists. With no match the active keyboard stays.
void CUnicodeManager::SetKeyboardFromLocale(WORD language, int useDefault) {
    int found = -1;
    for (int i = 0; i < GetKeyboardCount() && found < 0; ++i)
        if (m_keyboards[i]->IsEnabled() && m_keyboards[i]->GetLanguage() == language)
            found = i;
    for (int i = 0; i < GetKeyboardCount() && found < 0; ++i)
        if (m_keyboards[i]->IsEnabled() &&
            PrimaryLanguage(m_keyboards[i]->GetLanguage()) == PrimaryLanguage(language))
            found = i;
    if (found >= 0)
        ActivateKeyboard(found, useDefault);
}

void CUnicodeManager::SetDefaultKeyboard(unsigned long language) {
    // Reset first, so that when no enabled keyboard matches there is no default, and
    // ActivateKeyboard answers 0 when asked for it.
    m_defaultKeyboard = -1;
    for (int i = 0; i < GetKeyboardCount(); ++i)
        if (m_keyboards[i]->IsEnabled() &&
            PrimaryLanguage(m_keyboards[i]->GetLanguage()) == PrimaryLanguage(language)) {
            m_defaultKeyboard = i;
            return;
        }
}

void CUnicodeManager::SaveEnabledKeyboardsConfig() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kEnabledKeyboardsPath);
    // Emptied before writing, so names of keyboards no longer in the list do not linger.
    key.DeleteContents();
    for (const auto& keyboard : m_keyboards)
        key.SetValue(keyboard->GetName(), keyboard->IsEnabled());
    key.Close();
}

void CUnicodeManager::ReadEnabledKeyboards(CRegistryKey& settings) {
    CRegistryKey key;
    // Without the key, the keyboards keep the enabled flags they already have.
    if (!key.Open(settings, "Enabled Keyboards"))
        return;
    CString name;
    DWORD type = 0;
    for (int index = 0; key.EnumValue(index, name, type); ++index) {
        int enabled = 0;
        // Values of another type, or that cannot be read, are skipped, and the enumeration goes on
        // with the next one.
        if (type != REG_DWORD || !key.GetValue(name, enabled))
            continue;
        for (const auto& keyboard : m_keyboards)
            if (keyboard->GetName() == name) { // exactly, case and all
                keyboard->SetEnabled(enabled);
                break;
            }
    }
}

// Follows a layout switch made outside ChangeKeyboard. A layout that is not in the list leaves the
// active index and code page unchanged.
long CUnicodeManager::HandleInputLangChange(unsigned int /*wParam*/, HKL layout) {
    if (m_activating)
        return 1;
    for (int i = 0; i < GetKeyboardCount(); ++i) {
        // A null layout must match nothing, not even an entry whose own handle is null.
        if (m_keyboards[i]->GetKeyboardLayoutHandle() != layout || !layout)
            continue;
        if (i == m_activeKeyboard)
            return 1;
        // The platform has switched already: nothing to activate.
        if (CKBLayout* active = GetKeyboard(m_activeKeyboard))
            active->Deactivate();
        m_activeKeyboard = i;
        m_activeCodePage = m_keyboards[i]->GetCodePage();
        return 1;
    }
    return 1;
}

// Accepts a layout by its presence in the list alone; whether that keyboard is enabled plays no
// part.
int CUnicodeManager::AllowInputLangChangeRequest(HKL layout, int /*unused*/) const {
    if (!layout)
        return 0;
    for (const auto& keyboard : m_keyboards)
        if (keyboard->GetKeyboardLayoutHandle() == layout)
            return 1;
    return 0;
}

void CUnicodeManager::ActivateHelperKeyboard(unsigned long language) {
    // A null handle would ask the platform for its previous layout, which need not be any
    // of ours: with no language the system's layout stays as it is.
    if (language == 0)
        return;
    for (const auto& keyboard : m_keyboards) {
        HKL layout = keyboard->GetKeyboardLayoutHandle();
        // Compares the whole 16-bit identifier, so unlike SetDefaultKeyboard it does not accept a
        // regional variant. Entries without a system handle are passed over.
        if (layout && (reinterpret_cast<UINT_PTR>(layout) & 0xFFFF) == (language & 0xFFFF)) {
            ActivateKeyboardLayout(layout, 0);
            return;
        }
    }
}

// ---- The message hook

WCHAR CUnicodeManager::ConvertBytes(const char* bytes) const {
    // The length of -1 makes the conversion include the terminator, so bytes must end in zero and
    // one character usually fills two units. The first unit is returned, and 0 if the conversion
    // fails.
    WCHAR units[4] = {};
    if (MultiByteToWideChar(static_cast<UINT>(m_activeCodePage), MB_PRECOMPOSED, bytes, -1, units,
                            4) <= 0)
        return 0;
    return units[0];
}

WCHAR CUnicodeManager::ConvertCharMessage(unsigned int wParam) const {
    if (wParam & kUnicodeCharacter)
        return static_cast<WCHAR>(wParam & 0xFFFF);
    // Takes the low byte by itself. Joining a lead byte to its trail byte is left to TMH_Char.
    const char bytes[2] = {static_cast<char>(wParam & 0xFF), 0};
    return ConvertBytes(bytes);
}

// A result of 1 means the message has been dealt with here, 0 that the caller should go on with
// it.
int CUnicodeManager::TranslateMessageHook(MSG* msg) {
    if (!msg || !m_initialised || m_keyboards.empty())
        return 0;
    switch (msg->message) {
        case WM_KEYDOWN:
            return TMH_KeyDown(msg);
        case WM_CHAR:
            return TMH_Char(msg);
        case WM_IME_CHAR:
            return TMH_IMEChar(msg);
        default:
            return 0;
    }
}

int CUnicodeManager::TMH_KeyDown(MSG* msg) {
    // A negative key state means the key is down. Ctrl+Alt with Left or Right is used up even when
    // no other keyboard could be chosen.
    if (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) < 0) {
        if (msg->wParam == VK_LEFT) {
            ActivatePrevKeyboard();
            return 1;
        }
        if (msg->wParam == VK_RIGHT) {
            ActivateNextKeyboard();
            return 1;
        }
    }
    CKBLayout* active = GetKeyboard(m_activeKeyboard);
    return active && active->TranslateKey(msg) ? 1 : 0;
}

namespace {

// Rewrites the caller's message in place and dispatches it at once, so the handlers that call this
// return 1.
void Replace(MSG* msg, WCHAR unit) {
    msg->message = WM_CHAR;
    // Built as 32 bits: bit 31 must not spread into the wider WPARAM.
    msg->wParam = static_cast<WPARAM>(static_cast<DWORD>(unit) | kUnicodeCharacter);
    DispatchMessageA(msg);
}

} // namespace

// Joins double-byte characters that arrive as two messages. In code page 932, 0x82 is held and
// answered with 1; the following 0xA0 completes the pair, which goes out as U+3042. Single bytes
// return 0 and stay unconverted.
int CUnicodeManager::TMH_Char(MSG* msg) {
    if (msg->wParam & kUnicodeCharacter)
        return 0;
    auto byte = static_cast<BYTE>(msg->wParam & 0xFF);
    if (m_heldLeadByte) {
        const char bytes[3] = {static_cast<char>(m_heldLeadByte), static_cast<char>(byte), 0};
        // Cleared before Replace dispatches, so a character message handled during that dispatch
        // does not pair with an old lead byte.
        m_heldLeadByte = 0;
        Replace(msg, ConvertBytes(bytes));
        return 1;
    }
    if (IsDBCSLeadByteEx(static_cast<UINT>(m_activeCodePage), byte)) {
        m_heldLeadByte = byte;
        return 1;
    }
    return 0;
}

int CUnicodeManager::TMH_IMEChar(MSG* msg) {
    // Here both bytes come in one message: 0x82A0 is lead 0x82 and trail 0xA0, while 0x0041 has no
    // lead and is the single byte 0x41.
    auto lead = static_cast<BYTE>((msg->wParam >> 8) & 0xFF);
    auto trail = static_cast<BYTE>(msg->wParam & 0xFF);
    char bytes[3] = {};
    if (lead) {
        bytes[0] = static_cast<char>(lead);
        bytes[1] = static_cast<char>(trail);
    } else {
        bytes[0] = static_cast<char>(trail);
    }
    Replace(msg, ConvertBytes(bytes));
    return 1;
}
