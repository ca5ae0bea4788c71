/*
 * Fills the signature of one face: which Unicode subsets it covers and how characters turn into
 * the face's own codes. Load tries the registry first, where a face can have a key with its subset
 * words, custom bits and character maps. If that key or a required value is missing, the font
 * itself is created and asked through the device context, which yields subset bits only. Either
 * way the result lands in m_signature and m_loaded is set, even when the font could not be
 * created.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Crt.h"
#include "platform/Gdi.h"
#include "platform/TextGlyphs.h"
#include "tavrel/FontSignature.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/UnicodeManager.h"
#include "tavrel/detail/ByteOrder.h"

IMPLEMENT_DYNAMIC(CFontMapInfo, CObject)

namespace {

constexpr const char* kFontMappingKey = "Software\\Brevant\\Unicode Support\\Font Mapping\\";

// The highest N of the key's values named "<prefix>N...", so that the loops below end at
// the values that exist, whatever count the key claims.
struct HighestIndexes {
    DWORD zone = 0;
    DWORD mapping = 0;
    DWORD multimap = 0;
};

// Reads the digits straight after the prefix and raises highest if the number is larger. Case is
// ignored, as the registry ignores it in value names. "Multimap 12 Ch 3" gives 12, since reading
// stops at the first non-digit; "Zone Count" has no digit there and is passed over.
void NoteIndex(const CString& name, const char* prefix, DWORD& highest) {
    size_t length = std::strlen(prefix);
    if (static_cast<size_t>(name.GetLength()) <= length || _strnicmp(name, prefix, length) != 0)
        return;
    DWORD index = 0;
    int digits = 0;
    for (const char* p = static_cast<const char*>(name) + length; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 9)
            return; // more than any count a REG_DWORD loop here could reach in practice
        index = index * 10 + static_cast<DWORD>(*p - '0');
    }
    if (digits > 0 && index > highest)
        highest = index;
}

HighestIndexes FindHighestIndexes(const CRegistryKey& key) {
    HighestIndexes highest;
    CString name;
    DWORD type = 0;
    for (int i = 0; key.EnumValue(i, name, type); ++i) {
        NoteIndex(name, "Zone ", highest.zone);
        NoteIndex(name, "Mapping ", highest.mapping);
        NoteIndex(name, "Multimap ", highest.multimap);
    }
    return highest;
}

BOOL GetDword(const CRegistryKey& key, const char* name, DWORD& value) {
    unsigned int read = 0;
    if (!key.GetValue(name, read))
        return FALSE;
    value = read;
    return TRUE;
}

// Takes the smaller of the stored count and the highest index found: a count of 5000 beside values
// that end at Zone 3 gives 3. A missing count stays 0, so nothing is read.
DWORD ReadCount(const CRegistryKey& key, const char* name, DWORD highest) {
    DWORD count = 0;
    GetDword(key, name, count);
    return count < highest ? count : highest;
}

} // namespace

CFontMapInfo::CFontMapInfo(const char* face) : m_loaded(FALSE), m_face(face) {}

CFontMapInfo::~CFontMapInfo() = default;

void CFontMapInfo::Load(CDC& dc) {
    if (!LoadFromRegistry(m_face))
        LoadFromFont(dc, m_face);
    m_loaded = TRUE;
}

// FALSE may come after the subset words were already written. LoadFromFont starts from a fresh
// signature, so nothing half-read survives in Load.
BOOL CFontMapInfo::LoadFromRegistry(const char* face) {
    CRegistryKey key;
    CString path = CString(kFontMappingKey) + (face ? face : "");
    if (!key.Open(HKEY_LOCAL_MACHINE, path, CRegistryKey::DefaultSAM))
        return FALSE;
    BYTE usb[16];
    if (!key.GetValue("USB Signature", usb, sizeof usb))
        return FALSE;
    // The 16 bytes are four little-endian words: 01 00 00 80 gives 0x80000001, bits 0 and 31.
    for (int i = 0; i < 4; ++i)
        m_signature.m_subsetWords[i] = ByteOrder::GetLittleEndian<DWORD>(usb + 4 * i);
    DWORD custom = 0;
    if (!GetDword(key, "Custom Signature", custom))
        return FALSE;
    m_signature.m_customBits = custom;

    DWORD advanced = 0;
    // A non-zero value means the key spells out its own maps. The standard mapping for the custom
    // bits is then left out, even if none of those maps can be read.
    if (GetDword(key, "Advanced Mapping", advanced) && advanced != 0) {
        HighestIndexes highest = FindHighestIndexes(key);
        CString name;
        DWORD zones = ReadCount(key, "Zone Count", highest.zone);
        for (DWORD n = 1; n <= zones; ++n) {
            DWORD first = 0, last = 0, offset = 0;
            name.Format("Zone %d First", static_cast<int>(n));
            BOOL ok = GetDword(key, name, first);
            name.Format("Zone %d Last", static_cast<int>(n));
            ok = ok && GetDword(key, name, last);
            name.Format("Zone %d Offset", static_cast<int>(n));
            ok = ok && GetDword(key, name, offset);
            // A zone that lacks one of its three values is skipped, and the loop goes on with the
            // next number.
            if (ok)
                m_signature.AddZone(static_cast<WCHAR>(first), static_cast<WCHAR>(last),
                                    static_cast<WCHAR>(offset));
        }
        DWORD mappings = ReadCount(key, "Mapping Count", highest.mapping);
        for (DWORD n = 1; n <= mappings; ++n) {
            DWORD mapping = 0;
            name.Format("Mapping %d", static_cast<int>(n));
            // One DWORD packs both halves: 0xE2850041 maps 0xE285 to 0x0041.
            if (GetDword(key, name, mapping))
                m_signature.AddMapping(static_cast<WCHAR>(mapping >> 16),
                                       static_cast<WCHAR>(mapping & 0xFFFF));
        }
        DWORD multimaps = ReadCount(key, "Multimap Count", highest.multimap);
        for (DWORD n = 1; n <= multimaps; ++n) {
            DWORD from = 0;
            name.Format("Multimap %d From", static_cast<int>(n));
            if (!GetDword(key, name, from))
                continue;
            StringW sequence;
            DWORD code = 0;
            // Each further unit needs a value of its own, so this ends with the key's values.
            for (int k = 1;; ++k) {
                name.Format("Multimap %d Ch %d", static_cast<int>(n), k);
                if (!GetDword(key, name, code))
                    break;
                sequence += static_cast<WCHAR>(code & 0xFFFF);
            }
            // Lookup prefers a multimap to the other maps, so an empty sequence would make the
            // character vanish from the output.
            if (!sequence.IsEmpty())
                m_signature.AddMultimap(static_cast<WCHAR>(from & 0xFFFF), sequence);
        }
    } else if (m_signature.m_customBits != 0) {
        m_signature.ApplyStandardMapping();
    }
    m_loaded = TRUE;
    return TRUE;
}

void CFontMapInfo::LoadFromFont(CDC& dc, const char* face) {
    FONTSIGNATURE signature{};
    HFONT font = CreateFontA(10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_TT_ONLY_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, face);
    std::vector<BYTE> held;
    if (font) {
        HGDIOBJ previous = SelectObject(dc.GetSafeHdc(), font);
        GetTextCharsetInfo(dc.GetSafeHdc(), &signature, 0);
        // Called without a buffer, the function returns the number of bytes needed; the second
        // call fills the vector.
        if (const DWORD size = GetFontUnicodeRanges(dc.GetSafeHdc(), nullptr)) {
            held.resize(size);
            GetFontUnicodeRanges(dc.GetSafeHdc(), reinterpret_cast<GLYPHSET*>(held.data()));
        }
        // The font has to leave the device context before DeleteObject, which does not delete a
        // font that is still selected.
        if (previous)
            SelectObject(dc.GetSafeHdc(), previous);
        DeleteObject(font);
    }
    m_signature = CFontSignature();
    for (int i = 0; i < 4; ++i)
        m_signature.m_subsetWords[i] = signature.fsUsb[i];
    if (!held.empty())
        AddRangesHeld(*reinterpret_cast<const GLYPHSET*>(held.data()));
    m_loaded = TRUE;
}

void CFontMapInfo::AddRangesHeld(const GLYPHSET& set) {
    // A subset bit can be missing where the face holds the characters: today's fonts
    // give some bits other meanings (the one for the Arabic letters from U+0653 is never
    // set), so the face's character map also decides. A range counts as held when the
    // map has at least three quarters of its characters.
    for (int range = 128; range < 256; ++range) {
        if (m_signature.HasRange(range))
            continue;
        WCHAR first = 0;
        WCHAR last = 0;
        CUnicodeManager::GetUsbRangeExtent(range, first, last);
        if (last < first || (first == 0 && last == 0))
            continue;
        // Adds up the overlap of each run with the extent: a run from U+0650 to U+066F against
        // U+0600 to U+065F gives 0x065F - 0x0650 + 1 = 16. A run outside the extent gives zero or
        // less and counts as 0.
        long held = 0;
        for (DWORD r = 0; r < set.cRanges; ++r) {
            const long low = set.ranges[r].wcLow;
            const long high = low + set.ranges[r].cGlyphs - 1;
            held += std::max(0L, std::min<long>(high, last) - std::max<long>(low, first) + 1);
        }
        const long size = static_cast<long>(last) - first + 1;
        // For an extent of 256 characters the limit is 192, as 192 * 4 = 256 * 3. Range 170 would
        // then set bit 42, which is bit 10 of word 1.
        if (held * 4 >= size * 3) {
            const int bit = range - 128;
            m_signature.m_subsetWords[bit / 32] |= 1u << (bit % 32);
        }
    }
}
