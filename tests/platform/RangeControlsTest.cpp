// The progress bar, trackbar and up-down control: their messages and answers, keys and
// the mouse, the up-down's buddy.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/RangeControls.h"
#include "platform/ScrollBar.h"

namespace {

// Dispatches what is queued without translating it, so a key injected here arrives as a key
// message and makes no character; the test that types digits runs a loop of its own. The guard
// ends the loop after 10000 messages, so a control that keeps posting cannot hang the test.
void Pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// What the parent heard, and whether it refuses the next up-down move.
std::vector<std::string> g_heard;
bool g_refuse = false;

// Writes a scroll message down as text: h or v for its direction, then the low word of wParam (the
// code) and the high word (the position). "h 5 25" is code 5 at position 25. Of the notifications
// it notes UDN_DELTAPOS alone, with the position before the move and the step asked for.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        g_heard.push_back(std::string(message == WM_HSCROLL ? "h " : "v ") +
                          std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
        return 0;
    }
    if (message == WM_NOTIFY) {
        auto* change = reinterpret_cast<NMUPDOWN*>(lParam);
        if (change->hdr.code == UDN_DELTAPOS) {
            g_heard.push_back("delta " + std::to_string(change->iPos) + " " +
                              std::to_string(change->iDelta));
            // A nonzero answer to UDN_DELTAPOS forbids the move, and the position stays.
            return g_refuse ? 1 : 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class RangeControls : public ::testing::Test {
protected:
    void SetUp() override {
        // A class name can be registered once in a process, so the static keeps the first answer
        // for the tests that follow.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ParentProc;
            wc.lpszClassName = "RangeControlsParent";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        parent = CreateWindowExA(0, "RangeControlsParent", "", WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        // The two globals outlive a test, so they are cleared here, after the window is made and
        // whatever that sent has been heard.
        g_heard.clear();
        g_refuse = false;
    }
    void TearDown() override {
        // Leftover messages are dispatched while their windows still exist. Capture, focus, active
        // window and key states belong to the whole process and would otherwise reach the next
        // test.
        Pump();
        DestroyWindow(parent);
        ReleaseCapture();
        SetFocus(nullptr);
        SetActiveWindow(nullptr);
        ClearKeyStates();
    }
    // Takes corners and turns them into the width and height that CreateWindowExA wants. For a
    // child window the menu argument carries the control's id.
    HWND Make(LPCSTR className, DWORD style, RECT r, int id) {
        return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr,
                               nullptr);
    }
    HWND parent = nullptr;
};

void Key(int key) {
    InjectKey(key, true);
    InjectKey(key, false);
    Pump();
}

TEST_F(RangeControls, AProgressBarAnswersWithWhatItHadBefore) {
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{10, 10, 210, 30}, CWnd::FromHandle(parent), 1003));
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
        int pos;
    };
    // The rows are one running story, so their order matters: each starts from the position, step
    // and range the row before left. At 200 a step of 25 gives 225, which is 25 past the end and
    // lands on 25. At 0 a step of -30 lands on 200 - 30 = 170.
    const Step steps[] = {
        {PBM_SETRANGE32, 0, 200, MAKELONG(0, 100), 0},
        {PBM_SETPOS, 50, 0, 0, 50},
        {PBM_DELTAPOS, 30, 0, 50, 80},
        {PBM_SETSTEP, 25, 0, 10, 80},
        {PBM_STEPIT, 0, 0, 80, 105},
        {PBM_SETPOS, 500, 0, 105, 200}, // held within the range
        {PBM_STEPIT, 0, 0, 200, 25},    // past the end: from the start by what is left
        {PBM_DELTAPOS, static_cast<WPARAM>(-100), 0, 25, 0},
        {PBM_SETSTEP, static_cast<WPARAM>(-30), 0, 25, 0},
        {PBM_STEPIT, 0, 0, 0, 170}, // below the start: from the end
        {PBM_GETRANGE, TRUE, 0, 0, 170},
        {PBM_GETRANGE, FALSE, 0, 200, 170},
        {PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELONG(0, 200), 20},
        // A wide range computes without overflow.
        {PBM_SETRANGE32, static_cast<WPARAM>(INT_MIN), INT_MAX, MAKELONG(10, 20), 20},
        {PBM_SETSTEP, static_cast<WPARAM>(INT_MAX), 0, -30, 20},
        {PBM_SETPOS, static_cast<WPARAM>(INT_MAX - 1), 0, 20, INT_MAX - 1},
        {PBM_STEPIT, 0, 0, INT_MAX - 1, -2},
        {PBM_DELTAPOS, static_cast<WPARAM>(INT_MIN), 0, -2, INT_MIN},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.message - WM_USER) + " " + std::to_string(s.wParam));
        // Both sides are narrowed to int, so a negative answer such as -30 compares equal however
        // it was widened to an LRESULT.
        EXPECT_EQ(static_cast<int>(bar.SendMessage(s.message, s.wParam, s.lParam)),
                  static_cast<int>(s.answer));
        EXPECT_EQ(bar.GetPos(), s.pos);
    }
    int low = 0, high = 0;
    // The answer to a range message packs two 16-bit halves, so limits as wide as these can be
    // checked only by reading them back here.
    bar.GetRange(low, high);
    EXPECT_EQ(low, INT_MIN);
    EXPECT_EQ(high, INT_MAX);
}

TEST_F(RangeControls, ATrackbarMovesByKeysAndTheMouse) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE, RECT{0, 100, 216, 130}, CWnd::FromHandle(parent), 8));
    slider.SetRange(0, 50);
    slider.SetPos(70);
    EXPECT_EQ(slider.GetPos(), 50);
    slider.SendMessage(TBM_SETPOS, FALSE, -3);
    EXPECT_EQ(slider.GetPos(), 0);
    // The setters answer the size they replace: 20 and 1 are what the trackbar had before.
    EXPECT_EQ(slider.SetPageSize(10), 20);
    EXPECT_EQ(slider.SetLineSize(2), 1);

    slider.SetFocus();
    // Each key is told twice, as its move and then as code 8 for the end. With a line of 2 and a
    // page of 10 the positions run 0 + 2 = 2, 2 + 10 = 12, 12 - 2 = 10, then the ends 50 and 0.
    for (int key : {VK_RIGHT, VK_NEXT, VK_UP, VK_END, VK_HOME})
        Key(key);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"h 1 2", "h 8 2", "h 3 12", "h 8 12", "h 0 10",
                                                 "h 8 10", "h 7 50", "h 8 50", "h 6 0", "h 8 0"}));

    // 200 pixels of channel from x 8: the thumb at 0 is held and dragged to 25 (x 108).
    g_heard.clear();
    InjectMouseButton(MouseButton::Left, true, POINT{8, 115});
    Pump();
    // The pointer has gone 100 of the 200 pixels, half of the range 0 to 50, hence 25. The move is
    // told as code 5, the release as code 4 and then 8.
    InjectMouseMove(POINT{108, 115});
    Pump();
    InjectMouseButton(MouseButton::Left, false, POINT{108, 115});
    Pump();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"h 5 25", "h 4 25", "h 8 25"}));
    // A press beside the thumb pages toward it.
    g_heard.clear();
    // The thumb stands at x 108, so a press at 200 lies to its right and adds one page: 25 + 10 =
    // 35.
    InjectMouseButton(MouseButton::Left, true, POINT{200, 115});
    InjectMouseButton(MouseButton::Left, false, POINT{200, 115});
    Pump();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"h 3 35", "h 8 35"}));
}

TEST_F(RangeControls, AnUpDownAsksItsParentAndKeepsItsBuddysNumber) {
    // UDS_AUTOBUDDY takes the window just before the up-down in z-order, so the buddy has to be
    // made first. A plain window will do, as the number is kept as its window text.
    HWND buddy = Make("RangeControlsParent", 0, RECT{10, 10, 110, 30}, 1003);
    HWND spin = Make(UPDOWN_CLASSA,
                     UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_WRAP,
                     RECT{0, 0, 14, 16}, 1004);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), buddy);
    RECT b{}, s{};
    GetWindowRect(buddy, &b);
    GetWindowRect(spin, &s);
    EXPECT_EQ(CRect(b), CRect(10, 10, 96, 30)); // the buddy gave up the up-down's width
    EXPECT_EQ(CRect(s), CRect(96, 10, 110, 30));

    CSpinButtonCtrl wrapper;
    ASSERT_TRUE(wrapper.Attach(spin));
    CSpinButtonCtrl* control = &wrapper;
    SendMessageA(spin, UDM_SETRANGE32, 1, 200);
    EXPECT_EQ(SendMessageA(spin, UDM_SETPOS32, 0, 200), 1); // the position was held to 1
    char text[32];
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "200");

    // Up past the end wraps to the other; the parent hears before and after.
    InjectMouseButton(MouseButton::Left, true, POINT{100, 12});
    InjectMouseButton(MouseButton::Left, false, POINT{100, 12});
    Pump();
    // The point lies in the upper half of the up-down, its up arrow. The parent is asked with 200
    // and +1; 201 is past the end, so the wrapped position 1 is told with code 4, and code 8 ends
    // the press.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"delta 200 1", "v 4 1", "v 8 0"}));
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "1");

    // A typed number is where the next move starts; a refusal keeps it.
    SetWindowTextA(buddy, "1,500");
    g_heard.clear();
    g_refuse = true;
    // With UDS_ARROWKEYS the up-down answers arrow keys pressed while its buddy has the focus.
    SetFocus(buddy);
    Key(VK_DOWN);
    // "1,500" is read as 1500 and held to 200, the top of the range. After the refusal no "v 4" is
    // heard, only the end.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"delta 200 -1", "v 8 0"}));
    g_refuse = false;
    SetWindowTextA(buddy, "57");
    Key(VK_DOWN);
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "56");

    SetWindowTextA(buddy, "abc");
    // Text that is no number is reported by a nonzero high word here and by the error flag of
    // GetPos32, which still gives the last good position, 56.
    EXPECT_EQ(HIWORD(static_cast<DWORD>(SendMessageA(spin, UDM_GETPOS, 0, 0))), 1);
    BOOL error = FALSE;
    EXPECT_EQ(control->GetPos32(&error), 56);
    EXPECT_TRUE(error);

    // Thousands are separated unless the style says not.
    SendMessageA(spin, UDM_SETRANGE32, 0, 100000);
    control->SetPos32(12345);
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "12,345");
    // The base in use before is answered and the buddy's text is rewritten at once: 12345 is
    // 0x3039. A base of 7 is refused with 0.
    EXPECT_EQ(control->SetBase(16), 10);
    GetWindowTextA(buddy, text, sizeof text);
    EXPECT_STREQ(text, "0x3039");
    EXPECT_EQ(control->SetBase(7), 0);
    // Gives the handle back before the wrapper is destroyed, since a CWnd destroys a window it
    // still holds. The up-down itself goes with the parent.
    wrapper.Detach();

    // The default range runs from 100 down to 0, so up moves toward 0.
    HWND plain = Make(UPDOWN_CLASSA, 0, RECT{200, 0, 214, 16}, 1005);
    // The low word is the upper limit, 0, and the high word the lower limit, 100.
    EXPECT_EQ(SendMessageA(plain, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    EXPECT_EQ(SendMessageA(plain, UDM_SETPOS, 0, 50), 0);
    g_heard.clear();
    InjectMouseButton(MouseButton::Left, true, POINT{205, 2});
    InjectMouseButton(MouseButton::Left, false, POINT{205, 2});
    Pump();
    EXPECT_EQ(g_heard, (std::vector<std::string>{"delta 50 -1", "v 4 49", "v 8 0"}));
}

TEST_F(RangeControls, TheFrameworksWrappersSendTheirMessages) {
    CWnd* owner = CWnd::FromHandle(parent);
    CProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{0, 0, 100, 20}, owner, 1));
    bar.SetRange(5, 50);
    int low = 0, high = 0;
    bar.GetRange(low, high);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 50);
    bar.SetRange32(-10, 10);
    // The position was held to 5 by the range 5 to 50 and stays 5 in -10 to 10. The calls answer
    // the value before: 5, then 3, step 10, then 5, which leaves 5 + 4 = 9.
    EXPECT_EQ(bar.SetPos(3), 5);
    EXPECT_EQ(bar.OffsetPos(2), 3);
    EXPECT_EQ(bar.SetStep(4), 10);
    EXPECT_EQ(bar.StepIt(), 5);
    EXPECT_EQ(bar.GetPos(), 9);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_VISIBLE, RECT{0, 30, 100, 60}, owner, 2));
    slider.SetRange(-5, 5, TRUE);
    EXPECT_EQ(slider.GetRangeMin(), -5);
    EXPECT_EQ(slider.GetRangeMax(), 5);
    EXPECT_EQ(slider.SetPageSize(3), 20);
    EXPECT_EQ(slider.GetPageSize(), 3);
    EXPECT_EQ(slider.SetLineSize(2), 1);
    EXPECT_EQ(slider.GetLineSize(), 2);

    HWND buddy = Make("RangeControlsParent", 0, RECT{0, 70, 50, 90}, 3);
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, RECT{50, 70, 64, 90}, owner, 4));
    // There was no buddy before, since this up-down is made without UDS_AUTOBUDDY; the null is the
    // earlier buddy and not a failure.
    EXPECT_EQ(spin.SetBuddy(CWnd::FromHandle(buddy)), nullptr);
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy);
    spin.SetRange(0, 20);
    // Starting at -1 shows that both limits were really filled in, as 0 is one of the expected
    // values.
    int lower = -1, upper = -1;
    spin.GetRange32(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 20);
    spin.SetRange32(0, 30);
    EXPECT_EQ(spin.SetPos(25), 0);
    EXPECT_EQ(spin.GetPos(), 25);
    EXPECT_EQ(spin.GetBase(), 10u);
}

// A trackbar with the focus shows the dotted focus frame round its client area, and is drawn
// again as the focus comes and goes.
TEST_F(RangeControls, ATrackbarWithTheFocusShowsTheFocusFrame) {
    HWND slider = Make(TRACKBAR_CLASSA, 0, RECT{10, 10, 110, 40}, 7);
    ASSERT_NE(slider, nullptr);
    // Draws the slider into a memory DC and returns the first focus frame line of its drawing log,
    // or an empty string when there is none.
    auto painted = [&] {
        HDC dc = CreateCompatibleDC(nullptr);
        EXPECT_TRUE(RenderWindow(slider, dc));
        const std::vector<std::string> log = GetDrawingLog(dc);
        DeleteDC(dc);
        for (const std::string& line : log)
            if (line.rfind("DrawFocusRect", 0) == 0)
                return line;
        return std::string();
    };
    auto invalid = [&] {
        RECT r{};
        return GetUpdateRect(slider, &r, FALSE) != FALSE;
    };
    EXPECT_EQ(painted(), "");
    // Empties the update region, so that a region found after the next focus change can only come
    // from that change.
    ValidateRect(slider, nullptr);
    SetFocus(slider);
    EXPECT_TRUE(invalid());
    EXPECT_EQ(painted(), "DrawFocusRect 0,0,100,30");
    ValidateRect(slider, nullptr);
    SetFocus(parent);
    EXPECT_TRUE(invalid());
    EXPECT_EQ(painted(), "");
}

// A press on an up-down's arrow gives the keys to its buddy field, where the number shows:
// the digits typed next go there. A label beside it takes no keys: the up-down keeps them.
TEST_F(RangeControls, APressOnAnUpDownsArrowGivesTheKeysToItsBuddyField) {
    for (const char* buddyClass : {WC_EDITA, WC_STATICA}) {
        SCOPED_TRACE(buddyClass);
        const bool field = buddyClass == WC_EDITA;
        HWND buddy = Make(buddyClass, 0, RECT{10, 50, 110, 70}, 1010);
        HWND spin = Make(UPDOWN_CLASSA, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT,
                         RECT{0, 0, 14, 16}, 1011);
        ASSERT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), buddy);
        SendMessageA(spin, UDM_SETRANGE32, 0, 100);
        SendMessageA(spin, UDM_SETPOS32, 0, 5);
        // The focus is put elsewhere first, so where it is afterwards is the work of the press.
        SetFocus(parent);
        InjectMouseButton(MouseButton::Left, true, POINT{100, 54});
        InjectMouseButton(MouseButton::Left, false, POINT{100, 54});
        Pump();
        char text[32];
        GetWindowTextA(buddy, text, sizeof text);
        EXPECT_STREQ(text, "6");
        EXPECT_EQ(GetFocus(), field ? buddy : spin);
        if (field) {
            // Selects the whole text, so the typed digits replace the 6 and do not join it.
            SendMessageA(buddy, EM_SETSEL, 0, -1);
            for (int key : {'4', '2'}) {
                InjectKey(key, true);
                InjectKey(key, false);
            }
            MSG msg;
            // TranslateMessage makes the character messages an edit field takes its text from;
            // Pump leaves that step out.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            GetWindowTextA(buddy, text, sizeof text);
            EXPECT_STREQ(text, "42");
        }
        // Both windows go before the next round, which makes new ones with the same ids and looks
        // for a buddy again.
        DestroyWindow(spin);
        DestroyWindow(buddy);
    }
}

} // namespace
