/*
 * Checks how a font signature answers range questions and turns private display codes into font
 * positions, and how CFontMapInfo builds such a signature. The first tests fill the bits, zones,
 * mappings and multimaps by hand. The fixture tests write values under a face's registry key, load
 * them, and copy the result out with GetSignature. Both kinds look at the outcome mostly through
 * Mapped, which sends one character through MapCharacter. The last tests need a memory device
 * context, because there the signature comes from the font itself.
 */
#include "tavrel/FontSignature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RegistryFolder.h"
#include "tavrel/RegistryKey.h"

namespace {

// What both forms of MapCharacter append (checked to be the same).
std::u16string Mapped(const CFontSignature& signature, WCHAR ch) {
    StringW out;
    signature.MapCharacter(ch, out);
    // The length is passed along instead of relying on a terminator, so a mapping that yields
    // U+0000 would still show up in the comparison.
    const std::u16string mapped(static_cast<const WCHAR*>(out),
                                static_cast<size_t>(out.GetLength()));
    // The string starts out non-empty, so a form that assigned instead of appending would lose the
    // "<" and fail the comparison.
    std::u16string appended = u"<";
    signature.MapCharacter(ch, appended);
    EXPECT_EQ(appended, u"<" + mapped) << static_cast<int>(ch);
    return mapped;
}

// Sets the bits alone. A test that wants the zones belonging to them calls ApplyStandardMapping
// afterwards.
CFontSignature WithCustom(DWORD custom) {
    CFontSignature signature;
    signature.m_customBits = custom;
    return signature;
}

TEST(FontSignature, RangesAndCovering) {
    CFontSignature signature;
    signature.m_subsetWords[0] = 1;        // Basic Latin, range 128
    // Range numbers run on from word to word: 188 - 128 = 60, which is bit 28 of word 1.
    signature.m_subsetWords[1] = 1u << 28; // private use, range 188
    signature.m_customBits = CFontSignature::CustomDevanagari;
    EXPECT_TRUE(signature.HasRange(128));
    EXPECT_FALSE(signature.HasRange(129));
    EXPECT_TRUE(signature.HasRange(188));
    // The four subset words end at range 255, so 256 is answered from m_customBits.
    EXPECT_TRUE(signature.HasRange(256));
    EXPECT_FALSE(signature.HasRange(257));
    // Below 128 no subset bit is named.
    EXPECT_FALSE(signature.HasRange(127));
    // Zero and negative numbers must give a plain no, not a word index or a shift count.
    EXPECT_FALSE(signature.HasRange(0));
    EXPECT_FALSE(signature.HasRange(-1000));

    CFontSignature none;
    // An empty request is covered by whatever signature is asked, even by an empty one.
    EXPECT_TRUE(signature.Covers(none));
    EXPECT_TRUE(none.Covers(none));
    CFontSignature wanted;
    wanted.m_subsetWords[1] = 1u << 28;
    wanted.m_customBits = CFontSignature::CustomDevanagari;
    EXPECT_TRUE(signature.Covers(wanted));
    // One missing custom bit is enough to fail, although the subset words still match.
    wanted.m_customBits |= CFontSignature::CustomBengali;
    EXPECT_FALSE(signature.Covers(wanted));
    EXPECT_FALSE(none.Covers(signature));
}

// For one character a multimap beats a mapping, and a mapping beats a zone. Between overlapping
// zones the later one wins, and a second mapping or multimap for the same character takes the
// place of the first.
TEST(FontSignature, MappingPrecedence) {
    CFontSignature signature;
    // The third argument is subtracted from the character: 0x0110 - 0x0100 gives 0x0010.
    signature.AddZone(0x0100, 0x01FF, 0x0100);
    signature.AddZone(0x0180, 0x01FF, 0x0080); // added later: wins where both hold
    signature.AddMapping(0x0105, 0x0041);
    signature.AddMultimap(0x0105, StringW(u"xy"));
    signature.AddMapping(0x0106, 0x0042);
    signature.AddMapping(0x0106, 0x0043); // replaces
    signature.AddMultimap(0x0107, StringW(u"a"));
    signature.AddMultimap(0x0107, StringW(u"bc")); // replaces
    // 0x0105 lies in the first zone and also has a mapping to A, so this result shows the multimap
    // going before both.
    EXPECT_EQ(Mapped(signature, 0x0105), u"xy");
    EXPECT_EQ(Mapped(signature, 0x0106), u"C");
    EXPECT_EQ(Mapped(signature, 0x0107), u"bc");
    EXPECT_EQ(Mapped(signature, 0x0110), u"\x0010");
    // The second zone gives 0x0190 - 0x0080 = 0x0110; the first would have given 0x0090.
    EXPECT_EQ(Mapped(signature, 0x0190), u"\x0110");
    EXPECT_EQ(Mapped(signature, 0x0041), u"A");

    // Copies own their strings.
    CFontSignature copy(signature);
    // Clearing the original shows that the copy does not lean on its strings, and that assignment
    // drops the old mappings.
    signature = CFontSignature();
    EXPECT_EQ(Mapped(copy, 0x0105), u"xy");
    EXPECT_EQ(Mapped(signature, 0x0105), u"\x0105");
}

// The Tamil block E200 to E2FF maps to its low byte, except that some codes from E280 to E29F give
// the Windows-1252 character of that byte: E282 becomes U+201A. E280 and E29D keep the plain byte.
TEST(FontSignature, StandardMappingOfTheCustomBits) {
    CFontSignature tamil = WithCustom(CFontSignature::CustomTamil);
    tamil.ApplyStandardMapping();
    EXPECT_EQ(Mapped(tamil, 0xE205), u"\x0005");
    EXPECT_EQ(Mapped(tamil, 0xE282), u"\x201A");
    EXPECT_EQ(Mapped(tamil, 0xE29F), u"\x0178");
    EXPECT_EQ(Mapped(tamil, 0xE280), u"\x0080");
    EXPECT_EQ(Mapped(tamil, 0xE29D), u"\x009D");

    struct Case {
        DWORD custom;
        WCHAR in;
        char16_t out;
    } cases[] = {
        {1, 0xE0FF, 0x00FF},
        {2, 0xE141, 0x0041},
        {8, 0xE301, 0x0001},
        {3, 0xE001, 0xE001}, // no single block: nothing
    };
    // Bits 1, 2 and 8 pick the blocks at E000, E100 and E300, so with bit 2 E141 becomes 0x0041.
    // The value 3 sets two bits at once and gets no mapping.
    for (const Case& c : cases) {
        CFontSignature signature = WithCustom(c.custom);
        signature.ApplyStandardMapping();
        EXPECT_EQ(Mapped(signature, c.in), std::u16string(1, c.out)) << c.custom;
    }
}

TEST(FontSignature, LocaleSignatureReplacesBitsMappingsAndZones) {
    CFontSignature signature = WithCustom(CFontSignature::CustomTamil);
    signature.ApplyStandardMapping();
    signature.AddMultimap(0x0041, StringW(u"zz"));
    // The first four numbers become the subset words. The structure has no place for custom bits,
    // which is why m_customBits drops to 0.
    LOCALESIGNATURE locale{{1, 2, 3, 4}, {5, 6}, {7, 8}};
    signature.SetFromLocaleSignature(locale);
    EXPECT_EQ(signature.m_subsetWords[3], 4u);
    EXPECT_EQ(signature.m_customBits, 0u);
    // With the standard mapping still in place this would be U+201A.
    EXPECT_EQ(Mapped(signature, 0xE282), u"\xE282");
    EXPECT_EQ(Mapped(signature, 0x0041), u"zz"); // multimaps stay
}

// "Font Mapping" keys of the machine's registry.
class FontMapInfoRegistry : public ::testing::Test {
protected:
    // Creates the face's key in the shared m_key and returns a reference to it, so a second call
    // also changes what an earlier reference stands for.
    CRegistryKey& Face(const char* face) {
        m_key.Create(
            HKEY_LOCAL_MACHINE,
            (std::string("Software\\Brevant\\Unicode Support\\Font Mapping\\") + face).c_str());
        return m_key;
    }
    // The byte count is left to the caller, so a test can store a signature of the wrong size.
    static void SetUsb(CRegistryKey& key, std::vector<BYTE> bytes) {
        key.SetValue("USB Signature", bytes.data(), static_cast<DWORD>(bytes.size()));
    }

    // Declared before m_key, so it is constructed first and destroyed after the key.
    RegistryFolder m_registry;
    CRegistryKey m_key;
};

TEST_F(FontMapInfoRegistry, SignatureAndStandardMapping) {
    CRegistryKey& key = Face("Display");
    // The 16 bytes are four little-endian words: byte 7, 0x10, becomes the top byte of word 1,
    // 0x10000000, and byte 15 becomes the top byte of word 3.
    SetUsb(key, {0x01, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x80});
    // No "Advanced Mapping" value is written here, so the custom bit brings in the standard
    // mapping.
    key.SetValue("Custom Signature", 4u);
    CFontMapInfo info("Display");
    EXPECT_TRUE(info.LoadFromRegistry("Display"));
    EXPECT_TRUE(info.IsLoaded());
    CFontSignature signature;
    info.GetSignature(signature);
    EXPECT_EQ(signature.m_subsetWords[0], 1u);
    EXPECT_EQ(signature.m_subsetWords[1], 0x10000000u);
    EXPECT_EQ(signature.m_subsetWords[3], 0x80000000u);
    EXPECT_EQ(signature.m_customBits, 4u);
    EXPECT_EQ(Mapped(signature, 0xE205), u"\x0005");
    EXPECT_EQ(Mapped(signature, 0xE282), u"\x201A");
}

TEST_F(FontMapInfoRegistry, AdvancedMapping) {
    CRegistryKey& key = Face("Advanced");
    SetUsb(key, std::vector<BYTE>(16, 0));
    key.SetValue("Custom Signature", 4u);
    key.SetValue("Advanced Mapping", 1u);
    key.SetValue("Zone Count", 3u);
    key.SetValue("Zone 1 First", 0x1E200u); // low 16 bits
    key.SetValue("Zone 1 Last", 0xE27Fu);
    key.SetValue("Zone 1 Offset", 0xE200u);
    // Had this zone been taken, it would win as the later one and E205 would give U+0105.
    key.SetValue("Zone 2 First", 0xE200u); // no Last: left out
    key.SetValue("Zone 2 Offset", 0xE100u);
    key.SetValue("Mapping Count", 2u);
    // The high half is the character and the low half its replacement, E290 to 0041. Mapping 1
    // does not exist, which must not end the reading.
    key.SetValue("Mapping 2", 0xE2900041u);
    key.SetValue("Multimap Count", 3u);
    key.SetValue("Multimap 1 From", 0xE291u);
    key.SetValue("Multimap 1 Ch 1", 0x0061u);
    key.SetValue("Multimap 1 Ch 2", 0x0062u);
    key.SetValue("Multimap 1 Ch 4", 0x0064u); // after a gap: not read
    key.SetValue("Multimap 2 From", 0xE292u); // no Ch 1: left out
    key.SetValue("Multimap 2 Ch 2", 0x0062u);
    CFontMapInfo info("Advanced");
    EXPECT_TRUE(info.LoadFromRegistry("Advanced"));
    CFontSignature signature;
    info.GetSignature(signature);
    EXPECT_EQ(Mapped(signature, 0xE205), u"\x0005");
    EXPECT_EQ(Mapped(signature, 0xE282), u"\xE282"); // no standard mapping
    EXPECT_EQ(Mapped(signature, 0xE290), u"A");
    EXPECT_EQ(Mapped(signature, 0xE291), u"ab");
    EXPECT_EQ(Mapped(signature, 0xE292), u"\xE292");
}

// Counting up to 0xFFFFFFFF would take billions of registry lookups. Stopping at the first missing
// number would be wrong too, because Mapping 3 has to be found without 1 and 2.
TEST_F(FontMapInfoRegistry, CorruptCountsStopAtTheValuesThatExist) {
    CRegistryKey& key = Face("Corrupt");
    SetUsb(key, std::vector<BYTE>(16, 0));
    key.SetValue("Custom Signature", 0u);
    key.SetValue("Advanced Mapping", 1u);
    key.SetValue("Zone Count", 0xFFFFFFFFu);
    key.SetValue("Mapping Count", 0xFFFFFFFFu);
    key.SetValue("Multimap Count", 0xFFFFFFFFu);
    key.SetValue("Mapping 3", 0x00410042u);
    CFontMapInfo info("Corrupt");
    EXPECT_TRUE(info.LoadFromRegistry("Corrupt")); // returns at once
    CFontSignature signature;
    info.GetSignature(signature);
    // Mapping 3 turns 0x0041 into 0x0042. A count taken as -1 would have read nothing and left A.
    EXPECT_EQ(Mapped(signature, 0x0041), u"B");
}

TEST_F(FontMapInfoRegistry, IncompleteKeysAreRefused) {
    CFontMapInfo info("Short");
    EXPECT_FALSE(info.LoadFromRegistry("Short")); // no key
    CRegistryKey& key = Face("Short");
    // The first refusal with a key present is for the signature's length, 12 bytes instead of 16.
    SetUsb(key, std::vector<BYTE>(12, 0xFF));
    key.SetValue("Custom Signature", 1u);
    EXPECT_FALSE(info.LoadFromRegistry("Short"));
    SetUsb(key, std::vector<BYTE>(16, 0));
    // Now the length is right, but the custom signature is a string instead of a number.
    key.SetValue("Custom Signature", "1");
    EXPECT_FALSE(info.LoadFromRegistry("Short"));
    EXPECT_FALSE(info.IsLoaded());
}

TEST_F(FontMapInfoRegistry, LoadFallsBackToTheFont) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CRegistryKey& key = Face("Arial");
    SetUsb(key, std::vector<BYTE>(12, 0xFF)); // 12 bytes: the font's own signature
    key.SetValue("Custom Signature", 1u);
    CFontMapInfo arial("Arial");
    arial.Load(dc);
    EXPECT_TRUE(arial.IsLoaded());
    CFontSignature signature;
    arial.GetSignature(signature);
    EXPECT_TRUE(signature.HasRange(128));
    // The 0xFF bytes of the key would have set this range, so a no proves that they were passed
    // over.
    EXPECT_FALSE(signature.HasRange(128 + 15));
    EXPECT_EQ(signature.m_customBits, 0u);

    CFontMapInfo lohit("Lohit Devanagari");
    lohit.Load(dc);
    // The signature filled from Arial is used again, so GetSignature has to replace the bits it
    // finds there.
    lohit.GetSignature(signature);
    EXPECT_TRUE(signature.HasRange(128 + 15));
}

// Loads straight from the font, without the registry. The rows expecting false guard against the
// character map being read too generously.
TEST(FontMapInfo, RangesHeldByTheCharacterMapCountWithoutTheirBit) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    struct Case {
        const char* face;
        int range;
        bool held;
    } cases[] = {
        // Its OS/2 table leaves the bit of U+0653 to U+06FF clear; its map holds them all.
        {"Noto Sans Arabic", 128 + 14, true},
        {"Noto Sans Arabic", 128 + 13, true},
        {"Noto Sans Arabic", 128 + 11, false}, // Hebrew
        {"Arial", 128 + 14, false},
        {"Arial", 128, true},
    };
    for (const Case& c : cases) {
        CFontMapInfo info(c.face);
        info.LoadFromFont(dc, c.face);
        CFontSignature signature;
        info.GetSignature(signature);
        EXPECT_EQ(signature.HasRange(c.range) != 0, c.held) << c.face << " " << c.range;
    }
}

} // namespace
