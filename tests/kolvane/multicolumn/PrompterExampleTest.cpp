// The example prompter host and its sample story, run as programs: the sample reads back
// as it was written, and the prompter's frames, read back through Cairo, are the prompt
// text's windows as the hardware prompter draws them.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MultiColumnArchiveStory.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/PromptText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kStep = 48;
constexpr int kWidth = 720;
constexpr int kHeight = 576;

struct Ran {
    int status = -1;
    std::string output;
};

// Runs the program with the registry folder given; standard error goes with the output.
Ran RunProgram(const std::string& registry, const std::string& arguments) {
    const std::string command =
        "RAVLIN_REGISTRY_DIR='" + registry + "' RAVLIN_DISPLAY=none " + arguments + " 2>&1";
    Ran ran;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return ran;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        ran.output += buffer;
    const int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// A PNG's pixels as 0x00RRGGBB.
class Png {
public:
    explicit Png(const std::string& path)
        : m_surface(cairo_image_surface_create_from_png(path.c_str())) {
        cairo_surface_flush(m_surface);
    }
    ~Png() { cairo_surface_destroy(m_surface); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;

    bool Good() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(m_surface); }
    int Height() const { return cairo_image_surface_get_height(m_surface); }
    uint32_t At(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // How many pixels of the box (left, top, right, bottom) have the colour.
    int Count(uint32_t rgb, int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom && y < Height(); ++y)
            for (int x = left; x < right && x < Width(); ++x)
                n += At(x, y) == rgb ? 1 : 0;
        return n;
    }

private:
    cairo_surface_t* m_surface;
};

uint32_t Rgb(COLORREF colour) {
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

std::string FramePath(const std::string& folder, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04d.png", n);
    return (std::filesystem::path(folder) / name).string();
}

// The frame files in the folder.
int FrameFiles(const std::string& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        n += name.starts_with("frame-") && name.ends_with(".png") ? 1 : 0;
    }
    return n;
}

// A story of a script with one empty text section: no prompt text at all.
void WriteEmptyStory(const std::string& path) {
    CUnicodeManager::Initialise(0);
    CMCLayout layout;
    layout.CreateDefault();
    CMultiColumnText script(nullptr);
    script.CreateEmptyText(&layout, u"Empty", 0x0409);
    CPresenterTable presenters;
    presenters.CreateDefault(0, 180);
    CFieldStore fields;
    CMultiColumnArchiveStory story;
    ASSERT_TRUE(story.Initialise(fields, &script, &presenters).Success());
    const Bytes bytes = Written([&](CStream& s) { story.WriteStream(s); });
    TempFolder::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

class PrompterExampleTest : public ::testing::Test {
protected:
    void SetUp() override { screen = GetScreen(); }
    void TearDown() override { SetScreen(screen); }

    SCREEN_SETTINGS screen;
    RegistryFolder registry;
    TempFolder scratch;
};

} // namespace

TEST_F(PrompterExampleTest, TheSampleReadsBackAndIsPromptedHeadless) {
    const std::string storyPath = scratch.Path("sample.story");
    const Ran made = RunProgram(registry.Path(), Quoted(MAKE_SAMPLE) + " " + Quoted(storyPath));
    ASSERT_EQ(made.status, 0) << made.output;

    // The file holds the story with its class id, and reads back to the same bytes.
    const std::string stored = TempFolder::ReadText(storyPath);
    const Bytes bytes(stored.begin(), stored.end());
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<CArchiveStory> story(CArchiveStory::CreateFromStream(stream));
    ASSERT_NE(dynamic_cast<CMultiColumnArchiveStory*>(story.get()), nullptr);
    EXPECT_EQ(Written([&](CStream& s) { story->WriteStream(s); }), bytes);
    auto* script = dynamic_cast<CMultiColumnText*>(story->GetText());
    ASSERT_NE(script, nullptr);
    ASSERT_EQ(script->GetSectionCount(), 5);
    EXPECT_EQ(script->GetSection(1)->GetSectionType(), MC_SECTION_PAGE_BREAK);
    EXPECT_EQ(script->GetSection(3)->GetSectionType(), MC_SECTION_SECTION_BREAK);
    CArray<StringW, const WCHAR*> words;
    story->GetWordList(words);
    std::u16string all;
    for (const StringW& word : words)
        all += Str(word) + u" ";
    for (const char16_t* word : {u"sharply ", u"\u05E9\u05E0\u05D4 ", u"\uF300", u"Anna "})
        EXPECT_NE(all.find(word), std::u16string::npos) << std::string(all.begin(), all.end());

    // The prompter's frames.
    const std::string frames = scratch.Path("frames");
    const Ran prompted =
        RunProgram(registry.Path(), Quoted(PROMPTER_EXAMPLE) + " " + Quoted(storyPath) + " " +
                                        Quoted(frames) + " " + std::to_string(kStep));
    ASSERT_EQ(prompted.status, 0) << prompted.output;

    // The prompt text as the example builds it, measured as it measures.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1920, 1080});
    CUnicodeManager::Initialise(0);
    CPromptText* made_ = nullptr;
    ASSERT_TRUE(script
                    ->CreatePromptText(made_, 100, kWidth, *story->GetFieldStore(), 1, 0, 0, 0, 0,
                                       CString(), 0)
                    .Success());
    std::unique_ptr<CPromptText> prompt(made_);
    CTextColourTable colours;
    colours.InitDefaultValues(1);
    prompt->Prepare(4, &colours);
    const int count = (prompt->GetHeight() + kStep - 1) / kStep;
    ASSERT_GT(count, 1);
    EXPECT_EQ(prompted.output, std::to_string(count) + " frames in " + frames + "\n");
    EXPECT_TRUE(std::filesystem::exists(FramePath(frames, count)));
    EXPECT_FALSE(std::filesystem::exists(FramePath(frames, count + 1)));
    for (int n : {1, count}) {
        Png frame(FramePath(frames, n));
        ASSERT_TRUE(frame.Good()) << n;
        EXPECT_EQ(frame.Width(), kWidth);
        EXPECT_EQ(frame.Height(), kHeight);
    }

    Png first(FramePath(frames, 1));
    const uint32_t background = Rgb(colours.GetBackground());
    EXPECT_LT(first.Count(background, 0, 0, kWidth, kHeight), kWidth * kHeight);
    // Text in the main colour, and its leading-edge fringe.
    EXPECT_GT(first.Count(Rgb(colours.GetText(0)), 0, 0, kWidth, kHeight), 100);
    EXPECT_GT(first.Count(Rgb(colours.GetLeadingEdge(0)), 0, 0, kWidth, kHeight), 0);
    // The bold and the coloured runs of the first section are in the first window.
    EXPECT_GT(first.Count(Rgb(colours.GetText(3)), 0, 0, kWidth, kHeight), 20);
    // The CG event beside the first line gives it an automation marker at its start: an
    // inverted cell on text colour 1.
    const int lineHeight = static_cast<CMultiColumnPromptText*>(prompt.get())->GetLineHeight(0);
    EXPECT_GT(first.Count(Rgb(colours.GetText(1)), 0, 0, 60, lineHeight), 20);
    EXPECT_EQ(first.Count(Rgb(colours.GetText(1)), 0, lineHeight, kWidth, kHeight), 0);

    // A second run into the folder, with fewer frames, replaces the earlier run's frames
    // and leaves everything else there.
    TempFolder::WriteText(FramePath(frames, 9999), "earlier");
    TempFolder::WriteText((std::filesystem::path(frames) / "notes.txt").string(), "mine");
    const Ran again =
        RunProgram(registry.Path(), Quoted(PROMPTER_EXAMPLE) + " " + Quoted(storyPath) + " " +
                                        Quoted(frames) + " " + std::to_string(2 * kStep));
    ASSERT_EQ(again.status, 0) << again.output;
    const int fewer = (prompt->GetHeight() + 2 * kStep - 1) / (2 * kStep);
    EXPECT_EQ(again.output, std::to_string(fewer) + " frames in " + frames + "\n");
    EXPECT_EQ(FrameFiles(frames), fewer);
    EXPECT_TRUE(std::filesystem::exists(FramePath(frames, fewer)));
    EXPECT_EQ(TempFolder::ReadText((std::filesystem::path(frames) / "notes.txt").string()), "mine");
}

TEST_F(PrompterExampleTest, BadArgumentsAndFilesAreRefused) {
    const std::string story = scratch.Path("not-a-story");
    TempFolder::WriteText(story, "plain text, not a story");
    const std::string sample = scratch.Path("sample.story");
    const Ran made = RunProgram(registry.Path(), Quoted(MAKE_SAMPLE) + " " + Quoted(sample));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string whole = TempFolder::ReadText(sample);
    const std::string cut = scratch.Path("cut.story");
    TempFolder::WriteText(cut, whole.substr(0, whole.size() / 2));
    const std::string empty = scratch.Path("empty.story");
    WriteEmptyStory(empty);
    const std::string locked = scratch.Path("locked.story");
    TempFolder::WriteText(locked, whole);
    std::filesystem::permissions(locked, std::filesystem::perms::none);

    const std::string program = Quoted(PROMPTER_EXAMPLE);
    const std::string folder = scratch.Path("out");
    const std::string out = Quoted(folder);
    // An earlier run's frame, which no refused run may take away.
    std::filesystem::create_directory(folder);
    TempFolder::WriteText(FramePath(folder, 1), "earlier");
    struct Case {
        std::string arguments;
        int status;
        std::string says;
        bool whole = false; // says is all the output
    };
    std::vector<Case> cases = {
        {"", 2, "usage: prompter"},
        {Quoted(sample) + " " + out + " 0", 2, "scan lines per frame"},
        {Quoted(sample) + " " + out + " 12x", 2, "scan lines per frame"},
        {Quoted(scratch.Path("missing")) + " " + out, 1,
         "cannot read " + scratch.Path("missing") + ": No such file or directory\n"},
        {Quoted(scratch.Path()) + " " + out, 1,
         "cannot read " + scratch.Path() + ": Is a directory\n"},
        {"/dev/zero " + out, 1, "cannot read /dev/zero: not a regular file\n"},
        {Quoted(story) + " " + out, 1, "not a multi-column story"},
        {Quoted(cut) + " " + out, 1, cut + " is damaged"},
        {Quoted(empty) + " " + out, 1, empty + " holds no prompt text\n"},
        // A story that reads, whose section has no fonts while its items name font 0.
        {Quoted(SECTION_WITHOUT_FONTS_STORY) + " " + out, 1,
         SECTION_WITHOUT_FONTS_STORY + std::string(" is damaged: its prompt text cannot be built "
                                                   "(a section's text names a font or column "
                                                   "the section does not have)\n"),
         true},
    };
    // Permissions do not hold back the superuser.
    if (geteuid() != 0)
        cases.push_back(
            {Quoted(locked) + " " + out, 1, "cannot read " + locked + ": Permission denied\n"});
    for (const auto& c : cases) {
        const Ran ran = RunProgram(registry.Path(), program + " " + c.arguments);
        EXPECT_EQ(ran.status, c.status) << c.arguments << ": " << ran.output;
        EXPECT_NE(ran.output.find(c.says), std::string::npos) << c.arguments << ": " << ran.output;
        if (c.whole) {
            EXPECT_EQ(ran.output, c.says) << c.arguments;
        }
        EXPECT_EQ(TempFolder::ReadText(FramePath(folder, 1)), "earlier") << c.arguments;
        EXPECT_EQ(ran.output.find("BugCheck"), std::string::npos) << c.arguments;
    }
    const Ran usage = RunProgram(registry.Path(), Quoted(MAKE_SAMPLE));
    EXPECT_EQ(usage.status, 2) << usage.output;
}
