// The window model: the tree and its destruction, classes and procedures, message maps and
// command routing, queues, input, the clock and timers, and painting.

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <thread>
#include <vector>

#include "BaseWindow.h"
#include "platform/App.h"
#include "platform/Dc.h"
#include "platform/Exception.h"
#include "platform/FrameWnd.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/View.h"
#include "support/TempFolder.h"

namespace {

constexpr UINT kFrameCommand = 30001;
constexpr UINT kChildCommand = 30002;
// Both ends belong to the range. The first number also has an ON_COMMAND_EX entry in Frame, which
// is how the test sees a command passed on.
constexpr UINT kRangeFirst = 30010;
constexpr UINT kRangeLast = 30019;
constexpr UINT kNotifyCode = 0xFFFFFFF0u; // a control's notification, as the negative codes are

// Takes every message waiting for this thread.
void Pump() {
    MSG msg;
    // The count ends the loop even if messages never run out, as when a window stays invalid and
    // is asked to paint again and again. Nothing is translated here, so a character message
    // appears only if a test calls TranslateMessage itself.
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// The model is process-wide: each test leaves it as it found it.
class WindowModel : public ::testing::Test {
protected:
    // The virtual clock stands at 1000 until AdvanceClock or Sleep moves it, so the times that the
    // timer test expects are exact: 1000 plus 250 is 1250.
    void SetUp() override { SetVirtualClock(true, 1000); }
    void TearDown() override {
        // The queue is emptied before the rest is put back, so that no message left by one test is
        // taken by the next.
        Pump();
        ReleaseCapture();
        SetFocus(nullptr);
        SetActiveWindow(nullptr);
        SwapMouseButton(FALSE);
        ClearKeyStates();
        SetVirtualClock(false);
        // The handlers and sinks that tests install capture locals of the test body by reference,
        // so they must not stay installed for a later test.
        SetMessageBoxHandler(nullptr);
        SetDebugOutputSink(nullptr);
        FailNextPosts(0);
        SetPostQueueLimit(0);
    }
};

// A window that notes the messages it handles through its map.
class Probe : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    explicit Probe(CWnd* parent = nullptr, RECT rect = RECT{0, 0, 100, 50}, UINT id = 0,
                   DWORD style = 0, LPCSTR className = nullptr) {
        // With a parent the window becomes a child with the given id, without one a top-level
        // window. It is made inside this constructor, so messages sent during creation meet
        // Probe's own map even when the object is to become a derived class. The check is an
        // EXPECT because an ASSERT returns from its function and cannot be used in a constructor.
        DWORD kind = parent ? WS_CHILD : 0;
        EXPECT_TRUE(CreateEx(0, className, "probe", kind | style, rect, parent, id));
    }
    std::vector<std::string> log;

    void Note(std::string text) { log.push_back(std::move(text)); }
    static std::string At(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

protected:
    afx_msg int OnCreate(CREATESTRUCTA*) {
        Note("create");
        // Zero lets the creation go on; -1 would make it fail.
        return 0;
    }
    afx_msg void OnDestroy() { Note("destroy"); }
    afx_msg void OnParentNotify(UINT message, LPARAM) {
        // The low word of the parameter holds the event and the high word the child's id, so a
        // child with id 1 being created reads as "parent-notify 1 id 1".
        Note("parent-notify " + std::to_string(LOWORD(message)) + " id " +
             std::to_string(HIWORD(message)));
    }
    afx_msg void OnLButtonDown(UINT, CPoint p) { Note("down " + At(p)); }
    afx_msg void OnLButtonUp(UINT, CPoint p) { Note("up " + At(p)); }
    afx_msg void OnLButtonDblClk(UINT, CPoint p) { Note("double " + At(p)); }
    afx_msg void OnRButtonDown(UINT, CPoint p) { Note("right " + At(p)); }
    afx_msg void OnMouseMove(UINT, CPoint p) { Note("move " + At(p)); }
    afx_msg BOOL OnMouseWheel(UINT, short delta, CPoint) {
        Note("wheel " + std::to_string(delta));
        // TRUE marks the wheel message as handled.
        return TRUE;
    }
    afx_msg void OnSetFocus(CWnd*) { Note("setfocus"); }
    afx_msg void OnKillFocus(CWnd*) { Note("killfocus"); }
    afx_msg void OnActivate(UINT state, CWnd*, BOOL) {
        Note("activate " + std::to_string(state));
        // The default handling of an activation gives the window the focus. The focus tests depend
        // on it: without this call a pressed top-level window would be active but have no
        // "setfocus" line.
        Default();
    }
    afx_msg void OnCaptureChanged(CWnd*) { Note("capture-changed"); }
    afx_msg void OnTimer(UINT_PTR id) { Note("timer " + std::to_string(id)); }
    afx_msg void OnKeyDown(UINT key, UINT, UINT) { Note("key " + std::to_string(key)); }
    afx_msg void OnChar(UINT ch, UINT, UINT) { Note(std::string("char ") + static_cast<char>(ch)); }
};

BEGIN_MESSAGE_MAP(Probe, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PARENTNOTIFY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_ACTIVATE()
ON_WM_CAPTURECHANGED()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

bool Logged(const Probe& p, const std::string& line) {
    // Matches a whole line anywhere in the log, so it shows that something happened but not when
    // or how often. Tests that need the order or the number compare the log or count its lines.
    return std::find(p.log.begin(), p.log.end(), line) != p.log.end();
}

// ---- The tree

// A heap window that deletes itself when its window goes, counting its deletions.
class SelfDeleting : public Probe {
public:
    // Must be made with new, since PostNcDestroy deletes it. The window already exists when
    // m_deleted and m_order are set, because the Probe constructor makes it.
    SelfDeleting(CWnd* parent, UINT id, int* deleted, std::vector<std::string>* order)
        : Probe(parent, RECT{0, 0, 10, 10}, id), m_deleted(deleted), m_order(order) {}
    ~SelfDeleting() override { ++*m_deleted; }

protected:
    void PostNcDestroy() override {
        // The window has been let go by now, so the id comes from the stored m_id and not from
        // GetDlgCtrlID. The delete has to be the last statement, as no member may be touched after
        // it.
        m_order->push_back("ncdestroy " + std::to_string(m_id));
        delete this;
    }
    // Takes the place of Probe's entry and writes to the list shared by all the windows, which
    // shows the order across objects. The window still exists here, so it can be asked for its id.
    afx_msg void OnDestroy() { m_order->push_back("destroy " + std::to_string(GetDlgCtrlID())); }
    afx_msg void OnNcDestroy() {
        EXPECT_EQ(GetWindow(m_hWnd, GW_CHILD), nullptr) << "children go first";
        CWnd::OnNcDestroy(); // lets the window go, then PostNcDestroy
    }
    DECLARE_MESSAGE_MAP()

private:
    int* m_deleted;
    std::vector<std::string>* m_order;
    // Set once the Probe constructor has made the window, which is the earliest time the id can be
    // asked for, and kept for use after the window is gone.
    UINT m_id = static_cast<UINT>(GetDlgCtrlID());
};

BEGIN_MESSAGE_MAP(SelfDeleting, Probe)
ON_WM_DESTROY()
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

TEST_F(WindowModel, DestroyingARootTellsEachParentAndFreesEachObjectOnce) {
    int deleted = 0;
    std::vector<std::string> order;
    Probe root;
    // The tree is root, then 1 below it, then 2 and 4 below 1, and 3 below 2. Only the root lives
    // on the stack; the others delete themselves.
    auto* a = new SelfDeleting(&root, 1, &deleted, &order);
    auto* b = new SelfDeleting(a, 2, &deleted, &order);
    new SelfDeleting(b, 3, &deleted, &order);
    auto* quiet = new SelfDeleting(a, 4, &deleted, &order);
    SetWindowLongPtrA(quiet->m_hWnd, GWL_EXSTYLE, WS_EX_NOPARENTNOTIFY);
    EXPECT_TRUE(Logged(root, "parent-notify 1 id 1")); // WM_CREATE
    HWND top = root.m_hWnd;
    // Three steps to the first child lead from the root to 1, 2 and 3. Window 4 is not met,
    // because it was made after 2 and so comes later among the children of 1.
    HWND deepest = GetWindow(GetWindow(GetWindow(top, GW_CHILD), GW_CHILD), GW_CHILD);
    ASSERT_TRUE(IsWindow(deepest));
    // Drops the lines from the creation, so that only those of the destruction are compared.
    root.log.clear();

    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(root.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(deepest));
    // The root hears of its own child; each parent below of its own (1 of 2, 2 of 3).
    EXPECT_EQ(root.log, (std::vector<std::string>{"destroy", "parent-notify 2 id 1"}));
    // WM_DESTROY goes from parent to child, and WM_NCDESTROY comes in the reverse order. A child's
    // object is therefore deleted while its parent's object still exists.
    EXPECT_EQ(order, (std::vector<std::string>{"destroy 1", "destroy 2", "destroy 3", "destroy 4",
                                               "ncdestroy 4", "ncdestroy 3", "ncdestroy 2",
                                               "ncdestroy 1"}));
    EXPECT_FALSE(DestroyWindow(top)); // nothing is freed twice
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowModel, OnlyTheMakingThreadDestroysAWindow) {
    Probe window;
    BOOL destroyed = TRUE;
    DWORD error = 0;
    // The last error belongs to a thread, so it is read in the same thread as the failing call.
    // Both results start with values the test does not expect, so a call that set neither would be
    // noticed.
    std::thread([&] {
        destroyed = DestroyWindow(window.m_hWnd);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(window.m_hWnd));
}

TEST_F(WindowModel, TreeZOrderAndGeometry) {
    Probe frame(nullptr, RECT{100, 50, 300, 250}, 0, WS_CAPTION | WS_THICKFRAME);
    Probe first(&frame, RECT{10, 20, 60, 40}, 11, WS_BORDER);
    Probe second(&frame, RECT{0, 0, 5, 5}, 12);
    EXPECT_EQ(GetWindow(frame.m_hWnd, GW_CHILD), first.m_hWnd); // made first, first in order
    EXPECT_EQ(GetWindow(first.m_hWnd, GW_HWNDNEXT), second.m_hWnd);
    EXPECT_EQ(GetDlgItem(frame.m_hWnd, 12), second.m_hWnd);
    EXPECT_EQ(GetDlgItem(frame.m_hWnd, 99), nullptr);
    EXPECT_EQ(GetParent(first.m_hWnd), frame.m_hWnd);
    EXPECT_TRUE(IsChild(frame.m_hWnd, first.m_hWnd));
    // The two flags make the call ignore the zeros given for place and size; only the order among
    // the siblings changes.
    SetWindowPos(second.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(frame.m_hWnd, GW_CHILD), second.m_hWnd);
    EXPECT_EQ(GetWindow(second.m_hWnd, GW_HWNDLAST), first.m_hWnd);

    // A caption of 19 and a frame of 4; the child's 1-pixel border.
    RECT r;
    // The frame is 200 by 200. Two sides of 4 leave a width of 192, and two sides of 4 with the
    // caption of 19 leave a height of 173. Its client area therefore begins on the screen at 100 +
    // 4 = 104 and 50 + 4 + 19 = 73.
    ASSERT_TRUE(GetClientRect(frame.m_hWnd, &r));
    EXPECT_EQ(CRect(r), CRect(0, 0, 192, 173));
    // The child's rectangle counts from the frame's client origin: 104 + 10 = 114 and 73 + 20 =
    // 93, with its size of 50 by 20 kept, border included.
    ASSERT_TRUE(GetWindowRect(first.m_hWnd, &r));
    EXPECT_EQ(CRect(r), CRect(114, 93, 164, 113));
    POINT p{0, 0};
    // The client origin lies inside the child's border, one pixel further than its window corner:
    // 115,94. Taking off the frame's client origin of 104,73 leaves 11,21.
    ClientToScreen(first.m_hWnd, &p);
    EXPECT_EQ(CPoint(p), CPoint(115, 94));
    ScreenToClient(frame.m_hWnd, &p);
    EXPECT_EQ(CPoint(p), CPoint(11, 21));
    POINT q{1, 1};
    // The same step without going through the screen: 1,1 in the child plus its client origin of
    // 11,21 in the frame gives 12,22.
    MapWindowPoints(first.m_hWnd, frame.m_hWnd, &q, 1);
    EXPECT_EQ(CPoint(q), CPoint(12, 22));
    // The last two numbers are a width and a height, not a corner, so the window then ends at 104
    // + 30 = 134 and 73 + 10 = 83.
    ASSERT_TRUE(MoveWindow(first.m_hWnd, 0, 0, 30, 10, FALSE));
    ASSERT_TRUE(GetWindowRect(first.m_hWnd, &r));
    EXPECT_EQ(CRect(r), CRect(104, 73, 134, 83));

    // Topmost windows stay above the others.
    Probe pinned(nullptr, RECT{0, 0, 10, 10});
    Probe plain(nullptr, RECT{0, 0, 10, 10});
    SetWindowPos(pinned.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // HWND_TOP raises the window only to the top of those that are not topmost, so the pinned one
    // still comes just before it.
    SetWindowPos(plain.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(plain.m_hWnd, GW_HWNDPREV), pinned.m_hWnd);
    EXPECT_TRUE(GetWindowLongPtrA(pinned.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowModel, TextStatesAndHitTesting) {
    Probe frame(nullptr, RECT{500, 500, 600, 600}, 0, WS_VISIBLE);
    Probe child(&frame, RECT{10, 10, 30, 30}, 5, WS_VISIBLE);
    // The accented letter is a single byte in the text handed over, so the four letters count as
    // four.
    EXPECT_TRUE(SetWindowTextA(child.m_hWnd, "Caf\xe9"));
    char text[8];
    EXPECT_EQ(GetWindowTextA(child.m_hWnd, text, sizeof text), 4);
    EXPECT_STREQ(text, "Caf\xe9");
    // A buffer of 3 holds two characters and the closing null, and the answer does not count the
    // null.
    EXPECT_EQ(GetWindowTextA(child.m_hWnd, text, 3), 2); // cut to fit
    EXPECT_STREQ(text, "Ca");
    EXPECT_EQ(GetWindowTextLengthA(child.m_hWnd), 4);

    // The child covers 510 to 530 on the screen in both directions, so 515,515 lies on it and
    // 505,505 only on the frame.
    EXPECT_EQ(WindowFromPoint(POINT{515, 515}), child.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{505, 505}), frame.m_hWnd);
    // The answer is whether the window was disabled before the call, not whether the call worked:
    // FALSE here, and TRUE when it is enabled again below.
    EXPECT_FALSE(EnableWindow(child.m_hWnd, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child.m_hWnd));
    EXPECT_EQ(WindowFromPoint(POINT{515, 515}), frame.m_hWnd); // disabled: its parent's
    EXPECT_TRUE(EnableWindow(child.m_hWnd, TRUE));
    // TRUE says the window was visible before. Hiding the frame leaves the child's own visible
    // style alone, but the child no longer counts as visible and is no longer hit.
    EXPECT_TRUE(ShowWindow(frame.m_hWnd, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child.m_hWnd)); // its parent is hidden
    EXPECT_EQ(WindowFromPoint(POINT{515, 515}), nullptr);
}

// ---- Classes and procedures

int g_classCalls = 0;

// Answers with the number of times it has been asked, so each answer in the test shows that this
// procedure was reached exactly once per send, however many layers lie in front of it.
LRESULT CountingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1)
        return ++g_classCalls;
    return DefWindowProcA(window, message, wParam, lParam);
}

WNDPROC g_before = nullptr;

// Asks the procedure it replaced first and doubles only the counting message's answer. Other
// messages pass through unchanged, so the control goes on working as its class intends.
LRESULT DoublingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT inner = CallWindowProcA(g_before, window, message, wParam, lParam);
    return message == WM_USER + 1 ? inner * 2 : inner;
}

TEST_F(WindowModel, ClassesProceduresAndSubclassing) {
    WNDCLASSA wc{CS_DBLCLKS, CountingProcedure, 0,       0,       nullptr,
                 nullptr,    nullptr,           nullptr, nullptr, "Counting Control"};
    ASSERT_NE(RegisterClassA(&wc), 0);
    // The same name cannot be registered twice. The lookup below also shows that class names are
    // compared without regard to case.
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASSA found{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "counting control", &found));
    EXPECT_EQ(found.style, CS_DBLCLKS);
    EXPECT_FALSE(GetClassInfoA(nullptr, "No Such Class", &found));
    EXPECT_EQ(
        CreateWindowExA(0, "No Such Class", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A child window without a parent is refused with an error of its own, even though the class
    // exists.
    EXPECT_EQ(CreateWindowExA(0, "Counting Control", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);

    HWND control = CreateWindowExA(0, "Counting Control", "c", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    char name[32];
    // The answer is the length of the name without its closing null.
    EXPECT_EQ(GetClassNameA(control, name, sizeof name), 16);
    EXPECT_STREQ(name, "Counting Control");
    EXPECT_EQ(SendMessageA(control, WM_USER + 1, 0, 0), 1);

    // Subclassed by a procedure, then taken over by an object whose map falls back on it.
    g_before = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DoublingProcedure)));
    EXPECT_EQ(g_before, CountingProcedure);
    EXPECT_EQ(SendMessageA(control, WM_USER + 1, 0, 0), 4);
    CWnd object;
    // The object's procedure now lies in front of DoublingProcedure. Having no entry for the
    // message, it falls back on it, and the third count doubled gives 6.
    ASSERT_TRUE(object.SubclassWindow(control));
    EXPECT_EQ(CWnd::FromHandlePermanent(control), &object);
    EXPECT_EQ(SendMessageA(control, WM_USER + 1, 0, 0), 6); // unhandled: the procedure before
    // Unsubclassing puts DoublingProcedure back and parts the object from the window, so the
    // handle has no permanent object any more. FromHandle still answers, with a temporary object
    // for the same handle.
    EXPECT_EQ(object.UnsubclassWindow(), control);
    EXPECT_EQ(CWnd::FromHandlePermanent(control), nullptr);
    CWnd* temporary = CWnd::FromHandle(control);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(temporary->m_hWnd, control);
    // Attached, the object stands for the window without taking its messages.
    CWnd attached;
    ASSERT_TRUE(attached.Attach(control));
    EXPECT_EQ(CWnd::FromHandle(control), &attached);
    // The fourth count doubled: attaching put no procedure of the object in the path.
    EXPECT_EQ(SendMessageA(control, WM_USER + 1, 0, 0), 8);
    // Detaching takes the handle away from the object without ending the window, which is then
    // destroyed by its handle.
    EXPECT_EQ(attached.Detach(), control);
    EXPECT_EQ(attached.m_hWnd, nullptr);
    EXPECT_TRUE(DestroyWindow(control));

    // The framework's classes: the same arguments, the same name.
    LPCSTR a = AfxRegisterWndClass(CS_DBLCLKS);
    EXPECT_STREQ(a, AfxRegisterWndClass(CS_DBLCLKS));
    EXPECT_STRNE(a, AfxRegisterWndClass(0));
    EXPECT_TRUE(GetClassInfoA(nullptr, a, &found));
}

// What a class's own procedure was asked, for the objects that fall back on it.
std::vector<std::string> g_fallbacks;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Notes the message as its distance from WM_USER with both parameters, so WM_USER + 2 with 20
    // and 21 reads "2 20 21". System messages lie below WM_USER and stay out of the list.
    if (message >= WM_USER)
        g_fallbacks.push_back(std::to_string(message - WM_USER) + " " + std::to_string(wParam) +
                              " " + std::to_string(lParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// Handles one message by sending itself another first; both then fall back through Default.
class NestingObject : public CWnd {
    DECLARE_MESSAGE_MAP()

protected:
    afx_msg LRESULT OnOuter(WPARAM, LPARAM) {
        // Default takes no arguments and answers the message being handled. The nested send makes
        // another message the current one, so the outer one has to be current again afterwards;
        // otherwise the class's procedure would be asked "2 20 21" twice and never "1 10 11".
        SendMessage(WM_USER + 2, 20, 21);
        return Default();
    }
    afx_msg LRESULT OnInner(WPARAM, LPARAM) { return Default(); }
};

BEGIN_MESSAGE_MAP(NestingObject, CWnd)
ON_MESSAGE(WM_USER + 1, &NestingObject::OnOuter)
ON_MESSAGE(WM_USER + 2, &NestingObject::OnInner)
END_MESSAGE_MAP()

TEST_F(WindowModel, DefaultAnswersTheMessageBeingHandledAfterANestedSend) {
    WNDCLASSA wc{0,       RecordingProcedure, 0, 0, nullptr, nullptr, nullptr, nullptr,
                 nullptr, "Recording Control"};
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND control = CreateWindowExA(0, "Recording Control", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    NestingObject object;
    ASSERT_TRUE(object.SubclassWindow(control));
    // Anything recorded while the control was made and subclassed is dropped, so the comparison
    // starts with the first send.
    g_fallbacks.clear();
    SendMessageA(control, WM_USER + 1, 10, 11);
    SendMessageA(control, WM_USER + 3, 30, 31); // no entry: straight to the class's procedure
    EXPECT_EQ(g_fallbacks, (std::vector<std::string>{"2 20 21", "1 10 11", "3 30 31"}));
    EXPECT_TRUE(object.DestroyWindow());
}

// ---- Message maps and routing

UINT RegisteredPing() {
    // The number is given out at run time, not fixed when compiling. It is asked for once and then
    // kept, so every use gets the same value.
    static const UINT id = RegisterWindowMessageA("Window Model Ping");
    return id;
}
const UINT g_ping = RegisteredPing();

// A control that handles its own notifications when its parent reflects them.
class ReflectingControl : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    int clicks = 0;
    int notified = 0;

protected:
    afx_msg void OnReflectedClick() { ++clicks; }
    afx_msg void OnReflectedNotify(NMHDR*, LRESULT* result) {
        // The 7 differs from the 9 that Frame answers to the same notification, so the result
        // alone tells which of the two handled it.
        ++notified;
        *result = 7;
    }
};

BEGIN_MESSAGE_MAP(ReflectingControl, CWnd)
ON_CONTROL_REFLECT(BN_CLICKED, &ReflectingControl::OnReflectedClick)
ON_NOTIFY_REFLECT(kNotifyCode, &ReflectingControl::OnReflectedNotify)
END_MESSAGE_MAP()

class Child : public CBaseToolWindow {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> log;

protected:
    afx_msg void OnChildCommand() { log.push_back("child command"); }
    afx_msg void OnUpdateChildCommand(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnRange(UINT id) { log.push_back("range " + std::to_string(id)); }
    // This answer is worked out from wParam and the one of OnUser from lParam, so a parameter that
    // is lost or swapped on the way gives a wrong number: 41 must give 42, and 5 must give 15.
    afx_msg LRESULT OnPing(WPARAM w, LPARAM) { return static_cast<LRESULT>(w + 1); }
    afx_msg LRESULT OnUser(WPARAM, LPARAM l) { return l * 3; }
};

BEGIN_MESSAGE_MAP(Child, CBaseToolWindow)
ON_COMMAND(kChildCommand, &Child::OnChildCommand)
ON_UPDATE_COMMAND_UI(kChildCommand, &Child::OnUpdateChildCommand)
ON_COMMAND_RANGE(kRangeFirst, kRangeLast, &Child::OnRange)
ON_REGISTERED_MESSAGE(g_ping, &Child::OnPing)
ON_MESSAGE(WM_USER + 5, &Child::OnUser)
END_MESSAGE_MAP()

// A frame that routes what it does not handle to its child, as frames route to their views.
class Frame : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    Child* child = nullptr;
    std::vector<std::string> log;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        // The frame's own map comes first, and the child is asked only for what the frame did not
        // take. Questions about a command's state go the same way as commands. The child may still
        // be null, since the test sets it only after both windows are made.
        if (CWnd::OnCmdMsg(id, code, extra, info))
            return TRUE;
        return child && child->OnCmdMsg(id, code, extra, info);
    }

protected:
    afx_msg void OnFrameCommand() { log.push_back("frame command"); }
    afx_msg void OnNotified(NMHDR* header, LRESULT* result) {
        log.push_back("notify " + std::to_string(header->idFrom));
        *result = 9;
    }
    // FALSE from an ON_COMMAND_EX handler means the command was not dealt with, so the routing
    // goes on to the child's range entry.
    afx_msg BOOL OnPassOn(UINT) { return FALSE; }
};

BEGIN_MESSAGE_MAP(Frame, CWnd)
ON_COMMAND_EX(kRangeFirst, &Frame::OnPassOn)
ON_COMMAND(kFrameCommand, &Frame::OnFrameCommand)
ON_NOTIFY(kNotifyCode, 21, &Frame::OnNotified)
END_MESSAGE_MAP()

TEST_F(WindowModel, CommandsRouteFromTheFrameToItsChild) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", 0, RECT{0, 0, 100, 100}, nullptr, 0));
    Child child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD, RECT{0, 0, 10, 10}, &frame, 20));
    frame.child = &child;

    EXPECT_EQ(frame.SendMessage(WM_COMMAND, kFrameCommand, 0), 1);
    EXPECT_EQ(frame.SendMessage(WM_COMMAND, kChildCommand, 0), 1);
    EXPECT_EQ(frame.SendMessage(WM_COMMAND, kBaseCommand, 0), 1); // the base class's entry
    // Number 30013 falls within the child's range from 30010 to 30019. The frame has no entry for
    // it, so it goes straight on to the child.
    EXPECT_EQ(frame.SendMessage(WM_COMMAND, kRangeFirst + 3, 0), 1);
    EXPECT_EQ(frame.SendMessage(WM_COMMAND, kRangeFirst, 0), 1); // passed on by ON_COMMAND_EX
    EXPECT_EQ(frame.SendMessage(WM_COMMAND, 39999, 0), 0);       // nobody's
    EXPECT_EQ(frame.log, std::vector<std::string>{"frame command"});
    EXPECT_EQ(child.log, (std::vector<std::string>{"child command", "range 30013", "range 30010"}));
    EXPECT_EQ(child.commands, 1);

    // Window messages: registered and plain, looked up again with the same answer.
    EXPECT_EQ(SendMessageA(child.m_hWnd, g_ping, 41, 0), 42);
    EXPECT_EQ(SendMessageA(child.m_hWnd, g_ping, 1, 0), 2);
    EXPECT_EQ(SendMessageA(child.m_hWnd, WM_USER + 5, 0, 5), 15);
    // Registered names are compared without regard to case, so the same number comes back.
    // Registered numbers begin at 0xC000, which keeps them apart from the WM_USER messages.
    EXPECT_EQ(RegisterWindowMessageA("window model PING"), g_ping);
    EXPECT_GE(g_ping, 0xC000u);
    EXPECT_NE(RegisterWindowMessageA("Another"), g_ping);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);

    // The states of the commands, asked of the routing for each control.
    CWnd button;
    // The three controls differ in what the routing finds for their ids: an update handler that
    // disables, no handler at all, and a command handler alone.
    ASSERT_TRUE(
        button.CreateEx(0, nullptr, "b", WS_CHILD, RECT{0, 0, 5, 5}, &frame, kChildCommand));
    CWnd orphan;
    // The "Button" class matters here: the panel below also has an id that nobody handles, but
    // stays enabled because its class is not one that gives commands.
    ASSERT_TRUE(orphan.CreateEx(0, "Button", "o", WS_CHILD, RECT{0, 0, 5, 5}, &frame, 39999));
    CWnd routed;
    ASSERT_TRUE(
        routed.CreateEx(0, nullptr, "r", WS_CHILD, RECT{0, 0, 5, 5}, &frame, kFrameCommand));
    CCmdUI query;
    query.m_nID = kChildCommand;
    EXPECT_TRUE(query.DoUpdate(&frame, FALSE)); // the child's handler answers through the frame
    // TRUE asks for controls without a handler to be disabled. With FALSE, only update handlers
    // would change a control.
    frame.UpdateDialogControls(&frame, TRUE);
    EXPECT_FALSE(button.IsWindowEnabled()); // its update handler says so
    EXPECT_FALSE(orphan.IsWindowEnabled()); // no handler at all
    EXPECT_TRUE(routed.IsWindowEnabled());  // a command handler and no update handler
    // A window that gives no command is never disabled for want of a handler.
    CWnd panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, "p", WS_CHILD, RECT{0, 0, 5, 5}, &frame, 39998));
    frame.UpdateDialogControls(&frame, TRUE);
    EXPECT_TRUE(panel.IsWindowEnabled());
}

TEST_F(WindowModel, NotificationsAreReflectedToTheControlFirst) {
    Frame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", 0, RECT{0, 0, 100, 100}, nullptr, 0));
    ReflectingControl control;
    // Both controls have the id 21, so the window handle in the message is what tells them apart.
    ASSERT_TRUE(control.CreateEx(0, nullptr, "", WS_CHILD, RECT{0, 0, 5, 5}, &frame, 21));
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, "", WS_CHILD, RECT{0, 0, 5, 5}, &frame, 21));

    // The handle in lParam lets the frame find the control and offer it the click. The frame has
    // no entry for this command, so the answer of 1 comes from the control's reflecting entry.
    EXPECT_EQ(frame.SendMessage(WM_COMMAND, MAKEWPARAM(21, BN_CLICKED),
                                reinterpret_cast<LPARAM>(control.m_hWnd)),
              1);
    EXPECT_EQ(control.clicks, 1);

    NMHDR header{control.m_hWnd, 21, kNotifyCode};
    EXPECT_EQ(frame.SendMessage(WM_NOTIFY, 21, reinterpret_cast<LPARAM>(&header)), 7);
    EXPECT_EQ(control.notified, 1);
    EXPECT_TRUE(frame.log.empty()); // the control took it

    NMHDR fromPlain{plain.m_hWnd, 21, kNotifyCode};
    // This control has no reflecting entry, so the notification comes back to the frame's
    // ON_NOTIFY entry, which answers 9.
    EXPECT_EQ(frame.SendMessage(WM_NOTIFY, 21, reinterpret_cast<LPARAM>(&fromPlain)), 9);
    EXPECT_EQ(frame.log, std::vector<std::string>{"notify 21"});
}

TEST_F(WindowModel, AnExceptionInAHandlerIsShownOnceAndTheLoopGoesOn) {
    class Thrower : public Probe {
    public:
        // The override throws before the map is looked at, one exception of the framework's kind
        // and one of the standard library's, since the loop has to deal with both.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_USER + 7)
                AfxThrowNotSupportedException();
            if (message == WM_USER + 8)
                throw std::runtime_error("standard failure");
            if (message == WM_USER + 9)
                ++handled;
            return Probe::WindowProc(message, wParam, lParam);
        }
        int handled = 0;
    } window;
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    // Each throwing message is followed by one that is counted, so handled reaches 2 only if the
    // loop survives both exceptions. The quit request comes last, and its code becomes the answer
    // of Run.
    PostMessageA(window.m_hWnd, WM_USER + 7, 0, 0);
    PostMessageA(window.m_hWnd, WM_USER + 9, 0, 0);
    PostMessageA(window.m_hWnd, WM_USER + 8, 0, 0);
    PostMessageA(window.m_hWnd, WM_USER + 9, 0, 0);
    PostQuitMessage(3);
    CWinThread loop;
    int exit = loop.Run();
    EXPECT_EQ(exit, 3);
    EXPECT_EQ(window.handled, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("unsupported"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[1], "standard failure");
    // A sent message behaves like a posted one: the exception does not reach the sender.
    EXPECT_EQ(SendMessageA(window.m_hWnd, WM_USER + 7, 0, 0), 0); // answered 0
}

// ---- Dispatch through the map

constexpr UINT kFirst = WM_USER + 101;
constexpr UINT kSecond = WM_USER + 102;
constexpr UINT kUnmapped = WM_USER + 103;
constexpr UINT kThrow = WM_USER + 104;

// A base and a derived class whose entries for kFirst differ; the derived class keeps the
// base's other entries.
class MapBase : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // The window is made while the object is still only a MapBase, so a derived class's entries
    // and overrides take part only after this constructor is done.
    MapBase() { EXPECT_TRUE(CreateEx(0, nullptr, "map", 0, RECT{0, 0, 10, 10}, nullptr, 0)); }
    std::vector<std::string> log;

protected:
    afx_msg LRESULT OnFirst(WPARAM w, LPARAM) {
        // Each handler here and in MapDerived has its own answer and its own line. Together they
        // show which entry was chosen, and the number shows that the parameter arrived.
        log.push_back("base first " + std::to_string(w));
        return 1;
    }
    afx_msg LRESULT OnSecond(WPARAM, LPARAM) {
        log.push_back("base second");
        return 2;
    }
    afx_msg LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("handler failed"); }
    afx_msg void OnLButtonDown(UINT, CPoint p) { log.push_back("base down " + Probe::At(p)); }
};

BEGIN_MESSAGE_MAP(MapBase, CWnd)
ON_MESSAGE(kFirst, &MapBase::OnFirst)
ON_MESSAGE(kSecond, &MapBase::OnSecond)
ON_MESSAGE(kThrow, &MapBase::OnThrow)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class MapDerived : public MapBase {
    DECLARE_MESSAGE_MAP()

protected:
    afx_msg LRESULT OnFirst(WPARAM w, LPARAM) {
        log.push_back("derived first " + std::to_string(w));
        return 10;
    }
};

BEGIN_MESSAGE_MAP(MapDerived, MapBase)
ON_MESSAGE(kFirst, &MapDerived::OnFirst)
END_MESSAGE_MAP()

// Classes without a map of their own that take over the procedure or the map lookup: each
// sees every message first and keeps kSecond for itself.
class ProcedureOverride : public MapDerived {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The distance from WM_USER makes kFirst read as 101. For system messages, which are
        // lower, the unsigned difference wraps to a large number; the test clears the log before
        // each send, so such lines are not compared.
        log.push_back("procedure " + std::to_string(message - WM_USER));
        // Answered here, so the map is never searched: the base's handler for the same message
        // adds no line.
        if (message == kSecond)
            return 20;
        return MapDerived::WindowProc(message, wParam, lParam);
    }
};

class LookupOverride : public MapDerived {
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        log.push_back("lookup " + std::to_string(message - WM_USER));
        // TRUE says the message was handled and its answer is in result. FALSE would let it go on
        // to the default handling and lose the 30.
        if (message == kSecond) {
            *result = 30;
            return TRUE;
        }
        return MapDerived::OnWndMsg(message, wParam, lParam, result);
    }
};

// A class that changes its map chain while it lives: the derived map or only the base's.
class SwitchingMaps : public MapDerived {
public:
    bool baseOnly = false;

protected:
    const AFX_MSGMAP* GetMessageMap() const override {
        // The answer depends on the object and not just its class, so a map found earlier for this
        // class cannot be used again without asking. Choosing the base's map also leaves out the
        // derived entries for the same object.
        return baseOnly ? MapBase::GetThisMessageMap() : MapDerived::GetThisMessageMap();
    }
};

TEST_F(WindowModel, EachClassGetsItsOwnEntryAndOverridesStillSeeEveryMessage) {
    MapBase base;
    MapDerived derived;
    ProcedureOverride procedure;
    LookupOverride lookup;
    SwitchingMaps switching;
    struct Case {
        MapBase* window;
        UINT message;
        WPARAM wParam;
        LRESULT answer;
        std::vector<std::string> log;
    };
    // The same messages alternate between the classes, so that what one class found never
    // answers for another.
    const std::vector<Case> cases = {
        {&base, kFirst, 1, 1, {"base first 1"}},
        {&derived, kFirst, 2, 10, {"derived first 2"}},
        {&base, kFirst, 3, 1, {"base first 3"}},
        {&derived, kSecond, 0, 2, {"base second"}},
        {&derived, kUnmapped, 0, 0, {}},
        {&procedure, kFirst, 4, 10, {"procedure 101", "derived first 4"}},
        {&procedure, kSecond, 0, 20, {"procedure 102"}},
        {&procedure, kUnmapped, 0, 0, {"procedure 103"}},
        {&derived, kSecond, 0, 2, {"base second"}},
        {&lookup, kFirst, 5, 10, {"lookup 101", "derived first 5"}},
        {&lookup, kSecond, 0, 30, {"lookup 102"}},
        {&lookup, kUnmapped, 0, 0, {"lookup 103"}},
        {&derived, kFirst, 6, 10, {"derived first 6"}},
        {&switching, kFirst, 7, 10, {"derived first 7"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Removes what the making of the window and earlier cases left, so that exactly the lines
        // of one send are compared.
        c.window->log.clear();
        EXPECT_EQ(SendMessageA(c.window->m_hWnd, c.message, c.wParam, 0), c.answer) << "case " << i;
        EXPECT_EQ(c.window->log, c.log) << "case " << i;
    }

    // A handler's shape other than the plain one, found in the base's map.
    derived.log.clear();
    // The low half of lParam is x and the high half y, so the handler receives the point 3,4. It
    // returns nothing, and the answer is then 0.
    EXPECT_EQ(SendMessageA(derived.m_hWnd, WM_LBUTTONDOWN, 0, MAKELPARAM(3, 4)), 0);
    EXPECT_EQ(derived.log, std::vector<std::string>{"base down 3,4"});

    // The chain changed between two sends of the same message to the same window.
    switching.log.clear();
    switching.baseOnly = true;
    EXPECT_EQ(SendMessageA(switching.m_hWnd, kFirst, 8, 0), 1);
    switching.baseOnly = false;
    EXPECT_EQ(SendMessageA(switching.m_hWnd, kFirst, 9, 0), 10);
    EXPECT_EQ(switching.log, (std::vector<std::string>{"base first 8", "derived first 9"}));
}

// A class without a map of its own, and one with its own map over the class that chooses.
class MapInherited : public MapDerived {};

// Declaring a map gives this class its own GetMessageMap, which replaces the choosing one of
// SwitchingMaps. Its map continues with that of MapDerived, so kFirst still gives "derived first
// 11" and 10, while kSecond gives 40.
class MapOverSwitching : public SwitchingMaps {
    DECLARE_MESSAGE_MAP()

protected:
    afx_msg LRESULT OnSecond(WPARAM, LPARAM) {
        log.push_back("over switching second");
        return 40;
    }
};

BEGIN_MESSAGE_MAP(MapOverSwitching, SwitchingMaps)
ON_MESSAGE(kSecond, &MapOverSwitching::OnSecond)
END_MESSAGE_MAP()

TEST_F(WindowModel, AClassThatChoosesItsMapIsAskedOnEverySendWhateverWasSentBefore) {
    MapBase base;
    MapDerived derived;
    MapInherited inherited;
    SwitchingMaps switching;
    MapOverSwitching over;
    struct Step {
        MapBase* window;
        bool baseOnly; // what switching answers from this step on
        UINT message;
        WPARAM wParam;
        LRESULT answer;
        std::vector<std::string> log;
    };
    // Each class follows one whose map the last send found, among them the very map the
    // choosing class answers at times.
    const std::vector<Step> steps = {
        {&derived, false, kFirst, 1, 10, {"derived first 1"}},
        {&switching, true, kFirst, 2, 1, {"base first 2"}},
        {&derived, true, kFirst, 3, 10, {"derived first 3"}},
        {&switching, true, kFirst, 4, 1, {"base first 4"}},
        {&switching, false, kFirst, 5, 10, {"derived first 5"}},
        {&switching, true, kFirst, 6, 1, {"base first 6"}},
        {&inherited, true, kFirst, 7, 10, {"derived first 7"}},
        {&switching, true, kFirst, 8, 1, {"base first 8"}},
        {&base, false, kFirst, 9, 1, {"base first 9"}},
        {&switching, false, kFirst, 10, 10, {"derived first 10"}},
        {&over, false, kSecond, 0, 40, {"over switching second"}},
        {&over, false, kFirst, 11, 10, {"derived first 11"}},
        {&switching, true, kSecond, 0, 2, {"base second"}},
        {&over, true, kSecond, 0, 40, {"over switching second"}},
        {&inherited, true, kSecond, 0, 2, {"base second"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // Set before each send whichever window is next, so the choice can change while another
        // class is being asked, and the switching object's next answer must follow it at once.
        switching.baseOnly = s.baseOnly;
        over.baseOnly = s.baseOnly; // its own map decides, whatever this says
        s.window->log.clear();
        EXPECT_EQ(SendMessageA(s.window->m_hWnd, s.message, s.wParam, 0), s.answer) << "step " << i;
        EXPECT_EQ(s.window->log, s.log) << "step " << i;
    }
}

// Classes whose base sends to its own window while the object is still or again only a
// base: the base's entry takes the message, although the derived class's map was found
// for the same window a moment before.
class SelfSendingBase : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // The answers pointer is set before the body sends. At this point the object is only a
    // SelfSendingBase, so the send reaches the entry that answers 1; the derived constructor then
    // runs and gets 2 from the same window.
    explicit SelfSendingBase(std::vector<LRESULT>* answers) : m_answers(answers) {
        EXPECT_TRUE(CreateEx(0, nullptr, "self", 0, RECT{0, 0, 10, 10}, nullptr, 0));
        m_answers->push_back(SendMessageA(m_hWnd, kFirst, 0, 0));
    }
    // The derived part is already gone when this runs, so the base's entry answers 1. The window
    // still exists, because the CWnd part is destroyed after this.
    ~SelfSendingBase() override { m_answers->push_back(SendMessageA(m_hWnd, kFirst, 0, 0)); }

protected:
    afx_msg LRESULT OnFirst(WPARAM, LPARAM) { return 1; }
    std::vector<LRESULT>* m_answers;
};

BEGIN_MESSAGE_MAP(SelfSendingBase, CWnd)
ON_MESSAGE(kFirst, &SelfSendingBase::OnFirst)
END_MESSAGE_MAP()

class SelfSendingDerived : public SelfSendingBase {
    DECLARE_MESSAGE_MAP()
public:
    explicit SelfSendingDerived(std::vector<LRESULT>* answers) : SelfSendingBase(answers) {
        m_answers->push_back(SendMessageA(m_hWnd, kFirst, 0, 0));
    }
    ~SelfSendingDerived() override { m_answers->push_back(SendMessageA(m_hWnd, kFirst, 0, 0)); }

protected:
    afx_msg LRESULT OnFirst(WPARAM, LPARAM) { return 2; }
};

BEGIN_MESSAGE_MAP(SelfSendingDerived, SelfSendingBase)
ON_MESSAGE(kFirst, &SelfSendingDerived::OnFirst)
END_MESSAGE_MAP()

TEST_F(WindowModel, AnObjectBeingMadeOrDestroyedGetsTheEntriesOfWhatItIsThen) {
    std::vector<LRESULT> answers;
    {
        SelfSendingDerived first(&answers);
        SelfSendingDerived second(&answers);
        // Sent between making and destroying, when both objects are complete, so it must find the
        // derived entry and adds the fifth answer, a 2.
        answers.push_back(SendMessageA(first.m_hWnd, kFirst, 0, 0));
    }
    // Made: base, derived (twice); sent; destroyed in reverse: derived, base (twice).
    EXPECT_EQ(answers, (std::vector<LRESULT>{1, 2, 1, 2, 2, 2, 1, 2, 1}));
}

// Entries over the whole range of message numbers, the lowest and highest included, and
// enough of them that some share a place in the class's index.
class ManyEntries : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    ManyEntries() { EXPECT_TRUE(CreateEx(0, nullptr, "many", 0, RECT{0, 0, 10, 10}, nullptr, 0)); }

protected:
    // One template gives each entry a handler with its own number, so a wrong choice shows in the
    // answer. None answers 0, which leaves 0 to mean that no entry was found; 99 would mean that
    // the later of two entries for WM_USER + 1 had won.
    template <LRESULT k> afx_msg LRESULT On(WPARAM, LPARAM) { return k; }
};

BEGIN_MESSAGE_MAP(ManyEntries, CWnd)
ON_MESSAGE(0, &ManyEntries::On<1>)
ON_MESSAGE(1, &ManyEntries::On<2>)
ON_MESSAGE(WM_USER - 1, &ManyEntries::On<3>)
ON_MESSAGE(WM_USER, &ManyEntries::On<4>)
ON_MESSAGE(WM_USER + 1, &ManyEntries::On<5>)
ON_MESSAGE(WM_USER + 3, &ManyEntries::On<6>)
ON_MESSAGE(WM_USER + 64, &ManyEntries::On<7>)
ON_MESSAGE(WM_USER + 1024, &ManyEntries::On<8>)
ON_MESSAGE(0x7FFF, &ManyEntries::On<9>)
ON_MESSAGE(0x8000, &ManyEntries::On<10>)
ON_MESSAGE(0xC000, &ManyEntries::On<11>)
ON_MESSAGE(0xFFFF, &ManyEntries::On<12>)
ON_MESSAGE(0x10000, &ManyEntries::On<13>)
ON_MESSAGE(0x12345678, &ManyEntries::On<14>)
ON_MESSAGE(0xFFFFFFFE, &ManyEntries::On<15>)
ON_MESSAGE(WM_USER + 1, &ManyEntries::On<99>) // a later entry for the same message loses
END_MESSAGE_MAP()

// The same class taking the full path through its WindowProc and OnWndMsg.
class ManyEntriesThroughProcedure : public ManyEntries {
public:
    // Only hands the message on. Both classes must therefore give the same answers, whichever path
    // the dispatch takes.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        return ManyEntries::WindowProc(message, wParam, lParam);
    }
};

TEST_F(WindowModel, EveryEntryIsFoundWhateverItsNumberAndNoOtherMessageIs) {
    ManyEntries direct;
    ManyEntriesThroughProcedure full;
    const std::vector<std::pair<UINT, LRESULT>> cases = {
        {0, 1},
        {1, 2},
        {WM_USER - 1, 3},
        {WM_USER, 4},
        {WM_USER + 1, 5},
        {WM_USER + 3, 6},
        {WM_USER + 64, 7},
        {WM_USER + 1024, 8},
        {0x7FFF, 9},
        {0x8000, 10},
        {0xC000, 11},
        {0xFFFF, 12},
        {0x10000, 13},
        {0x12345678, 14},
        {0xFFFFFFFE, 15},
        // Messages without an entry get the default answer, whatever they share a place with.
        {WM_USER + 2, 0},
        {WM_USER + 65, 0},
        {0x7FFE, 0},
        {0xC001, 0},
        {0x12345679, 0},
        {0xFFFFFFFF, 0},
    };
    // Twice over, so that the second round meets what the first left behind.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [message, answer] : cases) {
            EXPECT_EQ(SendMessageA(direct.m_hWnd, message, 0, 0), answer)
                << "message " << message << ", round " << round;
            EXPECT_EQ(SendMessageA(full.m_hWnd, message, 0, 0), answer)
                << "message " << message << ", round " << round << ", full path";
        }
    }
}

// A heap window whose handler destroys it: the object is deleted before the send returns.
class DestroyedInHandler : public MapBase {
    DECLARE_MESSAGE_MAP()
public:
    // Must be made with new, as it deletes itself; the counter belongs to the test, so it can be
    // read after the object is gone.
    explicit DestroyedInHandler(int* deleted) : m_deleted(deleted) {}
    ~DestroyedInHandler() override { ++*m_deleted; }

protected:
    void PostNcDestroy() override { delete this; }
    afx_msg LRESULT OnFirst(WPARAM, LPARAM) {
        // The object is deleted inside this call. After it the handler may touch no member, and
        // returning a constant needs none.
        DestroyWindow();
        return 5;
    }

private:
    int* m_deleted;
};

BEGIN_MESSAGE_MAP(DestroyedInHandler, MapBase)
ON_MESSAGE(kFirst, &DestroyedInHandler::OnFirst)
END_MESSAGE_MAP()

TEST_F(WindowModel, AHandlerMayDestroyItsWindowAndAThrowingHandlerIsAnswered) {
    int deleted = 0;
    // The window holds the only way back to the object, so just the handle is kept. After the
    // first send it names nothing: a second send answers 0 and calls no handler.
    HWND window = (new DestroyedInHandler(&deleted))->m_hWnd;
    EXPECT_EQ(SendMessageA(window, kFirst, 0, 0), 5);
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(SendMessageA(window, kFirst, 0, 0), 0);

    // An exception out of a map's handler is shown, and the message answered 0.
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    MapDerived thrower;
    // The message of the exception is shown and the sender gets 0. The next send, to another entry
    // of the same window, shows that the failure left nothing behind.
    EXPECT_EQ(SendMessageA(thrower.m_hWnd, kThrow, 0, 0), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"handler failed"});
    EXPECT_EQ(SendMessageA(thrower.m_hWnd, kFirst, 1, 0), 10); // and the window still works
}

// ---- Queues

TEST_F(WindowModel, PostsFailForDeadWindowsAtTheLimitAndThroughTheSeam) {
    Probe window;
    HWND dead = nullptr;
    {
        Probe gone;
        // The handle is copied out while the window lives. Leaving the block destroys the window,
        // so the posts below meet a handle that was once valid.
        dead = gone.m_hWnd;
    }
    EXPECT_FALSE(PostMessageA(dead, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    SetPostQueueLimit(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(PostMessageA(window.m_hWnd, WM_USER, 0, 0));
    // Cleared so that the error read below can only come from the fourth post. Three are waiting,
    // which is the limit; taking them with Pump makes room again.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(window.m_hWnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    Pump();
    EXPECT_TRUE(PostMessageA(window.m_hWnd, WM_USER, 0, 0));

    // The next two posts fail although the queue has room, with the same error as a full queue.
    // The third succeeds, so the count uses itself up.
    FailNextPosts(2);
    EXPECT_FALSE(PostMessageA(window.m_hWnd, WM_USER, 0, 0));
    EXPECT_FALSE(PostMessageA(window.m_hWnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_TRUE(PostMessageA(window.m_hWnd, WM_USER, 0, 0));
}

TEST_F(WindowModel, GetMessageWaitsForAPostFromAnotherThread) {
    // The other thread waits in real time, so the virtual clock is turned off for this test.
    SetVirtualClock(false);
    Probe window;
    std::thread poster([&] {
        // Gives the main thread time to be waiting inside GetMessageA. If the post came first, the
        // message would simply be there already, so the result does not depend on the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessageA(window.m_hWnd, WM_USER + 3, 5, 6);
    });
    MSG msg{};
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(msg.hwnd, window.m_hWnd);
    EXPECT_EQ(msg.message, WM_USER + 3);
    EXPECT_EQ(msg.wParam, 5u);
}

// ---- The clock and timers

TEST_F(WindowModel, ATimerFiresWhenItsTimeHasComeAndNotBefore) {
    Probe window;
    ASSERT_EQ(window.SetTimer(4, 250, nullptr), 4u);
    EXPECT_EQ(GetTickCount(), 1000u);
    // The timer was set at 1000 and is due at 1250. The clock stands at 1249 after this step and
    // reaches 1250 with the next one.
    AdvanceClock(249);
    Pump();
    EXPECT_FALSE(Logged(window, "timer 4"));
    AdvanceClock(1);
    Pump();
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "timer 4"), 1);
    EXPECT_EQ(GetMessageTime(), 1250u);

    // Periods that pass unattended give one message; Sleep moves the virtual clock.
    AdvanceClock(1000);
    // The clock goes from 1250 to 2250 and then to 2500. Five periods of 250 end in that time, but
    // the count rises only from 1 to 2.
    Sleep(250);
    EXPECT_EQ(GetTickCount(), 2500u);
    Pump();
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "timer 4"), 2);
    EXPECT_TRUE(window.KillTimer(4));
    // The timer is already gone, so a second attempt to stop it reports failure.
    EXPECT_FALSE(window.KillTimer(4));
    AdvanceClock(1000);
    Pump();
    EXPECT_EQ(std::count(window.log.begin(), window.log.end(), "timer 4"), 2);
}

// ---- Input

TEST_F(WindowModel, DoubleClicksOnlyForClassesThatAskForThem) {
    LPCSTR dbl = AfxRegisterWndClass(CS_DBLCLKS);
    Probe with(nullptr, RECT{0, 0, 50, 50}, 0, WS_VISIBLE, dbl);
    Probe without(nullptr, RECT{100, 0, 150, 50}, 0, WS_VISIBLE);
    for (Probe* p : {&with, &without}) {
        RECT r;
        p->GetWindowRect(&r);
        // These windows have no border or caption, so five pixels from the window's corner is also
        // 5,5 in client coordinates.
        POINT at{r.left + 5, r.top + 5};
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        // The second press comes 100 after the first at the same place, soon enough to make a
        // pair.
        AdvanceClock(100);
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        AdvanceClock(GetDoubleClickTime() + 100); // too late for a third
        InjectMouseButton(MouseButton::Left, true, at);
        Pump();
    }
    // Three presses each: the first class reads the second press as a double click, giving two
    // "down" lines and one "double", while the other reads all three as plain presses.
    EXPECT_EQ(std::count(with.log.begin(), with.log.end(), "double 5,5"), 1);
    EXPECT_EQ(std::count(with.log.begin(), with.log.end(), "down 5,5"), 2);
    EXPECT_EQ(std::count(without.log.begin(), without.log.end(), "double 5,5"), 0);
    EXPECT_EQ(std::count(without.log.begin(), without.log.end(), "down 5,5"), 3);
}

TEST_F(WindowModel, CaptureKeepsTheMouseAfterThePointerLeaves) {
    Probe a(nullptr, RECT{0, 200, 50, 250}, 0, WS_VISIBLE);
    Probe b(nullptr, RECT{100, 200, 150, 250}, 0, WS_VISIBLE);
    InjectMouseButton(MouseButton::Left, true, POINT{10, 210});
    // Taken after the press and before the move, so the move and the release are both sent to this
    // window.
    a.SetCapture();
    EXPECT_EQ(GetCapture(), a.m_hWnd);
    // With the capture, the point is counted from a's client origin at 0,200, which gives 120,20
    // although a is only 50 wide. Counted from b's origin it would have been 20,20.
    InjectMouseMove(POINT{120, 220}); // over b
    InjectMouseButton(MouseButton::Left, false, POINT{130, 230});
    Pump();
    EXPECT_TRUE(Logged(a, "move 120,20"));
    EXPECT_TRUE(Logged(a, "up 130,30"));
    EXPECT_TRUE(b.log.empty() || !Logged(b, "move 20,20"));
    // The window is told during the call, so the line is there before any message is taken. The
    // next move then goes to the window under the pointer.
    ReleaseCapture();
    EXPECT_TRUE(Logged(a, "capture-changed"));
    InjectMouseMove(POINT{121, 221});
    Pump();
    EXPECT_TRUE(Logged(b, "move 21,21"));
}

TEST_F(WindowModel, FocusAndActivationFollowClicks) {
    Probe first(nullptr, RECT{0, 300, 100, 400}, 0, WS_VISIBLE);
    Probe field(&first, RECT{10, 10, 50, 30}, 7, WS_VISIBLE);
    Probe second(nullptr, RECT{200, 300, 300, 400}, 0, WS_VISIBLE);
    EXPECT_EQ(GetActiveWindow(), second.m_hWnd); // shown last
    // Making and showing the windows has already activated both in turn, so those lines are
    // dropped before the clicks.
    first.log.clear();
    second.log.clear();

    // The point is 5,5 in the child field. Activation and focus change while the press is
    // injected, as the checks before Pump show; the press itself waits in the queue and reaches
    // the field afterwards.
    InjectMouseButton(MouseButton::Left, true, POINT{15, 315});
    InjectMouseButton(MouseButton::Left, false, POINT{15, 315});
    // A press activates the top-level window, which takes the focus: a plain window pressed
    // takes it only in its own handling of the press.
    EXPECT_EQ(GetActiveWindow(), first.m_hWnd);
    EXPECT_EQ(GetFocus(), first.m_hWnd);
    EXPECT_TRUE(Logged(first, "activate 2")); // WA_CLICKACTIVE
    EXPECT_TRUE(Logged(second, "activate 0"));
    EXPECT_TRUE(Logged(first, "setfocus"));
    Pump();
    EXPECT_TRUE(Logged(field, "down 5,5"));
    EXPECT_FALSE(Logged(field, "setfocus"));

    InjectMouseButton(MouseButton::Left, true, POINT{250, 350});
    EXPECT_EQ(GetActiveWindow(), second.m_hWnd);
    EXPECT_EQ(GetFocus(), second.m_hWnd);
    EXPECT_TRUE(Logged(first, "killfocus"));
    InjectMouseButton(MouseButton::Left, false, POINT{250, 350});

    // Swapped buttons: the left one reads as the right.
    SwapMouseButton(TRUE);
    // The screen point 251,351 less the window's corner at 200,300 gives 51,51.
    InjectMouseButton(MouseButton::Left, true, POINT{251, 351});
    InjectMouseButton(MouseButton::Left, false, POINT{251, 351});
    Pump();
    EXPECT_TRUE(Logged(second, "right 51,51"));
    // The answer is whether the buttons were swapped before the call.
    EXPECT_TRUE(SwapMouseButton(FALSE));
}

// The active window leaving the screen, hidden or destroyed (a modeless box, a progress
// dialog), hands the activation to its owner, so that the keys stay with the program; not to
// an owner that is disabled or going itself.
TEST_F(WindowModel, TheActiveWindowGoingLeavesItsOwnerActive) {
    Probe owner(nullptr, RECT{0, 300, 200, 400}, 0, WS_VISIBLE);
    const auto box = [&owner] {
        // As a popup rather than a child, the box has the Probe window as its owner, not its
        // parent. Being made visible, it becomes the active window at once.
        return CreateWindowExA(0, "Static", "box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300,
                               100, 60, owner.m_hWnd, nullptr, nullptr, nullptr);
    };
    for (const bool destroy : {false, true}) {
        const HWND shown = box();
        ASSERT_EQ(GetActiveWindow(), shown);
        owner.log.clear();
        if (destroy)
            DestroyWindow(shown);
        else
            ShowWindow(shown, SW_HIDE);
        EXPECT_EQ(GetActiveWindow(), owner.m_hWnd) << destroy;
        EXPECT_EQ(GetFocus(), owner.m_hWnd) << destroy;
        EXPECT_TRUE(Logged(owner, "activate 1")) << destroy;
        // In the first round this removes the box that was only hidden. In the second the box is
        // already gone and the call fails without effect.
        DestroyWindow(shown);
    }

    HWND shown = box();
    EnableWindow(owner.m_hWnd, FALSE);
    DestroyWindow(shown);
    // Only what must not happen is checked: where the activation goes instead is left open.
    EXPECT_NE(GetActiveWindow(), owner.m_hWnd) << "a disabled owner takes nothing";
    EnableWindow(owner.m_hWnd, TRUE);

    Probe going(nullptr, RECT{0, 500, 200, 600}, 0, WS_VISIBLE);
    ASSERT_TRUE(CreateWindowExA(0, "Static", "box", WS_POPUP | WS_VISIBLE, 300, 500, 100, 60,
                                going.m_hWnd, nullptr, nullptr, nullptr));
    going.log.clear();
    // The box goes along with its owner and was the active window, so this is the moment when the
    // owner could wrongly be activated. The Probe is on the stack, so its log can still be read
    // after its window is gone.
    going.DestroyWindow();
    EXPECT_FALSE(Logged(going, "activate 1")) << "an owner going is not activated on its way";
}

TEST_F(WindowModel, KeysAndTheWheelGoToTheFocus) {
    Probe window(nullptr, RECT{0, 500, 100, 600}, 0, WS_VISIBLE);
    window.SetFocus();
    InjectKey(VK_SHIFT, true);
    InjectKey('Q', true);
    // The thread sees Shift held once it takes the key's message, not before.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, window.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)); // Shift
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(PeekMessageA(&msg, window.m_hWnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM{'Q'});
    // Gives an upper-case Q because this thread has taken the Shift message already. The character
    // is posted and logged by the later Pump; the key message itself was taken by hand and never
    // dispatched.
    EXPECT_TRUE(TranslateMessage(&msg));
    InjectKey('Q', false);
    InjectKey(VK_SHIFT, false);
    InjectKey('W', true);
    Pump();
    EXPECT_TRUE(Logged(window, "char Q"));
    // The code of W is 87.
    EXPECT_TRUE(Logged(window, "key 87"));
    EXPECT_GE(GetKeyState(VK_SHIFT), 0); // up again
    MSG alt{window.m_hWnd, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&alt)); // no character

    // The pointer is far outside the window, which ends at 100,600, so only the focus can bring it
    // the wheel.
    InjectMouseWheel(-WHEEL_DELTA, POINT{900, 900});
    Pump();
    EXPECT_TRUE(Logged(window, "wheel -120"));
}

TEST_F(WindowModel, SetCursorPosDeliversTheMoveItCauses) {
    Probe window(nullptr, RECT{700, 700, 800, 800}, 0, WS_VISIBLE);
    EXPECT_TRUE(SetCursorPos(710, 720));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(CPoint(p), CPoint(710, 720));
    // The move waits in the queue until here. The screen point less the window's corner at 700,700
    // gives 10,20.
    Pump();
    EXPECT_TRUE(Logged(window, "move 10,20"));
}

// ---- Painting

class Painter : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    Painter(CWnd* parent, RECT rect, COLORREF colour, LPCSTR className = nullptr)
        : m_colour(colour) {
        EXPECT_TRUE(
            CreateEx(0, className, "", (parent ? WS_CHILD : 0) | WS_VISIBLE, rect, parent, 1));
    }
    int paints = 0;

protected:
    afx_msg void OnPaint() {
        ++paints;
        // Making this context marks the window as painted. Without it the window would stay
        // invalid and the paint message would keep coming back.
        CPaintDC dc(this);
        CBrush brush(m_colour);
        // Leaves a margin of two pixels, so a test can look at the background as well as at the
        // painted square.
        RECT r{2, 2, 8, 8};
        dc.FillRect(&r, &brush);
    }

private:
    COLORREF m_colour;
};

BEGIN_MESSAGE_MAP(Painter, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(WindowModel, InvalidWindowsPaintWhenNothingElseWaits) {
    Painter window(nullptr, RECT{0, 0, 20, 20}, RGB(1, 2, 3));
    // A window made visible starts out invalid as a whole, which accounts for the first paint.
    Pump();
    EXPECT_EQ(window.paints, 1);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(window.m_hWnd, &update, FALSE));
    window.InvalidateRect(CRect(1, 1, 3, 3), FALSE);
    window.InvalidateRect(CRect(5, 5, 6, 9), FALSE);
    EXPECT_TRUE(GetUpdateRect(window.m_hWnd, &update, FALSE));
    // The update rectangle is the smallest one around both parts, from 1,1 of the first to 6,9 of
    // the second, even though neither part covers the space between.
    EXPECT_EQ(CRect(update), CRect(1, 1, 6, 9));
    // Paints at once without going through the queue, so the Pump that follows finds nothing left
    // to paint.
    window.UpdateWindow();
    EXPECT_EQ(window.paints, 2);
    Pump();
    EXPECT_EQ(window.paints, 2);

    // By hand: what BeginPaint hands over, and what ValidateRect leaves.
    window.InvalidateRect(CRect(4, 4, 8, 8), TRUE);
    // What is left is a strip one pixel wide along the top and left sides, and the rectangle
    // around it is still 4,4,8,8.
    EXPECT_TRUE(ValidateRect(window.m_hWnd, CRect(5, 5, 8, 8))); // covers only a part
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window.m_hWnd, &paint);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(CRect(paint.rcPaint), CRect(4, 4, 8, 8));
    // The erasing was asked for by the TRUE given to InvalidateRect. With no brush nothing could
    // do it, so the flag leaves it to the painter.
    EXPECT_TRUE(paint.fErase); // the class has no brush
    EXPECT_TRUE(EndPaint(window.m_hWnd, &paint));
    EXPECT_FALSE(GetUpdateRect(window.m_hWnd, &update, FALSE));
    window.Invalidate();
    // A null rectangle validates the whole window, so the pending paint disappears and the count
    // stays at 2.
    EXPECT_TRUE(ValidateRect(window.m_hWnd, nullptr));
    Pump();
    EXPECT_EQ(window.paints, 2);
}

TEST_F(WindowModel, AWindowPaintedIntoARecordingContextDrawsAtItsClientOrigin) {
    // This back end keeps a list of the drawing calls, which lets the test check coordinates
    // without looking at pixels.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
    Probe frame(nullptr, RECT{300, 300, 400, 400}, 0, WS_VISIBLE | WS_BORDER);
    Painter child(&frame, RECT{10, 20, 40, 50}, RGB(255, 0, 0));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(RenderWindow(frame.m_hWnd, dc));
    std::vector<std::string> log = GetDrawingLog(dc);
    // The child sits at 10,20 in the frame's client area, which starts one pixel in because of the
    // border: 11,21.
    auto origin = std::find(log.begin(), log.end(), "SetViewportOrgEx 11,21");
    ASSERT_NE(origin, log.end()) << ::testing::PrintToString(log);
    // The search starts at the origin line, so the fill must come after it. Its coordinates stay
    // 2,2,8,8, since the origin and not the caller moves the drawing. Finding the text at position
    // 0 means that the line begins with it.
    auto fill = std::find_if(origin, log.end(), [](const std::string& line) {
        return line.rfind("FillRect 2,2,8,8", 0) == 0;
    });
    EXPECT_NE(fill, log.end()) << ::testing::PrintToString(log);
    EXPECT_NE(fill->find("#FF0000"), std::string::npos);
    EXPECT_FALSE(RenderWindow(nullptr, dc));

    // Outside a render the contexts are the window's own, and go back to it.
    HDC client = GetDC(child.m_hWnd);
    HDC whole = GetWindowDC(frame.m_hWnd);
    ASSERT_NE(client, nullptr);
    EXPECT_NE(client, whole);
    EXPECT_EQ(ReleaseDC(child.m_hWnd, client), 1);
    EXPECT_EQ(ReleaseDC(frame.m_hWnd, whole), 1);
    // The context has already been given back, so releasing it a second time reports 0.
    EXPECT_EQ(ReleaseDC(frame.m_hWnd, whole), 0);
    {
        CClientDC clientDc(&child);
        CWindowDC windowDc(&frame);
        EXPECT_NE(clientDc.GetSafeHdc(), nullptr);
        EXPECT_NE(windowDc.GetSafeHdc(), nullptr);
    }
}

TEST_F(WindowModel, ARasterPictureShowsEachChildAtItsPlace) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    // A class with a white brush has its background erased to white, which gives the pixels
    // outside the painted squares a known value.
    LPCSTR white =
        AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    Painter frame(nullptr, RECT{0, 0, 60, 40}, RGB(0, 0, 0), white);
    Painter left(&frame, RECT{10, 10, 20, 20}, RGB(255, 0, 0));
    Painter right(&frame, RECT{40, 20, 50, 30}, RGB(0, 0, 255));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 60, 40));
    // The context draws into the bitmap only while it is selected. The old one goes back before
    // the picture is saved, so the context no longer holds the one being read.
    CBitmap* old = dc.SelectObject(&bitmap);
    ASSERT_TRUE(RenderWindow(frame.m_hWnd, dc));
    dc.SelectObject(old);
    TempFolder folder;
    std::string path = folder.Path("window.png");
    ASSERT_TRUE(SaveBitmapAsPng(bitmap, path.c_str()));

    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // Cairo asks for a flush before the pixels of a surface are read directly.
    cairo_surface_flush(png);
    auto pixel = [&](int x, int y) {
        // Rows lie a stride apart, which may be more than the width times four bytes. The mask
        // drops the top byte, so only red, green and blue are compared.
        auto* row = cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(1, 1), 0xFFFFFFu);   // the frame's background
    EXPECT_EQ(pixel(3, 3), 0x000000u);   // the frame's own painting
    // The child's square covers 12 to 17 in both directions, from 10 + 2 up to but not including
    // 10 + 8, so 13,13 lies inside it.
    EXPECT_EQ(pixel(13, 13), 0xFF0000u); // the left child's, at 10,10 + 2,2
    EXPECT_EQ(pixel(43, 23), 0x0000FFu); // the right child's, at 40,20 + 2,2
    // Below the left child and to the left of the right one, so only the frame's background can
    // show here.
    EXPECT_EQ(pixel(30, 30), 0xFFFFFFu);
    cairo_surface_destroy(png);
}

// ---- Debug output and the thread's main window

TEST_F(WindowModel, DebugOutputReachesTheSinkAndTheMainWindowIsLetGo) {
    std::string seen;
    // The texts are joined as they come, so the comparison also shows that nothing such as a line
    // end is added between them.
    SetDebugOutputSink([&](const std::string& text) { seen += text; });
    OutputDebugStringA("one ");
    OutputDebugStringA("two");
    EXPECT_EQ(seen, "one two");

    CWinApp app("Window Test");
    EXPECT_EQ(AfxGetThread(), &app);
    auto* main = new Probe;
    app.m_pMainWnd = main;
    EXPECT_EQ(AfxGetMainWnd(), main);
    // The application must not keep pointing at a window that is gone. A Probe does not delete
    // itself, so the object is still there and is deleted by hand at the end.
    main->DestroyWindow();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    delete main;
}

// A context drawn through over the children: headless as GetDC and GetWindowDC are; a clip
// region or a flag the layer does not offer is refused.
TEST_F(WindowModel, GetDCExHandsOutTheWindowsContextsAndRefusesWhatItDoesNotOffer) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
    Probe frame(nullptr, RECT{300, 300, 400, 400}, 0, WS_VISIBLE | WS_BORDER);
    for (DWORD flags : {DCX_CACHE, DCX_WINDOW | DCX_CACHE, DWORD{0}}) {
        HDC dc = GetDCEx(frame.m_hWnd, nullptr, flags);
        ASSERT_NE(dc, nullptr) << flags;
        EXPECT_EQ(ReleaseDC(frame.m_hWnd, dc), 1);
    }
    SetLastError(0);
    // Adds a flag outside the set that is offered, which makes the whole call fail and not just
    // ignore the flag.
    EXPECT_EQ(GetDCEx(frame.m_hWnd, nullptr, DCX_CACHE | 0x8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The handle is merely a value that is not null: having a clip region at all is what gets the
    // call refused.
    EXPECT_EQ(GetDCEx(frame.m_hWnd, reinterpret_cast<HRGN>(1), DCX_CACHE), nullptr);
    EXPECT_EQ(GetDCEx(nullptr, nullptr, DCX_CACHE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// A view pressed takes the keys and becomes its frame's active view, as a window that takes
// keys does; a window in the frame that takes none, pressed, leaves them where they were.
class PressedView : public CView {
public:
    void OnDraw(CDC*) override {}
};

TEST_F(WindowModel, APressedViewTakesTheFocusAndBecomesTheActiveView) {
    // In MFC frames and views delete themselves when their windows are destroyed, so they are made
    // with new here and not deleted.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(
        frame->Create(nullptr, "views", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 600, 400, 800}));
    auto* left = new PressedView;
    auto* right = new PressedView;
    ASSERT_TRUE(left->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, frame,
                             1, nullptr));
    ASSERT_TRUE(right->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{100, 0, 200, 100},
                              frame, 2, nullptr));
    Probe plain(frame, RECT{200, 0, 300, 100}, 3, WS_VISIBLE);
    frame->SetActiveView(left);
    EXPECT_EQ(GetFocus(), left->m_hWnd);
    // Takes x in the frame's client area, where the three children lie side by side, each 100
    // wide, and turns it into a screen point so that the frame's caption and borders need not be
    // known. A y of 50 falls inside each of them.
    auto press = [&](int x) {
        POINT at{x, 50};
        ::ClientToScreen(frame->m_hWnd, &at);
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        Pump();
    };
    // 150 lies in the right view, from 100 to 200; 250 lies in the plain window, 50 from its left
    // side.
    press(150);
    EXPECT_EQ(GetFocus(), right->m_hWnd);
    EXPECT_EQ(frame->GetActiveView(), right);
    press(250);
    EXPECT_TRUE(Logged(plain, "down 50,50"));
    EXPECT_EQ(GetFocus(), right->m_hWnd);
    // The plain window belongs to an object on the stack and is destroyed before the frame that
    // contains it.
    plain.DestroyWindow();
    frame->DestroyWindow();
}

// A child moved or sized leaves its old place to its parent to paint again (unless asked
// not to redraw), so that nothing of it is left there.
TEST_F(WindowModel, AMovedChildsOldPlaceIsPaintedAgainInItsParent) {
    Probe parent(nullptr, RECT{0, 0, 300, 200}, 0, WS_VISIBLE);
    Probe child(&parent, RECT{10, 10, 50, 40}, 0, WS_VISIBLE);
    struct Case {
        RECT to;
        UINT flags;
        bool oldPlace; // whether the old place is to be painted
    };
    for (const Case& c : {Case{{100, 100, 140, 130}, 0, true}, Case{{10, 10, 20, 20}, 0, true},
                          Case{{200, 150, 240, 180}, SWP_NOREDRAW, false}}) {
        RECT from{};
        GetWindowRect(child.m_hWnd, &from);
        // A rectangle is laid out as two points, its corners, so both are turned from screen to
        // parent coordinates in one call. The update rectangle it is compared with counts from the
        // same origin.
        MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&from), 2);
        // Clears what is still waiting from creation or the case before, so that anything found
        // afterwards comes from this move alone. The child starts each case where the last one
        // left it.
        ValidateRect(parent.m_hWnd, nullptr);
        SetWindowPos(child.m_hWnd, nullptr, c.to.left, c.to.top, c.to.right - c.to.left,
                     c.to.bottom - c.to.top, SWP_NOZORDER | SWP_NOACTIVATE | c.flags);
        RECT update{};
        const bool waiting = GetUpdateRect(parent.m_hWnd, &update, FALSE) != FALSE;
        // The update rectangle has to contain the old place completely; it may be larger, since
        // the new place can be part of it.
        const bool covers = waiting && update.left <= from.left && update.top <= from.top &&
                            update.right >= from.right && update.bottom >= from.bottom;
        EXPECT_EQ(covers, c.oldPlace) << c.to.left << "," << c.to.top;
    }
}

// A modal window runs over its disabled owner, a floating bar beside it, and the program was
// left for another (none of its windows active): a press on the owner brings the modal window
// back, not the bar; pressed again, nothing changes.
TEST_F(WindowModel, APressOnADisabledOwnerBringsBackTheWindowThatRunsOverIt) {
    Probe owner(nullptr, RECT{0, 300, 200, 400}, 0, WS_VISIBLE);
    const HWND modal = CreateWindowExA(0, "Static", "modal", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                       300, 300, 100, 60, owner.m_hWnd, nullptr, nullptr, nullptr);
    // Made after the modal window, so a rule that simply took the owned window made last would
    // bring back the bar.
    const HWND bar = CreateWindowExA(WS_EX_TOOLWINDOW, "Static", "bar", WS_POPUP | WS_VISIBLE, 450,
                                     300, 60, 30, owner.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(modal && bar);
    EnableWindow(owner.m_hWnd, FALSE);
    // Leaves none of the windows active, as when the user has gone to another program.
    SetActiveWindow(nullptr);
    for (int press = 0; press < 2; ++press) {
        // The point lies in the owner and beside both windows over it, which begin at 300 and 450.
        // The second round presses again with the modal window already active.
        InjectMouseButton(MouseButton::Left, true, POINT{50, 350});
        InjectMouseButton(MouseButton::Left, false, POINT{50, 350});
        Pump();
        EXPECT_EQ(GetActiveWindow(), modal) << press;
    }
    // A disabled window gets no mouse messages, so the press only brings back the modal window and
    // never reaches the owner.
    EXPECT_FALSE(Logged(owner, "down 50,50"));
    DestroyWindow(bar);
    DestroyWindow(modal);
}

} // namespace
