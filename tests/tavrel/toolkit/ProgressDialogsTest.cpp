/*
 * Checks the progress and status dialogs by driving real windows and reading their controls back
 * with messages. A shared fixture supplies string resources, a virtual clock, an application
 * object and an owner window that counts probe messages, so text, waits, pumping and owner state
 * can be compared exactly. Updates arrive by direct calls, through static functions that accept a
 * null dialog, or through progress sinks run by a small component. Message order matters: posted
 * messages and injected keys have no effect until a dialog call pumps the queue, while sent
 * messages act at once.
 */
#include "tavrel/ProgressDialogs.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Keyboard.h"
#include "platform/RangeControls.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "tavrel/support/DialogHost.h"
#include "support/MessageBoxRecorder.h"

using dialoghost::ItemText;
using dialoghost::Text;

namespace {

constexpr UINT kCaptionId = 9401;
constexpr UINT kStatusId = 9402;
constexpr UINT kFormatId = 9403;
// The placeholders %1 and %2 are filled in by SetStatus1 and SetStatus2. The last entry is the
// text DLG_Status shows as its caption when it is given only a status id.
constexpr RESOURCE_STRING kStrings[] = {{kCaptionId, u"Wrapping Text"},
                                        {kStatusId, u"Reading the rundown"},
                                        {kFormatId, u"Copying %1 to %2"},
                                        {57344u, u"Test Host"}};
const RESOURCE_MODULE_DATA kHost = {"progress-test-host", kStrings, std::size(kStrings)};

// Lies in the range that Windows leaves to applications, so no system message can raise the probe
// count by accident.
constexpr UINT WM_PROBE = WM_APP + 7;

// A top-level window that owns the dialogs and counts what reaches it.
class COwner : public CWnd {
public:
    COwner() {
        CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_OVERLAPPED | WS_VISIBLE,
                 RECT{0, 0, 300, 200}, nullptr, 0);
    }
    // The window is destroyed while the object is still a COwner, so its last messages go through
    // the override below.
    ~COwner() override { DestroyWindow(); }

    int m_probes = 0;

protected:
    // Probes are counted and go no further; everything else keeps the default handling, including
    // the enabling and disabling that the dialogs rely on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PROBE) {
            ++m_probes;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The members are built before SetUp and destroyed after TearDown, so the owner window outlives
// the registered strings. Dialogs are locals of the tests and are gone before TearDown removes the
// module.
class ProgressDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With the virtual clock, elapsed ticks are exact, so a test can demand a wait of
        // precisely 100.
        SetVirtualClock(true, 1000);
        m_host = RegisterResourceModule(&kHost);
        // String ids passed to the dialogs are looked up in the current resource module, so it has
        // to be set before a test builds a dialog from an id.
        AfxSetResourceHandle(m_host);
    }
    void TearDown() override {
        AfxRemoveResourceModule(m_host);
        SetVirtualClock(false);
    }

    HINSTANCE m_host = nullptr;
    // The thread's own pump is the application's.
    CWinApp m_app{"Progress Test"};
    // Declared after m_app so that the application exists before the first window and outlives it.
    COwner m_owner;
};

// In the single-bar dialogs 1003 is the bar, 1004 the percentage and 1005 the status. The twins
// use 1000 and 1001 for the first status and bar, 1006 and 1008 for the second. The icon dialog
// has its status in 1002 and its icon in 1057.
LRESULT SendItem(CWnd& dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendDlgItemMessageA(dialog.m_hWnd, id, message, wParam, lParam);
}

// The percentage is the distance from low, times 100, over the span, rounded toward zero. Past the
// top it wraps: 150 in 0 to 100 gives 50%, yet exactly 100 stays 100%. Below low it goes negative:
// -150 in -100 to 100 is -50 of 200, so -25%. From INT_MIN to INT_MAX the span alone exceeds 32
// bits, and INT_MAX / 2 falls just short of half, hence 49%.
TEST_F(ProgressDialogsTest, PercentagesAreTakenInSixtyFourBitsAndWrapPastTheTop) {
    struct Case {
        int low;
        int high;
        int position;
        const char* shown;
    };
    const Case cases[] = {
        {0, 100, 45, "45%"},
        {0, 100, 100, "100%"},
        {0, 100, 150, "50%"},
        {0, 100, 200, "0%"},
        {-100, 100, -150, "-25%"},
        {50, 20, 51, "100%"}, // the range becomes 50 to 51
        {INT_MIN, INT_MAX, 0, "50%"},
        {0, INT_MAX, INT_MAX / 2, "49%"},
        {-2000000000, 2000000000, 1000000000, "75%"},
        {INT_MAX, 0, INT_MAX, "100%"}, // the range becomes INT_MAX - 1 to INT_MAX
        {INT_MAX, 0, INT_MAX - 1, "0%"},
    };
    for (const Case& c : cases) {
        DLG_Progress dialog("Progress");
        dialog.SetRange(c.low, c.high); // before the window: applied when it opens
        ASSERT_TRUE(dialog.Create(&m_owner));
        dialog.SetPos(c.position);
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1004), c.shown)
            << c.low << ".." << c.high << " at " << c.position;
        // With TRUE, PBM_GETRANGE returns the low limit and also fills the structure with both
        // limits.
        PBRANGE range{};
        SendItem(dialog, 1003, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        EXPECT_LT(range.iLow, range.iHigh);
        // Low is kept and high is raised to low + 1 when the range is empty or reversed. Only at
        // INT_MAX is there no room above, so low moves down by one instead.
        EXPECT_EQ(range.iLow, c.low == INT_MAX ? INT_MAX - 1 : c.low);
    }

    // Steps and offsets show the percentage of where they lead.
    DLG_Progress dialog(kCaptionId);
    ASSERT_TRUE(dialog.Create(&m_owner));
    EXPECT_EQ(Text(dialog.m_hWnd), "Wrapping Text");
    dialog.SetRange(0, 200);
    dialog.SetStep(20);
    dialog.SetPos(90);
    // 90 plus a step of 20 is 110, and 110 of 200 is 55%; the offset of -20 then leads back to 90,
    // or 45%.
    dialog.StepIt();
    EXPECT_EQ(SendItem(dialog, 1003, PBM_GETPOS), 110);
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1004), "55%");
    dialog.OffsetPos(-20);
    EXPECT_EQ(SendItem(dialog, 1003, PBM_GETPOS), 90);
    EXPECT_EQ(ItemText(dialog.m_hWnd, 1004), "45%");
}

TEST_F(ProgressDialogsTest, ThePercentageIsWrittenOnlyWhenItChanges) {
    DLG_Progress dialog("Progress");
    ASSERT_TRUE(dialog.Create(&m_owner));
    // Static because the replacement window procedure is a plain function pointer and cannot
    // capture locals. The count is reset below so that running the test again in the same process
    // starts from zero.
    static int s_writes = 0;
    static WNDPROC s_before = nullptr;
    s_writes = 0;
    HWND percentage = ::GetDlgItem(dialog.m_hWnd, 1004);
    // The percentage control is subclassed to see each WM_SETTEXT it gets. The unary plus turns
    // the captureless lambda into a function pointer, which the cast needs. The old procedure is
    // put back before the dialog is destroyed.
    s_before = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
        percentage, GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
            if (message == WM_SETTEXT)
                ++s_writes;
            return ::CallWindowProcA(s_before, window, message, wParam, lParam);
        })));
    // The first call writes 45%; repeating the position or moving by 0 leaves the text alone, so
    // the count stays at 1 until 46.
    dialog.SetPos(45);
    dialog.SetPos(45);
    dialog.OffsetPos(0);
    EXPECT_EQ(s_writes, 1);
    dialog.SetPos(46);
    EXPECT_EQ(s_writes, 2);
    ::SetWindowLongPtrA(percentage, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_before));
}

// Each dialog disables an enabled owner while it exists, with the window the owner owns (a
// floating bar), and only such an owner is enabled again: by DestroyWindow or, with the
// window still there, by the destructor.
TEST_F(ProgressDialogsTest, OwnersAreDisabledWhileADialogExistsAndEnabledAfter) {
    using Make = std::function<std::unique_ptr<CDialog>(CWnd * parent)>;
    // The factories return a dialog, and ASSERT macros work only in functions returning void, so
    // whether a window was created is checked in the loop instead.
    const std::vector<std::pair<const char*, Make>> dialogs = {
        {"progress",
         [](CWnd* p) {
             auto d = std::make_unique<DLG_Progress>("P");
             d->Create(p);
             return std::unique_ptr<CDialog>(std::move(d));
         }},
        {"with cancel",
         [](CWnd* p) {
             auto d = std::make_unique<DLG_ProgressWithCancel>("P");
             d->Create(p);
             return std::unique_ptr<CDialog>(std::move(d));
         }},
        {"twin",
         [](CWnd* p) {
             auto d = std::make_unique<DLG_ProgressTwin>("P");
             d->Create(p);
             return std::unique_ptr<CDialog>(std::move(d));
         }},
        {"twin cancel",
         [](CWnd* p) {
             auto d = std::make_unique<DLG_ProgressTwinCancel>("P");
             d->Create(p);
             return std::unique_ptr<CDialog>(std::move(d));
         }},
        {"status icon",
         [](CWnd* p) {
             auto d = std::make_unique<DLG_SCMStatus>(kStatusId);
             d->Create(p);
             return std::unique_ptr<CDialog>(std::move(d));
         }},
        {"status",
         [](CWnd* p) {
             auto d = std::make_unique<DLG_Status>(kStatusId);
             d->Create(p);
             return std::unique_ptr<CDialog>(std::move(d));
         }},
    };
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE,
                               RECT{0, 0, 10, 10}, &m_owner, 5));
    // A popup given a parent becomes owned by it rather than its child, so disabling the owner
    // does not cover it and the dialog must disable it separately.
    CWnd floating;
    ASSERT_TRUE(floating.CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), "",
                                  WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{400, 0, 500, 40},
                                  &m_owner, 0));
    for (const auto& [name, make] : dialogs) {
        // Over a child window the owner is its top-level window.
        std::unique_ptr<CDialog> dialog = make(&child);
        ASSERT_NE(dialog->m_hWnd, nullptr) << name;
        EXPECT_TRUE(::IsWindowVisible(dialog->m_hWnd)) << name;
        EXPECT_FALSE(m_owner.IsWindowEnabled()) << name;
        EXPECT_FALSE(floating.IsWindowEnabled()) << name;
        EXPECT_TRUE(dialog->IsWindowEnabled()) << name;
        dialog->DestroyWindow();
        EXPECT_TRUE(m_owner.IsWindowEnabled()) << name;
        EXPECT_TRUE(floating.IsWindowEnabled()) << name;
        EXPECT_EQ(dialog->m_hWnd, nullptr) << name;

        // The new dialog is created before the assignment deletes the old one. The old destructor
        // therefore runs while the owner is disabled for the new dialog, and the check below fails
        // if it enables the owner a second time.
        dialog = make(&m_owner);
        // The handle is saved because the object is gone after reset, and the window must be shown
        // to have gone with it.
        HWND window = dialog->m_hWnd;
        EXPECT_FALSE(m_owner.IsWindowEnabled()) << name;
        dialog.reset();
        EXPECT_TRUE(m_owner.IsWindowEnabled()) << name << ": the destructor enables the owner";
        EXPECT_TRUE(floating.IsWindowEnabled()) << name;
        EXPECT_FALSE(::IsWindow(window)) << name;

        // An owner that was already disabled was not disabled by the dialog, so closing the dialog
        // must leave it that way. It is enabled by hand afterwards for the next kind of dialog.
        m_owner.EnableWindow(FALSE);
        dialog = make(&m_owner);
        dialog->DestroyWindow();
        EXPECT_FALSE(m_owner.IsWindowEnabled()) << name << ": disabled by someone else";
        m_owner.EnableWindow(TRUE);
    }
}

TEST_F(ProgressDialogsTest, EnterAndEscapeDoNotCloseAndCancelIsReportedOncePerCheck) {
    DLG_Progress progress("P");
    ASSERT_TRUE(progress.Create(&m_owner));
    ::SetFocus(progress.m_hWnd);
    // The dialog has the focus, so both keys are aimed at it; they stay queued until the next
    // update pumps.
    for (int key : {VK_ESCAPE, VK_RETURN}) {
        InjectKey(key, true);
        InjectKey(key, false);
    }
    progress.SetPos(10); // pumps: the keys reach the dialog
    EXPECT_TRUE(::IsWindowVisible(progress.m_hWnd));
    // TRUE tells Windows that the cursor message was handled and needs no further processing.
    EXPECT_EQ(
        ::SendMessageA(progress.m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(progress.m_hWnd), 0),
        TRUE);
    progress.DestroyWindow();

    DLG_ProgressWithCancel dialog("P");
    ASSERT_TRUE(dialog.Create(&m_owner));
    EXPECT_FALSE(dialog.CheckCancelButton());
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // Reading the flag also clears it: two clicks set the same flag, the first check reports it,
    // and the next finds nothing.
    EXPECT_TRUE(dialog.CheckCancelButton()) << "two presses, one report";
    EXPECT_FALSE(dialog.CheckCancelButton());
    ::SetFocus(dialog.m_hWnd);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    // No other call follows the injected keys, so the check itself has to pump before it reads the
    // flag.
    EXPECT_TRUE(dialog.CheckCancelButton()) << "Escape sets the flag";
    EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd)) << "and closes nothing";
    CProgressSink* sink = dialog.GetProgressSink();
    ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The sink reads and clears the same flag as CheckCancelButton, so one press is again reported
    // once.
    EXPECT_TRUE(CProgressSink::CancelPressed(sink));
    EXPECT_FALSE(CProgressSink::CancelPressed(sink));

    DLG_ProgressTwinCancel twin("P");
    ASSERT_TRUE(twin.Create(&m_owner));
    ::SendMessageA(twin.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // The second sink is asked first and uses up the press, which leaves nothing for the first
    // sink to report.
    EXPECT_TRUE(CProgressSink::CancelPressed(twin.GetProgressSink2()));
    EXPECT_FALSE(CProgressSink::CancelPressed(twin.GetProgressSink1())) << "one flag for both";
    EXPECT_TRUE(::IsWindowVisible(twin.m_hWnd));
}

// What a component that reports through a progress sink sees of each dialog.
struct RecordingComponent {
    // Range and step are set before the position so that the final step goes from 90 to 110 of
    // 200, which is 55%. The cancel flag is read last, after the updates and the question have had
    // their chance to disturb it.
    void Run(CProgressSink* sink) {
        CProgressSink::SetStatus(sink, "Reading");
        CProgressSink::SetRange(sink, 0, 200);
        CProgressSink::SetStep(sink, 20);
        CProgressSink::SetPos(sink, 90);
        CProgressSink::StepIt(sink);
        answer = CProgressSink::MessageBoxA(sink, "Go on?", MB_YESNO);
        owner = CProgressSink::GetDialogOwnerWnd(sink);
        cancelled = CProgressSink::CancelPressed(sink);
    }
    int answer = 0;
    CWnd* owner = nullptr;
    // Starts as neither TRUE nor FALSE, so a component that never ran cannot pass for one that was
    // told there was no cancel.
    int cancelled = -1;
};

TEST_F(ProgressDialogsTest, EachDialogAnswersItsSinksOperations) {
    // Answers each message box with IDYES and records it, so the test does not stop for a user.
    MessageBoxRecorder boxes(IDYES);
    // Looks at the latest box only. Both the box's owner and the window the sink hands out must be
    // the dialog itself, not the dialog's owner.
    auto checkQuestion = [&](CDialog& dialog, const RecordingComponent& component) {
        EXPECT_EQ(component.answer, IDYES);
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ(boxes.Shown().back().owner, dialog.m_hWnd);
        EXPECT_EQ(boxes.Shown().back().text, "Go on?");
        EXPECT_EQ(boxes.Shown().back().type, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(component.owner, &dialog);
    };
    {
        DLG_Progress dialog("P");
        ASSERT_TRUE(dialog.Create(&m_owner));
        RecordingComponent component;
        component.Run(dialog.GetProgressSink());
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1005), "Reading");
        EXPECT_EQ(SendItem(dialog, 1003, PBM_GETPOS), 110);
        // With FALSE, PBM_GETRANGE returns the high limit.
        EXPECT_EQ(SendItem(dialog, 1003, PBM_GETRANGE, FALSE), 200);
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1004), "55%");
        EXPECT_EQ(component.cancelled, FALSE);
        checkQuestion(dialog, component);
    }
    {
        DLG_ProgressWithCancel dialog("P");
        ASSERT_TRUE(dialog.Create(&m_owner));
        ::SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        RecordingComponent component;
        // Cancel was pressed before the run, so the flag must survive the updates and the message
        // box until the component asks for it.
        component.Run(dialog.GetProgressSink());
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1005), "Reading");
        EXPECT_EQ(SendItem(dialog, 1003, PBM_GETPOS), 110);
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1004), "55%");
        EXPECT_EQ(component.cancelled, TRUE);
        checkQuestion(dialog, component);
    }
    for (bool withCancel : {false, true}) {
        // Holds either kind of twin through the base class. The sink pointers are taken before the
        // move and stay valid, because moving a unique_ptr hands over the same object without
        // relocating it.
        std::unique_ptr<CDialog> dialog;
        CProgressSink* sinks[2] = {};
        if (withCancel) {
            auto twin = std::make_unique<DLG_ProgressTwinCancel>("P");
            ASSERT_TRUE(twin->Create(&m_owner));
            sinks[0] = twin->GetProgressSink1();
            sinks[1] = twin->GetProgressSink2();
            dialog = std::move(twin);
        } else {
            auto twin = std::make_unique<DLG_ProgressTwin>("P");
            twin->Create(&m_owner);
            sinks[0] = twin->GetProgressSink1();
            sinks[1] = twin->GetProgressSink2();
            dialog = std::move(twin);
        }
        EXPECT_EQ(ItemText(dialog->m_hWnd, 1000), "");
        RecordingComponent first;
        first.Run(sinks[0]);
        EXPECT_EQ(ItemText(dialog->m_hWnd, 1000), "Reading");
        EXPECT_EQ(SendItem(*dialog, 1001, PBM_GETPOS), 110);
        EXPECT_EQ(SendItem(*dialog, 1001, PBM_GETRANGE, FALSE), 200);
        // The first sink has finished its run, and the second line and bar must still be as they
        // were created.
        EXPECT_EQ(ItemText(dialog->m_hWnd, 1006), "") << "the second line is the second sink's";
        EXPECT_EQ(SendItem(*dialog, 1008, PBM_GETPOS), 0);
        CProgressSink::SetStatus(sinks[1], "Writing");
        CProgressSink::SetRange(sinks[1], 10, 10); // as it is, unlike the single bars
        CProgressSink::SetPos(sinks[1], 7);
        EXPECT_EQ(ItemText(dialog->m_hWnd, 1006), "Writing");
        // Updates through the second sink must not move the first bar either.
        EXPECT_EQ(SendItem(*dialog, 1001, PBM_GETPOS), 110);
        EXPECT_EQ(first.cancelled, FALSE);
        checkQuestion(*dialog, first);
    }
    {
        DLG_SCMStatus dialog(kStatusId);
        dialog.Create(&m_owner);
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1002), "Reading the rundown");
        RecordingComponent component;
        component.Run(dialog.GetProgressSink());
        EXPECT_EQ(ItemText(dialog.m_hWnd, 1002), "Reading");
        // 90 % 12 is 6, so the icon is 4027. Had StepIt moved on to 110, the remainder would be 2
        // and the icon 4023, so this also proves that stepping is ignored.
        LPCSTR frame = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(4021 + 90 % 12));
        EXPECT_EQ(SendItem(dialog, 1057, STM_GETICON),
                  reinterpret_cast<LRESULT>(
                      ::LoadIconA(AfxFindResourceHandle(frame, RT_GROUP_ICON), frame)))
            << "the position picks the frame; range, step and stepping do nothing";
        EXPECT_EQ(component.cancelled, FALSE);
        checkQuestion(dialog, component);
    }
}

// Negative positions count back from the last frame, so the index stays within 0 to 11. -1 and -13
// both give 11, icon 4032. For INT_MIN the plain remainder is -8, and adding 12 gives frame 4.
TEST_F(ProgressDialogsTest, TheAnimationShowsFramePositionModuloTwelve) {
    DLG_SCMStatus dialog(kStatusId);
    dialog.Create(&m_owner);
    auto frame = [](UINT id) {
        LPCSTR name = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
        return reinterpret_cast<LRESULT>(
            ::LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name));
    };
    struct Case {
        int position;
        UINT icon;
    };
    for (Case c : {Case{0, 4021}, Case{11, 4032}, Case{13, 4022}, Case{-1, 4032}, Case{-13, 4032},
                   Case{INT_MIN, 4021 + 4}}) {
        dialog.SetPos(c.position);
        EXPECT_EQ(SendItem(dialog, 1057, STM_GETICON), frame(c.icon)) << c.position;
        // Without this, two failed loads would both be null and the comparison above would pass.
        EXPECT_NE(frame(c.icon), 0) << c.icon;
    }
}

TEST_F(ProgressDialogsTest, StatusDialogsWaitOnTheClockSoEachStatusCanBeRead) {
    DWORD start = GetTickCount();
    DLG_SCMStatus icon(kStatusId);
    icon.Create(&m_owner);
    // Only creating the dialog takes time here: the clock moves by 100 and stays there through
    // SetStatus.
    EXPECT_EQ(GetTickCount() - start, 100u);
    icon.SetStatus("Next");
    EXPECT_EQ(GetTickCount() - start, 100u) << "the icon dialog's status does not wait";
    icon.DestroyWindow();

    start = GetTickCount();
    DLG_Status status(kStatusId);
    status.Create(&m_owner);
    EXPECT_EQ(GetTickCount() - start, 100u);
    EXPECT_EQ(Text(status.m_hWnd), "Test Host") << "no caption of its own";
    EXPECT_EQ(ItemText(status.m_hWnd, 1002), "Reading the rundown");
    status.SetStatus("Step two");
    // 100 for Create plus 250 for the new status.
    EXPECT_EQ(GetTickCount() - start, 350u);
    EXPECT_EQ(ItemText(status.m_hWnd, 1002), "Step two");
    status.DestroyWindow();

    // With two arguments the first is the caption and the second the status, where 0 leaves the
    // text empty; with one argument, as above, the id is the status.
    DLG_Status captioned(kCaptionId, 0);
    captioned.Create(&m_owner);
    EXPECT_EQ(Text(captioned.m_hWnd), "Wrapping Text");
    EXPECT_EQ(ItemText(captioned.m_hWnd, 1002), "");
}

// Probes are posted, not sent, so the count rises only when something pumps the queue.
TEST_F(ProgressDialogsTest, UpdatesPumpTheThreadsMessagesUnlessSwitchedOff) {
    DLG_Progress progress("P");
    ASSERT_TRUE(progress.Create(&m_owner));
    ::PostMessageA(m_owner.m_hWnd, WM_PROBE, 0, 0);
    progress.SetStatus(kStatusId);
    EXPECT_EQ(m_owner.m_probes, 1);
    EXPECT_EQ(ItemText(progress.m_hWnd, 1005), "Reading the rundown");
    progress.EnablePumpMessages(FALSE);
    ::PostMessageA(m_owner.m_hWnd, WM_PROBE, 0, 0);
    // The probe stays queued while pumping is off, and is delivered once pumping is on again.
    progress.SetPos(3);
    EXPECT_EQ(m_owner.m_probes, 1);
    progress.EnablePumpMessages(TRUE);
    progress.SetStatus2(kFormatId, "a", "b");
    EXPECT_EQ(m_owner.m_probes, 2);
    EXPECT_EQ(ItemText(progress.m_hWnd, 1005), "Copying a to b");
    // Only one argument is supplied, so %2 stays in the text as written.
    progress.SetStatus1(kFormatId, "x");
    EXPECT_EQ(ItemText(progress.m_hWnd, 1005), "Copying x to %2");
    progress.DestroyWindow();

    // A quit met while pumping is left for the thread's own loop.
    DLG_ProgressWithCancel cancel("P");
    ASSERT_TRUE(cancel.Create(&m_owner));
    ::PostMessageA(m_owner.m_hWnd, WM_PROBE, 0, 0);
    // In this dialog SetStatus leaves the queue alone, so the probe waits until SetPos, which does
    // pump.
    cancel.SetStatus("no pumping here");
    EXPECT_EQ(m_owner.m_probes, 2);
    ::PostQuitMessage(3);
    EXPECT_EQ(cancel.SetPos(5), 0);
    // Windows hands out the quit message only once no posted message is left, so the probe is
    // delivered before the quit is met.
    EXPECT_EQ(m_owner.m_probes, 3);
    MSG msg{};
    // The quit must still be there with its exit code of 3. Removing it also keeps it from ending
    // a later pump on this thread.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
}

// The static forms take the dialog as a pointer that may be null, so callers can report progress
// without checking whether there is a dialog.
TEST_F(ProgressDialogsTest, AMissingDialogIgnoresEveryUpdate) {
    DLG_Progress* none = nullptr;
    DLG_Progress::SetStatus(none, "text");
    DLG_Progress::SetStatus(none, kStatusId);
    DLG_Progress::SetStatus1(none, kFormatId, "a");
    DLG_Progress::SetStatus2(none, kFormatId, "a", "b");
    DLG_Progress::SetRange(none, 0, 10);
    DLG_Progress::SetPos(none, 40);
    DLG_Progress::SetStep(none, 2);
    DLG_Progress::OffsetPos(none, 1);
    DLG_Progress::StepIt(none);
    DLG_Progress::EnablePumpMessages(none, FALSE);
    EXPECT_EQ(DLG_Progress::GetProgressSink(none), nullptr);

    // A dialog without a window takes its updates quietly and keeps range and step.
    DLG_Progress windowless("P");
    DLG_Progress::SetRange(&windowless, 10, 20);
    DLG_Progress::SetStep(&windowless, 5);
    DLG_Progress::SetPos(&windowless, 15);
    DLG_Progress::StepIt(&windowless);
    ASSERT_TRUE(windowless.Create(&m_owner));
    // Range and step were kept but the position was not: the bar opens at 10, neither at the 15
    // that was set nor at the 20 a step would have reached.
    EXPECT_EQ(SendItem(windowless, 1003, PBM_GETPOS), 10) << "the bar starts at range low";
    // The stored step of 5 leads from 10 to 15, which is halfway through 10 to 20.
    windowless.StepIt();
    EXPECT_EQ(SendItem(windowless, 1003, PBM_GETPOS), 15);
    EXPECT_EQ(ItemText(windowless.m_hWnd, 1004), "50%");
}

} // namespace
