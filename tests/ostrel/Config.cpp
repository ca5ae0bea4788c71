/*
 * Checks configuration files reached through IZELConfigNode: typed values, child nodes, refused
 * names and paths, and the JSON that ends up on disk. The fixture points the user and system
 * folders into a temporary directory through environment variables, so files opened by a short
 * name land there. Create and open calls hand out nodes that the test gives back with Release.
 * Releasing a file's last node writes it, so tests release before they look at the disk or open
 * the file again.
 */
#include <filesystem>
#include <fstream>

#include "Support.h"

namespace {

class OstrelConfig : public StandInTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, and both variables are in place before a test makes
        // its first configuration call.
        StandInTest::SetUp();
        m_user = std::make_unique<ScopedEnv>("ZEL_USER_CONFIG_DIR", m_folder.Path() + "/user");
        m_system =
            std::make_unique<ScopedEnv>("ZEL_SYSTEM_CONFIG_DIR", m_folder.Path() + "/system");
    }
    void TearDown() override {
        // Ends both overrides before the base fixture is torn down, the reverse of the order in
        // SetUp.
        m_user.reset();
        m_system.reset();
        StandInTest::TearDown();
    }

    TempFolder m_folder;
    std::unique_ptr<ScopedEnv> m_user;
    std::unique_ptr<ScopedEnv> m_system;
};

// Whether an integer can be read depends on its value and the range asked for, not on the setter
// that stored it. Strings, booleans and numbers are not converted into one another.
TEST_F(OstrelConfig, ValuesKeepTheirKindsAndRanges) {
    IZELConfigNode* root = nullptr;
    ASSERT_TRUE(zelCreateSystemConfigFile("values", &root));
    // A size written sign-extended with SetUInt64 reads back with GetInt32.
    root->SetUInt64("size", static_cast<std::uint64_t>(std::int64_t(-5)));
    // The largest 32-bit unsigned value: GetUInt32 accepts it, while GetInt32 refuses it because
    // it is above 2147483647.
    root->SetUInt64("count", 0xFFFFFFFFull);
    root->SetInt64("small", 7);
    root->SetUInt64("huge", 1ull << 40);
    root->SetString("text", "caf\xC3\xA9");
    root->SetBool("flag", true);

    std::int32_t i32 = 99;
    std::uint32_t u32 = 99;
    bool flag = false;
    // The stored value is 2 to the 64th minus 5, which reads as -5. GetUInt32 then refuses it as
    // negative.
    EXPECT_TRUE(root->GetInt32("size", &i32));
    EXPECT_EQ(i32, -5);
    EXPECT_FALSE(root->GetUInt32("size", &u32));
    EXPECT_TRUE(root->GetUInt32("count", &u32));
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    EXPECT_FALSE(root->GetInt32("count", &i32));
    // Stored as signed, but 7 fits the unsigned range as well.
    EXPECT_TRUE(root->GetUInt32("small", &u32));
    EXPECT_EQ(u32, 7u);
    EXPECT_FALSE(root->GetInt32("huge", &i32));
    EXPECT_TRUE(root->GetBool("flag", &flag));
    EXPECT_TRUE(flag);

    // Missing values and values of another kind leave the output alone.
    i32 = 42;
    EXPECT_FALSE(root->GetInt32("text", &i32));
    EXPECT_FALSE(root->GetInt32("missing", &i32));
    EXPECT_FALSE(root->GetBool("size", &flag));
    EXPECT_EQ(i32, 42);
    zelString text("keep", -1);
    EXPECT_FALSE(root->GetString("flag", &text));
    EXPECT_STREQ(text.c_str(), "keep");
    EXPECT_TRUE(root->GetString("text", &text));
    EXPECT_STREQ(text.c_str(), "caf\xC3\xA9");
    root->Release();
}

// Names that are not UTF-8 would be changed on their way into the file (found by the
// fuzzer): they are refused, and what was there stays. Texts that are not UTF-8 keep
// their bytes in the file's escaped form instead.
TEST_F(OstrelConfig, NamesThatAreNotUtf8AreRefused) {
    IZELConfigNode* root = nullptr;
    ASSERT_TRUE(zelCreateSystemConfigFile("utf8", &root));
    EXPECT_TRUE(root->SetString("text", "caf\xC3\xA9"));
    // In order: a byte that cannot start a character, a two-byte character cut short, an overlong
    // slash, an encoded surrogate, and a continuation byte with no lead.
    for (const char* bad : {"\xFB\xFF\xFF\xFF\x01", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "a\x80"}) {
        // The same bytes are accepted as a text but refused as a name, and a refused CreateChild
        // leaves child null.
        EXPECT_TRUE(root->SetString("raw", bad)) << bad;
        EXPECT_FALSE(root->SetBool(bad, true)) << bad;
        IZELConfigNode* child = nullptr;
        EXPECT_FALSE(root->CreateChild(bad, &child)) << bad;
        EXPECT_EQ(child, nullptr);
    }
    EXPECT_TRUE(root->SetString("emoji", "\xF0\x9F\x98\x80"));
    // Gives up the only node, so the texts checked below come from the reopened file.
    root->Release();
    ASSERT_TRUE(zelOpenSystemConfigFile("utf8", &root));
    zelString text;
    ASSERT_TRUE(root->GetString("text", &text));
    EXPECT_STREQ(text.c_str(), "caf\xC3\xA9");
    ASSERT_TRUE(root->GetString("emoji", &text));
    EXPECT_STREQ(text.c_str(), "\xF0\x9F\x98\x80");
    root->Release();
}

TEST_F(OstrelConfig, ChildrenAndClear) {
    IZELConfigNode* root = nullptr;
    ASSERT_TRUE(zelCreateUserConfigFile("tree", &root));
    // Any non-null value will do; it shows that a failed OpenChild sets the output to null rather
    // than leaving it alone.
    IZELConfigNode* child = reinterpret_cast<IZELConfigNode*>(&root);
    EXPECT_FALSE(root->OpenChild("presenter-1", &child));
    EXPECT_EQ(child, nullptr);
    ASSERT_TRUE(root->CreateChild("presenter-1", &child));
    child->SetString("name", "Anna");
    child->Release();
    ASSERT_TRUE(root->CreateChild("presenter-1", &child)); // opens the existing one
    zelString name;
    EXPECT_TRUE(child->GetString("name", &name));
    EXPECT_STREQ(name.c_str(), "Anna");
    child->Release();

    root->SetInt64("presenter-count", 1);
    // Removes children as well as values, as the two failing reads below confirm.
    root->Clear();
    std::uint32_t count = 0;
    EXPECT_FALSE(root->GetUInt32("presenter-count", &count));
    EXPECT_FALSE(root->OpenChild("presenter-1", &child));
    root->Release();
}

TEST_F(OstrelConfig, FilesAreReadBackByANewProcess) {
    IZELConfigNode* root = nullptr;
    ASSERT_TRUE(zelCreateUserConfigFile("presenters", &root));
    zelString key;
    // Builds "font-size" at run time; the value is read back at the end under the literal name, so
    // both must lead to the same entry.
    key.Printf("%ssize", "font-");
    root->SetUInt64(key.c_str(), static_cast<std::uint64_t>(std::int64_t(-90)));
    root->SetString("name", "R\xC3\xB6sti");
    root->SetUInt64("size", static_cast<std::uint64_t>(std::int64_t(-12)));
    root->SetInt64("count", 3);
    root->SetBool("enabled", true);
    IZELConfigNode* child = nullptr;
    ASSERT_TRUE(root->CreateChild("child-1", &child));
    child->SetString("face", "Arial");
    child->Release();
    root->Release(); // the last node of the file: it is written now

    const std::string path = m_folder.Path() + "/user/presenters.json";
    ASSERT_TRUE(std::filesystem::exists(path));

    // Another process shares no nodes with this one, so what it prints must have come from the
    // file.
    ProcessResult result = RunProbe({"config-read", "presenters"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "name=[R\xC3\xB6sti]\n"
                             "size=-12\n"
                             "count=3\n"
                             "enabled=1\n"
                             "child-1 face=[Arial]\n");

    // And in this process, from disk again.
    ASSERT_TRUE(zelOpenUserConfigFile("presenters", &root));
    std::int32_t size = 0;
    EXPECT_TRUE(root->GetInt32("font-size", &size));
    EXPECT_EQ(size, -90);
    root->Release();
}

TEST_F(OstrelConfig, MissingCorruptAndUnsafeFilesFail) {
    IZELConfigNode* root = nullptr;
    EXPECT_FALSE(zelOpenUserConfigFile("absent", &root));
    EXPECT_EQ(root, nullptr);
    zelString text;
    // The last error tells the failures apart: 2 after a missing file, 3 after one that cannot be
    // parsed, and 6 after a path that is refused.
    EXPECT_EQ(zelGetLastError(text), 2);

    std::filesystem::create_directories(m_folder.Path() + "/user");
    const std::string corrupt = m_folder.Path() + "/user/corrupt.json";
    // One closing brace short, so not valid JSON. The temporary stream closes at the end of the
    // statement, so the text is on disk before the open below.
    std::ofstream(corrupt) << "{\"values\": {\"a\": 1.5}";
    EXPECT_FALSE(zelOpenUserConfigFile("corrupt", &root));
    // Create opens a file that already exists, so it fails on one it cannot read.
    EXPECT_FALSE(zelCreateUserConfigFile("corrupt", &root)); // never overwritten
    EXPECT_EQ(zelGetLastError(text), 3);
    EXPECT_TRUE(std::filesystem::exists(corrupt));

    // Relative to the user folder this would be escape.json one level up, the place checked below.
    EXPECT_FALSE(zelCreateUserConfigFile("../escape", &root));
    EXPECT_FALSE(zelCreateUserConfigFile("/etc/escape", &root));
    EXPECT_FALSE(zelCreateConfigFileAbsolute("relative.json", &root));
    EXPECT_EQ(zelGetLastError(text), 6);
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/escape.json"));

    // Neither folder exists yet; creating the file has to make both.
    const std::string absolute = m_folder.Path() + "/deep/er/file.json";
    ASSERT_TRUE(zelCreateConfigFileAbsolute(absolute.c_str(), &root));
    root->Release();
    EXPECT_TRUE(std::filesystem::exists(absolute));
    ASSERT_TRUE(zelOpenConfigFileAbsolute(absolute.c_str(), &root));
    root->Release();
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(OstrelConfig, TextsThatAreNotUtf8KeepTheirBytes) {
    const std::string path = m_folder.Path() + "/bytes.json";
    IZELConfigNode* root = nullptr;
    ASSERT_TRUE(zelCreateConfigFileAbsolute(path.c_str(), &root));
    // A lone e9 byte is not UTF-8, so the text is stored as hex pairs: 43 61 66 e9 becomes
    // "436166e9". The valid text next to it stays readable in the file.
    root->SetString("ansi", "Caf\xe9");
    root->SetString("plain", "caf\xc3\xa9");
    root->SetString("overlong", "\xc0\xaf");
    root->Release();
    std::string text = ReadFile(path);
    // The match includes the line break and indentation, so it also depends on how the writer lays
    // out the JSON.
    EXPECT_NE(text.find("\"ansi\": {\n      \"bytes\": \"436166e9\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"plain\": \"caf\xc3\xa9\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"bytes\": \"c0af\""), std::string::npos) << text;

    ASSERT_TRUE(zelOpenConfigFileAbsolute(path.c_str(), &root));
    zelString value;
    EXPECT_TRUE(root->GetString("ansi", &value));
    // Built with the reported length, so the comparison covers the length as well as the bytes.
    EXPECT_EQ(std::string(value.c_str(), static_cast<size_t>(value.GetLength())), "Caf\xe9");
    EXPECT_TRUE(root->GetString("overlong", &value));
    EXPECT_EQ(std::string(value.c_str(), static_cast<size_t>(value.GetLength())), "\xc0\xaf");
    // Names must be UTF-8: such calls fail and change nothing.
    IZELConfigNode* child = nullptr;
    EXPECT_FALSE(root->SetString("caf\xe9", "x"));
    EXPECT_FALSE(root->SetUInt64("\xff", 1));
    EXPECT_FALSE(root->CreateChild("caf\xe9", &child));
    EXPECT_EQ(child, nullptr);
    root->Release();
    // Opening a file, having every change refused and releasing it must leave the file the same
    // byte for byte.
    EXPECT_EQ(ReadFile(path), text);

    // An escape that is not an object of hex pairs makes the file invalid.
    for (const char* bad : {"{\"bytes\": \"4\"}", "{\"bytes\": \"zz\"}", "{\"bytes\": 1}",
                            "{\"bytes\": \"41\", \"more\": 1}"}) {
        // The cases are an odd number of digits, digits that are not hex, a number in place of the
        // string, and an extra member beside "bytes". The rest of the document is well formed, so
        // only the escape can make the open fail.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "{\"values\": {\"a\": " << bad << "}}";
        EXPECT_FALSE(zelOpenConfigFileAbsolute(path.c_str(), &root)) << bad;
    }
}

} // namespace
