/*
 * Answers two questions about a font: which ranges it has, held as 128 subset bits in four words
 * plus a word of custom bits, and which codes a character becomes. The Add methods and
 * ApplyStandardMapping fill the maps. Both MapCharacter overloads go through Lookup and append to
 * the caller's string, adding the character itself when no map has it.
 */
#include "tavrel/FontSignature.h"

#include "text/TamilGlyphCodes.h"

IMPLEMENT_DYNAMIC(CFontSignature, CObject)

CFontSignature::CFontSignature() : m_subsetWords{0, 0, 0, 0}, m_customBits(0) {}

CFontSignature::~CFontSignature() = default;

BOOL CFontSignature::HasRange(int rangeNumber) const {
    // Numbers below 128 name no subset bit; they would index in front of the words.
    if (rangeNumber < 128)
        return FALSE;
    // Range 200 is bit 72, so bit 8 of word 2. From 256 on, the number modulo 32 picks a custom
    // bit: 257 is bit 1.
    if (rangeNumber < 256) {
        int bit = rangeNumber - 128;
        return (m_subsetWords[bit / 32] >> (bit % 32)) & 1;
    }
    return (m_customBits & (1u << (rangeNumber % 32))) != 0;
}

BOOL CFontSignature::Covers(const CFontSignature& other) const {
    for (int i = 0; i < 4; ++i)
        if (other.m_subsetWords[i] & ~m_subsetWords[i])
            return FALSE;
    return (other.m_customBits & ~m_customBits) == 0;
}

// Tries multimaps, then mappings, then zones from the last added to the first, so the later of two
// overlapping zones wins. A returned pointer leads into m_multimaps and leaves single untouched;
// null means that single holds the answer.
const StringW* CFontSignature::Lookup(WCHAR ch, WCHAR& single) const {
    if (auto multimap = m_multimaps.find(ch); multimap != m_multimaps.end())
        return &multimap->second;
    if (auto mapping = m_mappings.find(ch); mapping != m_mappings.end()) {
        single = mapping->second;
        return nullptr;
    }
    for (auto zone = m_zones.rbegin(); zone != m_zones.rend(); ++zone)
        if (zone->first <= ch && ch <= zone->last) {
            // With an offset of 0xE200, 0xE241 becomes 0x41.
            single = static_cast<WCHAR>(ch - zone->offset);
            return nullptr;
        }
    single = ch;
    return nullptr;
}

void CFontSignature::MapCharacter(WCHAR ch, StringW& out) const {
    WCHAR single = 0;
    if (const StringW* sequence = Lookup(ch, single))
        out += *sequence;
    else
        out += single;
}

void CFontSignature::MapCharacter(WCHAR ch, std::u16string& out) const {
    WCHAR single = 0;
    if (const StringW* sequence = Lookup(ch, single))
        out.append(static_cast<const WCHAR*>(*sequence),
                   static_cast<size_t>(sequence->GetLength()));
    else
        out += single;
}

void CFontSignature::AddZone(WCHAR first, WCHAR last, WCHAR offset) {
    m_zones.push_back({first, last, offset});
}

void CFontSignature::AddMapping(WCHAR ch, WCHAR code) {
    m_mappings[ch] = code;
}

void CFontSignature::AddMultimap(WCHAR ch, const StringW& sequence) {
    m_multimaps[ch] = StringW(static_cast<const WCHAR*>(sequence), sequence.GetLength());
}

void CFontSignature::ApplyStandardMapping() {
    // The whole word must equal one of these constants; another value adds no map.
    switch (m_customBits) {
        case CustomDevanagari:
            AddZone(0xE000, 0xE0FF, 0xE000);
            break;
        case CustomBengali:
            AddZone(0xE100, 0xE1FF, 0xE100);
            break;
        case CustomTamil:
            AddZone(0xE200, 0xE2FF, 0xE200);
            // These mappings win over the zone just added, since Lookup asks m_mappings first.
            for (const auto& glyph : kTamilSpecialGlyphs)
                AddMapping(glyph.glyph, glyph.code);
            break;
        case CustomUrdu:
            AddZone(0xE300, 0xE3FF, 0xE300);
            break;
        default:
            break;
    }
}

void CFontSignature::SetFromLocaleSignature(const LOCALESIGNATURE& signature) {
    for (int i = 0; i < 4; ++i)
        m_subsetWords[i] = signature.lsUsb[i];
    m_customBits = 0;
    m_mappings.clear();
    m_zones.clear();
}
