#include "tavrel/UnicodeManager.h"

#include "platform/Exception.h"
#include "platform/Gdi.h"
#include "platform/Locale.h"
#include "tavrel/FontSignature.h"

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
static_assert(kUsbRangeCount == 70);

constexpr int kBasicLatin = 128;

// The system's own language ids carry this bit.
constexpr WORD kUserDefinedLanguage = 0x200;

CUnicodeManager g_unicodeManager;

} // namespace

CUnicodeManager::CUnicodeManager() : m_fontMap(10), m_initialised(FALSE) {}

CUnicodeManager::~CUnicodeManager() {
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
    manager->m_memoryContext.CreateCompatibleDC(nullptr);
    if (EnumFontsA(manager->m_memoryContext.GetSafeHdc(), nullptr, &EnumFontProc,
                   reinterpret_cast<LPARAM>(manager)) == 0)
        AfxThrowMemoryException();
    return manager;
}

int CUnicodeManager::EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* /*metrics*/,
                                  DWORD fontType, LPARAM data) {
    if (fontType != TRUETYPE_FONTTYPE)
        return 1;
    auto* manager = reinterpret_cast<CUnicodeManager*>(data);
    CString key(font->lfFaceName);
    key.MakeUpper();
    CObject* earlier = nullptr;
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
        if (!GetLocaleInfoW(language, LOCALE_FONTSIGNATURE, reinterpret_cast<LPWSTR>(&locale),
                            static_cast<int>(sizeof locale / sizeof(WCHAR))))
            locale = LOCALESIGNATURE{};
        sig.SetFromLocaleSignature(locale);
        return;
    }
    DWORD custom = 0;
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
    sig.m_subsetWords[1] = 1u << (60 - 32);
    sig.m_subsetWords[2] = 0;
    sig.m_subsetWords[3] = 0;
    sig.m_customBits = custom;
}

int CUnicodeManager::GetCharacterUsbRangeNumber(WCHAR ch) {
    if (ch >= 0xE000 && ch <= 0xF8FF)
        return GCURN_Special(ch);
    for (int i = 0; i < kUsbRangeCount; ++i)
        if (kUsbRanges[i].first <= ch && ch <= kUsbRanges[i].last)
            return 128 + i;
    return kBasicLatin;
}

int CUnicodeManager::GCURN_Special(WCHAR ch) {
    if (ch >= 0xE000 && ch <= 0xE3FF)
        return 256 + (ch - 0xE000) / 0x100;
    return kBasicLatin;
}

void CUnicodeManager::GetUsbRangeExtent(int range, WCHAR& first, WCHAR& last) {
    if (range < 128 || range >= 128 + kUsbRangeCount)
        return;
    first = kUsbRanges[range - 128].first;
    last = kUsbRanges[range - 128].last;
}

int CUnicodeManager::IsCharInComplexScript(WCHAR ch) {
    int range = GetCharacterUsbRangeNumber(ch);
    return (range >= 139 && range <= 151) || range == 162 || range == 191 || range == 195 ||
           (range >= 256 && range <= 259);
}
