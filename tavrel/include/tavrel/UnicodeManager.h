#pragma once

// CUnicodeManager: the process's one Unicode support object: the map of installed
// TrueType faces with their signatures, the Unicode-subset range of a character and the
// font signature that text of a language needs; the keyboards with the message hook that
// turns key strokes into UTF-16 characters; the Unicode settings of the registry
// (HKEY_LOCAL_MACHINE "Software\Brevant\Unicode Support"); the locales.
//
// Characters reach windows as WM_CHAR messages whose wParam holds a UTF-16 unit with bit
// 31 set; a WM_CHAR without bit 31 carries a byte of the active keyboard's code page.
//
// Range numbers: 128 plus the Unicode-subset bit of the first range of the subset table
// that holds the character (128 when none does); U+E000-U+E3FF, the system's display
// glyphs, give 256 to 259 by page, and the rest of U+E000-U+F8FF 128.

#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Keyboard.h"
#include "platform/Object.h"
#include "platform/Window.h"
#include "tavrel/Export.h"
#include "tavrel/FontDescriptor.h"

class CFontMapInfo;
class CFontSignature;
class CKBLayout;
class CRegistryKey;
class CStringIntArray;
class CWJPropertySheet;
class StringW;

class TAVREL_API CUnicodeManager : public CObject {
    DECLARE_DYNAMIC(CUnicodeManager)
public:
    CUnicodeManager();
    ~CUnicodeManager() override;
    CUnicodeManager(const CUnicodeManager&) = delete;
    CUnicodeManager& operator=(const CUnicodeManager&) = delete;

    // The process-wide instance, from library load to unload.
    static CUnicodeManager* GetObjectA();
    // The first call fills the font map (every TrueType face, by its upper-cased name;
    // the memory exception when there is no face at all), builds the keyboards and reads
    // the settings, creating the "Unicode Support" key (the registry's exception when it
    // cannot: the settings then keep their defaults). Later calls do nothing.
    static CUnicodeManager* Initialise(int unused);

    int IsFontValid(const char* face);
    // The face's record, its signature loaded on first request; null when not installed.
    // The manager keeps it.
    CFontMapInfo* GetFontMapInfo(const char* face);
    // A walk over the map in its own order; GetNextFont gives the name as enumerated.
    POSITION GetFirstFontPosition();
    CString GetNextFont(POSITION& position);

    // Language ids without bit 0x200 take the platform's locale signature (all 0 for a
    // language it does not know); the system's ids 513, 514, 517 and 519 the private-use
    // bit 60 and their custom bit; other ids with bit 0x200 leave sig unchanged.
    void GetLocaleFontSignature(WORD language, CFontSignature& sig);

    static int GetCharacterUsbRangeNumber(WCHAR ch);
    static int GCURN_Special(WCHAR ch);
    // For range numbers 128 to 197; others leave first and last unchanged.
    static void GetUsbRangeExtent(int range, WCHAR& first, WCHAR& last);
    static int IsCharInComplexScript(WCHAR ch);

    // Glyph conversion. Appends the display glyphs of text (in display order: callers
    // reorder first; length -1: up to the zero) to out, which callers pass empty: runs of
    // Devanagari, Bengali, Arabic and Tamil through their shapers, every other character
    // unchanged. With Windows complex-language handling on, out becomes a plain copy. text
    // is read up to its zero as the shapers' context, but nothing at or past length is
    // converted.
    void ConvertToGlyphs(const WCHAR* text, int length, StringW& out);
    // The same, and sources becomes, for each glyph appended, the index of the character it
    // came from (a shaper's glyphs take the first character of their syllable).
    void ConvertToGlyphs(const WCHAR* text, int length, StringW& out, CArray<int, int>& sources);
    // The 8-bit font position of a display glyph: its code minus the page's base; the
    // Tamil codes U+E280-U+E29F go through MapTamilSpecialGlyph instead. Any other
    // character comes back unchanged.
    static WCHAR OldDumbMapSpecialGlyph(WCHAR glyph);

    // ---- Settings. Each setter stores the value and writes it under "Unicode Support",
    // creating the key; a failed write throws the registry's exception.

    // Read from the registry first while it has no faces (Arial 15 when missing).
    void GetControlsFontDescriptor(CFontDescriptor& out);
    void SetControlsFontDescriptor(const CFontDescriptor& font);
    // The bidirectional setting; 0 when forDrawing is non-zero and Windows complex-language
    // handling is on.
    int IsBIDIEnabled(int forDrawing) const;
    void SetBIDIEnabled(int enabled);
    // When on, the platform lays out complex scripts itself: no glyph conversion, no
    // reordering, no language is right-to-left.
    int WindowsComplexLanguageHandlingEnabled() const { return m_windowsComplexLanguage; }
    void SetWindowsComplexLanguageHandling(int enabled);
    int ExtraLineHeight() const { return m_extraLineHeight; }
    void SetExtraLineHeight(int enabled);
    int IsUnderlineSelectEnabled() const { return m_underlineSelect; }
    void SetUnderlineSelectEnabled(int enabled);

    // ---- Locales

    int IsLocaleRTL(WORD language) const;
    int RTLSystemLocale() const;
    static int GetAvailableLocaleCount();
    // Empties the list and adds the 56 (name, language id) pairs of the language choices.
    static void BuildAvailableLocaleList(CStringIntArray& list);

    // Adds the "General", "Keyboards" and "Miscellaneous" option pages to the sheet, which
    // frees them (auto-delete mode).
    void AddPropertyPages(CWJPropertySheet& sheet);

    // ---- Keyboards (every call but the hook needs Initialise first)

    // Non-zero when the hook has handled the message, which the caller then neither
    // translates nor dispatches. 0 before Initialise.
    int TranslateMessageHook(MSG* msg);
    // The UTF-16 unit of a WM_CHAR's wParam.
    WCHAR ConvertCharMessage(unsigned int wParam) const;
    int GetKeyboardCount() const;
    // The keyboard's name and language, and its enabled flag as result; 0 and the outputs
    // left alone for an index outside the list.
    int GetKeyboardInfo(int index, CString& name, WORD& language) const;
    // The keyboard itself, still the manager's; null outside the list.
    CKBLayout* GetKeyboard(int index) const;
    int GetActiveKeyboard() const { return m_activeKeyboard; }
    CString GetActiveKeyboardName() const;
    WORD GetCurrentKeyboardLocale() const;
    void EnableKeyboardSwitching(int enabled) { m_keyboardSwitching = enabled; }
    int KeyboardSwitchingEnabled() const { return m_keyboardSwitching; }
    // With switching forbidden these change nothing and return 1; a disabled or missing
    // target (or no default) returns 0.
    int ActivateKeyboard(int index, int useDefault);
    int ActivateNextKeyboard();
    int ActivatePrevKeyboard();
    // The first enabled keyboard of exactly that language, else of its primary language.
    void SetKeyboardFromLocale(WORD language, int useDefault);
    // The first enabled keyboard of that primary language becomes the default; none: no
    // default.
    void SetDefaultKeyboard(unsigned long language);
    // Replaces the contents of "Enabled Keyboards" with one value per keyboard.
    void SaveEnabledKeyboardsConfig();
    // WM_INPUTLANGCHANGE: follows a change the platform made; returns 1.
    long HandleInputLangChange(unsigned int wParam, HKL layout);
    // WM_INPUTLANGCHANGEREQUEST: whether a keyboard of the list has that layout.
    int AllowInputLangChangeRequest(HKL layout, int unused) const;
    // Puts the first installed layout of that language under one of the system's own
    // layouts; 0, or a language without one, leaves the system's layout as it is.
    void ActivateHelperKeyboard(unsigned long language);

private:
    void InitKeyboards();
    void InitSystemKB(HKL layout);
    void ReadSettings();
    void ReadEnabledKeyboards(CRegistryKey& settings);
    void ChangeKeyboard(int index);
    int ActivateNeighbour(int step);
    int TMH_KeyDown(MSG* msg);
    int TMH_Char(MSG* msg);
    int TMH_IMEChar(MSG* msg);
    // The first unit of bytes converted from the active code page.
    WCHAR ConvertBytes(const char* bytes) const;
    void WriteFlag(const char* name, int value);

    static int EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                            LPARAM data);

    CMapStringToOb m_fontMap;
    BOOL m_initialised;
    CDC m_memoryContext;
    CFontDescriptor m_controlsFont;
    BYTE m_heldLeadByte = 0;
    int m_bidiSupported = 0;
    int m_windowsComplexLanguage = 0;
    int m_extraLineHeight = 0;
    int m_underlineSelect = 0;
    int m_defaultKeyboard = -1;
    int m_activeKeyboard = -1;
    int m_activeCodePage = 0;
    int m_keyboardSwitching = 0;
    int m_activating = 0;
    std::vector<std::unique_ptr<CKBLayout>> m_keyboards;
};
