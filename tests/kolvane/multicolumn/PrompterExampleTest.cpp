// The example prompter host and its sample story, run as programs: the sample reads back
// as it was written, and the prompter's frames, read back through Cairo, are the prompt
// text's windows as the hardware prompter draws them.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MultiColumnArchiveStory.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/PromptText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/UniRender.h"
#include "tavrel/text/support/RasterCanvas.h"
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

// A story of one text section whose script column holds the lines, in the prompter's 36
// pixel script face; its script is kept for the test's own prompt text.
std::unique_ptr<CMultiColumnText> WriteStory(const std::string& path,
                                             const std::vector<std::u16string>& lines) {
    CUnicodeManager::Initialise(0);
    CMCLayout layout;
    layout.CreateDefault();
    auto script = std::make_unique<CMultiColumnText>(nullptr);
    script->CreateEmptyText(&layout, u"Lines", 0x0409);
    auto* section = static_cast<CMCTextSection*>(script->GetSection(0));
    const int column = section->GetScriptColumn();
    CFontDescriptor font = section->GetLayout()->GetFont(column);
    font.SetSize(36);
    __mc_item_flags flags;
    flags.SetFontIndex(section->MapFont(font));
    flags.SetLocaleIndex(section->GetLocaleEntry(0x0409));
    __mc_item_flags hardReturn = flags;
    hardReturn.SetControl(true);
    const int spacing = std::max(section->GetLineSpacing(column), 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        CMCEntry entry;
        for (char16_t unit : lines[i])
            entry.InsertItem(entry.GetCharCount(), flags, static_cast<WCHAR>(unit));
        entry.InsertItem(entry.GetCharCount(), hardReturn, static_cast<WCHAR>(MC_HARD_RETURN));
        *section->GetEntryCreate(column, static_cast<int>(i) * spacing) = entry;
    }
    section->UpdateIndex();
    script->UpdateIndex();
    CPresenterTable presenters;
    presenters.CreateDefault(0, 180);
    CFieldStore fields;
    CMultiColumnArchiveStory story;
    EXPECT_TRUE(story.Initialise(fields, script.get(), &presenters).Success());
    const Bytes bytes = Written([&](CStream& s) { story.WriteStream(s); });
    TempFolder::WriteText(path, std::string(bytes.begin(), bytes.end()));
    return script;
}

// Stretches of columns [left, right] holding a pixel other than the background between
// rows top and bottom, apart where at least `gap` columns have none.
std::vector<std::pair<int, int>> Ink(const std::function<uint32_t(int, int)>& at, int width,
                                     int top, int bottom, uint32_t background, int gap) {
    std::vector<std::pair<int, int>> stretches;
    for (int x = 0; x < width; ++x) {
        bool inked = false;
        for (int y = top; y < bottom && !inked; ++y)
            inked = at(x, y) != background;
        if (!inked)
            continue;
        if (stretches.empty() || x - stretches.back().second > gap)
            stretches.emplace_back(x, x);
        stretches.back().second = x;
    }
    return stretches;
}

class PrompterExampleTest : public ::testing::Test {
protected:
    void SetUp() override { screen = GetScreen(); }
    void TearDown() override { SetScreen(screen); }

    // The emoji story's frame, drawn by the example, and its prompt text, built here.
    void CheckEmojiFrame(CMultiColumnText* script, const std::u16string& latin,
                         const std::u16string& arabic);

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

// A story of emoji lines, one of them among Arabic words: the prompt text's lines keep each
// character past U+FFFF whole, measure as stored and stay within the prompter's width, and
// the prompter's frame draws each emoji as its one glyph and every word whole.
TEST_F(PrompterExampleTest, EmojiLinesAreDrawnWholeWithinTheWidth) {
    const std::u16string grin = u"\U0001F600";
    const std::u16string word = u"word";
    const std::u16string marhaba = u"\u0645\u0631\u062D\u0628\u0627";
    std::u16string latin;
    std::u16string arabic;
    for (int i = 0; i < 12; ++i) {
        latin += grin + u" " + word + u" ";
        arabic += grin + u" " + marhaba + u" ";
    }
    const std::string storyPath = scratch.Path("emoji.story");
    const std::unique_ptr<CMultiColumnText> script = WriteStory(storyPath, {latin, arabic});
    // With the system's bidirectional support and without: the program reads the setting
    // from the registry it shares with the test.
    for (int bidi : {1, 0}) {
        SCOPED_TRACE(bidi);
        CUnicodeManager::GetObjectA()->SetBIDIEnabled(bidi);
        CheckEmojiFrame(script.get(), latin, arabic);
    }
    CUnicodeManager::GetObjectA()->SetBIDIEnabled(0);
}

void PrompterExampleTest::CheckEmojiFrame(CMultiColumnText* script, const std::u16string& latin,
                                          const std::u16string& arabic) {
    const std::u16string grin = u"\U0001F600";
    const std::u16string word = u"word";
    const std::u16string marhaba = u"\u0645\u0631\u062D\u0628\u0627";
    const std::string frames = scratch.Path("frames");
    const Ran prompted =
        RunProgram(registry.Path(), Quoted(PROMPTER_EXAMPLE) + " " +
                                        Quoted(scratch.Path("emoji.story")) + " " + Quoted(frames));
    ASSERT_EQ(prompted.status, 0) << prompted.output;

    // The prompt text as the example builds it.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1920, 1080});
    CUnicodeManager::Initialise(0);
    CFieldStore fields;
    CPromptText* made = nullptr;
    ASSERT_TRUE(
        script->CreatePromptText(made, 100, kWidth, fields, 1, 0, 0, 0, 0, CString(), 0).Success());
    std::unique_ptr<CPromptText> owned(made);
    auto* prompt = static_cast<CMultiColumnPromptText*>(made);
    CTextColourTable colours;
    colours.InitDefaultValues(1);
    prompt->Prepare(4, &colours);
    ASSERT_GE(prompt->GetLineCount(), 4);
    ASSERT_LE(prompt->GetHeight(), kHeight); // one frame shows it all

    // Each line measured whole, as a prompt text measures its lines.
    CMCScriptDraw measure;
    measure.Initialise(colours, script->GetControlFont(), -1);
    measure.SetDrawParams(0, 0, 0, 0, 0, 1, 0, 1);
    measure.AttachPromptText(prompt);
    std::u16string joined;
    CFontDescriptor font;
    __mc_direction_state state; // carried from line to line
    for (int i = 0; i < prompt->GetLineCount(); ++i) {
        const CMCEntry* line = prompt->GetEntry(i);
        ASSERT_NE(line, nullptr);
        const std::u16string text = Codes(line->GetArray());
        SCOPED_TRACE(i);
        EXPECT_LE(line->GetSize().cx, kWidth);
        EXPECT_FALSE(text.empty() || (text[0] >= 0xDC00 && text[0] < 0xE000));
        // The line measured whole takes no more room than its stored size (which the
        // building sums from its pieces, each with its own end allowance).
        EXPECT_LE(
            measure.Prompt_CalcDataStringSize(line->GetArray(), state, prompt->GetBaseDirection())
                .cx,
            line->GetSize().cx);
        joined += text;
        prompt->GetFontByIndex(line->Item(0).GetFlags().GetFontIndex(), font);
    }
    EXPECT_EQ(joined, latin + u"[F100]" + arabic + u"[F100]");

    // Each word and emoji is a stretch of ink as wide as it is drawn alone: an emoji by
    // the platform's own text output, a word by the renderer.
    RasterCanvas alone(kWidth, 100, colours.GetBackground());
    CUniRender render;
    render.CreateFromDescriptor(font, 0, 0, 0);
    render.AttachDC(alone.Handle());
    SetBkMode(alone.Handle(), TRANSPARENT);
    SetTextColor(alone.Handle(), colours.GetText(0));
    const uint32_t background = Rgb(colours.GetBackground());
    auto inkWidth = [&](const std::u16string& token, bool platform) {
        alone.Fill(colours.GetBackground());
        if (platform) {
            CFont face;
            EXPECT_TRUE(face.CreateFont(font.GetSize(), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0,
                                        font.GetFont(0)));
            CFont* before = alone.Dc().SelectObject(&face);
            alone.Dc().ExtTextOut(10, 10, 0, nullptr, token.c_str(),
                                  static_cast<UINT>(token.size()), nullptr);
            alone.Dc().SelectObject(before);
        } else {
            render.DrawLogicalString(10, 10, ETO_CLIPPED, CRect(0, 0, kWidth, 100), token.c_str(),
                                     static_cast<int>(token.size()), 0);
        }
        const std::vector<DWORD> pixels = alone.Pixels();
        const auto ink =
            Ink([&](int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; }, kWidth,
                0, 100, background, 6);
        EXPECT_EQ(ink.size(), 1u);
        return ink.empty() ? 0 : ink.back().second - ink.front().first + 1;
    };
    const int grinWidth = inkWidth(grin, true);
    const int wordWidth = inkWidth(word, false);
    const int marhabaWidth = inkWidth(marhaba, false);
    render.DetachDC();
    ASSERT_GT(grinWidth, 10);

    Png frame(FramePath(frames, 1));
    ASSERT_TRUE(frame.Good());
    int top = 0;
    for (int i = 0; i < prompt->GetLineCount(); ++i) {
        SCOPED_TRACE(i);
        const int height = prompt->GetLineHeight(i);
        const std::u16string text = Codes(prompt->GetEntry(i)->GetArray());
        const bool isArabic = text.find(marhaba) != std::u16string::npos;
        auto count = [&text](const std::u16string& token) {
            size_t n = 0;
            for (size_t at = text.find(token); at != std::u16string::npos;
                 at = text.find(token, at + 1))
                ++n;
            return n;
        };
        const size_t grins = count(grin);
        const size_t words = count(isArabic ? marhaba : word);
        // The three passes of the prompter's text lie a pixel or two apart.
        const auto ink = Ink([&](int x, int y) { return frame.At(x, y); }, kWidth, top,
                             top + height, background, 6);
        std::string stretches;
        for (const auto& [left, right] : ink)
            stretches += std::to_string(left) + "-" + std::to_string(right) + " ";
        ASSERT_EQ(ink.size(), grins + words) << stretches;
        int grinsSeen = 0;
        for (const auto& [left, right] : ink) {
            const int width = right - left + 1;
            const int wanted = std::abs(width - grinWidth) <= 3 ? grinWidth
                               : isArabic                       ? marhabaWidth
                                                                : wordWidth;
            grinsSeen += wanted == grinWidth;
            EXPECT_NEAR(width, wanted, 3) << left;
            EXPECT_LT(right, kWidth - 2);
        }
        EXPECT_EQ(grinsSeen, static_cast<int>(grins));
        top += height;
    }
}
