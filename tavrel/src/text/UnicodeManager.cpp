/*
 * Keeps one process-wide manager that answers questions about fonts, languages and character
 * ranges for multilingual text. Initialise fills an upper-case-keyed map of TrueType faces, sets
 * up the keyboards and then reads machine-wide settings from the registry; the font map stays
 * empty until it has run. Font details are loaded only when first asked for, through the manager's
 * shared memory device context. Setters change the member and then write it to the registry. The
 * character functions work from a fixed table of Unicode ranges, with separate numbers from 256 up
 * for part of the private-use area.
 */
#include "tavrel/UnicodeManager.h"

#include <cstdint>
#include <vector>

#include "TavrelStrings.h"
#include "platform/Exception.h"
#include "platform/Gdi.h"
#include "platform/Locale.h"
#include "tavrel/FontSignature.h"
#include "tavrel/KBLayout.h"
#include "tavrel/PairArrays.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/ResourceStrings.h"

IMPLEMENT_DYNAMIC(CUnicodeManager, CObject)

namespace {

struct UsbRange {
    WCHAR first;
    WCHAR last;
};

// The Unicode-subset ranges, by bit number (range number - 128). Some bits hold blocks
// that later versions of the font signature moved; fonts and the registry's "Font
// Mapping" keys are read with this numbering.
constexpr UsbRange kUsbRanges[] = {
    {0x0020, 0x007E}, {0x00A0, 0x00FF}, {0x0100, 0x017F}, {0x0180, 0x024F}, {0x0250, 0x02AF},
    {0x02B0, 0x02FF}, {0x0300, 0x036F}, {0x0370, 0x03CF}, {0x03D0, 0x03FF}, {0x0400, 0x04FF},
    {0x0530, 0x058F}, {0x05D0, 0x05FF}, {0x0590, 0x05CF}, {0x0600, 0x0652}, {0x0653, 0x06FF},
    {0x0900, 0x097F}, {0x0980, 0x09FF}, {0x0A00, 0x0A7F}, {0x0A80, 0x0AFF}, {0x0B00, 0x0B7F},
    {0x0B80, 0x0BFF}, {0x0C00, 0x0C7F}, {0x0C80, 0x0CFF}, {0x0D00, 0x0D7F}, {0x0E00, 0x0E7F},
    {0x0E80, 0x0EFF}, {0x10D0, 0x10FF}, {0x10A0, 0x10CF}, {0x1100, 0x11FF}, {0x1E00, 0x1EFF},
    {0x1F00, 0x1FFF}, {0x2000, 0x206F}, {0x2070, 0x209F}, {0x20A0, 0x20CF}, {0x20D0, 0x20FF},
    {0x2100, 0x214F}, {0x2150, 0x218F}, {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2300, 0x23FF},
    {0x2400, 0x243F}, {0x2440, 0x245F}, {0x2460, 0x24FF}, {0x2500, 0x257F}, {0x2580, 0x259F},
    {0x25A0, 0x25FF}, {0x2600, 0x26FF}, {0x2700, 0x27BF}, {0x3000, 0x303F}, {0x3040, 0x309F},
    {0x30A0, 0x30FF}, {0x3100, 0x312F}, {0x3130, 0x318F}, {0x3190, 0x319F}, {0x3200, 0x32FF},
    {0x3300, 0x33FF}, {0x3400, 0x3D2D}, {0x3D2E, 0x44B7}, {0x44B8, 0x4DFF}, {0x4E00, 0x9FFF},
    {0xE000, 0xF8FF}, {0xF900, 0xFAFF}, {0xFB00, 0xFB4F}, {0xFB50, 0xFDFF}, {0xFE20, 0xFE2F},
    {0xFE30, 0xFE4F}, {0xFE50, 0xFE6F}, {0xFE70, 0xFEFE}, {0xFF00, 0xFFEF}, {0xFFF0, 0xFFFD},
};
constexpr int kUsbRangeCount = static_cast<int>(sizeof kUsbRanges / sizeof kUsbRanges[0]);
// The order of the table is its meaning: entry i is range 128 + i, so the valid numbers run from
// 128 to 197. Inserting or sorting entries would renumber what follows.
static_assert(kUsbRangeCount == 70);

constexpr int kBasicLatin = 128;

// The system's own language ids carry this bit.
constexpr WORD kUserDefinedLanguage = 0x200;

// Used under HKEY_LOCAL_MACHINE, so the settings belong to the machine rather than to each user,
// and writing them needs the matching rights.
constexpr const char* kSettingsPath = "Software\\Brevant\\Unicode Support";

struct LocaleName {
    WORD language;
    UINT name;
};

constexpr LocaleName kLocales[] = {
    {0x0400, IDS_LANGUAGE_NO_LANGUAGE},
    {0x041C, IDS_LANGUAGE_ALBANIAN},
    {0x0401, IDS_LANGUAGE_ARABIC},
    {0x0421, IDS_LANGUAGE_BAHASA},
    {0x0813, IDS_LANGUAGE_BELGIAN_DUTCH},
    {0x080C, IDS_LANGUAGE_BELGIAN_FRENCH},
    {0x0416, IDS_LANGUAGE_BRAZILIAN_PORTUGUESE},
    {0x0402, IDS_LANGUAGE_BULGARIAN},
    {0x0403, IDS_LANGUAGE_CATALAN},
    {0x041A, IDS_LANGUAGE_CROATO_SERBIAN_LATIN},
    {0x0405, IDS_LANGUAGE_CZECH},
    {0x0406, IDS_LANGUAGE_DANISH},
    {0x0413, IDS_LANGUAGE_DUTCH},
    {0x0C09, IDS_LANGUAGE_ENGLISH_AUSTRALIAN},
    {0x0809, IDS_LANGUAGE_ENGLISH_U_K},
    {0x0409, IDS_LANGUAGE_ENGLISH_U_S},
    {0x040B, IDS_LANGUAGE_FINNISH},
    {0x040C, IDS_LANGUAGE_FRENCH},
    {0x0C0C, IDS_LANGUAGE_FRENCH_CANADIAN},
    {0x0407, IDS_LANGUAGE_GERMAN},
    {0x0408, IDS_LANGUAGE_GREEK},
    {0x040D, IDS_LANGUAGE_HEBREW},
    {0x040E, IDS_LANGUAGE_HUNGARIAN},
    {0x040F, IDS_LANGUAGE_ICELANDIC},
    {0x0410, IDS_LANGUAGE_ITALIAN},
    {0x0411, IDS_LANGUAGE_JAPANESE},
    {0x0412, IDS_LANGUAGE_KOREAN},
    {0x0414, IDS_LANGUAGE_NORWEGIAN_BOKMAL},
    {0x0814, IDS_LANGUAGE_NORWEGIAN_NYNORSK},
    {0x0415, IDS_LANGUAGE_POLISH},
    {0x0816, IDS_LANGUAGE_PORTUGUESE},
    {0x0417, IDS_LANGUAGE_RHAETO_ROMANIC},
    {0x0418, IDS_LANGUAGE_ROMANIAN},
    {0x0419, IDS_LANGUAGE_RUSSIAN},
    {0x081A, IDS_LANGUAGE_SERBO_CROATIAN_CYRILLIC},
    {0x0804, IDS_LANGUAGE_SIMPLIFIED_CHINESE},
    {0x041B, IDS_LANGUAGE_SLOVAK},
    {0x040A, IDS_LANGUAGE_SPANISH_CASTILIAN},
    {0x080A, IDS_LANGUAGE_SPANISH_MEXICAN},
    {0x041D, IDS_LANGUAGE_SWEDISH},
    {0x100C, IDS_LANGUAGE_SWISS_FRENCH},
    {0x0807, IDS_LANGUAGE_SWISS_GERMAN},
    {0x0810, IDS_LANGUAGE_SWISS_ITALIAN},
    {0x041E, IDS_LANGUAGE_THAI},
    {0x0404, IDS_LANGUAGE_TRADITIONAL_CHINESE},
    {0x041F, IDS_LANGUAGE_TURKISH},
    {0x0420, IDS_LANGUAGE_URDU},
    {0x0430, IDS_LANGUAGE_SESOTHO_SOTHO},
    {0x0436, IDS_LANGUAGE_AFRIKAANS},
    {0x0435, IDS_LANGUAGE_ZULU},
    {0x0434, IDS_LANGUAGE_XHOSA},
    {0x0433, IDS_LANGUAGE_VENDA},
    {0x0432, IDS_LANGUAGE_TSWANA},
    {0x0431, IDS_LANGUAGE_TSONGA},
    {0x0425, IDS_LANGUAGE_FARSI_PERSIAN},
    {0x0820, IDS_LANGUAGE_INDIC_URDU},
};
static_assert(sizeof kLocales / sizeof kLocales[0] == 56);

// Replaces the whole descriptor first, so nothing left by an earlier font or an unsuccessful load
// survives beside Arial.
void DefaultControlsFont(CFontDescriptor& font) {
    font = CFontDescriptor();
    font.SetSize(15);
    font.AddFont("Arial");
}

// Built during static initialisation, so the constructor only sets up members; device context,
// font and registry work waits for Initialise.
CUnicodeManager g_unicodeManager;

} // namespace

CUnicodeManager::CUnicodeManager() : m_fontMap(10), m_initialised(FALSE) {}

// The map holds plain pointers and owns the objects behind them. Each is deleted here because
// RemoveAll drops only the entries.
CUnicodeManager::~CUnicodeManager() {
    m_keyboards.clear();
    POSITION position = m_fontMap.GetStartPosition();
    while (position) {
        CString key;
        CObject* info = nullptr;
        m_fontMap.GetNextAssoc(position, key, info);
        delete info;
    }
    m_fontMap.RemoveAll();
}

CUnicodeManager* CUnicodeManager::GetObjectA() {
    return &g_unicodeManager;
}

CUnicodeManager* CUnicodeManager::Initialise(int /*unused*/) {
    CUnicodeManager* manager = GetObjectA();
    if (manager->m_initialised)
        return manager;
    // Set first: a failed enumeration is not tried again.
    manager->m_initialised = TRUE;
    // A null argument gives a memory context compatible with the screen. It must exist before the
    // enumeration, which uses it, and is kept for loading font details later.
    manager->m_memoryContext.CreateCompatibleDC(nullptr);
    // The result is the last value the callback returned. EnumFontProc returns 1 on every path, so
    // 0 can only mean that the enumeration itself did not work.
    if (EnumFontsA(manager->m_memoryContext.GetSafeHdc(), nullptr, &EnumFontProc,
                   reinterpret_cast<LPARAM>(manager)) == 0)
        AfxThrowMemoryException();
    manager->InitKeyboards();
    manager->ReadSettings();
    return manager;
}

void CUnicodeManager::ReadSettings() {
    // Opened as the settings will be written: on a hive without write access this throws,
    // and the settings keep their defaults.
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    // When no stored font can be loaded, the built-in default takes its place, so later steps do
    // not depend on the value being present.
    if (!m_controlsFont.LoadFromRegistry(key, "Controls Font"))
        DefaultControlsFont(m_controlsFont);
    key.GetValue("BI-DI Supported", m_bidiSupported);
    key.GetValue("Windows Complex Language Enabled", m_windowsComplexLanguage);
    key.GetValue("Extra Line Height", m_extraLineHeight);
    key.GetValue("Underline Select", m_underlineSelect);
    ReadEnabledKeyboards(key);
    unsigned int language = 0;
    if (key.GetValue("Default Locale", language)) {
        SetDefaultKeyboard(language);
        // Allowed for this one change, whatever the host chose.
        int switching = m_keyboardSwitching;
        // The host's choice is put back on both the normal and the throwing path, so the temporary
        // permission cannot outlast this call.
        m_keyboardSwitching = 1;
        try {
            SetKeyboardFromLocale(static_cast<WORD>(language), 0);
        } catch (...) {
            m_keyboardSwitching = switching;
            throw;
        }
        m_keyboardSwitching = switching;
    }
    key.Close();
}

void CUnicodeManager::WriteFlag(const char* name, int value) {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    key.SetValue(name, value);
    key.Close();
}

void CUnicodeManager::GetControlsFontDescriptor(CFontDescriptor& out) {
    // An empty descriptor means the settings have not been loaded, for instance because
    // ReadSettings threw on a hive without write access. Opening with KEY_READ lets such a user
    // still get the stored font; if the key or its value cannot be read, the default is used.
    if (m_controlsFont.GetCount() == 0) {
        CRegistryKey key;
        if (!key.Open(HKEY_LOCAL_MACHINE, kSettingsPath, KEY_READ) ||
            !m_controlsFont.LoadFromRegistry(key, "Controls Font"))
            DefaultControlsFont(m_controlsFont);
    }
    out = m_controlsFont;
}

void CUnicodeManager::SetControlsFontDescriptor(const CFontDescriptor& font) {
    // The member changes before the registry is touched, so if Create throws, the new font still
    // applies to this process but is not saved.
    m_controlsFont = font;
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kSettingsPath);
    font.SaveToRegistry(key, "Controls Font");
    key.Close();
}

// With Windows complex language support on, a caller that is drawing gets 0 whatever the setting;
// other callers still see the stored setting.
int CUnicodeManager::IsBIDIEnabled(int forDrawing) const {
    if (forDrawing && m_windowsComplexLanguage)
        return 0;
    return m_bidiSupported;
}

void CUnicodeManager::SetBIDIEnabled(int enabled) {
    // Any non-zero argument is stored as 1, so the member and the registry hold the same
    // normalised value.
    m_bidiSupported = enabled ? 1 : 0;
    WriteFlag("BI-DI Supported", m_bidiSupported);
}

void CUnicodeManager::SetExtraLineHeight(int enabled) {
    m_extraLineHeight = enabled ? 1 : 0;
    WriteFlag("Extra Line Height", m_extraLineHeight);
}

void CUnicodeManager::SetUnderlineSelectEnabled(int enabled) {
    m_underlineSelect = enabled ? 1 : 0;
    WriteFlag("Underline Select", m_underlineSelect);
}

// Takes a full language id. For 0x0801 the low ten bits give 0x01 and the shift gives 2, so it
// counts as right-to-left. The bare id 0x0001 has sublanguage 0 and does not. Hebrew and the two
// Urdu ids are matched exactly.
int CUnicodeManager::IsLocaleRTL(WORD language) const {
    if (m_windowsComplexLanguage)
        return 0;
    // The Arabic ids 0x0401 to 0x4001 share the primary language 0x01.
    if ((language & 0x3FF) == 0x01 && (language >> 10) >= 1 && (language >> 10) <= 16)
        return 1;
    return language == 0x040D || language == 0x0420 || language == 0x0820;
}

int CUnicodeManager::RTLSystemLocale() const {
    // The low word of a locale id is the language id; the mask removes the sort order above it.
    return IsLocaleRTL(static_cast<WORD>(GetSystemDefaultLCID() & 0xFFFF));
}

int CUnicodeManager::GetAvailableLocaleCount() {
    return static_cast<int>(sizeof kLocales / sizeof kLocales[0]);
}

// Discards the caller's entries, then adds names in table order, which is neither alphabetical nor
// by id. The number of additions equals GetAvailableLocaleCount because both use kLocales.
void CUnicodeManager::BuildAvailableLocaleList(CStringIntArray& list) {
    list.Empty();
    for (const LocaleName& locale : kLocales)
        list.Add(LoadResourceString(locale.name), locale.language);
}

int CUnicodeManager::EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* /*metrics*/,
                                  DWORD fontType, LPARAM data) {
    // Returning 1 skips this font and lets the enumeration go on; 0 would end it. Bitmap and
    // device fonts therefore never enter the map, and IsFontValid reports them as absent.
    if (fontType != TRUETYPE_FONTTYPE)
        return 1;
    auto* manager = reinterpret_cast<CUnicodeManager*>(data);
    CString key(font->lfFaceName);
    key.MakeUpper();
    CObject* earlier = nullptr;
    // SetAt overwrites only the pointer, so the object of a face met twice has to be deleted here
    // or it would leak.
    if (manager->m_fontMap.Lookup(key, earlier))
        delete earlier;
    manager->m_fontMap.SetAt(key, new CFontMapInfo(font->lfFaceName));
    return 1;
}

int CUnicodeManager::IsFontValid(const char* face) {
    CString key(face);
    key.MakeUpper();
    CObject* info = nullptr;
    return m_fontMap.Lookup(key, info);
}

// Returns null for a face not in the map. Otherwise the map keeps ownership, so the caller must
// not delete the result.
CFontMapInfo* CUnicodeManager::GetFontMapInfo(const char* face) {
    CString key(face);
    key.MakeUpper();
    CObject* found = nullptr;
    if (!m_fontMap.Lookup(key, found))
        return nullptr;
    auto* info = static_cast<CFontMapInfo*>(found);
    if (!info->IsLoaded())
        info->Load(m_memoryContext);
    return info;
}

POSITION CUnicodeManager::GetFirstFontPosition() {
    return m_fontMap.GetStartPosition();
}

// The position must be non-null, since the entry found is dereferenced unchecked; it becomes null
// after the last font. The name comes from the info object because the key is upper-cased.
CString CUnicodeManager::GetNextFont(POSITION& position) {
    CString key;
    CObject* info = nullptr;
    m_fontMap.GetNextAssoc(position, key, info);
    return static_cast<CFontMapInfo*>(info)->GetFaceName();
}

void CUnicodeManager::GetLocaleFontSignature(WORD language, CFontSignature& sig) {
    if (!(language & kUserDefinedLanguage)) {
        // A language the platform does not know has no bits.
        LOCALESIGNATURE locale{};
        // The buffer size is counted in WCHARs, not bytes: the 32-byte structure is passed as 16.
        if (!GetLocaleInfoW(language, LOCALE_FONTSIGNATURE, reinterpret_cast<LPWSTR>(&locale),
                            static_cast<int>(sizeof locale / sizeof(WCHAR))))
            locale = LOCALESIGNATURE{};
        sig.SetFromLocaleSignature(locale);
        return;
    }
    DWORD custom = 0;
    // The mask drops the sublanguage, so 0x0601 becomes 0x201, which is case 513. An unlisted
    // language returns with the signature untouched, so the caller must have initialised it.
    switch (language & 0x3FF) {
        case 513:
            custom = CFontSignature::CustomDevanagari;
            break;
        case 514:
            custom = CFontSignature::CustomBengali;
            break;
        case 517:
            custom = CFontSignature::CustomTamil;
            break;
        case 519:
            custom = CFontSignature::CustomUrdu;
            break;
        default:
            return;
    }
    // The display glyphs live in the private-use area, subset bit 60.
    sig.m_subsetWords[0] = 0;
    // Bit 60 falls in the second 32-bit word, at position 28, giving 0x10000000.
    sig.m_subsetWords[1] = 1u << (60 - 32);
    sig.m_subsetWords[2] = 0;
    sig.m_subsetWords[3] = 0;
    sig.m_customBits = custom;
}

int CUnicodeManager::GetCharacterUsbRangeNumber(WCHAR ch) {
    if (ch >= 0xE000 && ch <= 0xF8FF)
        return GCURN_Special(ch);
    // Asked for every character a line is measured or drawn with: the first range holding
    // each unit, found once.
    static const std::vector<std::uint8_t> ranges = [] {
        // Every unit starts with the value 70, one past the last index, meaning that no range
        // holds it. Filling from the last range down lets the lowest index win should two ranges
        // ever overlap.
        std::vector<std::uint8_t> table(0x10000, kUsbRangeCount);
        for (int i = kUsbRangeCount; i-- > 0;)
            for (unsigned c = kUsbRanges[i].first; c <= kUsbRanges[i].last; ++c)
                table[c] = static_cast<std::uint8_t>(i);
        return table;
    }();
    const int i = ranges[ch];
    // For example, 0x05D0 lies in entry 11 and gives 139, while 0x0870 lies in no range and falls
    // back to Basic Latin, 128.
    return i < kUsbRangeCount ? 128 + i : kBasicLatin;
}

int CUnicodeManager::GCURN_Special(WCHAR ch) {
    // Each block of 0x100 units gets its own number from 256 to 259: 0xE2A5 is 0x2A5 past the
    // start, so it gives 258. The rest of the private-use area counts as Basic Latin.
    if (ch >= 0xE000 && ch <= 0xE3FF)
        return 256 + (ch - 0xE000) / 0x100;
    return kBasicLatin;
}

void CUnicodeManager::GetUsbRangeExtent(int range, WCHAR& first, WCHAR& last) {
    // Out-of-range numbers, including 256 to 259 from GCURN_Special, leave both outputs unchanged,
    // so callers should set them beforehand.
    if (range < 128 || range >= 128 + kUsbRangeCount)
        return;
    first = kUsbRanges[range - 128].first;
    last = kUsbRanges[range - 128].last;
}

int CUnicodeManager::IsCharInComplexScript(WCHAR ch) {
    int range = GetCharacterUsbRangeNumber(ch);
    // Numbers 139 to 151 span the entries from Hebrew to Malayalam, 0x0590 to 0x0D7F. The single
    // values are the combining marks at 0x20D0 and the two Arabic presentation blocks, and 256 to
    // 259 cover 0xE000 to 0xE3FF. Thai, at 152, is left out. Reordering kUsbRanges would silently
    // break these numbers.
    return (range >= 139 && range <= 151) || range == 162 || range == 191 || range == 195 ||
           (range >= 256 && range <= 259);
}
