/*
 * Checks the font side of the GDI layer: which faces an enumeration reports, what signature a
 * selected font yields and how dead or busy handles are refused, with the font signatures of
 * locales and the string-to-object map beside them. Faces and SignatureOf do the shared work: the
 * first gathers an enumeration into a map, the second takes one font from creation to deletion and
 * hands back what was read between. The named faces must be present on the machine that runs the
 * tests. The font configuration is set outside any device context, so the test that replaces it
 * puts it back.
 */
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/LastError.h"
#include "platform/Locale.h"
#include "platform/HostSettings.h"
#include "support/TempFolder.h"

namespace {

// Every face the enumeration reports, with its type.
std::map<std::string, DWORD> Faces(HDC dc, const char* face = nullptr) {
    // The callback captures nothing, so that it converts to the plain function pointer the
    // enumeration takes; the map reaches it through the LPARAM instead. A face reported twice
    // keeps the type of its last report.
    std::map<std::string, DWORD> faces;
    EnumFontsA(
        dc, face,
        [](const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data) {
            (*reinterpret_cast<std::map<std::string, DWORD>*>(data))[font->lfFaceName] = type;
            // Nonzero asks for the next face; zero here would leave the map with a single entry.
            return 1;
        },
        reinterpret_cast<LPARAM>(&faces));
    return faces;
}

// Reads a face's signature through a context of its own. The font has to leave the context before
// it is deleted, because DeleteObject refuses a selected font; putting the previous font back also
// checks that SelectObject answers with the font it replaces.
FONTSIGNATURE SignatureOf(const char* face) {
    FONTSIGNATURE signature{};
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, face);
    EXPECT_NE(font, nullptr) << face;
    HGDIOBJ previous = SelectObject(dc, font);
    EXPECT_NE(previous, nullptr);
    GetTextCharsetInfo(dc, &signature, 0);
    EXPECT_EQ(SelectObject(dc, previous), font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
    return signature;
}

// Finds a bit in an array of 32-bit words: bit 15 is bit 15 of word 0, bit 40 would be bit 8 of
// word 1. The caller keeps bit inside the array, below 128 for fsUsb and below 64 for fsCsb.
bool HasBit(const DWORD* words, int bit) {
    return (words[bit / 32] >> (bit % 32)) & 1;
}

TEST(Gdi, InstalledFacesAreTheSfntFamiliesAndTheNamesBoundStronglyToThem) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    auto faces = Faces(dc.GetSafeHdc());
    for (const char* name :
         {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans",
          "Lohit Devanagari", "Arial", "Times New Roman", "Courier New"}) {
        // The presence check must come first and stop the test: operator[] on the next line would
        // insert a missing name with type 0.
        ASSERT_TRUE(faces.count(name)) << name;
        EXPECT_EQ(faces[name], TRUETYPE_FONTTYPE) << name;
    }
    // Only weakly bound, or not at all: not installed, though a match exists.
    EXPECT_FALSE(faces.count("Tahoma"));
    EXPECT_FALSE(faces.count("Helvetica"));
    ASSERT_TRUE(faces.count("Ravlin Raster"));
    EXPECT_EQ(faces["Ravlin Raster"], RASTER_FONTTYPE);

    // One name, in any letter case.
    auto arial = Faces(dc.GetSafeHdc(), "ARIAL");
    // The name asked for in capitals comes back in the font's own spelling, as the key "Arial".
    ASSERT_EQ(arial.size(), 1u);
    EXPECT_TRUE(arial.count("Arial"));
    EXPECT_TRUE(Faces(dc.GetSafeHdc(), "Tahoma").empty());
}

TEST(Gdi, EnumerationReturnsTheLastAnswerAndStopsAtZero) {
    HDC dc = CreateCompatibleDC(nullptr);
    int calls = 0;
    int answer = EnumFontsA(
        dc, nullptr,
        [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data) {
            // The first call counts to 1 and answers 7, which goes on; the second counts to 2 and
            // answers 0, which stops. At least two faces must therefore be installed.
            return ++*reinterpret_cast<int*>(data) == 2 ? 0 : 7;
        },
        reinterpret_cast<LPARAM>(&calls));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(calls, 2);
    // With nothing to stop it, the enumeration runs out and hands back the callback's last value,
    // 7 rather than a plain 1.
    answer = EnumFontsA(
        dc, "Arial", [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return 7; }, 0);
    EXPECT_EQ(answer, 7);
    DeleteDC(dc);
}

TEST(Gdi, AConfigurationWithoutFontsHasNoFace) {
    TempFolder folder;
    std::string config = folder / "fonts.conf";
    // The font folder named here does not exist, so no face can be found, and the cache goes to
    // the temporary folder with the rest.
    TempFolder::WriteText(config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + folder.Path() +
                                      "/none</dir><cachedir>" + folder.Path() +
                                      "/cache</cachedir></fontconfig>\n");
    SetFontConfigurationFile(config.c_str());
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(
        EnumFontsA(
            dc, nullptr, [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return 1; }, 0),
        0);
    // Null brings the usual configuration back for the tests that follow. The check above is an
    // EXPECT, so its failure still reaches this line. The same context then finds Arial, though it
    // was made while there were no fonts.
    SetFontConfigurationFile(nullptr);
    EXPECT_EQ(
        EnumFontsA(
            dc, "Arial", [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return 1; }, 0),
        1);
    DeleteDC(dc);
}

TEST(Gdi, SignaturesComeFromTheOs2Table) {
    FONTSIGNATURE arial = SignatureOf("Arial");
    EXPECT_TRUE(HasBit(arial.fsUsb, 0));   // Basic Latin
    EXPECT_FALSE(HasBit(arial.fsUsb, 15)); // Devanagari
    EXPECT_TRUE(HasBit(arial.fsCsb, 0));   // Latin 1
    FONTSIGNATURE lohit = SignatureOf("Lohit Devanagari");
    EXPECT_TRUE(HasBit(lohit.fsUsb, 15));

    // A raster face has no OS/2 table: zeros.
    FONTSIGNATURE raster = SignatureOf("Ravlin Raster");
    for (DWORD word : raster.fsUsb)
        EXPECT_EQ(word, 0u);
    // A context's first font has no face.
    FONTSIGNATURE none{{1, 1, 1, 1}, {1, 1}};
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetTextCharsetInfo(dc, &none, 0), ANSI_CHARSET);
    EXPECT_EQ(none.fsUsb[0], 0u);
    EXPECT_EQ(none.fsCsb[0], 0u);
    DeleteDC(dc);
}

TEST(Gdi, HandlesAreChecked) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                             CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
    ASSERT_NE(font, nullptr);
    // Keeps the font the context was made with, which is needed to deselect the new one.
    HGDIOBJ first = SelectObject(dc, font);
    // A selected font is not deleted; once deselected it is.
    EXPECT_FALSE(DeleteObject(font));
    SelectObject(dc, first);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The handle is dead by now, and selecting it must fail and not replace the context's font.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // From here the context is the dead handle: the charset query falls back to DEFAULT_CHARSET,
    // and selecting a font answers null.
    EXPECT_EQ(GetTextCharsetInfo(dc, nullptr, 0), DEFAULT_CHARSET);
    EXPECT_EQ(SelectObject(dc, first), nullptr);
}

TEST(Locale, FontSignaturesOfLanguages) {
    struct Case {
        LCID language;
        DWORD usb0;
    } cases[] = {
        {0x0401, 1u << 13},            // Arabic
        {0x0420, 1u << 13 | 1u << 14}, // Urdu
        {0x0439, 1u << 15},            // Hindi
        {0x0409, 1u << 0},             // English
        {0x0409 | 0x10000, 1u << 0},   // sort bits are ignored
        {0x040D, 1u << 11},            // Hebrew
    };
    for (const Case& c : cases) {
        // Filled with nines, so that a word the call leaves unwritten fails the comparisons with
        // zero.
        LOCALESIGNATURE signature{{9, 9, 9, 9}, {9, 9}, {9, 9}};
        // The size is counted in two-byte characters: the structure is 4 + 2 + 2 DWORDs, 32 bytes,
        // hence 16.
        EXPECT_EQ(GetLocaleInfoW(c.language, LOCALE_FONTSIGNATURE,
                                 reinterpret_cast<LPWSTR>(&signature), 16),
                  16);
        EXPECT_EQ(signature.lsUsb[0], c.usb0) << std::hex << c.language;
        EXPECT_EQ(signature.lsUsb[1] | signature.lsUsb[2] | signature.lsUsb[3], 0u);
        EXPECT_EQ(signature.lsCsbDefault[0] | signature.lsCsbSupported[1], 0u);
    }
    LOCALESIGNATURE signature{};
    auto* data = reinterpret_cast<LPWSTR>(&signature);
    // No buffer and size 0 ask for the size needed; one character less than that, below, fails as
    // a whole.
    EXPECT_EQ(GetLocaleInfoW(0x0401, LOCALE_FONTSIGNATURE, nullptr, 0), 16);
    EXPECT_EQ(GetLocaleInfoW(0x0401, LOCALE_FONTSIGNATURE, data, 15), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoW(0x0201, LOCALE_FONTSIGNATURE, data, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLocaleInfoW(0x0409, 0x0002, data, 16), 0);
}

TEST(Collections, MapStringToObWalksEveryEntryOnce) {
    // The 10 is the block size by which the map allocates its entries, not a limit: 40 go in.
    CMapStringToOb map(10);
    CObject* objects = nullptr;
    std::map<std::string, CObject*> expected;
    for (int i = 0; i < 40; ++i) {
        std::string key = "face " + std::to_string(i);
        // Made-up addresses, 8 for the first entry up to 320 for the last: distinct and not null,
        // so that mixed-up values show. Nothing here may dereference them.
        auto* value = reinterpret_cast<CObject*>(static_cast<INT_PTR>(i + 1) * 8);
        map.SetAt(key.c_str(), value);
        expected[key] = value;
    }
    // Stores null under a key already there: the count stays at 40, and the entry must still be
    // walked and compared as one with a null value.
    map.SetAt("face 3", objects); // replaces
    expected["face 3"] = objects;
    EXPECT_EQ(map.GetCount(), 40);
    std::map<std::string, CObject*> walked;
    // GetNextAssoc itself moves the position on and sets it to null after the last entry, so the
    // loop has no step of its own.
    for (POSITION position = map.GetStartPosition(); position;) {
        CString key;
        CObject* value = nullptr;
        map.GetNextAssoc(position, key, value);
        // emplace reports false for a key already walked, which catches a repeated entry; the
        // comparison after the loop catches a lost one.
        EXPECT_TRUE(walked.emplace(key.str(), value).second);
    }
    EXPECT_EQ(walked, expected);
    CObject* found = nullptr;
    EXPECT_TRUE(map.Lookup("face 39", found));
    EXPECT_FALSE(map.Lookup("FACE 39", found));
    map.RemoveAll();
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

} // namespace
