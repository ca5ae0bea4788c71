// A prompter host: reads a stored multi-column story, builds its prompt text for a
// 720-pixel prompter and draws it as the prompter hardware shows it, a window of 576 scan
// lines at a time, moving down the text by a fixed number of scan lines per frame. Each
// frame is saved as <folder>/frame-NNNN.png (from 0001), in place of the frames an earlier
// run left there. On a display the text also scrolls in a window, which stops at the last
// frame and waits to be closed; RAVLIN_DISPLAY=none keeps it headless.
//   prompter <story file> <output folder> [scan lines per frame, default 48]
// Run it with RAVLIN_REGISTRY_DIR set (before the program starts): the Unicode support
// keeps its settings in the registry.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <kolvane/Kolvane.h>
#include <platform/Dc.h>
#include <platform/Gdi.h>
#include <platform/HostSettings.h>
#include <platform/Keyboard.h>
#include <platform/MessageQueue.h>
#include <platform/Window.h>
#include <tavrel/Tavrel.h>

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 576;
constexpr int kDefaultStep = 48;
// The window moves this many scan lines at each tick of its timer.
constexpr int kScrollLines = 2;
constexpr UINT kScrollMilliseconds = 20;
constexpr UINT_PTR kScrollTimer = 1;

// A 720 x 576 bitmap that a window of the prompt text is drawn into.
class Frame {
public:
    Frame(CPromptText& prompt, COLORREF background) : m_prompt(prompt), m_background(background) {}
    ~Frame() {
        if (m_old != nullptr)
            m_dc.SelectObject(m_old);
    }

    bool Create() {
        if (!m_dc.CreateCompatibleDC(nullptr) ||
            !m_bitmap.CreateCompatibleBitmap(&m_dc, kWidth, kHeight))
            return false;
        m_old = m_dc.SelectObject(&m_bitmap);
        return true;
    }
    // The scan lines from top on, in the hardware prompter's form.
    void Draw(int top) {
        const RECT all{0, 0, kWidth, kHeight};
        HBRUSH brush = CreateSolidBrush(m_background);
        FillRect(m_dc.GetSafeHdc(), &all, brush);
        DeleteObject(brush);
        m_prompt.RenderData(top, kHeight, m_dc.GetSafeHdc(), 0, 0, kWidth, 0, 0);
    }
    bool Save(const std::string& path) {
        return SaveBitmapAsPng(static_cast<HBITMAP>(m_bitmap.GetSafeHandle()), path.c_str()) !=
               FALSE;
    }
    CDC& Dc() { return m_dc; }

private:
    CPromptText& m_prompt;
    COLORREF m_background;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

// ---- The window shown on a display.

struct Scroller {
    Frame* frame = nullptr;
    int last = 0; // the top of the last frame
    int top = 0;
};
Scroller g_scroller;

LRESULT PrompterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            BitBlt(dc, 0, 0, kWidth, kHeight, g_scroller.frame->Dc().GetSafeHdc(), 0, 0, SRCCOPY);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_TIMER:
            g_scroller.top = std::min(g_scroller.top + kScrollLines, g_scroller.last);
            g_scroller.frame->Draw(g_scroller.top);
            InvalidateRect(window, nullptr, FALSE);
            if (g_scroller.top == g_scroller.last) {
                // The end of the story stays in view, and nothing more runs until the
                // window is closed.
                KillTimer(window, kScrollTimer);
                std::printf("The story has ended: the window waits to be closed (its close "
                            "button, or Escape).\n");
                std::fflush(stdout);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                DestroyWindow(window);
                return 0;
            }
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_DESTROY:
            KillTimer(window, kScrollTimer);
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

void ShowUntilClosed(Frame& frame, int last, const std::string& title) {
    g_scroller = Scroller{&frame, last, 0};
    frame.Draw(0);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PrompterProc;
    windowClass.lpszClassName = "RavlinPrompter";
    RegisterClassA(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT outer{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    HWND window = CreateWindowExA(0, "RavlinPrompter", title.c_str(), style, 100, 100,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "cannot make the window\n");
        return;
    }
    ShowWindow(window, SW_SHOW);
    // A story of one frame has already reached its end.
    SetTimer(window, kScrollTimer, last > 0 ? kScrollMilliseconds : 0, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The whole file, or false with the reason it cannot be read. Only a regular file is
// read: a device could go on for ever.
bool ReadStory(const char* path, std::vector<char>& bytes, std::string& reason) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        reason = std::strerror(error);
        return false;
    }
    return true;
}

// Removes the frames an earlier run wrote into the folder, and nothing else.
bool RemoveEarlierFrames(const std::string& folder) {
    std::vector<std::filesystem::path> frames;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code kind;
        if (name.starts_with("frame-") && name.ends_with(".png") && !entry->is_directory(kind))
            frames.push_back(entry->path());
    }
    if (error) {
        std::fprintf(stderr, "cannot read %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    for (const auto& frame : frames) {
        if (!std::filesystem::remove(frame, error) && error) {
            std::fprintf(stderr, "cannot remove %s: %s\n", frame.c_str(), error.message().c_str());
            return false;
        }
    }
    return true;
}

// Why a prompt text could not be built from a story that read, in plain words. A bug
// check there comes from a section whose items name a font or column it does not have;
// its text asks the reader to call support, which is no help with a damaged file.
std::string PromptTextFailure(const resultCode& result) {
    if (result.GetCode() == rcBugCheck)
        return "a section's text names a font or column the section does not have";
    return static_cast<const char*>(result.GetMessageString());
}

int Run(const char* storyPath, const std::string& folder, int step) {
    // Drawing gives pixels whatever RAVLIN_SCREEN says; fonts are known once the Unicode
    // support has started.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1920, 1080});
    CUnicodeManager::Initialise(0);

    std::vector<char> bytes;
    std::string reason;
    if (!ReadStory(storyPath, bytes, reason)) {
        std::fprintf(stderr, "cannot read %s: %s\n", storyPath, reason.c_str());
        return 1;
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "%s is empty: it holds no story\n", storyPath);
        return 1;
    }
    // A memory stream over the bytes, read only.
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    std::unique_ptr<CArchiveStory> story;
    try {
        story.reset(CArchiveStory::CreateFromStream(stream));
    } catch (CException* e) {
        std::fprintf(stderr, "%s is damaged: its story cannot be read (%s)\n", storyPath,
                     static_cast<const char*>(GetExceptionMsg(e)));
        e->Delete();
        return 1;
    }
    auto* script = story != nullptr ? dynamic_cast<CMultiColumnText*>(story->GetText()) : nullptr;
    if (script == nullptr) {
        std::fprintf(stderr, "%s is not a multi-column story\n", storyPath);
        return 1;
    }

    CPromptText* made = nullptr;
    const resultCode built = script->CreatePromptText(made, 100, kWidth, *story->GetFieldStore(), 1,
                                                      0, 0, 0, 0, CString(), 0);
    if (built.Failed()) {
        // The story read, so what stops its prompt text is in its data: the user hears the
        // file is damaged, not that the program failed.
        std::fprintf(stderr, "%s is damaged: its prompt text cannot be built (%s)\n", storyPath,
                     PromptTextFailure(built).c_str());
        return 1;
    }
    std::unique_ptr<CPromptText> prompt(made);
    CTextColourTable colours;
    colours.InitDefaultValues(1);
    prompt->Prepare(4, &colours);

    Frame frame(*prompt, colours.GetBackground());
    if (!frame.Create()) {
        std::fprintf(stderr, "cannot make the frame bitmap\n");
        return 1;
    }
    const int height = prompt->GetHeight();
    if (height <= 0) {
        std::fprintf(stderr, "%s holds no prompt text\n", storyPath);
        return 1;
    }
    const int frames = (height + step - 1) / step;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    if (!RemoveEarlierFrames(folder))
        return 1;
    for (int i = 0; i < frames; ++i) {
        frame.Draw(i * step);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", i + 1);
        if (!frame.Save(folder + name)) {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
            return 1;
        }
    }
    std::printf("%d frames in %s\n", frames, folder.c_str());
    std::fflush(stdout);

    if (DisplayLoaded())
        ShowUntilClosed(frame, (frames - 1) * step, std::string("Prompter - ") + storyPath);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr,
                     "usage: prompter <story file> <output folder> [scan lines per frame]\n");
        return 2;
    }
    int step = kDefaultStep;
    if (argc == 4) {
        char* end = nullptr;
        errno = 0;
        const long asked = std::strtol(argv[3], &end, 10);
        if (errno != 0 || end == argv[3] || *end != '\0' || asked < 1 || asked > kHeight) {
            std::fprintf(stderr, "scan lines per frame: a number from 1 to %d\n", kHeight);
            return 2;
        }
        step = static_cast<int>(asked);
    }
    try {
        return Run(argv[1], argv[2], step);
    } catch (CException* e) {
        std::fprintf(stderr, "%s\n", static_cast<const char*>(GetExceptionMsg(e)));
        e->Delete();
        return 1;
    }
}
