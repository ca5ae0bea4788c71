#pragma once

// CUnicodeManager: the process's one Unicode support object. This is its font side: the
// map of installed TrueType faces with their signatures, the Unicode-subset range of a
// character and the font signature that text of a language needs.
//
// Range numbers: 128 plus the Unicode-subset bit of the first range of the subset table
// that holds the character (128 when none does); U+E000-U+E3FF, the system's display
// glyphs, give 256 to 259 by page, and the rest of U+E000-U+F8FF 128.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class CFontMapInfo;
class CFontSignature;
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
    // The first call fills the font map (every TrueType face, by its upper-cased name) and
    // throws the memory exception when there is no face at all; later calls do nothing.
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

    // When on, the platform lays out complex scripts itself: no glyph conversion.
    int WindowsComplexLanguageHandlingEnabled() const { return m_windowsComplexLanguage; }
    // Stores the setting and writes it as "Windows Complex Language Enabled" under
    // HKEY_LOCAL_MACHINE "Software\Brevant\Unicode Support", creating the key; a failed
    // write throws the registry's exception.
    void SetWindowsComplexLanguageHandling(int enabled);

private:
    static int EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                            LPARAM data);

    CMapStringToOb m_fontMap;
    BOOL m_initialised;
    int m_windowsComplexLanguage = 0;
    CDC m_memoryContext;
};
