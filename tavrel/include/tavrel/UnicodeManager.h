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

private:
    static int EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType,
                            LPARAM data);

    CMapStringToOb m_fontMap;
    BOOL m_initialised;
    CDC m_memoryContext;
};
