/*
 * Tests what the string and string array classes do with real content: conversions between UTF-8,
 * UTF-16 and UCS-4, file name splitting, line reading, formatting, searching, and the editing and
 * storing of arrays. Assertion reports are collected in the fixture's m_reports, and TakeReports
 * hands them over and empties the list, so a test can show that odd input was reported or that
 * good input was not.
 */
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Support.h"

namespace {

class OstrelString : public StandInTest {};

// Takes the bytes by the string's own length, so a wrong length or a zero byte inside shows up in
// comparisons.
std::string Text(const zelString& s) {
    return std::string(s.c_str(), s.GetLength());
}

TEST_F(OstrelString, ConstructsFromTextAndLength) {
    // A length of -1 takes the text up to its closing zero, here 3 bytes; 0 takes nothing,
    // whatever the text holds.
    EXPECT_EQ(zelString("abc", -1).GetLength(), 3);
    EXPECT_TRUE(zelString("abc", 0).IsEmpty());
    EXPECT_EQ(Text(zelString("abcdef", 2)), "ab");
    EXPECT_TRUE(zelString(nullptr, -1).IsEmpty());
    zelString source("copy me", -1);
    zelString copy(source);
    EXPECT_EQ(Text(copy), "copy me");
    EXPECT_EQ(copy.c_str()[copy.GetLength()], 0);
    copy = zelString("other", -1);
    EXPECT_EQ(Text(copy), "other");
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(OstrelString, ConvertsBetweenUtf8Utf16AndUcs4) {
    // A, e acute, a smiley (3 bytes) and a face outside the BMP (4 bytes, a surrogate pair).
    const unsigned short units[] = {0x41, 0xE9, 0x263A, 0xD83D, 0xDE00, 0};
    zelString s;
    // Gives 1 + 2 + 3 + 4 = 10 bytes from five units, which are four characters, as the pair
    // 0xD83D 0xDE00 is one.
    s.SetUCS2(units, -1);
    EXPECT_EQ(Text(s), "A\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80");
    EXPECT_EQ(s.GetLengthUCS4(), 4);

    uint16_Array back;
    s.GetAsUCS2(back);
    ASSERT_EQ(back.GetCount(), 5u);
    EXPECT_EQ(std::memcmp(back.GetDataPtr(), units, 5 * sizeof(unsigned short)), 0);
    uint32_Array codes;
    s.GetAsUCS4(codes);
    ASSERT_EQ(codes.GetCount(), 4u);
    // The pair joined: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, where 0x3D and 0x200 are the
    // offsets from 0xD800 and 0xDC00.
    EXPECT_EQ(codes[3], 0x1F600u);

    zelString fromCodes;
    fromCodes.SetUCS4(codes.GetDataPtr(), static_cast<int>(codes.GetCount()));
    EXPECT_EQ(fromCodes.Compare(s), 0);

    // Walking by characters, and trimming the last one whatever its size.
    int index = 0;
    std::vector<unsigned> walked;
    while (index < s.GetLength())
        walked.push_back(s.CharAtInc(index));
    EXPECT_EQ(walked, (std::vector<unsigned>{0x41, 0xE9, 0x263A, 0x1F600}));
    // Indexes are byte offsets: A is at 0, the e acute at 1 and the smiley at 3, taking 3 bytes.
    // Trimming the 4-byte face leaves 10 - 4 = 6.
    EXPECT_EQ(s.CharSizeAt(3), 3);
    EXPECT_EQ(s.LastChar(), 0x1F600u);
    s.TrimLastChar();
    EXPECT_EQ(s.LastChar(), 0x263Au);
    EXPECT_EQ(s.GetLength(), 6);

    // A lone surrogate cannot be UTF-8: it becomes U+FFFD.
    const unsigned short lone[] = {0xD800, 0x42};
    s.SetUCS2(lone, 2);
    // Split in two literals because a hex escape takes as many hex digits as follow, and B is one.
    EXPECT_EQ(Text(s), "\xEF\xBF\xBD"
                       "B");
}

TEST_F(OstrelString, SplitsFileNames) {
    struct Case {
        const char* name;
        const char* path;
        const char* file;
        // Kept apart from ext because the two rules differ for a leading dot: FileExtension gives
        // "profile" for ".profile" but nothing for "dir/.profile", while the splitting methods
        // give no extension for either.
        const char* extension; // FileExtension
        const char* base;      // FileSplitName(path, base, ext)
        const char* ext;
    };
    const Case cases[] = {
        {"dir/file.txt", "dir", "file.txt", "txt", "file", "txt"},
        {"dir/.profile", "dir", ".profile", "", ".profile", ""},
        {".profile", "", ".profile", "profile", ".profile", ""},
        {"a.b/c", "a.b", "c", "", "c", ""},
        {"plain", "", "plain", "", "plain", ""},
        {"/root/x.tar.gz", "/root", "x.tar.gz", "gz", "x.tar", "gz"},
        {"dir/", "dir", "", "", "", ""},
    };
    // The outputs are reused from call to call, so each method has to replace what they hold.
    // FileName(name) stays last as it overwrites the input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zelString name(c.name, -1);
        zelString path, file, extension, base, ext;
        name.FilePath(path);
        name.FileName(file);
        name.FileExtension(extension);
        EXPECT_EQ(Text(path), c.path);
        EXPECT_EQ(Text(file), c.file);
        EXPECT_EQ(Text(extension), c.extension);
        name.FileSplitName(path, base, ext);
        EXPECT_EQ(Text(path), c.path);
        EXPECT_EQ(Text(base), c.base);
        EXPECT_EQ(Text(ext), c.ext);
        name.FileSplitName(path, file);
        EXPECT_EQ(Text(path), c.path);
        EXPECT_EQ(Text(file), c.file);
        name.FileNameAndExt(base, ext);
        EXPECT_EQ(Text(base), c.base);
        EXPECT_EQ(Text(ext), c.ext);
        // The output may be the string itself.
        name.FileName(name);
        EXPECT_EQ(Text(name), c.file);
    }
}

TEST_F(OstrelString, ReadsLines) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::string longLine(3000, 'q');
    std::fputs("x\ny\r\n", stream);
    std::fputs(longLine.c_str(), stream);
    std::fputs("\nlast", stream);
    std::rewind(stream);

    zelString line;
    EXPECT_TRUE(line.GetLine(stream));
    EXPECT_EQ(Text(line), "x");
    EXPECT_TRUE(line.GetLine(stream));
    EXPECT_EQ(Text(line), "y\r"); // the carriage return stays
    EXPECT_TRUE(line.GetLine(stream));
    EXPECT_EQ(Text(line), longLine);
    // The result tells whether a newline ended the line. The last line has none, so false comes
    // with text; a caller that stops at false would lose it. At the end of the stream false comes
    // with an empty string.
    EXPECT_FALSE(line.GetLine(stream));
    EXPECT_EQ(Text(line), "last");
    EXPECT_FALSE(line.GetLine(stream));
    EXPECT_TRUE(line.IsEmpty());
    std::fclose(stream);
}

TEST_F(OstrelString, WritesAndDuplicates) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    zelString s("text", -1);
    s.Put(stream, true);
    s.Put(stream, false);
    fixed_fprintf(stream, "<%d>", 42);
    std::rewind(stream);
    char buffer[64] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(buffer, got), "text\ntext<42>");

    char* copy = s.Duplicate();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    // The copy has its own memory and belongs to the caller, who frees it with __zel__free.
    EXPECT_NE(copy, s.c_str());
    __zel__free(copy);
}

TEST_F(OstrelString, ReadsEnvironmentVariables) {
    zelString s("old", -1);
    // Makes sure the variable is missing; a failed lookup then has to leave the old text alone.
    unsetenv("OSTREL_TEST_UNSET");
    EXPECT_FALSE(s.getenv("OSTREL_TEST_UNSET"));
    EXPECT_EQ(Text(s), "old");
    ScopedEnv set("OSTREL_TEST_SET", "value");
    EXPECT_TRUE(s.getenv("OSTREL_TEST_SET"));
    EXPECT_EQ(Text(s), "value");
}

TEST_F(OstrelString, FormatsWithVariantLists) {
    zelString s("unchanged", -1);
    s.FormatString("%1-%2-%3 %%", "a", "b", "c");
    EXPECT_EQ(Text(s), "a-b-c %");
    // The first null ends the list: later texts are not used.
    s.FormatString("[%1][%2][%3]", "a", nullptr, "c");
    EXPECT_EQ(Text(s), "[a][][]");
    // The cast picks the overload taking texts; a bare nullptr would also fit the one taking a
    // list.
    s.FormatString("[%1]", static_cast<const char*>(nullptr));
    EXPECT_EQ(Text(s), "[]");
    // Two digits are read as one number: %10 is the tenth text, not the first followed by 0.
    s.FormatString("%10%1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten");
    EXPECT_EQ(Text(s), "ten1");

    IZELVariantList* list = nullptr;
    create_IZELVariantList(&list);
    ASSERT_NE(list, nullptr);
    list->AppendText("v", -1);
    s.FormatEx("%0:%1", "second", list);
    EXPECT_EQ(Text(s), "second:v");
    s.FormatString("<%1>", list);
    EXPECT_EQ(Text(s), "<v>");
    list->Release();
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(OstrelString, FormatsTextsFromStringTables) {
    TempFolder folder;
    ScopedEnv tables("ZEL_STRING_TABLE_DIR", folder.Path());
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before Format reads it.
    std::ofstream(folder.Path() + "/messages.json") << R"({"7": "Hello %1, %2"})";

    zelString s;
    s.Format("messages", 7, "you", "me");
    EXPECT_EQ(Text(s), "Hello you, me");
    EXPECT_TRUE(s.LoadString("messages", 7));
    EXPECT_EQ(Text(s), "Hello %1, %2");

    // A failed load leaves the string as the load left its temporary: empty.
    s.Format("messages", 8, "you");
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.LoadString("../messages", 7));
    zelString text;
    EXPECT_NE(zelGetLastError(text), 0);
}

TEST_F(OstrelString, OutOfRangeIndexReportsAndGivesZero) {
    zelString s("abc", -1);
    EXPECT_EQ(s[1], 'b');
    // Valid indexes are 0 to 2. Index 3 is where the closing zero sits, and it is reported all the
    // same.
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[-1], 0);
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[0].expression, "index < (int32)m_data.length");
    EXPECT_EQ(m_reports[0].file, "zel/system/String");
    EXPECT_EQ(m_reports[0].function, "(unknown)");
    EXPECT_EQ(m_reports[1].expression, "index >= 0");
}

TEST_F(OstrelString, SearchesAndEdits) {
    zelString s("  one two one  ", -1);
    s.TrimBoth();
    EXPECT_EQ(Text(s), "one two one");
    EXPECT_EQ(s.FindString("one", 1), 8);
    EXPECT_EQ(s.ReverseFindString("one"), 8);
    EXPECT_EQ(s.ReverseFindByte('o', 7), 4);
    EXPECT_EQ(s.FindByte('z'), -1);
    EXPECT_TRUE(s.Contains("two"));
    zelString first;
    EXPECT_TRUE(s.ExtractFirstToken_WS(first));
    EXPECT_EQ(Text(first), "one");
    EXPECT_EQ(Text(s), "two one");
    zelStringArray tokens;
    EXPECT_TRUE(s.Tokenise_WS(tokens));
    EXPECT_EQ(tokens.GetCount(), 2u);
    zelString csv("a,,b", -1);
    // The texts between commas are "a", an empty one and "b": 3 with empties kept, 2 with them
    // dropped. The array is refilled each time, not added to.
    csv.TokeniseAtByte(',', false, tokens);
    EXPECT_EQ(tokens.GetCount(), 3u);
    csv.TokeniseAtByte(',', true, tokens);
    EXPECT_EQ(tokens.GetCount(), 2u);
    s.MakeUppercase();
    EXPECT_EQ(Text(s), "TWO ONE");
    EXPECT_EQ(s.CompareNoCase("two one"), 0);
    s.FormatInteger(-12);
    EXPECT_EQ(Text(s), "-12");
    s.Printf("%s-%u", "font", 3u);
    EXPECT_EQ(Text(s), "font-3");
    EXPECT_EQ(Text(s.Mid(2, 2)), "nt");
    EXPECT_EQ(Text(s.Left(4)), "font");
}

class OstrelStringArray : public StandInTest {};

TEST_F(OstrelStringArray, OutOfRangeAccessReportsAndGivesEmpty) {
    zelStringArray array;
    array.Append("zero");
    zelString out("keep", -1);
    EXPECT_STREQ(array[0], "zero");
    EXPECT_STREQ(array[1], "");
    EXPECT_STREQ(array.GetAt(5), "");
    // Unlike the forms above, which give an empty text, this one leaves its output untouched when
    // the index is out of range.
    array.GetAt(1, out);
    EXPECT_EQ(Text(out), "keep");
    array.GetAt(0, out);
    EXPECT_EQ(Text(out), "zero");
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{"index < m_data.count", "index < m_data.count",
                                        "index < m_data.count"}));
    EXPECT_EQ(m_reports.size(), 0u);
}

TEST_F(OstrelStringArray, CopiesPortionsWithinRange) {
    char a[] = "a", b[] = "b", c[] = "c";
    char* texts[] = {a, b, c};
    zelStringArray source;
    source.SetFromVector(texts, 3);
    zelStringArray target;
    target.Append("old");

    target.CopyPortion(source, 1, -1);
    ASSERT_EQ(target.GetCount(), 2u);
    EXPECT_STREQ(target[0], "b");
    target.CopyPortion(source, 0, 1);
    ASSERT_EQ(target.GetCount(), 1u);
    EXPECT_TRUE(TakeReports().empty());

    // Past the end, with a negative or a positive count: reported, target unchanged.
    target.CopyPortion(source, 5, -1);
    target.CopyPortion(source, 2, 2);
    // With index 5 and count -1 the count becomes 3 - 5 = -2, failing the first check; with 2 and
    // 2 the end is 4, past the 3 texts, failing the second.
    EXPECT_EQ(TakeReports(),
              (std::vector<std::string>{"count >= 0", "index + count <= src.m_data.count"}));
    ASSERT_EQ(target.GetCount(), 1u);
    EXPECT_STREQ(target[0], "a");

    // A portion of itself.
    source.CopyPortion(source, 1, 2);
    // Source and target are one array here, so its texts must survive the emptying that comes
    // before a copy.
    ASSERT_EQ(source.GetCount(), 2u);
    EXPECT_STREQ(source[1], "c");
    source.Append(source);
    EXPECT_EQ(source.GetCount(), 4u);
}

TEST_F(OstrelStringArray, ArgumentVectorsSkipTheProgramName) {
    char program[] = "prog", one[] = "one";
    char* argv[] = {program, one};
    zelStringArray array;
    array.Append("old");
    array.SetFromArgVec(1, argv);
    EXPECT_TRUE(array.IsEmpty());
    array.SetFromArgVec(2, argv);
    ASSERT_EQ(array.GetCount(), 1u);
    EXPECT_STREQ(array.GetAt(0), "one");
    EXPECT_EQ(array.GetUpperBound(), 0);
}

TEST_F(OstrelStringArray, EditsSortsAndSearches) {
    zelStringArray array;
    for (const char* text : {"pear", "Apple", "fig"})
        array.Append(text);
    EXPECT_FALSE(array.AddUnique("fig"));
    EXPECT_TRUE(array.AddUnique("date"));
    array.Sort(true);
    EXPECT_STREQ(array[0], "Apple");
    // Descending without regard to case gives pear, fig, date, Apple, which puts fig at index 1
    // for the search below.
    array.SortNoCase(false);
    EXPECT_STREQ(array[0], "pear");
    EXPECT_EQ(array.FindString("fig"), 1);
    EXPECT_TRUE(array.RemoveUnique("fig"));
    EXPECT_FALSE(array.IsPresent("fig"));
    array.InsertAt(1, "kiwi", 2);
    EXPECT_STREQ(array[1], "ki");
    array.RemoveAt(0, 10); // clipped at the end
    EXPECT_TRUE(array.IsEmpty());
}

TEST_F(OstrelStringArray, RecordsRoundTripAndTruncatedSourcesFail) {
    zelStringArray array;
    array.Append("first");
    array.Append("");
    array.Append("\xC3\xA9t\xC3\xA9");
    IZELMemoryDataSink* sink = nullptr;
    zelCreateMemoryDataSink(false, &sink);
    ASSERT_NE(sink, nullptr);
    ASSERT_TRUE(array.Write(sink));
    const auto* bytes = static_cast<const unsigned char*>(sink->GetData());
    const unsigned size = sink->GetSize();

    // Cuts the record at each length from 0 to size. Just the full one may be read; a shorter one
    // has to fail, wherever the cut falls.
    for (unsigned prefix = 0; prefix <= size; ++prefix) {
        IZELDataSource* source = nullptr;
        zelCreateMemoryDataSource(bytes, prefix, false, &source);
        ASSERT_NE(source, nullptr);
        zelStringArray back;
        EXPECT_EQ(back.Read(source), prefix == size) << prefix;
        source->Release();
        if (prefix == size) {
            ASSERT_EQ(back.GetCount(), 3u);
            EXPECT_STREQ(back[2], "\xC3\xA9t\xC3\xA9");
        }
    }
    // bytes points into the sink, so the sink is let go after the last source built on it.
    sink->Release();
}

} // namespace
