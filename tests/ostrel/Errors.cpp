/*
 * Checks how the current error is raised, read, saved and restored. Opening a configuration file
 * that is missing sets the error; it is then read as a copied text, as a counted message object,
 * or through zelSaveErrorInfo, which takes the current error when built and puts it back at the
 * end of its scope. The last test runs through the recorder, which answers 0 for the message and
 * the variant list, and checks the assertions that follow.
 */
#include "Support.h"
#include "support/Recorder.h"

namespace {

class OstrelErrors : public StandInTest {
protected:
    // Makes the stand-in raise an error: opening a configuration file that is not there.
    void RaiseNotFound(const char* path) {
        IZELConfigNode* node = nullptr;
        EXPECT_FALSE(zelOpenConfigFileAbsolute(path, &node));
        EXPECT_EQ(node, nullptr);
    }

    std::string CurrentText() {
        zelString text;
        zelGetLastError(text);
        return text.c_str();
    }
};

TEST_F(OstrelErrors, GetLastErrorCopiesTheTextAndKeepsNoReference) {
    zelString text;
    EXPECT_EQ(zelGetLastError(text), 0);
    EXPECT_TRUE(text.IsEmpty());

    RaiseNotFound("/nonexistent/a.json");
    IZELErrorMessage* held = nullptr;
    zelGetLastError(&held); // the test's own reference
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(zelGetLastError(text), 2);
    EXPECT_NE(std::string(text.c_str()).find("/nonexistent/a.json"), std::string::npos);
    // Ours, and the current error's: nothing else is left behind.
    EXPECT_EQ(held->AddRef(), 3u);
    // Undoes the AddRef that read the count, 3 back to 2; the Release after it gives up the test's
    // own reference.
    EXPECT_EQ(held->Release(), 2u);
    held->Release();
}

TEST_F(OstrelErrors, SaveErrorInfoClearsErrorsRaisedWhenThereWasNone) {
    {
        zelSaveErrorInfo saved;
        EXPECT_FALSE(saved.IsError());
        EXPECT_EQ(saved.GetErrorClass(), 0);
        RaiseNotFound("/nonexistent/b.json");
        EXPECT_FALSE(CurrentText().empty());
    }
    // The end of the scope put back the state found at its start, which was no error, so the
    // b.json error is gone.
    EXPECT_EQ(CurrentText(), "");
    zelString text;
    EXPECT_EQ(zelGetLastError(text), 0);
}

TEST_F(OstrelErrors, SaveErrorInfoRestoresTheErrorItKept) {
    RaiseNotFound("/nonexistent/first.json");
    {
        zelSaveErrorInfo saved;
        EXPECT_TRUE(saved.IsError());
        EXPECT_EQ(saved.GetErrorClass(), 2);
        zelString text;
        saved.GetMessage(text);
        EXPECT_NE(std::string(text.c_str()).find("first.json"), std::string::npos);
        IZELErrorMessage* message = nullptr;
        saved.GetMessage(&message);
        EXPECT_EQ(message, saved.MessagePtr());
        message->Release();

        // A relative path fails with another message, which replaces the current error until saved
        // goes out of scope.
        IZELConfigNode* node = nullptr;
        EXPECT_FALSE(zelOpenConfigFileAbsolute("relative/second.json", &node));
        EXPECT_EQ(CurrentText(), "a configuration file path must be absolute");
    }
    EXPECT_NE(CurrentText().find("first.json"), std::string::npos);

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    {
        zelSaveErrorInfo saved;
        saved.Put(stream, true);
    }
    std::rewind(stream);
    char line[256] = {};
    // fgets stops after the first newline, so finding it right behind the file name shows that
    // Put(stream, true) ended the line.
    ASSERT_NE(std::fgets(line, sizeof line, stream), nullptr);
    std::fclose(stream);
    EXPECT_NE(std::string(line).find("first.json\n"), std::string::npos);
}

// A platform that gives no message and no variant list: every use is reported, and
// the operations answer as if there were no error.
TEST(OstrelErrorsWithoutInterfaces, ReportAndGiveEmptyValues) {
    Recorder recorder(ZELRECORDER_PATH);
    ASSERT_TRUE(recorder.Loaded());
    void* standIn = dlopen(ZELPLATFORM_PATH, RTLD_NOW);
    ASSERT_NE(standIn, nullptr);
    recorder.SetTarget(reinterpret_cast<void** (*)()>(dlsym(standIn, "glue_binding_point"))());
    std::vector<std::string> reports;
    auto setHandler = reinterpret_cast<void (*)(AssertHandler, void*)>(
        dlsym(standIn, "zelplatform_SetAssertHandler"));
    setHandler(
        [](void* self, const char* expression, const char*, const char* file, int) {
            static_cast<std::vector<std::string>*>(self)->push_back(std::string(expression) +
                                                                    " @ " + file);
        },
        &reports);
    ASSERT_TRUE(OstrelLoadLibrary(ZELRECORDER_PATH));
    recorder.SetResult(107, 0); // no message
    recorder.SetResult(173, 0); // no variant list

    {
        zelString text("kept", -1);
        EXPECT_EQ(zelGetLastError(text), 0);
        EXPECT_TRUE(text.IsEmpty());

        zelSaveErrorInfo saved;
        EXPECT_EQ(saved.MessagePtr(), nullptr);
        EXPECT_FALSE(saved.IsError());
        EXPECT_EQ(saved.GetErrorClass(), 0);
        // Starts as a non-null address, so the null checked below must have been written by
        // GetMessage.
        IZELErrorMessage* message = reinterpret_cast<IZELErrorMessage*>(&reports);
        saved.GetMessage(&message);
        EXPECT_EQ(message, nullptr);
        saved.Put(stdout, true);

        zelString formatted("unchanged", -1);
        formatted.FormatString("%1", "a", "b");
        EXPECT_STREQ(formatted.c_str(), "unchanged");
        // Forgets the calls so far; what is recorded from here to the scope's end comes from the
        // destructors.
        recorder.Clear();
    }
    // Its end clears the current error, as for a message that holds none.
    bool cleared = false;
    for (const RecordedCall& call : recorder.Calls())
        cleared = cleared || call.slot == 106;
    EXPECT_TRUE(cleared);

    const std::string smart = "m_ptr != NULL @ zel/system/template/SmartPointer";
    // Compares the number and the text of the reports at once: nine, each from the same check. The
    // scope has ended, so reports from the destructors would count too.
    EXPECT_EQ(reports, std::vector<std::string>(2 + 4 + 3, smart));

    recorder.ClearResult(107);
    recorder.ClearResult(173);
    // The handler holds the address of reports, a local, so it is removed before the test returns.
    setHandler(nullptr, nullptr);
    dlclose(standIn);
}

} // namespace
