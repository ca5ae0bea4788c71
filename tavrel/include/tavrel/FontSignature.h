#pragma once

// CFontSignature: which character ranges a font covers (the platform's 128
// Unicode-subset bits and the system's own glyph blocks) and at which code points it
// holds characters (single mappings, multimaps and zones). CFontMapInfo: the signature of
// one installed face, filled on first use from the registry ("Font Mapping") or from the
// font itself.

#include <map>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/Dc.h"
#include "platform/Locale.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/StringW.h"

class TAVREL_API CFontSignature : public CObject {
    DECLARE_DYNAMIC(CFontSignature)
public:
    // Custom bits: the system's display glyph blocks (range numbers 256 to 259).
    enum : DWORD {
        CustomDevanagari = 1, // U+E000-U+E0FF
        CustomBengali = 2,    // U+E100-U+E1FF
        CustomTamil = 4,      // U+E200-U+E2FF
        CustomUrdu = 8,       // U+E300-U+E3FF
    };

    CFontSignature();
    CFontSignature(const CFontSignature& other) = default;
    CFontSignature& operator=(const CFontSignature& other) = default;
    ~CFontSignature() override;

    // Below 256: subset bit number - 128 (FALSE below 128); from 256: custom bit
    // 1 << (number mod 32).
    BOOL HasRange(int rangeNumber) const;
    // Every subset and custom bit of other is set here; mappings take no part.
    BOOL Covers(const CFontSignature& other) const;
    // Appends the code point or points at which the font holds ch: a multimap, else a
    // single mapping, else the last added zone holding it, else ch itself.
    void MapCharacter(WCHAR ch, StringW& out) const;
    // The same, appended to a standard string: no string of its own for each character.
    void MapCharacter(WCHAR ch, std::u16string& out) const;

    void AddZone(WCHAR first, WCHAR last, WCHAR offset);
    void AddMapping(WCHAR ch, WCHAR code);
    void AddMultimap(WCHAR ch, const StringW& sequence);
    // The zones and mappings that the custom bits, taken as one value, call for.
    void ApplyStandardMapping();
    // The locale's subset words; no custom bits, no single mappings, no zones.
    void SetFromLocaleSignature(const LOCALESIGNATURE& signature);

    DWORD m_subsetWords[4]; // bits 0 to 127, word 0 holding bits 0 to 31
    DWORD m_customBits;

private:
    // The multimap's sequence for ch, else null with the one code point in single.
    const StringW* Lookup(WCHAR ch, WCHAR& single) const;

    struct Zone {
        WCHAR first;
        WCHAR last;
        WCHAR offset;
    };
    std::map<WCHAR, WCHAR> m_mappings;
    std::map<WCHAR, StringW> m_multimaps;
    std::vector<Zone> m_zones;
};

struct GLYPHSET;

class TAVREL_API CFontMapInfo : public CObject {
    DECLARE_DYNAMIC(CFontMapInfo)
public:
    explicit CFontMapInfo(const char* face);
    ~CFontMapInfo() override;
    CFontMapInfo(const CFontMapInfo&) = delete;
    CFontMapInfo& operator=(const CFontMapInfo&) = delete;

    // From the registry when that succeeds, else from the font; the record is loaded then.
    void Load(CDC& dc);
    // HKEY_LOCAL_MACHINE "Software\Brevant\Unicode Support\Font Mapping\<face>", opened for
    // reading and writing: FALSE when it cannot be opened or "USB Signature" (16 bytes of
    // REG_BINARY) or "Custom Signature" (REG_DWORD) is missing.
    BOOL LoadFromRegistry(const char* face);
    // The font's own subset bits, through a font of height 10 selected into dc, and the
    // bits of the ranges whose characters its character map holds.
    void LoadFromFont(CDC& dc, const char* face);
    void GetSignature(CFontSignature& out) const { out = m_signature; }

    BOOL IsLoaded() const { return m_loaded; }
    // As the enumeration gave it.
    const CString& GetFaceName() const { return m_face; }

private:
    void AddRangesHeld(const GLYPHSET& set);

    BOOL m_loaded;
    CString m_face;
    CFontSignature m_signature;
};
