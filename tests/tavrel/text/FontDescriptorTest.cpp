/*
 * Checks that a font descriptor, a size plus an ordered list of faces, keeps its content through
 * each form it can take: combined text, embedding text, binary stream, registry key and
 * configuration node. The tests build a descriptor, write it in one form, read it back and compare
 * size, faces and combined string. Damaged or partial input gets as much attention, because the
 * forms differ in what they leave behind after a failure. The configuration tests share one
 * platform start-up per suite and also read files from a second process, so that they see what
 * reached the disk.
 */
#include "tavrel/FontDescriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ostrel/Ostrel.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/RegistryKey.h"

namespace {

using Bytes = std::vector<BYTE>;

// Copies the faces in descriptor order, so a comparison also catches reordered, duplicated or
// empty entries.
std::vector<std::string> FacesOf(const CFontDescriptor& font) {
    std::vector<std::string> faces;
    for (int i = 0; i < font.GetCount(); ++i)
        faces.emplace_back(font.GetFont(i));
    return faces;
}

CFontDescriptor Font(int size, std::vector<const char*> faces) {
    CFontDescriptor font;
    font.SetSize(size);
    for (const char* face : faces)
        font.AddFont(face);
    return font;
}

// The bytes are copied out because the buffer belongs to the local stream. The length comes from
// GetSize, so spare buffer capacity does not enter the comparison.
Bytes Written(const CFontDescriptor& font) {
    CMemoryStream stream(16, 16);
    font.WriteStream(stream);
    const auto* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return Bytes(data, data + stream.GetSize());
}

// The chained exception's text, one level per line; empty when the read succeeds.
std::string ReadFailure(CFontDescriptor& font, const Bytes& bytes) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    try {
        font.ReadStream(stream);
    } catch (CChainedException* e) {
        // The text has to be copied before Delete, which ends the life of the exception.
        std::string text(e->BuildMessageString());
        e->Delete();
        return text;
    }
    return {};
}

const char* const kReadFailed = "Read from stream of object \"CFontDescriptor\" failed";

TEST(FontDescriptor, CombinedStringFollowsEveryChange) {
    CFontDescriptor font;
    EXPECT_EQ(font.GetSize(), 0);
    EXPECT_EQ(font.GetCount(), 0);
    EXPECT_STREQ(font.GetCombinedString(), "0\n0\n");
    font = Font(15, {"Arial", "Tahoma"});
    EXPECT_STREQ(font.GetCombinedString(), "15\n2\nArial\nTahoma\n");
    EXPECT_TRUE(font.GetEmbeddingString() == u"15\n2\nArial\nTahoma\n");
    font.ReplaceFont(1, "Courier New");
    EXPECT_STREQ(font.GetCombinedString(), "15\n2\nArial\nCourier New\n");
    font.Empty();
    EXPECT_STREQ(font.GetCombinedString(), "0\n0\n");
}

// The smallest int is spelled -2147483647 - 1 because 2147483648 does not fit an int before the
// minus is applied. The values 9 and 10 sit on either side of the step from one digit to two.
TEST(FontDescriptor, CombinedStringOfExtremeSizes) {
    // The size is written as "%d" writes it, the sign included.
    for (const int size : {-2147483647 - 1, -7, 0, 9, 10, 2147483647}) {
        CFontDescriptor font = Font(size, {"Arial"});
        CString expected;
        expected.Format("%d\n1\nArial\n", size);
        EXPECT_STREQ(font.GetCombinedString(), expected);
        // Two calls must return a reference to the same CString, not a fresh copy each time.
        EXPECT_EQ(&font.CombinedString(), &font.CombinedString());
        EXPECT_STREQ(font.CombinedString(), expected);
    }
}

// IsSameAs is the strict comparison, where "ARIAL" and "Arial" differ; operator== below treats
// them as equal.
TEST(FontDescriptor, SameAsCountsCaseSizeAndEveryFace) {
    EXPECT_TRUE(Font(15, {"Arial", "Tahoma"}).IsSameAs(Font(15, {"Arial", "Tahoma"})));
    EXPECT_TRUE(CFontDescriptor().IsSameAs(CFontDescriptor()));
    EXPECT_FALSE(Font(15, {"ARIAL"}).IsSameAs(Font(15, {"Arial"})));
    EXPECT_FALSE(Font(15, {"Arial"}).IsSameAs(Font(16, {"Arial"})));
    EXPECT_FALSE(Font(15, {"Arial"}).IsSameAs(Font(15, {"Arial", "Tahoma"})));
    // Faces holding line feeds can make the same combined string from other faces.
    const CFontDescriptor a = Font(15, {"a\n", "b"});
    // Both descriptors combine to "15\n2\na\n\nb\n", so comparing combined strings would call them
    // equal. IsSameAs has to compare face by face.
    const CFontDescriptor b = Font(15, {"a", "\nb"});
    EXPECT_STREQ(a.GetCombinedString(), b.GetCombinedString());
    EXPECT_FALSE(a.IsSameAs(b));
}

TEST(FontDescriptor, EqualityIgnoresCaseButNotOrder) {
    EXPECT_TRUE(Font(15, {"ARIAL"}) == Font(15, {"Arial"}));
    EXPECT_FALSE(Font(15, {"Arial", "Tahoma"}) == Font(15, {"Tahoma", "Arial"}));
    EXPECT_TRUE(Font(15, {"Arial"}) != Font(16, {"Arial"}));
    // The source is a temporary that is gone after this statement, so the copy must hold its own
    // faces.
    CFontDescriptor copy(Font(20, {"Arial"}));
    EXPECT_STREQ(copy.GetCombinedString(), "20\n1\nArial\n");
}

// A field counts only when a line feed ends it. When one is missing, the size becomes 12 and
// "Arial" is appended to the faces already read: "20\n2\nArial\nTahoma" keeps the first Arial,
// drops the unterminated Tahoma and ends as 12 with Arial twice. A count of zero or less is
// accepted as a list without faces.
TEST(FontDescriptor, EmbeddingStringWithDefaults) {
    struct Case {
        const char16_t* text;
        int size;
        std::vector<std::string> faces;
    } cases[] = {
        {u"20\n2\nArial\nTahoma\n", 20, {"Arial", "Tahoma"}},
        {u"abc", 12, {"Arial"}},
        {u"20\n2\nArial\nTahoma", 12, {"Arial", "Arial"}},
        {u"20\n0\n", 20, {}},
        {u"20\n-3\n", 20, {}},
        {u"20\n", 12, {"Arial"}},
        {u" +7x\n1\nCaf\u00e9\n", 7, {"Caf\xe9"}}, // atoi rules; faces in the ANSI code page
        {u"20\n999999999\nArial\n", 12, {"Arial", "Arial"}},
        {nullptr, 12, {"Arial"}},
    };
    // The constructor is the path that fills in defaults; assigning the same kind of text, tested
    // next, does not.
    for (const Case& c : cases) {
        CFontDescriptor font(c.text);
        EXPECT_EQ(font.GetSize(), c.size);
        EXPECT_EQ(FacesOf(font), c.faces);
    }
}

// Assignment takes an unterminated field as it stands and does not move past it. Thus "12" serves
// as the size and again as the count, giving twelve empty faces, and a list that ends early is
// padded with empty faces up to its count.
TEST(FontDescriptor, EmbeddingStringAssignedWithoutDefaults) {
    struct Case {
        const char16_t* text;
        int size;
        std::vector<std::string> faces;
    } cases[] = {
        {u"20\n2\nArial\nTahoma\n", 20, {"Arial", "Tahoma"}},
        {u"12", 12, std::vector<std::string>(12)},
        {u"20\n3\nArial\n", 20, {"Arial", "", ""}},
        {u"20\n-1\nArial\n", 20, {}},
        {u"", 0, {}},
    };
    for (const Case& c : cases) {
        // Starting from a filled descriptor shows that assignment replaces the old size and faces
        // instead of adding to them.
        CFontDescriptor font = Font(9, {"Old"});
        font = c.text;
        EXPECT_EQ(font.GetSize(), c.size);
        EXPECT_EQ(FacesOf(font), c.faces);
    }
    // The count is taken as given only up to the limit.
    CFontDescriptor font;
    // The same text is read as size and as count: the size keeps 999999999, while the count is cut
    // to the limit.
    font = u"999999999";
    EXPECT_EQ(font.GetSize(), 999999999);
    EXPECT_EQ(font.GetCount(), CFontDescriptor::kMaxEmbeddedFaces);
    // Pins the number itself, so that changing the constant is noticed here.
    EXPECT_EQ(font.GetCount(), 1024);
}

TEST(FontDescriptor, StreamRecord) {
    // The record is the face count and then the size, each four bytes with the low byte first,
    // followed by the faces. A face is a two-byte length in characters and its UTF-16 units
    // without a terminator. Here that is 8 + (2 + 10) + (2 + 12) = 34 bytes.
    const Bytes record = {0x02, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x05, 0x00, 0x41, 0x00,
                          0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00, 0x06, 0x00, 0x54, 0x00,
                          0x61, 0x00, 0x68, 0x00, 0x6F, 0x00, 0x6D, 0x00, 0x61, 0x00};
    EXPECT_EQ(Written(Font(15, {"Arial", "Tahoma"})), record);
    CFontDescriptor font;
    EXPECT_EQ(ReadFailure(font, record), "");
    EXPECT_EQ(font.GetSize(), 15);
    EXPECT_EQ(FacesOf(font), (std::vector<std::string>{"Arial", "Tahoma"}));

    // Every truncated prefix fails cleanly and leaves no faces.
    for (size_t length = 0; length < record.size(); ++length) {
        CFontDescriptor partial = Font(3, {"Old"});
        std::string failure = ReadFailure(partial, Bytes(record.begin(), record.begin() + length));
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix. The deeper levels of the message are left open.
        EXPECT_EQ(failure.rfind(kReadFailed, 0), 0u) << length;
        EXPECT_EQ(partial.GetCount(), 0) << length;
        // The size left after a failed read is not fixed by this test, so the expected text is
        // built from whatever GetSize returns. What matters is that the combined string agrees
        // with it.
        EXPECT_EQ(partial.GetCombinedString(),
                  CString(("" + std::to_string(partial.GetSize()) + "\n0\n").c_str()));
    }
}

// In the stream a count of zero is valid and replaces the old faces, unlike in the registry and
// configuration forms, where loading a faceless descriptor reports FALSE.
TEST(FontDescriptor, StreamRecordWithoutFacesReadsBack) {
    const Bytes record = {0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00};
    CFontDescriptor faceless;
    faceless.SetSize(15);
    EXPECT_EQ(Written(faceless), record);
    CFontDescriptor font = Font(3, {"Old"});
    EXPECT_EQ(ReadFailure(font, record), "");
    EXPECT_EQ(font.GetSize(), 15);
    EXPECT_EQ(font.GetCount(), 0);
}

TEST(FontDescriptor, NegativeCountIsCorrupt) {
    CFontDescriptor font = Font(3, {"Old"});
    // The count bytes are -1 as a signed int. It is rejected with a cause of its own, which
    // appears as the second line of the chained text.
    EXPECT_EQ(ReadFailure(font, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00}),
              std::string(kReadFailed) + "\nData is corrupt.");
    EXPECT_EQ(font.GetCount(), 0);
    // A huge count is read face by face and fails at the stream's end.
    CFontDescriptor huge;
    // The count is 2147483647, but the data holds just one face, of length zero. The read fails at
    // the second face, and the one already read must be dropped too.
    std::string failure =
        ReadFailure(huge, {0xFF, 0xFF, 0xFF, 0x7F, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(failure.rfind(kReadFailed, 0), 0u);
    EXPECT_EQ(huge.GetCount(), 0);
}

TEST(FontDescriptor, WriteFailureIsChained) {
    // Six bytes hold the four-byte count but not the whole size after it, so the write fails
    // partway through the record.
    BYTE buffer[6] = {};
    CMemoryStream stream(buffer, sizeof buffer);
    try {
        Font(15, {"Arial"}).WriteStream(stream);
        FAIL() << "nothing thrown";
    } catch (CChainedException* e) {
        EXPECT_STREQ(e->GetMessage(), "Write to stream of object \"CFontDescriptor\" failed");
        EXPECT_NE(e->GetInnerException(), nullptr);
        e->Delete();
    }
}

TEST(FontDescriptor, RegistryForm) {
    // Declared before the keys, so it is destroyed after them.
    RegistryFolder registry;
    CRegistryKey parent;
    parent.Create(HKEY_CURRENT_USER, "Software\\Test");
    Font(15, {"Arial", "Tahoma"}).SaveToRegistry(parent, "Controls Font");
    CFontDescriptor font;
    EXPECT_TRUE(font.LoadFromRegistry(parent, "Controls Font"));
    EXPECT_STREQ(font.GetCombinedString(), "15\n2\nArial\nTahoma\n");

    // A shorter list leaves the old face values; readers stop at "Count".
    Font(14, {"Courier New"}).SaveToRegistry(parent, "Controls Font");
    EXPECT_TRUE(font.LoadFromRegistry(parent, "Controls Font"));
    EXPECT_EQ(FacesOf(font), std::vector<std::string>{"Courier New"});

    // "Size" 14, "Count" 2 and only "Font 1": FALSE, no faces, size 14.
    CRegistryKey key;
    key.Create(parent, "Partial");
    key.SetValue("Size", 14);
    key.SetValue("Count", 2);
    key.SetValue("Font 1", "Arial");
    // The old size and face make the result telling: a failed registry load clears the faces but
    // keeps the size it has read.
    font = Font(9, {"Old"});
    EXPECT_FALSE(font.LoadFromRegistry(parent, "Partial"));
    EXPECT_EQ(font.GetCount(), 0);
    EXPECT_EQ(font.GetSize(), 14);
    EXPECT_STREQ(font.GetCombinedString(), "14\n0\n");

    // A faceless descriptor is saved but does not load: the caller keeps its default.
    CFontDescriptor faceless;
    faceless.SetSize(15);
    faceless.SaveToRegistry(parent, "Faceless");
    EXPECT_FALSE(font.LoadFromRegistry(parent, "Faceless"));
    EXPECT_FALSE(font.LoadFromRegistry(parent, "Missing"));
    key.SetValue("Size", "14"); // of another type
    EXPECT_FALSE(font.LoadFromRegistry(parent, "Partial"));
}

// Configuration nodes of the stand-in platform, in files of a folder of their own.
class FontDescriptorConfig : public ::testing::Test {
protected:
    // The library has to be loaded before the process is initialised. Both happen once for the
    // whole suite, not per test.
    static void SetUpTestSuite() {
        ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_PATH));
        ASSERT_TRUE(zelInitProcess("font-tests"));
    }

    // The caller owns the returned node and must Release it. It can be null on failure, so callers
    // assert on it first; ASSERT cannot be used here because the function returns a value.
    IZELConfigNode* Create(const std::string& name) {
        IZELConfigNode* root = nullptr;
        EXPECT_TRUE(zelCreateConfigFileAbsolute((m_folder / name).c_str(), &root));
        return root;
    }

    // What a new process loads from the file.
    std::string LoadInNewProcess(const std::string& name, const char* prefix) {
        // The arguments are wrapped in single quotes for the shell, so neither path nor prefix may
        // contain one. The prefix must not be null either, since it is appended to a std::string.
        std::string command = std::string("'") + FONTS_PROBE + "' config-load '" +
                              (m_folder / name) + "' '" + prefix + "'";
        FILE* pipe = popen(command.c_str(), "r");
        char line[512] = {};
        // A probe that cannot start or prints nothing gives an empty string, which fails the
        // caller's comparison.
        if (!pipe || !std::fgets(line, sizeof line, pipe))
            line[0] = 0;
        if (pipe)
            pclose(pipe);
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    TempFolder m_folder;
};

// A null and an empty prefix both drop the joining hyphen as well. Face keys are numbered from 1,
// so the second face is "font-2" after any prefix.
TEST_F(FontDescriptorConfig, KeysWithAndWithoutPrefix) {
    struct Case {
        const char* prefix;
        const char* sizeKey;
        const char* countKey;
        const char* faceKey;
    } cases[] = {
        {"font", "font-size", "font-count", "font-font-2"},
        {nullptr, "size", "count", "font-2"},
        {"", "size", "count", "font-2"},
    };
    int file = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, so keys written by an earlier case cannot satisfy a later
        // one.
        IZELConfigNode* root = Create("keys" + std::to_string(file++) + ".json");
        ASSERT_NE(root, nullptr);
        Font(-5, {"Arial", "Tahoma"}).Save(root, c.prefix);
        std::int32_t size = 0;
        std::uint32_t count = 0;
        zelString face;
        EXPECT_TRUE(root->GetInt32(c.sizeKey, &size));
        EXPECT_EQ(size, -5);
        EXPECT_TRUE(root->GetUInt32(c.countKey, &count));
        EXPECT_EQ(count, 2u);
        EXPECT_TRUE(root->GetString(c.faceKey, &face));
        EXPECT_STREQ(face.c_str(), "Tahoma");
        CFontDescriptor font;
        EXPECT_TRUE(font.Load(root, c.prefix));
        EXPECT_STREQ(font.GetCombinedString(), "-5\n2\nArial\nTahoma\n");
        root->Release();
    }
}

// The values are added one at a time, so each Load gets one step further before it fails.
TEST_F(FontDescriptorConfig, MissingValuesGiveFalse) {
    IZELConfigNode* root = Create("missing.json");
    ASSERT_NE(root, nullptr);
    CFontDescriptor font = Font(9, {"Old"});
    EXPECT_FALSE(font.Load(root, "font"));
    root->SetUInt64("font-size", 14);
    EXPECT_FALSE(font.Load(root, "font"));
    root->SetUInt64("font-count", 0);
    EXPECT_FALSE(font.Load(root, "font")); // a faceless descriptor keeps the caller's default
    // A count beyond the faces stops at the first missing one, keeping those read.
    root->SetUInt64("font-count", 0xFFFFFFFFull);
    root->SetString("font-font-1", "Arial");
    // Unlike the registry form, which clears the faces on failure, this one keeps those read
    // before the gap. A FALSE result therefore does not mean that the descriptor is unchanged.
    EXPECT_FALSE(font.Load(root, "font"));
    EXPECT_EQ(FacesOf(font), std::vector<std::string>{"Arial"});
    EXPECT_FALSE(font.Load(nullptr, "font"));
    root->Release();
}

TEST_F(FontDescriptorConfig, AnsiFaceAndNegativeSizeReachANewProcess) {
    IZELConfigNode* root = Create("banner.json");
    ASSERT_NE(root, nullptr);
    Font(-12, {"Caf\xe9", "Arial"}).Save(root, "font");
    root->Release(); // written now
    // The probe prints a status, the size, the count and each face as hex bytes: 43 61 66 E9 is
    // "Caf" and the single ANSI byte E9.
    EXPECT_EQ(LoadInNewProcess("banner.json", "font"), "ok -12 2 436166E9 417269616C");
    // The byte that is not UTF-8 is escaped in the file; the plain face stays a string.
    std::string text = TempFolder::ReadText(m_folder / "banner.json");
    EXPECT_NE(text.find("\"bytes\": \"436166e9\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"font-font-2\": \"Arial\""), std::string::npos) << text;
}

TEST_F(FontDescriptorConfig, FilesOfTheOldFormStillRead) {
    TempFolder::WriteText(m_folder / "old.json",
                          "{\"values\": {\"font-size\": 18, \"font-count\": 1, "
                          "\"font-font-1\": \"Caf\xc3\xa9\"}, \"children\": {}}\n");
    // A face stored as a plain string comes back byte for byte: the two UTF-8 bytes C3 A9 are not
    // turned into the single byte E9.
    EXPECT_EQ(LoadInNewProcess("old.json", "font"), "ok 18 1 436166C3A9");
}

} // namespace
