/*
 * Checks which faces the font manager accepts, where a font's signature comes from, which face of
 * a descriptor serves a locale, and how characters map to numbered Unicode ranges. The manager is
 * shared by the whole process and enumerates the fonts once. Tests that need another font
 * configuration or registry therefore pass settings as environment variables to a separate
 * program, run by Probe, and compare its one-line answer.
 */
#include "tavrel/UnicodeManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "support/RegistryFolder.h"
#include "platform/HostSettings.h"
#include "support/TempFolder.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/FontSignature.h"
#include "tavrel/RegistryKey.h"

namespace {

// The probe's answer in a fresh process over that environment.
std::string Probe(const std::string& arguments, const std::string& environment = "") {
    // The shell takes NAME='value' words before a command as that process's environment, so this
    // process keeps its own settings. Arguments go in unescaped: callers quote names with spaces
    // themselves.
    std::string command = environment + " '" + FONTS_PROBE + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    // Zero-filled, so a probe that cannot be started or prints nothing yields an empty string. One
    // line of at most 255 characters is read.
    char line[256] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe))
        line[0] = 0;
    if (pipe)
        pclose(pipe);
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The order matters to the callers: when no face fits the locale, they expect the first one back.
CFontDescriptor Faces(std::initializer_list<const char*> faces) {
    CFontDescriptor font;
    font.SetSize(15);
    for (const char* face : faces)
        font.AddFont(face);
    return font;
}

// Writes the mapping that a probe process reads later, so the caller creates its RegistryFolder
// first and passes that folder's path to the probe.
void DescribeLohitInTheRegistry() {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE,
               "Software\\Brevant\\Unicode Support\\Font Mapping\\Lohit Devanagari");
    BYTE usb[16] = {};
    // Byte 7, bit 4 is 7 * 8 + 4 = 60. In little-endian 32-bit words that is bit 28 of the second
    // word, the 10000000 in the probe's answer.
    usb[7] = 0x10; // bit 60, the private-use area
    key.SetValue("USB Signature", usb, sizeof usb);
    key.SetValue("Custom Signature", 1u);
}

TEST(UnicodeManager, InstalledTrueTypeFaces) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    EXPECT_EQ(CUnicodeManager::Initialise(0), manager);
    EXPECT_EQ(CUnicodeManager::GetObjectA(), manager);
    EXPECT_TRUE(manager->IsFontValid("Arial"));
    EXPECT_TRUE(manager->IsFontValid("aRiAl"));
    EXPECT_TRUE(manager->IsFontValid("LOHIT DEVANAGARI"));
    // Matched by fontconfig to another family, but not bound to it strongly.
    EXPECT_FALSE(manager->IsFontValid("Tahoma"));
    // Installed only as a raster face.
    EXPECT_FALSE(manager->IsFontValid("Ravlin Raster"));
    EXPECT_EQ(manager->GetFontMapInfo("Tahoma"), nullptr);

    // GetNextFont moves the position on until it is null, so the loop has no step of its own. A
    // failed insert means a name was listed twice.
    std::set<std::string> names;
    for (POSITION position = manager->GetFirstFontPosition(); position;)
        EXPECT_TRUE(names.insert(std::string(manager->GetNextFont(position))).second);
    EXPECT_TRUE(names.count("Arial")); // as enumerated, not upper-cased
    EXPECT_TRUE(names.count("Liberation Sans"));
    EXPECT_FALSE(names.count("ARIAL"));

    CFontMapInfo* arial = manager->GetFontMapInfo("ARIAL");
    ASSERT_NE(arial, nullptr);
    EXPECT_TRUE(arial->IsLoaded());
    EXPECT_STREQ(arial->GetFaceName(), "Arial");
    CFontSignature signature;
    arial->GetSignature(signature);
    // A range number is 128 plus the Unicode subset bit: bit 0 is Basic Latin, bit 15 Devanagari.
    EXPECT_TRUE(signature.HasRange(128));
    EXPECT_FALSE(signature.HasRange(128 + 15));
    EXPECT_EQ(manager->GetFontMapInfo("arial"), arial);
}

TEST(UnicodeManager, InitialiseEnumeratesOnce) {
    CUnicodeManager* manager = CUnicodeManager::Initialise(0);
    TempFolder folder;
    TempFolder::WriteText(folder / "empty.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                     (folder / "none") + "</dir></fontconfig>\n");
    SetFontConfigurationFile((folder / "empty.conf").c_str());
    EXPECT_NO_THROW(CUnicodeManager::Initialise(0)); // would find no face at all
    // Put back here because later tests share this process.
    SetFontConfigurationFile(nullptr);
    EXPECT_TRUE(manager->IsFontValid("Arial"));
}

TEST(UnicodeManager, FreshProcesses) {
    TempFolder folder;
    TempFolder::WriteText(folder / "empty.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                     (folder / "none") + "</dir><cachedir>" +
                                                     (folder / "cache") +
                                                     "</cachedir></fontconfig>\n");
    EXPECT_EQ(Probe("initialise", "RAVLIN_FONT_CONFIG='" + (folder / "empty.conf") + "'"),
              "memory exception");
    std::string faces = Probe("initialise");
    EXPECT_EQ(faces.rfind("faces ", 0), 0u);
    EXPECT_EQ(faces, "faces 9"); // the test configuration's TrueType names
}

// Locale 513 asks for subset bit 60 and custom value 1, just what the registry entry gives Lohit,
// so it wins although Arial comes first. With the key refused the custom value is 0, neither face
// covers the locale, and the first one, Arial, is returned.
TEST(UnicodeManager, RegistryMappingOrTheFontsOwn) {
    RegistryFolder registry;
    DescribeLohitInTheRegistry();
    std::string environment = "RAVLIN_REGISTRY_DIR='" + registry.Path() + "'";
    EXPECT_EQ(Probe("signature 'Lohit Devanagari'", environment),
              "00000000 10000000 00000000 00000000 1");
    EXPECT_EQ(Probe("locale 513 Arial 'Lohit Devanagari'", environment), "Lohit Devanagari");

    // A user who may not write the machine's settings cannot open the key as asked:
    // the font's own signature is used.
    std::string readOnly = environment + " RAVLIN_REGISTRY_READONLY=HKEY_LOCAL_MACHINE";
    std::string own = Probe("signature 'Lohit Devanagari'", readOnly);
    EXPECT_NE(own, "00000000 10000000 00000000 00000000 1");
    EXPECT_EQ(own.substr(own.size() - 2), " 0");
    EXPECT_EQ(Probe("locale 513 Arial 'Lohit Devanagari'", readOnly), "Arial");
}

// 0x0439 is Hindi and 0x0409 US English. A descriptor without faces must give an empty string, not
// null; EXPECT_STREQ tells the two apart.
TEST(UnicodeManager, FaceForALocale) {
    CUnicodeManager::Initialise(0);
    struct Case {
        CFontDescriptor font;
        WORD locale;
        const char* expected;
    } cases[] = {
        {Faces({"Arial", "Lohit Devanagari"}), 0x0439, "Lohit Devanagari"},
        {Faces({"Arial", "Lohit Devanagari"}), 0x0409, "Arial"},
        {Faces({"Tahoma", "Lohit Devanagari"}), 0x0439, "Tahoma"}, // not installed: first
        {Faces({"Arial", "Courier New"}), 0x0439, "Arial"},        // none covers: first
        {Faces({"Arial", "Lohit Devanagari"}), 513, "Arial"},      // no display font described
        {Faces({"Lohit Devanagari", "Arial"}), 515, "Lohit Devanagari"},
        {Faces({}), 0x0439, ""},
        {Faces({}), 513, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.font.GetFontForLocale(c.locale), c.expected)
            << c.font.GetCombinedString() << c.locale;
}

TEST(UnicodeManager, LocaleSignatures) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    CFontSignature signature;
    // A stale bit in a word that locale 513 leaves empty shows that the call replaces the
    // signature instead of adding to it.
    signature.m_subsetWords[2] = 7;
    manager->GetLocaleFontSignature(513, signature);
    EXPECT_EQ(signature.m_subsetWords[0], 0u);
    EXPECT_EQ(signature.m_subsetWords[1], 1u << 28);
    EXPECT_EQ(signature.m_subsetWords[2], 0u);
    EXPECT_EQ(signature.m_customBits, 1u);
    for (WORD own : {514, 517, 519}) {
        manager->GetLocaleFontSignature(own, signature);
        EXPECT_EQ(signature.m_customBits, own == 514 ? 2u : own == 517 ? 4u : 8u);
    }
    CFontSignature before;
    before.m_subsetWords[3] = 5;
    before.m_customBits = 2;
    for (WORD other : {515, 516, 518}) {
        // A fresh copy for each locale, so that every call starts from the same bits.
        CFontSignature unchanged(before);
        manager->GetLocaleFontSignature(other, unchanged);
        EXPECT_EQ(unchanged.m_subsetWords[3], 5u);
        EXPECT_EQ(unchanged.m_customBits, 2u);
    }
    // The signature still holds custom value 8 from locale 519, so the 0 below proves it was
    // cleared. Bits 13 and 14 are the ranges 141 and 142 of the next test.
    manager->GetLocaleFontSignature(0x0420, signature);
    EXPECT_EQ(signature.m_subsetWords[0], 1u << 13 | 1u << 14);
    EXPECT_EQ(signature.m_customBits, 0u);
    manager->GetLocaleFontSignature(0x0400, signature); // no such language: no bits
    EXPECT_EQ(signature.m_subsetWords[0], 0u);
}

// 128 is also the answer for characters outside the known ranges, such as 0x0500. From 0xE000 to
// 0xE3FF the high byte picks the range: 0xE1FF gives 256 + 1 = 257, while 0xE400 is back at 128.
// Complex is a separate property: 0x0E00 has its own range, 152, yet is not complex.
TEST(UnicodeManager, RangeNumbers) {
    struct Case {
        WCHAR ch;
        int range;
        bool complex;
    } cases[] = {
        {u'A', 128, false},   {0x0627, 141, true},  {0x0591, 140, true},  {0x05D0, 139, true},
        {0x0653, 142, true},  {0x0D00, 151, true},  {0x0E00, 152, false}, {0xE005, 256, true},
        {0xE1FF, 257, true},  {0xE200, 258, true},  {0xE301, 259, true},  {0xE400, 128, false},
        {0xF000, 128, false}, {0x0010, 128, false}, {0x20D0, 162, true},  {0xFB50, 191, true},
        {0xFE70, 195, true},  {0xFFFE, 128, false}, {0x0500, 128, false}, {0xF900, 189, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUnicodeManager::GetCharacterUsbRangeNumber(c.ch), c.range)
            << std::hex << static_cast<int>(c.ch);
        EXPECT_EQ(CUnicodeManager::IsCharInComplexScript(c.ch) != 0, c.complex)
            << std::hex << static_cast<int>(c.ch);
    }
    EXPECT_EQ(CUnicodeManager::GCURN_Special(0xE0FF), 256);
    EXPECT_EQ(CUnicodeManager::GCURN_Special(u'A'), 128);
    EXPECT_EQ(CUnicodeManager::GCURN_Special(0xF8FF), 128);

    // Starting values that differ from the expected ones show that both ends are written. The end
    // 0x0652 agrees with the table, where 0x0653 already belongs to range 142.
    WCHAR first = 1, last = 1;
    CUnicodeManager::GetUsbRangeExtent(141, first, last);
    EXPECT_EQ(first, 0x0600);
    EXPECT_EQ(last, 0x0652);
    CUnicodeManager::GetUsbRangeExtent(197, first, last);
    EXPECT_EQ(first, 0xFFF0);
    EXPECT_EQ(last, 0xFFFD);
    CUnicodeManager::GetUsbRangeExtent(198, first, last); // outside: unchanged
    EXPECT_EQ(first, 0xFFF0);
}

} // namespace
