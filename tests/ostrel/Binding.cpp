/*
 * Checks which platform library calls reach after OstrelLoadLibrary succeeds, fails or has not run
 * at all. In-process tests open the libraries through Platform, whose handler logs failed
 * assertions, then bind with OstrelLoadLibrary and raise assertions with zelAssertFailed; the log
 * that receives the text shows which table is in use. Cases that need a process with nothing
 * bound, or a command line of their own, run in the probe and are judged by its exit code and
 * output.
 */
#include <string>

#include "Support.h"

namespace {

// One build of the stand-in with its own assertion log, to tell which table a call
// reached.
struct Platform {
    // Opening a file that is already loaded yields the same loaded copy, so a handler set through
    // this handle also hears assertions raised through a binding to the same path.
    explicit Platform(const char* path) : handle(dlopen(path, RTLD_NOW)) {
        auto set = reinterpret_cast<void (*)(AssertHandler, void*)>(
            dlsym(handle, "zelplatform_SetAssertHandler"));
        set(&Collect, this);
    }
    ~Platform() {
        // The handler goes first: dlclose only drops one reference, and a library that is still
        // bound would otherwise call into a destroyed object.
        reinterpret_cast<void (*)(AssertHandler, void*)>(
            dlsym(handle, "zelplatform_SetAssertHandler"))(nullptr, nullptr);
        dlclose(handle);
    }
    static void Collect(void* self, const char* expression, const char*, const char*, int) {
        static_cast<Platform*>(self)->seen.push_back(expression);
    }
    void* handle;
    std::vector<std::string> seen;
};

// Widens each byte to one unit, which is right for ASCII only; a multi-byte UTF-8 character would
// become several wrong units.
std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The result points into text and is valid only while that string lives unchanged.
const unsigned short* Units(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// Both logs are in place before the first bind. "one" lands in the first library and "two" in the
// second; "three" lands in the second again because three failed loads in between did not disturb
// the binding.
TEST(OstrelBinding, RebindsAndKeepsTheTableAfterAFailedBind) {
    Platform first(ZELPLATFORM_PATH);
    Platform second(ZELPLATFORM_ALT_PATH);

    ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_PATH));
    zelAssertFailed("one", "f", "s", 1);
    ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_ALT_PATH));
    zelAssertFailed("two", "f", "s", 2);

    // A missing library, one without the export, and an empty path all fail and leave
    // the second table bound.
    EXPECT_FALSE(OstrelLoadLibrary("/nonexistent/libzelplatform.so"));
    EXPECT_FALSE(OstrelLoadLibrary(PLATFORM_LIBRARY_PATH));
    EXPECT_FALSE(OstrelLoadLibrary(""));
    zelAssertFailed("three", "f", "s", 3);

    EXPECT_EQ(first.seen, (std::vector<std::string>{"one"}));
    EXPECT_EQ(second.seen, (std::vector<std::string>{"two", "three"}));
}

// Each form of the path must reach the first library, so its log collects both texts in order.
TEST(OstrelBinding, Utf16AndUtf8FormsLoadTheSameLibrary) {
    Platform first(ZELPLATFORM_PATH);
    Platform second(ZELPLATFORM_ALT_PATH);

    std::u16string path = Utf16(ZELPLATFORM_PATH);
    ASSERT_TRUE(OstrelLoadLibrary(Units(path)));
    zelAssertFailed("wide", "f", "s", 1);
    // Moves the binding away first. Without this, "narrow" would reach the first library even if
    // the next load did nothing.
    ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_ALT_PATH));
    ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_PATH));
    zelAssertFailed("narrow", "f", "s", 2);
    EXPECT_EQ(first.seen, (std::vector<std::string>{"wide", "narrow"}));
    EXPECT_TRUE(second.seen.empty());

    std::u16string missing = Utf16("/nonexistent/lib.so");
    EXPECT_FALSE(OstrelLoadLibrary(Units(missing)));
}

TEST(OstrelBinding, UTF8PathThatDoesNotFitTheBufferFails) {
    Platform first(ZELPLATFORM_PATH);
    ASSERT_TRUE(OstrelLoadLibrary(ZELPLATFORM_PATH));

    // 8191 units and the terminator fit; 8192 do not. Neither names a library, but only
    // the short one reaches the loader: both fail, and the binding stays.
    std::string fits = "/" + std::string(8190, 'a');
    std::string tooLong = "/" + std::string(8191, 'a');
    EXPECT_FALSE(OstrelLoadLibrary(fits.c_str()));
    EXPECT_FALSE(OstrelLoadLibrary(tooLong.c_str()));
    EXPECT_FALSE(OstrelLoadLibrary("\xff\xfe")); // not UTF-8 at all
    // Reaches the first library only if all three refused paths left the earlier binding alone.
    zelAssertFailed("still", "f", "s", 1);
    EXPECT_EQ(first.seen, (std::vector<std::string>{"still"}));
}

TEST(OstrelBinding, CallsWithoutAPlatformAreReportedAndFail) {
    // Runs in a process of its own because a test that ran earlier here may already have bound a
    // library.
    ProcessResult result = RunProbe({"unbound"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string& out = result.output;
    // zelCleanup before any binding does nothing, not even a report.
    EXPECT_NE(out.find("after-cleanup reports=0\n"), std::string::npos) << out;
    // With nothing bound, calls still return: pointers come back null, and counts, lengths and
    // success flags come back as 0.
    EXPECT_NE(out.find("message-null=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("malloc-null=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("open=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("string-length=0 text=[]\n"), std::string::npos) << out;
    EXPECT_NE(out.find("array-count=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("init=0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("report: ostrel: no Zel Platform is bound; call to slot 107 not made"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find("report: ostrel: assertion failed: x == 1 (file:12); no Zel Platform is bound"),
        std::string::npos)
        << out;
    // The refused growth is reported too (through the same seam, since nothing is bound).
    EXPECT_NE(out.find("assertion failed: ptr != NULL (zel/system/mt/NumericArray_impl"),
              std::string::npos)
        << out;
}

// The arguments hold a space, a quote, a trailing backslash and nothing at all, each of which is
// easily lost when a command line is joined and split again. The whole output is compared, so an
// extra, missing or reordered argument fails too.
TEST(OstrelBinding, InitProcessPassesTheArgumentsAfterTheProgramName) {
    ProcessResult result = RunProbe({"cmdline", "two words", "quote\"d", "back\\slash\\", ""});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "started=1\n"
                             "arg=[probe]\n"
                             "arg=[cmdline]\n"
                             "arg=[two words]\n"
                             "arg=[quote\"d]\n"
                             "arg=[back\\slash\\]\n"
                             "arg=[]\n");

    // With no arguments the probe still lists its own name, so that first entry does not come from
    // the list passed in.
    result = RunProbe({});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "started=1\narg=[probe]\n");
}

} // namespace
