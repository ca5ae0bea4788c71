/*
 * Checks the stored record of a simple text and the answers it gives through its base class. A
 * record holds the kind's own bytes, then a version word, the locale and the text; the helpers
 * build such records by hand, and the tests read them into a CTestSimpleText or compare them with
 * what it writes. The m_writeOwnRecord flag turns the kind's bytes on or off and must fit the
 * record being read, because nothing in the record marks them. The tests of direction and of a new
 * text's locale depend on the Unicode manager, which the whole process shares.
 */
#include "kolvane/SimpleText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/RegistryFolder.h"
#include "platform/HostSettings.h"
#include "kolvane/FieldStore.h"
#include "kolvane/TextEventList.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/TextDoubles.h"
#include "tavrel/Sort.h"
#include "tavrel/UnicodeManager.h"

namespace {

// Gives the bytes WriteStream produces; the tests use them to compare layouts, copies and
// checksums.
Bytes Record(CTextObject& text) {
    return Written([&](CStream& s) { text.WriteStream(s); });
}

// A simple-text record without kind data: version, then what the version carries.
Bytes SimpleRecord(uint32_t version, uint16_t locale, const std::u16string& text) {
    Bytes b;
    PutU32(b, version);
    // The locale came with 258 but stands before the text of 257, so a 257 record is not the start
    // of a 258 one. Version 255 gets a bare version word, and 259 gets the full body of 258, so
    // that only its number can be the reason for refusing it.
    if (version >= 258)
        PutU16(b, locale);
    if (version >= 257)
        PutText(b, text);
    return b;
}

// A text without kind data, read from a record with that locale and text.
void Load(CTestSimpleText& text, uint16_t locale, const std::u16string& data) {
    // Must be set before the read: with the flag on, the version word would be taken for the
    // kind's bytes. It stays off afterwards, so a caller that wants those bytes turns it on again.
    text.m_writeOwnRecord = false;
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(ReadError(SimpleRecord(258, locale, data), [&](CStream& s) { text.ReadStream(s); }),
              "");
}

std::vector<std::u16string> Lines(const StringW& joined) {
    // Cuts at each line feed and adds the rest after the last one, so the result has at least one
    // piece. For "a\nb" the loop adds "a" and moves start to 2, and the last push adds "b".
    std::vector<std::u16string> out;
    std::u16string all = Str(joined);
    size_t start = 0;
    for (size_t end; (end = all.find(u'\n', start)) != std::u16string::npos; start = end + 1)
        out.push_back(all.substr(start, end - start));
    out.push_back(all.substr(start));
    return out;
}

} // namespace

TEST(SimpleText, RecordLayout) {
    CTestSimpleText text;
    // Fixes the locale, which in a new text comes from the keyboard and would make the expected
    // bytes depend on the machine.
    Load(text, 0x0409, u"");
    text.SetData(u"Hi");
    // Little-endian throughout: four bytes for version 258 (0x0102), two for the locale, two for
    // the length of 2 units, then two bytes for each unit.
    EXPECT_EQ(Record(text),
              (Bytes{0x02, 0x01, 0x00, 0x00, 0x09, 0x04, 0x02, 0x00, 0x48, 0x00, 0x69, 0x00}));

    // The kind's own bytes come before the version word.
    text.m_writeOwnRecord = true;
    text.m_tag = 0x11223344;
    text.m_count = 0x5566;
    Bytes b = Record(text);
    // Four bytes of tag and two of count put the version word at offset 6.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 10),
              (Bytes{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x02, 0x01, 0x00, 0x00}));

    // A new text has the kind's bytes switched on, which suits the record just written. The two
    // members are zeroed so that the values found later must come from that record.
    CTestSimpleText back;
    back.m_tag = 0;
    back.m_count = 0;
    ASSERT_EQ(ReadError(b, [&](CStream& s) { back.ReadStream(s); }), "");
    EXPECT_EQ(back.m_tag, 0x11223344u);
    EXPECT_EQ(back.m_count, 0x5566);
    EXPECT_EQ(back.GetDefaultLocale(), 0x0409);
    EXPECT_EQ(Str(back.GetData()), u"Hi");
    EXPECT_EQ(Record(back), b);
}

TEST(SimpleText, OlderVersionsKeepWhatTheyDoNotCarry) {
    const struct {
        uint32_t version;
        uint16_t locale;
        std::u16string text;
    } cases[] = {
        {256, 0x0409, u"before"}, // kind data and version only
        {257, 0x0409, u"new"},    // the text but no locale
        {258, 0x040D, u"new"},
    };
    for (const auto& c : cases) {
        CTestSimpleText text;
        // Gives the text a known locale and content first, so the checks can tell what the second
        // read replaced and what it left.
        Load(text, 0x0409, u"before");
        text.m_writeOwnRecord = true;
        Bytes b;
        PutU32(b, 0xABCD0001);
        PutU16(b, 9);
        // The builder is handed the new locale and text each time but leaves out what the version
        // does not carry. For 257 that is the locale, so 0x0409 must survive while the text
        // changes.
        Bytes rest = SimpleRecord(c.version, 0x040D, u"new");
        b.insert(b.end(), rest.begin(), rest.end());
        ASSERT_EQ(ReadError(b, [&](CStream& s) { text.ReadStream(s); }), "") << c.version;
        EXPECT_EQ(text.m_tag, 0xABCD0001u);
        EXPECT_EQ(text.GetDefaultLocale(), c.locale) << c.version;
        EXPECT_EQ(Str(text.GetData()), c.text) << c.version;
    }
}

TEST(SimpleText, RefusesOtherVersionsAndTruncatedRecords) {
    CTestSimpleText text;
    text.m_writeOwnRecord = false;
    // The message shows a version as its high and low byte: 259 is 0x0103 and prints as 1.03.
    EXPECT_EQ(ReadError(SimpleRecord(259, 0x0409, u"x"), [&](CStream& s) { text.ReadStream(s); }),
              "Invalid object version found.  Object=[Assignment Text], version found=1.03, max "
              "supported version=1.02");
    EXPECT_NE(ReadError(SimpleRecord(255, 0x0409, u"x"), [&](CStream& s) { text.ReadStream(s); }),
              "");

    CTestSimpleText source;
    source.SetData(u"A line\r\nand another");
    Bytes full = Record(source);
    // Cuts the record at every length short of the whole, so the end falls in the kind's bytes,
    // the version, the locale and the text in turn. The old text must survive even a cut within
    // the new one.
    for (size_t n = 0; n < full.size(); ++n) {
        CTestSimpleText target;
        target.SetData(u"kept");
        Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.ReadStream(s); }), "") << n;
        EXPECT_EQ(Str(target.GetData()), u"kept") << n;
    }
}

TEST(SimpleText, ChecksumIsAdlerOfTheRecord) {
    CTestSimpleText a;
    a.SetData(u"The same words");
    CTestSimpleText b;
    b.SetData(u"The same words");
    // The checksum covers exactly the bytes WriteStream gives, so two separate objects with equal
    // content must agree.
    Bytes record = Record(a);
    EXPECT_EQ(a.CalculateChecksum(), Adler32Checksum(record.data(), record.size()));
    EXPECT_EQ(a.CalculateChecksum(), b.CalculateChecksum());
    b.SetData(u"Other words");
    EXPECT_NE(a.CalculateChecksum(), b.CalculateChecksum());

    // A record larger than the stream's first 8 KB.
    std::u16string longText(20000, u'w');
    b.SetData(longText.c_str());
    Bytes large = Record(b);
    EXPECT_EQ(b.CalculateChecksum(), Adler32Checksum(large.data(), large.size()));
}

TEST(SimpleText, FieldsThroughTheBaseAndTheKind) {
    CTestSimpleText text;
    CFieldStore fields;
    fields.SetValue(10, 21);

    // The base's operation writes through a direct sink into the same store.
    CTextObject& base = text;
    EXPECT_EQ(base.CalculateFieldsDirect(fields), 1);
    int value = 0;
    EXPECT_TRUE(fields.GetValue(11, value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(text.m_directCalls, 0);

    // Through the simple text the kind's own operation answers.
    fields.SetValue(10, 5);
    // The same call on a CSimpleText reference reaches the kind's operation: 5 gives 10 and the
    // counter goes up.
    CSimpleText& simple = text;
    EXPECT_EQ(simple.CalculateFieldsDirect(fields), 1);
    EXPECT_TRUE(fields.GetValue(11, value));
    EXPECT_EQ(value, 10);
    EXPECT_EQ(text.m_directCalls, 1);

    // The simple text adds no field of its own.
    CFieldStore empty;
    // Without field 10 there is nothing to calculate, so the answer is 0 and the store gains no
    // field.
    EXPECT_EQ(base.CalculateFieldsDirect(empty), 0);
    EXPECT_EQ(empty.GetFieldCount(), 0);
}

TEST(SimpleText, ChangedFieldIsABugCheck) {
    CTestSimpleText text;
    CFieldStore fields;
    // The answer does not depend on the id: zero, a field used above and a negative number all
    // give the same error.
    for (int id : {0, 11, -1}) {
        resultCode result = text.CalculateForChangedField(fields, id);
        EXPECT_EQ(result.GetCode(), rcBugCheck);
        EXPECT_FALSE(result.Success());
        std::vector<std::u16string> lines = Lines(result.GetExtraData());
        // Stops here if there are too few lines, since the checks below index the first three.
        // Further lines are allowed.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], u"CSimpleText::CalculateForChangedField");
        EXPECT_EQ(lines[1], u"Kolvane\\SimpleText");
        EXPECT_EQ(lines[2], u"54");
    }
}

TEST(SimpleText, ForwardsToTheKindAndAnswersTheRest) {
    CTestSimpleText text;
    text.SetData(u"Copy me");
    text.m_tag = 99;
    CTextObject& base = text;
    EXPECT_TRUE(base.GetClassID() == CTestSimpleText::kClassId);
    EXPECT_EQ(base.GetTypeNameIDS(), CTestSimpleText::kTypeName);
    EXPECT_EQ(base.CanExportToFilter(), 7);
    EXPECT_EQ(base.GetExportFontScaleFactor(), 100);
    CFieldStore fields;
    EXPECT_EQ(base.ExportToFilter(nullptr, fields, nullptr).GetCode(), rcNothingToArchive);
    EXPECT_EQ(text.m_exportCalls, 1);

    // Validation succeeds without writing to its output, so the 5 must still be there.
    int changed = 5;
    EXPECT_EQ(base.ValidateData(nullptr, nullptr, 1, changed, fields, 2).GetCode(), rcSuccess);
    EXPECT_EQ(changed, 5);

    CTextEventList events;
    base.GetAutomationEvents(events);
    EXPECT_EQ(events.GetCount(), 0);
    CArray<StringW, const WCHAR*> words;
    // The first two calls add no words and leave the existing one. The token list call differs: it
    // empties the array and sets the position to -1.
    words.Add(StringW(u"kept"));
    base.GetIndexWordList(words);
    base.GetNaloScriptTokenArray(words);
    EXPECT_EQ(words.GetSize(), 1);
    int position = 3;
    EXPECT_EQ(base.BuildNaloScriptTokenList(position, words), 0);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(words.GetSize(), 0);

    // The older container format holds nothing of a simple text.
    Bytes unread = {1, 2, 3};
    CMemoryStream stream(unread.data(), static_cast<int>(unread.size()));
    base.ReadStreamVer13(stream);
    EXPECT_EQ(stream.GetCurrentPos(), 0u);

    // The caller owns the copy, so it is held in a smart pointer at once.
    std::unique_ptr<CTextObject> copy(base.CreateCopy());
    auto* typed = dynamic_cast<CTestSimpleText*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_NE(typed, &text);
    EXPECT_EQ(Str(typed->GetData()), u"Copy me");
    EXPECT_EQ(typed->m_tag, 99u);
    EXPECT_EQ(Record(*copy), Record(text));
    // Changing the source afterwards shows that the copy holds its own text.
    text.SetData(u"changed");
    EXPECT_EQ(Str(typed->GetData()), u"Copy me");
    EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CSimpleText)));

    text.SetData(nullptr);
    EXPECT_TRUE(text.GetData().IsEmpty());
}

TEST(SimpleText, BaseDirectionFollowsTheLocale) {
    RegistryFolder registry;
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    ASSERT_NE(manager, nullptr);
    // The manager outlives this test, so its setting is kept here and put back at the end for the
    // tests that follow.
    const int before = manager->WindowsComplexLanguageHandlingEnabled();
    const struct {
        uint16_t locale;
        int complex;
        bool rtl;
    } cases[] = {
        {0x040D, 0, true},  {0x0401, 0, true},  {0x0409, 0, false},
        {0x040D, 1, false}, {0x0401, 1, false},
    };
    // With the setting at 0 the locales 0x040D and 0x0401 read right to left; with it at 1 they do
    // not. The argument of GetBaseDirection makes no difference in these cases.
    for (const auto& c : cases) {
        manager->SetWindowsComplexLanguageHandling(c.complex);
        CTestSimpleText text;
        Load(text, c.locale, u"");
        EXPECT_EQ(text.GetBaseDirection(0) != 0, c.rtl) << c.locale << " " << c.complex;
        EXPECT_EQ(text.GetBaseDirection(1) != 0, c.rtl) << c.locale << " " << c.complex;
    }
    manager->SetWindowsComplexLanguageHandling(before);
}

TEST(SimpleText, NewTextTakesTheKeyboardLocale) {
    // The manager builds its keyboards once per process, so the check runs in a process of
    // its own: started afresh, since a forked child would keep a manager an earlier test
    // of this process built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The layouts are put in place before the manager is initialised, and the second one is
    // current, so 0x0416 cannot come from simply taking the first in the list. A failed
    // expectation in the child would not reach this process, so the exit code carries the result:
    // 0 only if both the manager and the new text report that locale.
    EXPECT_EXIT(
        {
            RegistryFolder registry;
            SetKeyboardLayouts(
                {reinterpret_cast<HKL>(0x04090409), reinterpret_cast<HKL>(0x04160416)},
                reinterpret_cast<HKL>(0x04160416));
            CUnicodeManager* manager = CUnicodeManager::Initialise(0);
            CTestSimpleText text;
            const WORD expected = manager->GetCurrentKeyboardLocale();
            std::exit(expected == 0x0416 && text.GetDefaultLocale() == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
