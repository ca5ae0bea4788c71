/*
 * Drives CIniFile against a real settings.ini in a temporary folder. To pin down the stored text
 * and the parsing separately, tests write raw text and read it through a typed getter, or write
 * through a typed setter and read the raw text back. Every test gets its own fixture, hence its
 * own folder and file, so no entry outlives a test. Output variables start with a recognisable
 * value, which shows whether a failed read leaves them alone, as for strings and class ids, or
 * replaces them, as macro expansion does.
 */
#include "tavrel/IniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/SystemInfo.h"
#include "support/TempFolder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/SystemInfo.h"

namespace {

class IniFileTest : public ::testing::Test {
protected:
    IniFileTest() : m_ini((m_folder / "settings.ini").c_str()) {}

    void Put(const char* key, const char* text) { m_ini.SetString("S", key, text); }
    // An empty value reads as a failure in GetString, so "<absent>" stands for both a missing and
    // an empty entry. Long values come back cut to 255 characters.
    std::string Raw(const char* key) {
        CString text;
        return m_ini.GetString("S", key, text) ? std::string(text) : "<absent>";
    }

    // Must stay declared before m_ini: members are built in declaration order, and the constructor
    // takes the path for m_ini from this folder.
    TempFolder m_folder;
    CIniFile m_ini;
};

TEST_F(IniFileTest, Strings) {
    CString text = "untouched";
    EXPECT_FALSE(m_ini.GetString("S", "missing", text));
    // An entry that exists but is empty gives FALSE, just like a missing one, and the caller's
    // text stays as it was.
    Put("empty", "");
    EXPECT_FALSE(m_ini.GetString("S", "empty", text));
    EXPECT_STREQ(text, "untouched");

    // A value longer than the limit is cut, not refused: of 300 characters the first 255 are
    // returned.
    std::string longText(300, 'x');
    Put("long", longText.c_str());
    EXPECT_EQ(Raw("long"), longText.substr(0, 255));

    m_ini.DeleteEntry("S", "long");
    EXPECT_EQ(Raw("long"), "<absent>");
    Put("other", "1");
    // The entry was written under "S", so deleting "s" shows that section names match regardless
    // of case.
    m_ini.DeleteSection("s");
    EXPECT_EQ(Raw("other"), "<absent>");
}

TEST_F(IniFileTest, Booleans) {
    // The default 7 is neither TRUE nor FALSE, so a returned default cannot be mistaken for a
    // parsed word. "1" is not among the accepted words, and "Yesno" shows that the whole word has
    // to match, not its start.
    struct Case {
        const char* text;
        BOOL expected; // with the default 7
    } cases[] = {{"yes", TRUE},    {"TRUE", TRUE}, {"On", TRUE}, {"no", FALSE},
                 {"false", FALSE}, {"OFF", FALSE}, {"1", 7},     {"Yesno", 7}};
    for (const Case& c : cases) {
        Put("b", c.text);
        EXPECT_EQ(m_ini.GetBoolean("S", "b", 7), c.expected) << c.text;
    }
    EXPECT_EQ(m_ini.GetBoolean("S", "missing", 7), 7);
    // Any non-zero value is stored as "True"; the 5 itself is lost.
    m_ini.SetBoolean("S", "b", 5);
    EXPECT_EQ(Raw("b"), "True");
    m_ini.SetBoolean("S", "b", 0);
    EXPECT_EQ(Raw("b"), "False");
}

TEST_F(IniFileTest, IntegersAndHex) {
    // The prefix picks the base: "0x1F" is hexadecimal 31 and "010" is octal 8. Leading blanks are
    // skipped and parsing stops at the first foreign character, so " -12x" gives -12. Text without
    // digits gives 0, not the default -5, which is kept for a missing entry. Too large a number
    // stops at 0x7FFFFFFF.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"0x1F", 31}, {"010", 8}, {"abc", 0}, {" -12x", -12}, {"99999999999", 0x7FFFFFFF}};
    for (const Case& c : cases) {
        Put("i", c.text);
        EXPECT_EQ(m_ini.GetInteger("S", "i", -5), c.expected) << c.text;
    }
    EXPECT_EQ(m_ini.GetInteger("S", "missing", -5), -5);
    m_ini.SetInteger("S", "i", -42);
    EXPECT_EQ(Raw("i"), "-42");

    // Hex is written as eight upper-case digits with leading zeros, while reading takes either
    // case, with or without "0x". 0xABCDEF01 has its top bit set, so it also shows that the full
    // unsigned range survives.
    m_ini.SetHex("S", "h", 255);
    EXPECT_EQ(Raw("h"), "000000FF");
    Put("h", "ff");
    EXPECT_EQ(m_ini.GetHex("S", "h", 1), 255u);
    Put("h", "0xABCDEF01");
    EXPECT_EQ(m_ini.GetHex("S", "h", 1), 0xABCDEF01u);
    EXPECT_EQ(m_ini.GetHex("S", "missing", 1), 1u);
}

TEST_F(IniFileTest, ClassIds) {
    const GUID id = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    m_ini.SetClassID("S", "g", id);
    EXPECT_EQ(Raw("g"), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    GUID read{};
    EXPECT_TRUE(m_ini.GetClassID("S", "g", &read));
    EXPECT_EQ(read, id);

    GUID untouched = id;
    // The last group has 11 digits instead of 12, which fails the whole parse and leaves the GUID
    // unwritten.
    Put("g", "{12345678-9ABC-DEF0-0123-456789ABCDE}");
    EXPECT_FALSE(m_ini.GetClassID("S", "g", &untouched));
    EXPECT_FALSE(m_ini.GetClassID("S", "missing", &untouched));
    EXPECT_EQ(untouched, id);
}

TEST_F(IniFileTest, DataBlocks) {
    const BYTE bytes[] = {0x01, 0xAB};
    m_ini.SetDataBlock("S", "d", bytes, 2);
    EXPECT_EQ(Raw("d"), "01AB");

    Put("d", "01ab");
    // The filler 9 proves that out[1] is really written as 0 and not merely left alone.
    BYTE out[3] = {9, 9, 9};
    EXPECT_TRUE(m_ini.GetDataBlock("S", "d", out, 2));
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0x00); // lower-case letters are no digits
    // Four digits hold two bytes, so a request for three fails, and so does a request for none.
    EXPECT_FALSE(m_ini.GetDataBlock("S", "d", out, 3));
    EXPECT_FALSE(m_ini.GetDataBlock("S", "d", out, 0));

    // The whole value is read, well past the 255 characters of GetString.
    std::vector<BYTE> big(600);
    // The 600 bytes take 1200 hex digits. Neighbouring bytes differ and the pattern repeats after
    // 256, so a lost or shifted byte shows up in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    m_ini.SetDataBlock("S", "big", big.data(), static_cast<int>(big.size()));
    std::vector<BYTE> back(big.size());
    ASSERT_TRUE(m_ini.GetDataBlock("S", "big", back.data(), static_cast<int>(back.size())));
    EXPECT_EQ(back, big);

    m_ini.SetDataBlock("S", "none", bytes, 0);
    EXPECT_EQ(Raw("none"), "<absent>");
}

TEST_F(IniFileTest, Colours) {
    // COLORREF keeps red in the low byte: 0x000080FF is red 0xFF = 255, green 0x80 = 128 and blue
    // 0, written in that order.
    m_ini.SetRGB("S", "c", 0x000080FF);
    EXPECT_EQ(Raw("c"), "255, 128, 0");
    // Blanks, commas and semicolons may separate the parts, and text after the third is ignored: "
    // 1; 2;3 tail" gives 1 + (2 << 8) + (3 << 16) = 0x030201. A part above 255 or a missing part
    // yields the default for the whole colour.
    struct Case {
        const char* text;
        COLORREF expected; // with the default 0x123456
    } cases[] = {{"255, 128, 0", 0x000080FF},
                 {"255,128,0", 0x000080FF},
                 {" 1; 2;3 tail", 0x030201},
                 {"256, 0, 0", 0x123456},
                 {"12, 34", 0x123456},
                 {"1,,2", 0x123456},
                 {"x", 0x123456}};
    for (const Case& c : cases) {
        Put("c", c.text);
        EXPECT_EQ(m_ini.GetRGB("S", "c", 0x123456), c.expected) << c.text;
    }
}

TEST_F(IniFileTest, UnicodeStrings) {
    // The stored form is the number of UTF-16 units, "!", then four hex digits for each unit: 0041
    // and 20AC make "2!004120AC".
    const WCHAR text[] = {0x0041, 0x20AC, 0};
    m_ini.SetUnicodeString("S", "u", text);
    EXPECT_EQ(Raw("u"), "2!004120AC");
    StringW read = u"old";
    ASSERT_TRUE(m_ini.GetUnicodeString("S", "u", read));
    EXPECT_EQ(read.GetLength(), 2);
    EXPECT_EQ(read[0], 0x0041);
    EXPECT_EQ(read[1], 0x20AC);

    // The count lets an empty string be stored as "0!", so it reads back as present, unlike an
    // empty value in GetString.
    m_ini.SetUnicodeString("S", "u", u"");
    EXPECT_EQ(Raw("u"), "0!");
    EXPECT_TRUE(m_ini.GetUnicodeString("S", "u", read));
    EXPECT_TRUE(read.IsEmpty());

    // In turn: two units announced but one given, no count, a wrong separator, and a negative
    // count. The target must keep its old text in each case.
    for (const char* bad : {"2!0041", "!0041", "1x0041", "-1!0041"}) {
        Put("u", bad);
        StringW kept = u"kept";
        EXPECT_FALSE(m_ini.GetUnicodeString("S", "u", kept)) << bad;
        EXPECT_EQ(kept.GetLength(), 4);
    }

    // 200 units take 800 digits plus "200!", 804 characters in all, so this read too goes past the
    // limit of GetString.
    std::u16string longText(200, u'\x05D0');
    m_ini.SetUnicodeString("S", "long", longText.c_str());
    ASSERT_TRUE(m_ini.GetUnicodeString("S", "long", read));
    EXPECT_EQ(read.GetLength(), 200);
}

// A count the value cannot hold, however large, fails like any other malformed value; the
// first file is the 27 bytes that once overflowed the count and read past the value.
TEST_F(IniFileTest, UnicodeStringCountsTheValueCannotHold) {
    // The counts are picked for their products: 4611686018427387904 is 2^62, and times four digits
    // that is 2^64, which wraps to 0 in 64 bits; 1073741824 is 2^30 and wraps the same way in 32
    // bits. A length check on a wrapped product would accept them.
    struct Case {
        const char* file;
    } cases[] = {
        {"[S]\nk=4611686018427387904!\n"},        {"[S]\nk=4611686018427387905!0041\n"},
        {"[S]\nk=99999999999999999999999999!\n"}, {"[S]\nk=1073741824!\n"},
        {"[S]\nk=-4611686018427387904!\n"},
    };
    for (const Case& c : cases) {
        // Writes the file behind the back of m_ini. The temporary stream closes at the end of the
        // statement, so the text is on disk before the getter runs.
        std::ofstream(m_folder / "settings.ini", std::ios::binary | std::ios::trunc) << c.file;
        StringW kept = u"kept";
        EXPECT_FALSE(m_ini.GetUnicodeString("S", "k", kept)) << c.file;
        EXPECT_EQ(kept.GetLength(), 4);
    }
}

TEST_F(IniFileTest, Macros) {
    CString user = SysInfo().GetUserNameA();
    setenv("RAVLIN_INI_TEST", "/tmp/here", 1);

    // A name is looked up regardless of case for the user name, and in the environment for the
    // test variable. "!T3" or "!t3" keeps the first three characters, and "!T" without a number
    // keeps none. The closing "%" may be missing at the end of the text. An empty name, an unknown
    // modifier or an unset variable fails.
    struct Case {
        const char* text;
        BOOL ok;
        std::string expected;
    } cases[] = {
        {"  %UserName!T3%-log  ", TRUE, user.Left(3).str() + "-log"},
        {"%username%", TRUE, user.str()},
        {"%RAVLIN_INI_TEST%\\x", TRUE, "/tmp/here\\x"},
        {"%RAVLIN_INI_TEST!t4%", TRUE, "/tmp"},
        {"%RAVLIN_INI_TEST!T%x", TRUE, "x"},
        {"%RAVLIN_INI_TEST", TRUE, "/tmp/here"},
        {"a%%b", FALSE, "a"},
        {"a%RAVLIN_INI_TEST!X3%", FALSE, "a"},
        {"%RAVLIN_NOT_SET_ANYWHERE%", FALSE, ""},
    };
    for (const Case& c : cases) {
        Put("m", c.text);
        // On failure the text expanded so far replaces "old": "a%%b" stops at the empty name and
        // leaves "a".
        CString out = "old";
        EXPECT_EQ(m_ini.GetMacroString("S", "m", out), c.ok) << c.text;
        EXPECT_EQ(out.str(), c.expected) << c.text;
    }
    // The environment belongs to the whole process, so the variable would otherwise stay visible
    // to later tests.
    unsetenv("RAVLIN_INI_TEST");
}

TEST_F(IniFileTest, Attach) {
    CIniFile ini;
    std::string missing = m_folder / "missing.ini";
    try {
        // With 1 the file must exist, otherwise Attach throws. The path is taken over all the
        // same, as the check after the handler shows.
        ini.Attach(missing.c_str(), 1);
        FAIL() << "no exception";
    } catch (CChainedException* e) {
        EXPECT_STREQ(e->GetMessage(), "Cannot open .INI file - it does not exist.");
        EXPECT_EQ(e->GetInnerException(), nullptr);
        // The exception is caught by pointer, so the handler has to free it, after its last use.
        e->Delete();
    }
    EXPECT_STREQ(ini.GetPath(), missing.c_str());
    ini.Attach("other.ini", 0);
    EXPECT_STREQ(ini.GetPath(), "other.ini");

    // Writing an entry first makes sure the file exists for the Attach that demands it.
    m_ini.SetString("S", "k", "v");
    EXPECT_NO_THROW(ini.Attach(m_ini.GetPath(), 1));
}

} // namespace
