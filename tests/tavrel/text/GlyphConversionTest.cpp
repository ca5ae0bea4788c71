/*
 * Runs whole texts through CUnicodeManager::ConvertToGlyphs, which hands stretches of Indic and
 * Arabic letters to shaping and copies other characters unchanged. Convert takes hex codes and
 * returns the glyphs, again as hex, with the source index of each glyph. The manager is one shared
 * object, so the complex language setting outlives the call that changes it and must be put back.
 * The last test covers the way from a display glyph to its position in the font.
 */
#include "tavrel/RegistryKey.h"
#include "tavrel/Shapers.h"
#include "tavrel/UnicodeManager.h"

#include "support/RegistryFolder.h"
#include "tavrel/text/support/GlyphCases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace glyph_cases;

struct Converted {
    std::string glyphs;
    std::vector<int> sources;
};

// A length of -1 converts up to the terminating zero. The sources run parallel to the glyphs and
// hold positions in the text.
Converted Convert(const std::string& text, int length = -1) {
    const std::u16string units = Codes(text);
    const Text buffer(units);
    StringW out;
    CArray<int, int> sources;
    CUnicodeManager::GetObjectA()->ConvertToGlyphs(buffer.Get(), length, out, sources);
    // The plain form gives the same glyphs.
    StringW plain;
    CUnicodeManager::GetObjectA()->ConvertToGlyphs(buffer.Get(), length, plain);
    EXPECT_EQ(Hex(ToU16(plain)), Hex(ToU16(out)));
    return {Hex(ToU16(out)), std::vector<int>(sources.begin(), sources.end())};
}

TEST(GlyphConversion, KeepsLatinControlCharactersAndDisplayGlyphs) {
    const Converted c = Convert("0041 0062 F001 F3FF E045 E301 0010 0663");
    EXPECT_EQ(c.glyphs, "0041 0062 F001 F3FF E045 E301 0010 0663");
    EXPECT_EQ(c.sources, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(GlyphConversion, ShapesEachScriptAroundTheRest) {
    // Devanagari, Latin, Arabic, Bengali, Tamil.
    const Converted c =
        Convert("0915 094D 0937 093F 0020 0041 0020 0628 0628 0020 0995 09BF 0B95 0BCD");
    // The Arabic is taken in display order: the beh stored first gets the final form FE90, the
    // next one the initial form FE91.
    EXPECT_EQ(c.glyphs, "E0CA E043 E0B9 E0C9 0020 0041 0020 FE90 FE91 0020 E177 E14B E19A E282");
    // A syllable's glyphs all take its first character.
    EXPECT_EQ(c.sources, (std::vector<int>{0, 0, 0, 0, 4, 5, 6, 7, 8, 9, 10, 10, 10, 12}));
}

TEST(GlyphConversion, WorkedCases) {
    EXPECT_EQ(Convert("09B8 09CD 0995 09CD 09B0 0020").glyphs, "E16D E126 E119 0020");
    EXPECT_EQ(Convert("0932 094D 0930").glyphs, "E0B1 E0C9 E0C2 E0AE E0FA");
    EXPECT_EQ(Convert("0631 06D5 064E 0645").glyphs, "FEAD 06D5 064E FEE1");
}

TEST(GlyphConversion, ALengthEndsWhatIsConsumedNotWhatIsRead) {
    // FE90 is the joined form; a beh read alone would be FE8F. So the second letter was looked at,
    // though not consumed.
    EXPECT_EQ(Convert("0628 0628", 1).glyphs, "FE90");
    EXPECT_EQ(Convert("0B95 0BCD 0BB7 0BCA", 2).glyphs, "E282");
    EXPECT_EQ(Convert("0B95 0BCD 0BB7 0BCA", 3).glyphs, "E2FE");
    EXPECT_EQ(Convert("0915 094D 0915", 2).glyphs, "E045 E0C2 E0F2");
    // Zero converts nothing and is not taken for "up to the zero".
    EXPECT_EQ(Convert("0915 094D 0915", 0).glyphs, "");
    // Two slices draw each character once.
    const std::u16string units = Codes("0915 094D 0937 093F 0041");
    const Text text(units);
    StringW first, second;
    CUnicodeManager::GetObjectA()->ConvertToGlyphs(text.Get(), 2, first);
    // The second slice starts inside the syllable. Its sign 093F still moves before 0937, and
    // nothing from the first slice is repeated.
    CUnicodeManager::GetObjectA()->ConvertToGlyphs(text.Get() + 2, -1, second);
    EXPECT_EQ(Hex(ToU16(first)), "E045 E0C2 E0F2");
    EXPECT_EQ(Hex(ToU16(second)), "E0CA E0B9 E0C9 0041");
}

// Three characters give four glyphs here, so 1500 characters need 2000 places and an output sized
// by the text would be too small.
TEST(GlyphConversion, LongTextsGrowTheOutput) {
    std::string text;
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        text += "0915 093F 0020 ";
        expected += "E0CA E045 E0F2 0020 ";
    }
    // Drops the last space, since Hex puts separators only between codes.
    expected.pop_back();
    EXPECT_EQ(Convert(text).glyphs, expected);
}

// While the setting is on, text is copied as it stands and each source is its own index. The
// setting is also written to the registry.
TEST(GlyphConversion, ComplexLanguageHandlingGivesACopy) {
    RegistryFolder registry;
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    manager->SetWindowsComplexLanguageHandling(1);
    EXPECT_EQ(manager->WindowsComplexLanguageHandlingEnabled(), 1);
    const Converted c = Convert("0915 094D 0937 093F 0628");
    EXPECT_EQ(c.glyphs, "0915 094D 0937 093F 0628");
    EXPECT_EQ(c.sources, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Convert("0915 094D 0937", 2).glyphs, "0915 094D");

    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Unicode Support"));
    // Starts at a value that neither setting stores.
    int stored = -1;
    ASSERT_TRUE(key.GetValue("Windows Complex Language Enabled", stored));
    EXPECT_EQ(stored, 1);

    // Needed for the tests that follow as well, because they share the manager.
    manager->SetWindowsComplexLanguageHandling(0);
    EXPECT_EQ(manager->WindowsComplexLanguageHandlingEnabled(), 0);
    ASSERT_TRUE(key.GetValue("Windows Complex Language Enabled", stored));
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(Convert("0915").glyphs, "E045 E0F2");
}

// Codes from E000 to E3FF give their low byte, apart from E280 to E29F. There E282 gives U+201A,
// and codes such as E280 stay whole, where ApplyStandardMapping gives U+0080.
TEST(GlyphConversion, OldDumbMapSpecialGlyph) {
    struct Row {
        WCHAR glyph;
        WCHAR position;
    };
    const Row rows[] = {
        {0xE041, 0x41},
        {0xE141, 0x41},
        {0xE341, 0x41},
        {0xE205, 0x05},
        {0xE2FF, 0xFF},
        {0xE282, 0x201A},
        {0xE299, 0x2122},
        {0xE29F, 0x0178},
        // Tamil codes of that stretch without a character of their own stay as they are.
        {0xE280, 0xE280},
        {0xE291, 0xE291},
        {0xE29E, 0xE29E},
        {u'A', u'A'},
        {0xF001, 0xF001},
        {0xE400, 0xE400},
        {0x0915, 0x0915},
    };
    // The casts make a failure print numbers instead of characters.
    for (const Row& row : rows)
        EXPECT_EQ(unsigned(CUnicodeManager::OldDumbMapSpecialGlyph(row.glyph)),
                  unsigned(row.position))
            << std::hex << unsigned(row.glyph);
    EXPECT_EQ(unsigned(MapTamilSpecialGlyph(0xE299)), 0x2122u);
    EXPECT_EQ(unsigned(MapTamilSpecialGlyph(0xE291)), 0xE291u);
}

} // namespace
