// Dialogs and the standard static, button and edit controls, scripted on the recording back
// end: templates, the modal loop, the dialog manager's keys, data exchange, owner-drawn
// buttons, the drawn parts of controls and the wait cursor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/App.h"
#include "platform/Clipboard.h"
#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "platform/DialogData.h"
#include "platform/Exception.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/HotKey.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/RangeControls.h"
#include "platform/ScrollBar.h"
#include "platform/Resources.h"
#include "platform/SystemInfo.h"
#include "platform/SystemMetrics.h"
#include "platform/TreeView.h"
#include "support/MenuReader.h"
#include "support/TempFolder.h"

extern const RESOURCE_MODULE_DATA g_test_dialogsResources;

namespace {

constexpr UINT kEntry = 9001;
constexpr UINT kModeless = 9002;
constexpr int kName = 1001;
constexpr int kCheck = 1002;
constexpr int kOne = 1003;
constexpr int kTwo = 1004;
constexpr int kThree = 1005;
constexpr int kNumber = 1006;

void PostKey(HWND window, int key) {
    PostMessageA(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    PostMessageA(window, WM_KEYUP, static_cast<WPARAM>(key), static_cast<LPARAM>(0xC0000001u));
}

void PostText(HWND window, const char* text) {
    for (const char* c = text; *c; ++c)
        PostMessageA(window, WM_CHAR, static_cast<unsigned char>(*c), 1);
}

std::string TextOf(HWND window) {
    char buffer[256] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Takes the waiting messages as a modeless dialog's owner would: the dialog manager first.
void Pump(HWND dialog) {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        if (!dialog || !IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
}

class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AfxAddResourceModule(Module()); }
    static void TearDownTestSuite() { AfxRemoveResourceModule(Module()); }
    static HINSTANCE Module() { return RegisterResourceModule(&g_test_dialogsResources); }

    void SetUp() override {
        SetVirtualClock(true, 1000);
        SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override {
        Pump(nullptr);
        SetFocus(nullptr);
        SetActiveWindow(nullptr);
        ClearKeyStates();
        SetVirtualClock(false);
        SetMessageBoxHandler(nullptr);
        ClearLoopScript();
    }

    std::vector<std::string> boxes;
};

// The entry dialog of the tests, with a hook run at the end of its initialisation.
class EntryDialog : public CDialog {
public:
    explicit EntryDialog(CWnd* parent = nullptr) : CDialog(kEntry, parent) {}

    CString name;
    int check = 0;
    int radio = 1;
    int number = 7;
    bool withNumber = false;
    bool initialised = false;
    std::function<void(EntryDialog&)> onInit;
    std::function<void(EntryDialog&)> afterOK;

    BOOL OnInitDialog() override {
        BOOL result = CDialog::OnInitDialog();
        initialised = true;
        if (onInit)
            onInit(*this);
        return result;
    }
    void OnOK() override {
        CDialog::OnOK();
        if (afterOK)
            afterOK(*this);
    }
    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    using CDialog::HandleInitDialog;

protected:
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Text(dx, kName, name);
        DDX_Check(dx, kCheck, check);
        DDX_Radio(dx, kOne, radio);
        if (withNumber)
            DDX_Text(dx, kNumber, number);
    }
};

// ---- Templates

TEST_F(Dialogs, TheTemplateCompilerKeepsTheTextLayoutStylesAndItems) {
    const RESOURCE_DIALOG* entry = FindResourceDialog(Module(), kEntry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::u16string(entry->caption), u"Entry");
    EXPECT_EQ(entry->cx, 200);
    EXPECT_EQ(entry->cy, 100);
    EXPECT_EQ(entry->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER);
    EXPECT_EQ(std::u16string(entry->fontFace), u"MS Sans Serif");
    ASSERT_EQ(entry->itemCount, 9u);
    EXPECT_EQ(entry->items[0].id, -1);
    EXPECT_STREQ(entry->items[0].className, "Static");
    EXPECT_EQ(entry->items[0].style, WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(entry->items[1].style,
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL);
    EXPECT_EQ(entry->items[4].style, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON); // ~WS_TABSTOP
    EXPECT_EQ(entry->items[7].style,
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP);

    const RESOURCE_DIALOG* modeless = FindResourceDialog(nullptr, kModeless);
    ASSERT_NE(modeless, nullptr);
    EXPECT_EQ(modeless->style, WS_POPUP | DS_MODALFRAME | WS_VISIBLE);
    EXPECT_EQ(modeless->fontFace, nullptr);
    EXPECT_STREQ(modeless->items[1].className, "Button");
    EXPECT_EQ(modeless->items[1].exStyle, WS_EX_STATICEDGE);

    const RESOURCE_DIALOG* lists = FindResourceDialog(nullptr, 9003);
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists->items[0].itemCount, 2u);
    EXPECT_EQ(std::u16string(lists->items[0].items[1]), u"a");
    EXPECT_EQ(lists->items[0].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER |
                                         0x00200000 /* WS_VSCROLL */ | 0x0002 /* LBS_SORT */);
    EXPECT_EQ(FindResourceDialog(nullptr, 9999), nullptr);
}

// The compiler stops the build on a bad template, saying where.
TEST_F(Dialogs, TheTemplateCompilerRefusesBadTemplates) {
    TempFolder folder;
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"dialog 1 \"A\" 0 0 10 10\ndialog 1 \"B\" 0 0 10 10\n", "already defined"},
        {"dialog 1 IDD_X \"A\" 0 0 10 10\ndialog 2 IDD_X \"B\" 0 0 10 10\n", "used twice"},
        {"dialog 1 \"A\" 0 0 10 10 WS_NOSUCH\n", "unknown style"},
        {"dialog 1 \"A\" 0 0 10\n", "rectangle"},
        {"control 1 button \"A\" 0 0 10 10\n", "before any dialog"},
        {"dialog 1 \"A\" 0 0 10 10\ncontrol 1 gizmo \"A\" 0 0 10 10\n", "unknown control kind"},
        {"dialog 1 \"A\" 0 0 10 10\ncontrol 1 button \"A 0 0 10 10\n", "unterminated"},
        {"dialog 1 \"A\" 0 0 10 10\nitem \"x\"\n", "item before any control"},
        {"dialog 70000 \"A\" 0 0 10 10\n", "expected dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string dlg = folder.Path("t.dlg");
        std::ofstream(dlg) << c.text;
        std::string log = folder.Path("log.txt");
        std::string command = std::string(RCGEN_PATH)
                                  .append(" - ")
                                  .append(folder.Path("out.cpp"))
                                  .append(" m ")
                                  .append(folder.Path("out.h"))
                                  .append(" --dialog ")
                                  .append(dlg)
                                  .append(" 2>")
                                  .append(log);
        EXPECT_NE(std::system(command.c_str()), 0);
        std::ifstream in(log);
        std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_NE(message.find("t.dlg:"), std::string::npos) << message;
    }
}

// ---- Modal dialogs

TEST_F(Dialogs, TypedTextAndOKEndTheDialogWithIDOKAndTheMembersSaved) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_VISIBLE,
                               RECT{100, 100, 700, 500}, nullptr, 0));
    EntryDialog dialog(&owner);
    dialog.name = "x";
    bool ownerDisabled = false;
    RECT client{};
    dialog.onInit = [&](EntryDialog& d) {
        ownerDisabled = !owner.IsWindowEnabled();
        ::GetClientRect(d.m_hWnd, &client);
        EXPECT_EQ(TextOf(d.Item(kName)), "x"); // loaded before the typing
        EXPECT_EQ(::IsDlgButtonChecked(d.m_hWnd, kTwo), BST_CHECKED);
        HWND edit = d.Item(kName);
        PostKey(edit, VK_RIGHT);
        PostText(edit, "yz");
        PostKey(d.Item(kCheck), VK_SPACE);
        PostKey(edit, VK_RETURN);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_FALSE(dialog.EndedUnanswered());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_STREQ(dialog.name, "xyz");
    EXPECT_EQ(dialog.check, 1);
    EXPECT_EQ(dialog.radio, 1);
    // 200 x 100 dialog units on the base units 6 x 13.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 162);
    owner.DestroyWindow();
}

// The same through the local loop's script, as a display would deliver it.
TEST_F(Dialogs, TheModalLoopTakesItsInputFromTheScript) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_VISIBLE,
                               RECT{100, 100, 700, 500}, nullptr, 0));
    EntryDialog typed(&owner);
    QueueLoopInput({LoopChar('h'), LoopChar('i'), LoopKey(VK_TAB), LoopKey(VK_SPACE),
                    LoopKey(VK_SPACE, false), LoopKey(VK_RETURN)});
    EXPECT_EQ(typed.DoModal(), IDOK);
    EXPECT_STREQ(typed.name, "hi");
    EXPECT_EQ(typed.check, 1);
    EXPECT_EQ(GetLoopScriptLength(), 0u);
    EXPECT_TRUE(owner.IsWindowEnabled());

    // A click on Cancel: the pointer goes down and up over it.
    EntryDialog clicked(&owner);
    clicked.onInit = [](EntryDialog& d) {
        RECT r;
        ::GetWindowRect(d.Item(IDCANCEL), &r);
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        QueueLoopInput({LoopMouse(WM_MOUSEMOVE, at), LoopMouse(WM_LBUTTONDOWN, at, MK_LBUTTON),
                        LoopMouse(WM_LBUTTONUP, at)});
    };
    EXPECT_EQ(clicked.DoModal(), IDCANCEL);
    EXPECT_FALSE(clicked.EndedUnanswered());

    // An answer ends the dialog with that result; the members stay as they were.
    EntryDialog answered(&owner);
    answered.name = "kept";
    QueueLoopInput({LoopChar('x'), LoopAnswer(1000)});
    EXPECT_EQ(answered.DoModal(), 1000);
    EXPECT_STREQ(answered.name, "kept");
    owner.DestroyWindow();
}

// The window manager's close button on a modal dialog's owner does nothing while the
// dialog runs (the owner is disabled); once the dialog has ended it closes the owner.
TEST_F(Dialogs, AModalDialogsOwnerIgnoresACloseRequestUntilTheDialogEnds) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{100, 100, 700, 500}, nullptr, 0));
    const HWND handle = owner.m_hWnd;
    EntryDialog dialog(&owner);
    dialog.onInit = [&](EntryDialog&) {
        InjectCloseRequest(handle);
        QueueLoopInput({LoopAnswer(IDOK)});
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_TRUE(IsWindow(handle));
    EXPECT_TRUE(owner.IsWindowEnabled());
    InjectCloseRequest(handle);
    Pump(nullptr);
    EXPECT_FALSE(IsWindow(handle));
}

// The framework's box belongs to the active window, and every box keeps its owner's
// top-level window disabled while it is up, giving it back its focus after.
TEST_F(Dialogs, AMessageBoxBelongsToTheActiveWindowAndHoldsItDisabled) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.ShowWindow(SW_SHOW);
    const HWND d = dialog.m_hWnd;
    SetActiveWindow(d);
    std::vector<std::pair<HWND, bool>> seen; // the owner, and whether the dialog took input
    SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& request) {
        seen.emplace_back(request.owner, IsWindowEnabled(d) != FALSE);
        return IDOK;
    });
    SetFocus(dialog.Item(kNumber));
    AfxMessageBox("framework");
    EXPECT_EQ(GetFocus(), dialog.Item(kNumber)) << "the focus is back where it was";
    MessageBoxA(dialog.Item(kName), "a control's", "Test", MB_OK);
    // Another thread's box does not take this thread's window.
    std::thread([] { AfxMessageBox("a worker's"); }).join();
    SetActiveWindow(nullptr);
    AfxMessageBox("nobody's");
    EXPECT_EQ(seen,
              (std::vector<std::pair<HWND, bool>>{
                  {d, false}, {dialog.Item(kName), false}, {nullptr, true}, {nullptr, true}}));
    EXPECT_TRUE(dialog.IsWindowEnabled());
    dialog.DestroyWindow();
}

TEST_F(Dialogs, AFailingExchangeKeepsTheDialogOpenWithTheFocusOnTheControl) {
    EntryDialog dialog;
    dialog.withNumber = true;
    HWND focusAfterFailure = nullptr;
    int attempts = 0;
    dialog.onInit = [](EntryDialog& d) {
        ::SetDlgItemTextA(d.m_hWnd, kNumber, "12x");
        PostKey(d.Item(kName), VK_RETURN);
    };
    dialog.afterOK = [&](EntryDialog& d) {
        if (++attempts > 1)
            return;
        focusAfterFailure = ::GetFocus();
        DWORD start = 1, end = 0;
        ::SendMessageA(d.Item(kNumber), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 3u);
        ::SetDlgItemTextA(d.m_hWnd, kNumber, " 2147483647 ");
        PostKey(d.Item(kNumber), VK_RETURN);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(attempts, 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please enter an integer.");
    EXPECT_NE(focusAfterFailure, nullptr);
    EXPECT_EQ(dialog.number, 2147483647);
}

// Numbers the integer exchange refuses, each leaving the member as it was.
TEST_F(Dialogs, TheIntegerExchangeRefusesWhatIsNotANumberOfTheMembersRange) {
    struct Case {
        const char* text;
        bool accepted;
        int value;
    };
    const Case cases[] = {{"-5", true, -5},         {"+5", true, 5},
                          {"", false, 0},           {"5 5", false, 0},
                          {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
                          {"0x10", false, 0}};
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ::SetDlgItemTextA(dialog.m_hWnd, kNumber, c.text);
        int value = 99;
        CDataExchange dx(&dialog, TRUE);
        bool failed = false;
        try {
            DDX_Text(&dx, kNumber, value);
        } catch (CUserException* e) {
            e->Delete();
            failed = true;
        }
        EXPECT_EQ(failed, !c.accepted);
        EXPECT_EQ(value, c.accepted ? c.value : 99);
    }
    long wide = 0;
    ::SetDlgItemTextA(dialog.m_hWnd, kNumber, "-9000000000");
    {
        CDataExchange dx(&dialog, TRUE);
        DDX_Text(&dx, kNumber, wide);
    }
    EXPECT_EQ(wide, -9000000000L);
    CEdit bound;
    {
        CDataExchange dx(&dialog, FALSE);
        DDX_Control(&dx, kNumber, bound);
        EXPECT_EQ(dx.PrepareCtrl(kName), dialog.Item(kName));
        EXPECT_EQ(dx.PrepareEditCtrl(kNumber), bound.m_hWnd);
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.Item(kNumber)), &bound);
    bound.SetModify(TRUE);
    EXPECT_TRUE(bound.GetModify());
    bound.SetSel(1, 2);
    EXPECT_EQ(bound.GetSel(), static_cast<DWORD>(MAKELONG(1, 2)));
    UINT positive = 3;
    ::SetDlgItemTextA(dialog.m_hWnd, kNumber, "-1");
    EXPECT_FALSE([&] {
        CDataExchange dx(&dialog, TRUE);
        try {
            DDX_Text(&dx, kNumber, positive);
        } catch (CUserException* e) {
            e->Delete();
            return false;
        }
        return true;
    }());
    EXPECT_EQ(boxes.back(), "Please enter a positive integer.");
    dialog.DestroyWindow();
}

TEST_F(Dialogs, EnterPressesTheFocusedOrDefaultButtonAndEscapeCancels) {
    struct Case {
        const char* what;
        int focus; // control with the focus when the key comes
        int key;
        int defId; // DM_SETDEFID first, 0 for none
        INT_PTR result;
    };
    const Case cases[] = {
        {"Enter in an edit", kName, VK_RETURN, 0, IDOK},
        {"Enter on Cancel", IDCANCEL, VK_RETURN, 0, IDCANCEL},
        {"Enter with Cancel the default", kName, VK_RETURN, IDCANCEL, IDCANCEL},
        {"Escape", kName, VK_ESCAPE, 0, IDCANCEL},
        {"Escape on OK", IDOK, VK_ESCAPE, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntryDialog dialog;
        dialog.onInit = [&](EntryDialog& d) {
            if (c.defId)
                d.SetDefID(static_cast<UINT>(c.defId));
            PostMessageA(d.m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(d.Item(c.focus)), TRUE);
            PostKey(d.Item(c.focus), c.key);
        };
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_FALSE(dialog.EndedUnanswered());
    }
}

TEST_F(Dialogs, DefaultIdMovesTheDefaultStyle) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    dialog.SetDefID(IDCANCEL);
    EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));
    EXPECT_EQ(GetWindowLongPtrA(dialog.Item(IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(GetWindowLongPtrA(dialog.Item(IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    dialog.DestroyWindow();
}

// The default button's frame is on the push button that has the focus (which Return
// presses); with the focus on another kind of control it is on the dialog's default button
// again, which stays the default throughout.
TEST_F(Dialogs, TheDefaultFrameFollowsTheFocusedPushButton) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.ShowWindow(SW_SHOW);
    auto focus = [&](int id) { return [&dialog, id] { SetFocus(dialog.Item(id)); }; };
    auto tab = [&] {
        PostKey(GetFocus(), VK_TAB);
        Pump(dialog.m_hWnd);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<int> framed;
        int defId;
    };
    const Step steps[] = {
        {"in the field", focus(kName), {IDOK}, IDOK},
        {"Tab to OK",
         [&] {
             focus(kNumber)();
             tab();
         },
         {IDOK},
         IDOK},
        {"Tab to Cancel", tab, {IDCANCEL}, IDOK},
        {"Tab to the field", tab, {IDOK}, IDOK},
        {"on the check box", focus(kCheck), {IDOK}, IDOK},
        {"Cancel made the default", [&] { dialog.SetDefID(IDCANCEL); }, {IDCANCEL}, IDCANCEL},
        {"on OK", focus(IDOK), {IDOK}, IDCANCEL},
        {"in the field again", focus(kName), {IDCANCEL}, IDCANCEL},
        {"OK made the default with the focus on Cancel",
         [&] {
             focus(IDCANCEL)();
             dialog.SetDefID(IDOK);
         },
         {IDCANCEL},
         IDOK},
        {"in the other field", focus(kNumber), {IDOK}, IDOK},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        std::vector<int> framed;
        for (int id : {IDOK, IDCANCEL})
            if ((GetWindowLongPtrA(dialog.Item(id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                framed.push_back(id);
        EXPECT_EQ(framed, step.framed);
        EXPECT_EQ(dialog.GetDefID(), static_cast<DWORD>(MAKELONG(step.defId, DC_HASDEFID)));
    }
    dialog.DestroyWindow();
}

// A control that asks for every key keeps Return and Escape for itself.
class GreedyEdit : public CWnd {
    DECLARE_MESSAGE_MAP()
protected:
    afx_msg LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS | DLGC_WANTCHARS; }
};
BEGIN_MESSAGE_MAP(GreedyEdit, CWnd)
ON_MESSAGE(WM_GETDLGCODE, &GreedyEdit::OnGetDlgCode)
END_MESSAGE_MAP()

TEST_F(Dialogs, WithNoDisplayAndNoScriptTheDialogEndsUnansweredUnlikeAUsersCancel) {
    GreedyEdit greedy;
    EntryDialog dialog;
    dialog.onInit = [&](EntryDialog& d) {
        ASSERT_TRUE(greedy.SubclassWindow(d.Item(kName)));
        PostKey(d.Item(kName), VK_RETURN);
        PostKey(d.Item(kName), VK_ESCAPE);
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialog.initialised);
    EXPECT_TRUE(dialog.EndedUnanswered());
    EXPECT_TRUE(AfxModalEndedUnanswered());
    EXPECT_NE(written.find("[Entry] dialog 9001"), std::string::npos) << written;

    EntryDialog cancelled;
    cancelled.onInit = [](EntryDialog& d) { PostKey(d.Item(kName), VK_ESCAPE); };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_FALSE(cancelled.EndedUnanswered());
    EXPECT_FALSE(AfxModalEndedUnanswered());

    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);
}

// ---- The dialog manager's keys

TEST_F(Dialogs, TabFollowsTheTabStopsAndArrowsMoveWithinARadioGroup) {
    EntryDialog dialog;
    dialog.radio = 1;
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.ShowWindow(SW_SHOW);
    HWND d = dialog.m_hWnd;
    EXPECT_EQ(GetFocus(), dialog.Item(kName));
    auto press = [&](int key, bool shift = false) {
        SetKeyState(VK_SHIFT, shift ? static_cast<SHORT>(0x8000) : 0);
        PostKey(GetFocus(), key);
        Pump(d);
        SetKeyState(VK_SHIFT, 0);
        return static_cast<int>(GetWindowLongPtrA(GetFocus(), GWLP_ID));
    };
    // Tab comes into the radio group at its checked button.
    const int forward[] = {kCheck, kTwo, kNumber, IDOK, IDCANCEL, kName};
    for (int expected : forward)
        EXPECT_EQ(press(VK_TAB), expected);
    EXPECT_EQ(press(VK_TAB, true), IDCANCEL);
    EXPECT_EQ(press(VK_TAB, true), IDOK);
    EXPECT_EQ(press(VK_TAB, true), kNumber);
    EXPECT_EQ(press(VK_TAB, true), kTwo);
    // The arrows check each automatic radio button they reach, wrapping within the group.
    EXPECT_EQ(press(VK_DOWN), kThree);
    EXPECT_EQ(IsDlgButtonChecked(d, kThree), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kTwo), BST_UNCHECKED);
    EXPECT_EQ(press(VK_DOWN), kOne);
    EXPECT_EQ(press(VK_UP), kThree);
    // A disabled button is passed over.
    EnableWindow(dialog.Item(kOne), FALSE);
    EXPECT_EQ(press(VK_RIGHT), kTwo);
    EXPECT_EQ(press(VK_LEFT), kThree);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(dialog.radio, 2);
    // An edit keeps its arrows.
    ::SetDlgItemTextA(d, kNumber, "abc");
    SetFocus(dialog.Item(kNumber));
    EXPECT_EQ(press(VK_LEFT), kNumber);
    dialog.DestroyWindow();
}

// A group of radio buttons is one stop, though each of its buttons is one (as a template
// makes them): Tab and Shift+Tab come into it at its checked button (with none checked, at
// the first button they meet) and go on out of it.
TEST_F(Dialogs, ARadioGroupIsOneTabStop) {
    struct Case {
        int checked; // the index of the checked button, -1 for none
        int forward; // where Tab comes into the group
        int back;    // where Shift+Tab does
    };
    const Case cases[] = {
        {0, kOne, kOne}, {1, kTwo, kTwo}, {2, kThree, kThree}, {-1, kOne, kThree}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        EntryDialog dialog;
        dialog.radio = c.checked;
        ASSERT_TRUE(dialog.Create(kEntry));
        dialog.ShowWindow(SW_SHOW);
        for (int id : {kOne, kTwo, kThree})
            SetWindowLongPtrA(dialog.Item(id), GWL_STYLE,
                              GetWindowLongPtrA(dialog.Item(id), GWL_STYLE) | WS_TABSTOP);
        auto walk = [&](int from, bool shift, size_t steps) {
            SetFocus(dialog.Item(from));
            SetKeyState(VK_SHIFT, shift ? static_cast<SHORT>(0x8000) : 0);
            std::vector<int> reached;
            for (size_t i = 0; i < steps; ++i) {
                PostKey(GetFocus(), VK_TAB);
                Pump(dialog.m_hWnd);
                reached.push_back(static_cast<int>(GetWindowLongPtrA(GetFocus(), GWLP_ID)));
            }
            SetKeyState(VK_SHIFT, 0);
            return reached;
        };
        EXPECT_EQ(walk(kName, false, 6),
                  (std::vector<int>{kCheck, c.forward, kNumber, IDOK, IDCANCEL, kName}));
        EXPECT_EQ(walk(kNumber, true, 3), (std::vector<int>{c.back, kCheck, kName}));
        dialog.DestroyWindow();
    }
}

// A group of radio buttons whose buttons lie among other controls (a column of rows) is one
// stop too, and Tab still goes through every other control once and out to OK and Cancel,
// each way: the group stands where its checked button does, both ways.
TEST_F(Dialogs, TabPassesEveryControlOfRowsThatHoldARadioGroup) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(9005));
    const HWND d = dialog.m_hWnd;
    CheckDlgButton(d, 1045, BST_CHECKED);
    auto walk = [&](bool shift) {
        SetFocus(GetDlgItem(d, 1041));
        SetKeyState(VK_SHIFT, shift ? static_cast<SHORT>(0x8000) : 0);
        std::vector<int> reached;
        for (int i = 0; i < 9; ++i) {
            PostKey(GetFocus(), VK_TAB);
            Pump(d);
            reached.push_back(static_cast<int>(GetWindowLongPtrA(GetFocus(), GWLP_ID)));
        }
        SetKeyState(VK_SHIFT, 0);
        return reached;
    };
    EXPECT_EQ(walk(false),
              (std::vector<int>{1043, 1044, 1045, 1046, 1047, 1049, IDOK, IDCANCEL, 1041}));
    EXPECT_EQ(walk(true),
              (std::vector<int>{IDCANCEL, IDOK, 1049, 1047, 1046, 1045, 1044, 1043, 1041}));
    dialog.DestroyWindow();
}

// A control's access key (the letter after '&'), with Alt, or alone where the focus takes no
// characters: a label gives the focus to the control after it, a check box or radio button
// is clicked, a push button pressed. An edit keeps its letters; a disabled control's key does
// nothing.
TEST_F(Dialogs, AccessKeysReachTheirControls) {
    EntryDialog dialog;
    bool pressed = false;
    dialog.afterOK = [&](EntryDialog&) { pressed = true; };
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.ShowWindow(SW_SHOW);
    HWND d = dialog.m_hWnd;
    SetDlgItemTextA(d, kThree, "T&hree");
    SetDlgItemTextA(d, IDOK, "&OK && go");
    struct Case {
        int focus;
        UINT message;
        char key;
        int focusAfter;
        const char* name; // the edit's text after
        UINT check;       // the check box's state after
        UINT three;       // the third radio button's state after
    };
    const Case cases[] = {
        {kName, WM_CHAR, 'c', kName, "c", BST_UNCHECKED, BST_UNCHECKED},
        {kName, WM_SYSCHAR, 'c', kCheck, "c", BST_CHECKED, BST_UNCHECKED},
        {kCheck, WM_CHAR, 'N', kName, "c", BST_CHECKED, BST_UNCHECKED},
        {kCheck, WM_CHAR, 'h', kThree, "c", BST_CHECKED, BST_CHECKED},
        {kThree, WM_CHAR, 'c', kCheck, "c", BST_UNCHECKED, BST_CHECKED},
        {kThree, WM_CHAR, 'g', kThree, "c", BST_UNCHECKED, BST_CHECKED}, // "&&" is no key
    };
    for (const Case& c : cases) {
        SetFocus(dialog.Item(c.focus));
        PostMessageA(GetFocus(), c.message, static_cast<WPARAM>(c.key), 1);
        Pump(d);
        EXPECT_EQ(GetFocus(), dialog.Item(c.focusAfter)) << c.key;
        EXPECT_EQ(TextOf(dialog.Item(kName)), c.name) << c.key;
        EXPECT_EQ(IsDlgButtonChecked(d, kCheck), c.check) << c.key;
        EXPECT_EQ(IsDlgButtonChecked(d, kThree), c.three) << c.key;
    }
    // A tree's letters are its own.
    HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 50,
                                50, d, nullptr, nullptr, nullptr);
    SetFocus(tree);
    PostMessageA(tree, WM_CHAR, 'c', 1);
    Pump(d);
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_UNCHECKED);
    DestroyWindow(tree);
    EnableWindow(dialog.Item(kCheck), FALSE);
    SetFocus(dialog.Item(kThree));
    PostMessageA(GetFocus(), WM_CHAR, 'c', 1);
    Pump(d);
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_UNCHECKED);
    EXPECT_FALSE(pressed);
    PostMessageA(GetFocus(), WM_SYSCHAR, 'o', 1);
    Pump(d);
    EXPECT_TRUE(pressed);
    dialog.DestroyWindow();
}

// The shortcuts on a dialog's controls, the dialog units and the moves of the focus.
TEST_F(Dialogs, TheDialogsShortcutsReachItsControls) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    HWND d = dialog.m_hWnd;
    RECT units{4, 8, 8, 16};
    dialog.MapDialogRect(&units);
    EXPECT_EQ(units.left, 6);
    EXPECT_EQ(units.top, 13);
    EXPECT_EQ(units.right, 12);
    EXPECT_EQ(units.bottom, 26);
    EXPECT_FALSE(MapDialogRect(nullptr, &units));

    ASSERT_TRUE(SetDlgItemTextA(d, kName, "text"));
    char buffer[3];
    EXPECT_EQ(GetDlgItemTextA(d, kName, buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "te");
    EXPECT_EQ(GetDlgItemTextA(d, 4242, buffer, sizeof buffer), 0u);
    EXPECT_EQ(SendDlgItemMessageA(d, kName, WM_GETTEXTLENGTH, 0, 0), 4);
    EXPECT_TRUE(CheckRadioButton(d, kOne, kThree, kThree));
    EXPECT_EQ(IsDlgButtonChecked(d, kThree), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kTwo), BST_UNCHECKED);
    EXPECT_TRUE(CheckDlgButton(d, kCheck, BST_CHECKED));
    EXPECT_FALSE(CheckDlgButton(d, 4242, BST_CHECKED));
    EXPECT_EQ(DefDlgProcA(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));

    EXPECT_EQ(GetNextDlgTabItem(d, nullptr, FALSE), nullptr); // nothing is visible yet
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(GetNextDlgTabItem(d, nullptr, FALSE), dialog.Item(kName));
    EXPECT_EQ(GetNextDlgTabItem(d, nullptr, TRUE), dialog.Item(IDCANCEL));
    EXPECT_EQ(GetNextDlgGroupItem(d, dialog.Item(kOne), TRUE), dialog.Item(kThree));
    EXPECT_EQ(GetNextDlgGroupItem(d, dialog.Item(kName), FALSE), dialog.Item(kCheck));
    dialog.GotoDlgCtrl(CWnd::FromHandle(dialog.Item(kName)));
    Pump(d);
    EXPECT_EQ(GetFocus(), dialog.Item(kName));
    DWORD start = 1, end = 0;
    SendDlgItemMessageA(d, kName, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                        reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(end - start, 4u); // the text it comes to is selected
    dialog.NextDlgCtrl();
    EXPECT_EQ(GetFocus(), dialog.Item(kCheck));
    // WM_INITDIALOG's handler initialises again: the members go back to the controls.
    dialog.name = "again";
    EXPECT_EQ(dialog.HandleInitDialog(0, 0), TRUE);
    EXPECT_EQ(TextOf(dialog.Item(kName)), "again");
    dialog.PrevDlgCtrl();
    EXPECT_EQ(GetFocus(), dialog.Item(kName));
    dialog.DestroyWindow();
}

// A stand-in combo box that answers the few messages the combo exchange sends.
LRESULT FakeComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const char* const items[] = {"srv2", "srv"};
    static LRESULT selected = -1;
    switch (message) {
        case 0x014D: { // select the first item that begins with the text
            std::string prefix = reinterpret_cast<LPCSTR>(lParam);
            for (LRESULT i = 0; i < 2; ++i)
                if (std::string(items[i]).rfind(prefix, 0) == 0)
                    return selected = i;
            return -1;
        }
        case 0x014E: // set the selection
            selected = static_cast<LRESULT>(static_cast<INT_PTR>(wParam));
            return selected;
        case 0x0147: // the selection
            return selected;
        case 0x0149: // an item's length
            return static_cast<LRESULT>(std::string(items[wParam]).size());
        case 0x0148: // an item's text
            std::strcpy(reinterpret_cast<LPSTR>(lParam), items[wParam]);
            return static_cast<LRESULT>(std::string(items[wParam]).size());
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

TEST_F(Dialogs, TheComboExchangeSelectsByPrefixAndReadsTheSelectionOrTheEditField) {
    static const bool registered = [] {
        WNDCLASSA wc{0,       FakeComboProc, 0,       0,       nullptr,
                     nullptr, nullptr,       nullptr, nullptr, "TestCombo"};
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    HWND list = CreateWindowExA(0, "TestCombo", "", WS_CHILD | 0x3 /* drop-down list */, 0, 0, 10,
                                10, dialog.m_hWnd, reinterpret_cast<HMENU>(2001), nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "TestCombo", "", WS_CHILD | 0x2 /* drop-down */, 0, 0, 10, 10,
                                dialog.m_hWnd, reinterpret_cast<HMENU>(2002), nullptr, nullptr);
    ASSERT_TRUE(list && edit);
    auto exchange = [&](int id, CString& value, BOOL save) {
        CDataExchange dx(&dialog, save);
        DDX_CBString(&dx, id, value);
    };
    CString value = "srv";
    exchange(2001, value, FALSE); // the first item that begins with it: "srv2"
    exchange(2001, value, TRUE);
    EXPECT_STREQ(value, "srv2");
    value = "";
    exchange(2001, value, FALSE); // empty selects nothing
    value = "x";
    exchange(2001, value, TRUE);
    EXPECT_STREQ(value, "");
    value = "other";
    exchange(2002, value, FALSE); // no item: the edit field shows the value
    CString read;
    exchange(2002, read, TRUE);
    EXPECT_STREQ(read, "other");
    dialog.DestroyWindow();
}

TEST_F(Dialogs, ByteIndexAndTheLimitChecks) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    HWND edit = ::GetDlgItem(dialog.m_hWnd, kName);
    // Runs one exchange; false when it failed (the message is in boxes).
    auto run = [&](BOOL save, const std::function<void(CDataExchange*)>& exchange) {
        CDataExchange dx(&dialog, save);
        try {
            exchange(&dx);
        } catch (CUserException* e) {
            e->Delete();
            return false;
        }
        return true;
    };
    struct ByteCase {
        const char* text;
        bool ok;
        int value;
    };
    for (ByteCase c :
         {ByteCase{"0", true, 0}, ByteCase{" 255 ", true, 255}, ByteCase{"256", false, 0},
          ByteCase{"-1", false, 0}, ByteCase{"1x", false, 0}}) {
        ::SetWindowTextA(edit, c.text);
        BYTE value = 9;
        boxes.clear();
        EXPECT_EQ(run(TRUE, [&](CDataExchange* dx) { DDX_Text(dx, kName, value); }), c.ok)
            << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 9) << c.text;
        EXPECT_EQ(boxes, c.ok ? std::vector<std::string>{}
                              : std::vector<std::string>{"Please enter a number from 0 to 255."});
    }
    BYTE shown = 17;
    run(FALSE, [&](CDataExchange* dx) { DDX_Text(dx, kName, shown); });
    EXPECT_EQ(TextOf(edit), "17");

    boxes.clear();
    CString text = "abcd";
    EXPECT_TRUE(run(TRUE, [&](CDataExchange* dx) { DDV_MaxChars(dx, text, 4); }));
    EXPECT_FALSE(run(TRUE, [&](CDataExchange* dx) { DDV_MaxChars(dx, text, 3); }));
    EXPECT_TRUE(run(FALSE, [&](CDataExchange* dx) { DDV_MaxChars(dx, text, 3); }));
    EXPECT_TRUE(run(TRUE, [&](CDataExchange* dx) { DDV_MinMaxInt(dx, -5, -5, 5); }));
    EXPECT_FALSE(run(TRUE, [&](CDataExchange* dx) { DDV_MinMaxInt(dx, 6, -5, 5); }));
    EXPECT_FALSE(run(TRUE, [&](CDataExchange* dx) { DDV_MinMaxByte(dx, 9, 10, 20); }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter no more than 3 characters.",
                                               "Please enter a number from -5 to 5.",
                                               "Please enter a number from 10 to 20."}));

    HWND combo =
        CreateWindowExA(0, "ComboBox", "", WS_CHILD | 0x3 /* drop-down list */, 0, 0, 50, 80,
                        dialog.m_hWnd, reinterpret_cast<HMENU>(2003), nullptr, nullptr);
    ASSERT_TRUE(combo);
    for (const char* item : {"a", "b", "c"})
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    for (int load : {1, 3, -1}) {
        int index = load;
        run(FALSE, [&](CDataExchange* dx) { DDX_CBIndex(dx, 2003, index); });
        int back = 42;
        run(TRUE, [&](CDataExchange* dx) { DDX_CBIndex(dx, 2003, back); });
        EXPECT_EQ(back, load == 1 ? 1 : -1) << load;
    }

    HWND plain = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 50, 80, dialog.m_hWnd,
                                 reinterpret_cast<HMENU>(2004), nullptr, nullptr);
    HWND tabbed = CreateWindowExA(0, "ListBox", "", WS_CHILD | LBS_USETABSTOPS, 0, 0, 50, 80,
                                  dialog.m_hWnd, reinterpret_cast<HMENU>(2005), nullptr, nullptr);
    CListBox withStops;
    withStops.Attach(tabbed);
    EXPECT_TRUE(withStops.SetTabStops(80));
    EXPECT_TRUE(withStops.SetTabStops());
    withStops.Detach();
    const int stops[] = {10, 20};
    EXPECT_FALSE(::SendMessageA(plain, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
    dialog.DestroyWindow();
}

// Filling a field whose length is checked limits it there, so typing stops at the limit
// instead of being refused on OK; a combo box's field is limited the same way.
TEST_F(Dialogs, TheLengthCheckLimitsTheFieldWhenItIsFilled) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 50, 80,
                                 dialog.m_hWnd, reinterpret_cast<HMENU>(2006), nullptr, nullptr);
    ASSERT_TRUE(combo);
    struct Case {
        HWND typed; // where the user types
        std::function<void(CDataExchange*, CString&)> exchange;
    };
    const Case cases[] = {
        {dialog.Item(kName), [](CDataExchange* dx, CString& v) { DDX_Text(dx, kName, v); }},
        {::GetWindow(combo, GW_CHILD),
         [](CDataExchange* dx, CString& v) { DDX_CBString(dx, 2006, v); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.typed);
        CString value = "ab";
        CDataExchange dx(&dialog, FALSE);
        c.exchange(&dx, value);
        DDV_MaxChars(&dx, value, 4);
        ::SetFocus(c.typed);
        ::SendMessageA(c.typed, EM_SETSEL, 2, 2);
        for (char ch : std::string("cdef"))
            ::SendMessageA(c.typed, WM_CHAR, static_cast<WPARAM>(ch), 0);
        EXPECT_EQ(TextOf(c.typed), "abcd") << &c - cases;
    }
    dialog.DestroyWindow();
}

// A field's number as GetDlgItemInt reads it: blanks around it, a minus sign only when
// signed, and nothing out of range.
TEST_F(Dialogs, GetDlgItemIntReadsOnlyANumberInRange) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL translated;
        UINT value;
    };
    for (Case c :
         {Case{"42", TRUE, TRUE, 42}, Case{" 7 ", FALSE, TRUE, 7},
          Case{"-12", TRUE, TRUE, static_cast<UINT>(-12)}, Case{"-12", FALSE, FALSE, 0},
          Case{"", TRUE, FALSE, 0}, Case{"1x", TRUE, FALSE, 0}, Case{"-", TRUE, FALSE, 0},
          Case{"2147483647", TRUE, TRUE, 2147483647u}, Case{"2147483648", TRUE, FALSE, 0},
          Case{"-2147483648", TRUE, TRUE, 0x80000000u},
          Case{"4294967295", FALSE, TRUE, 4294967295u}, Case{"99999999999", FALSE, FALSE, 0}}) {
        ::SetWindowTextA(dialog.Item(kName), c.text);
        BOOL translated = !c.translated;
        EXPECT_EQ(::GetDlgItemInt(dialog.m_hWnd, kName, &translated, c.isSigned), c.value)
            << c.text;
        EXPECT_EQ(translated, c.translated) << c.text;
    }
    dialog.DestroyWindow();
}

// ---- Modeless dialogs

TEST_F(Dialogs, AModelessDialogLeavesItsOwnerAloneAndHidesOnEnd) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_VISIBLE,
                               RECT{0, 0, 400, 300}, nullptr, 0));
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(kModeless, &owner));
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_TRUE(dialog.IsWindowVisible()); // the template asks for it
    EXPECT_EQ(::GetWindow(dialog.m_hWnd, GW_OWNER), owner.m_hWnd);
    EXPECT_EQ(TextOf(::GetDlgItem(dialog.m_hWnd, 1010)), "Working");
    EXPECT_FALSE(dialog.Create(kModeless, &owner)); // it has its window
    dialog.EndDialog(5);
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_TRUE(dialog.DestroyWindow());
    EXPECT_EQ(dialog.m_hWnd, nullptr);

    CDialog missing;
    EXPECT_FALSE(missing.Create(4242, &owner));
    owner.DestroyWindow();
}

// A centred dialog lies whole within the work area, whatever its owner's place: over an
// owner smaller than itself in a corner it is moved in from the edges, elsewhere it stands
// in the owner's middle.
TEST_F(Dialogs, ACentredDialogStaysWholeInTheWorkArea) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    struct Case {
        RECT owner;
        bool centred;
    };
    const Case cases[] = {
        {{work.left, work.top, work.left + 200, work.top + 120}, false},
        {{work.right - 200, work.bottom - 120, work.right, work.bottom}, false},
        {{work.left + 100, work.top + 60, work.right - 100, work.bottom - 60}, true},
    };
    for (const Case& c : cases) {
        CWnd owner;
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                                   c.owner, nullptr, 0));
        EntryDialog dialog(&owner);
        ASSERT_TRUE(dialog.Create(kEntry, &owner));
        RECT r{};
        dialog.GetWindowRect(&r);
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                     std::to_string(r.right) + "," + std::to_string(r.bottom));
        EXPECT_GE(r.left, work.left);
        EXPECT_GE(r.top, work.top);
        EXPECT_LE(r.right, work.right);
        EXPECT_LE(r.bottom, work.bottom);
        if (c.centred) {
            EXPECT_NEAR(r.left + r.right, c.owner.left + c.owner.right, 1);
            EXPECT_NEAR(r.top + r.bottom, c.owner.top + c.owner.bottom, 1);
        } else {
            EXPECT_TRUE(r.left == work.left || r.right == work.right);
            EXPECT_TRUE(r.top == work.top || r.bottom == work.bottom);
        }
        dialog.DestroyWindow();
        owner.DestroyWindow();
    }
}

// A dialog asks its command handlers for the state of its controls.
class StatefulDialog : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    StatefulDialog() : CDialog(kEntry) {}

protected:
    afx_msg void OnUpdateCheck(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnOne() {}
};
BEGIN_MESSAGE_MAP(StatefulDialog, CDialog)
ON_UPDATE_COMMAND_UI(kCheck, &StatefulDialog::OnUpdateCheck)
ON_BN_CLICKED(kOne, &StatefulDialog::OnOne)
END_MESSAGE_MAP()

TEST_F(Dialogs, UpdateDialogControlsAsksTheDialogsHandlers) {
    StatefulDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.UpdateDialogControls(&dialog, TRUE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, kCheck)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, kOne)));     // has a handler
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, kTwo)));    // has none
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDOK)));     // the dialog's own
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog.m_hWnd, IDCANCEL))); // the dialog's own
    // Controls that give no command keep their state: the edits and the static.
    for (HWND child = GetWindow(dialog.m_hWnd, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const auto id = static_cast<int>(GetWindowLongPtrA(child, GWLP_ID));
        const bool command = id == kCheck || id == kTwo || id == kTwo + 1;
        EXPECT_EQ(IsWindowEnabled(child) != FALSE, !command) << id;
    }
    dialog.DestroyWindow();
    // And list and combo boxes.
    CDialog lists;
    ASSERT_TRUE(lists.Create(9003));
    lists.UpdateDialogControls(&lists, TRUE);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(lists.m_hWnd, 1020)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(lists.m_hWnd, 1021)));
    lists.DestroyWindow();
}

// A group box ahead of its radio buttons in Z order leaves them seen and clickable: only its
// frame and caption are painted, and the mouse passes through it.
TEST_F(Dialogs, AGroupBoxLeavesTheControlsInsideItSeenAndClickable) {
    const SCREEN_SETTINGS screen = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(9004));
    HWND group = GetDlgItem(dialog.m_hWnd, 1030);
    HWND second = GetDlgItem(dialog.m_hWnd, 1032);
    ASSERT_EQ(GetWindow(dialog.m_hWnd, GW_CHILD), group);
    RECT frame{};
    RECT mark{};
    GetWindowRect(dialog.m_hWnd, &frame);
    GetWindowRect(second, &mark);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_TRUE(RenderWindow(dialog.m_hWnd, dc));
    BITMAPINFO info{};
    info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    ASSERT_EQ(
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS),
        height);
    // The radio's mark (its white inside) shows through the box.
    int marked = 0;
    for (int y = mark.top; y < mark.bottom; ++y)
        for (int x = mark.left; x < mark.left + 13; ++x)
            marked += (pixels[static_cast<size_t>((y - frame.top) * width + x - frame.left)] &
                       0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(marked, 10);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    SetScreen(screen);

    POINT at{mark.left + 5, (mark.top + mark.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(at), second);
    InjectMouseButton(MouseButton::Left, true, at);
    InjectMouseButton(MouseButton::Left, false, at);
    Pump(dialog.m_hWnd);
    EXPECT_EQ(SendMessageA(second, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A point of the box with no control under it is the dialog's.
    EXPECT_EQ(WindowFromPoint(POINT{mark.right + 20, mark.bottom + 5}), dialog.m_hWnd);
    // Tab passes the box by (it has WS_TABSTOP, but cannot show the focus).
    ASSERT_TRUE(GetWindowLongPtrA(group, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(GetNextDlgTabItem(dialog.m_hWnd, second, FALSE), second);
    dialog.DestroyWindow();
}

// ---- Controls

// A parent that notes its controls' notifications.
class Parent : public CWnd {
public:
    Parent() {
        EXPECT_TRUE(CreateEx(0, nullptr, "parent", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    }
    std::vector<std::pair<int, UINT>> notes;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (lParam)
            notes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> codes;
        for (const auto& note : notes)
            codes.push_back(note.second);
        return codes;
    }
};

// While a modal dialog has its owner disabled, the owner's children take no input either:
// a click on a toolbar's button or a right click for a menu does nothing.
TEST_F(Dialogs, ADisabledTopLevelWindowsChildrenTakeNoInput) {
    Parent parent;
    CButton push;
    ASSERT_TRUE(push.Create("Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 90, 30},
                            &parent, 1));
    POINT at{50, 20};
    ClientToScreen(parent.m_hWnd, &at);
    auto click = [&](MouseButton button) {
        InjectMouseButton(button, true, at);
        InjectMouseButton(button, false, at);
        Pump(nullptr);
    };
    parent.EnableWindow(FALSE);
    click(MouseButton::Left);
    EXPECT_TRUE(parent.notes.empty());
    EXPECT_NE(GetFocus(), push.m_hWnd);
    parent.EnableWindow(TRUE);
    click(MouseButton::Left);
    EXPECT_EQ(parent.notes, (std::vector<std::pair<int, UINT>>{{1, BN_CLICKED}}));
}

// A field that takes the focus back as it leaves (its check failed) keeps it: the window
// the focus was going to is not told it has it, and shows no focus.
TEST_F(Dialogs, AFieldThatTakesTheFocusBackAsItLeavesKeepsIt) {
    struct Refusing : Parent {
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
            if (HIWORD(wParam) == EN_KILLFOCUS)
                ::SetFocus(reinterpret_cast<HWND>(lParam));
            return Parent::OnCommand(wParam, lParam);
        }
    } parent;
    CEdit edit;
    CButton push;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &parent, 1));
    ASSERT_TRUE(push.Create("Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_NOTIFY,
                            RECT{10, 40, 90, 60}, &parent, 2));
    edit.SetFocus();
    parent.notes.clear();
    push.SetFocus();
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    EXPECT_EQ(
        std::count(parent.notes.begin(), parent.notes.end(), std::pair<int, UINT>{2, BN_SETFOCUS}),
        0);
}

// A press on OK leaves a field whose check raises a box, and the person lets go of the
// button while the box shows: the press ended in the box. Once the box is answered nothing
// holds the capture, and one click on Cancel is Cancel's.
TEST_F(Dialogs, APressThatRaisedABoxEndsWithItAndTheNextClickCounts) {
    struct Checking : Parent {
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
            if (HIWORD(wParam) == EN_KILLFOCUS)
                AfxMessageBox("Out of range");
            return Parent::OnCommand(wParam, lParam);
        }
    } parent;
    CEdit edit;
    CButton ok, cancel;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &parent, 1));
    ASSERT_TRUE(
        ok.Create("OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 40, 90, 60}, &parent, 2));
    ASSERT_TRUE(cancel.Create("Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                              RECT{100, 40, 180, 60}, &parent, 3));
    auto middle = [](CWnd& w) {
        RECT r{};
        ::GetWindowRect(w.m_hWnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST& request) {
        boxes.push_back(request.text);
        InjectMouseButton(MouseButton::Left, false, middle(ok)); // let go over the box
        return IDOK;
    });
    edit.SetFocus();
    parent.notes.clear();
    InjectMouseButton(MouseButton::Left, true, middle(ok));
    Pump(nullptr);
    EXPECT_EQ(boxes, std::vector<std::string>{"Out of range"});
    EXPECT_EQ(GetCapture(), nullptr);
    InjectMouseButton(MouseButton::Left, true, middle(cancel));
    InjectMouseButton(MouseButton::Left, false, middle(cancel));
    Pump(nullptr);
    EXPECT_EQ(GetFocus(), cancel.m_hWnd);
    const std::pair<int, UINT> cancelled{3, BN_CLICKED};
    EXPECT_EQ(std::count(parent.notes.begin(), parent.notes.end(), cancelled), 1);
    EXPECT_EQ(
        std::count(parent.notes.begin(), parent.notes.end(), std::pair<int, UINT>{2, BN_CLICKED}),
        0);
}

TEST_F(Dialogs, ButtonsClickCheckAndKeepTheirGroups) {
    Parent parent;
    CButton push, check, three, radio1, radio2, radio3, group;
    ASSERT_TRUE(push.Create("Push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 90, 30},
                            &parent, 1));
    ASSERT_TRUE(check.Create("Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{10, 40, 90, 60},
                             &parent, 2));
    ASSERT_TRUE(three.Create("Three", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, RECT{10, 70, 90, 90},
                             &parent, 3));
    ASSERT_TRUE(radio1.Create("R1", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
                              RECT{100, 10, 180, 30}, &parent, 4));
    ASSERT_TRUE(radio2.Create("R2", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,
                              RECT{100, 40, 180, 60}, &parent, 5));
    ASSERT_TRUE(radio3.Create("R3", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
                              RECT{100, 70, 180, 90}, &parent, 6));
    ASSERT_TRUE(group.Create("Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{200, 10, 300, 90},
                             &parent, 7));

    // A press and release over the button clicks it; released elsewhere, it does not.
    POINT inside{50, 20}, outside{300, 200};
    ClientToScreen(parent.m_hWnd, &inside);
    ClientToScreen(parent.m_hWnd, &outside);
    InjectMouseButton(MouseButton::Left, true, inside);
    Pump(nullptr);
    EXPECT_EQ(push.GetState() & BST_PUSHED, static_cast<UINT>(BST_PUSHED));
    InjectMouseButton(MouseButton::Left, false, inside);
    Pump(nullptr);
    InjectMouseButton(MouseButton::Left, true, inside);
    Pump(nullptr);
    InjectMouseButton(MouseButton::Left, false, outside);
    Pump(nullptr);
    EXPECT_EQ(push.GetState() & BST_PUSHED, 0u);
    EXPECT_EQ(parent.notes, (std::vector<std::pair<int, UINT>>{{1, BN_CLICKED}}));
    EXPECT_EQ(push.GetCheck(), BST_UNCHECKED);

    check.SendMessage(BM_CLICK);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.SendMessage(BM_CLICK);
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_INDETERMINATE); // a two-state box has no third state
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    const int cycle[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED};
    for (int expected : cycle) {
        three.SendMessage(BM_CLICK);
        EXPECT_EQ(three.GetCheck(), expected);
    }

    // Checking one radio button clears the others of its group, not those of the next.
    radio3.SetCheck(BST_CHECKED);
    radio1.SendMessage(BM_CLICK);
    radio2.SendMessage(BM_CLICK);
    EXPECT_EQ(radio1.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(radio2.GetCheck(), BST_CHECKED);
    EXPECT_EQ(radio3.GetCheck(), BST_CHECKED);

    // The space bar clicks; a group box takes no click; a disabled button ignores BM_CLICK.
    parent.notes.clear();
    push.SetFocus();
    PostKey(push.m_hWnd, VK_SPACE);
    Pump(nullptr);
    group.SendMessage(BM_CLICK);
    push.EnableWindow(FALSE);
    push.SendMessage(BM_CLICK);
    EXPECT_EQ(parent.notes, (std::vector<std::pair<int, UINT>>{{1, BN_CLICKED}}));
    EXPECT_EQ(group.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_STATIC));
    push.SetButtonStyle(BS_DEFPUSHBUTTON);
    EXPECT_EQ(push.GetButtonStyle(), BS_DEFPUSHBUTTON);
    parent.DestroyWindow();
}

TEST_F(Dialogs, AnEditKeepsItsLimitSelectionAndReadOnlyState) {
    Parent parent;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 200, 30}, &parent, 9));
    edit.SetFocus();
    parent.notes.clear();

    edit.SetLimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    PostText(edit.m_hWnd, "abcdef");
    Pump(nullptr);
    EXPECT_EQ(TextOf(edit.m_hWnd), "abcd");
    EXPECT_EQ(parent.Codes(),
              (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE,
                                 EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_MAXTEXT}));
    EXPECT_TRUE(edit.GetModify());

    // Selection: typing replaces it; Backspace and Delete remove it or a character.
    edit.SetSel(1, 3);
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 3);
    PostText(edit.m_hWnd, "X\b\b");
    Pump(nullptr);
    EXPECT_EQ(TextOf(edit.m_hWnd), "d");
    edit.SetSel(0, -1);
    edit.ReplaceSel("12345");
    EXPECT_EQ(TextOf(edit.m_hWnd), "1234"); // cut to the limit
    edit.SetSel(0, 0);
    PostKey(edit.m_hWnd, 0x2E /* Delete */);
    PostKey(edit.m_hWnd, VK_RIGHT);
    Pump(nullptr);
    SetKeyState(VK_SHIFT, static_cast<SHORT>(0x8000));
    PostKey(edit.m_hWnd, VK_RIGHT);
    Pump(nullptr);
    SetKeyState(VK_SHIFT, 0);
    edit.GetSel(start, end);
    EXPECT_EQ(TextOf(edit.m_hWnd), "234");
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);

    // WM_SETTEXT tells EN_CHANGE too and is not limited; a read-only edit changes nothing.
    parent.notes.clear();
    edit.SetWindowText("longer than four");
    EXPECT_EQ(TextOf(edit.m_hWnd), "longer than four");
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    EXPECT_FALSE(edit.GetModify());
    edit.SetReadOnly(TRUE);
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    parent.notes.clear();
    PostText(edit.m_hWnd, "zz\b");
    PostKey(edit.m_hWnd, 0x2E);
    Pump(nullptr);
    EXPECT_EQ(TextOf(edit.m_hWnd), "longer than four");
    EXPECT_TRUE(parent.notes.empty());
    EXPECT_EQ(edit.SendMessage(WM_GETDLGCODE) & (DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS),
              static_cast<LRESULT>(DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS));
    parent.DestroyWindow();
}

TEST_F(Dialogs, AStaticKeepsItsIconAndBitmapHandles) {
    Parent parent;
    CStatic picture;
    ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_ICON, RECT{0, 0, 32, 32}, &parent));
    HICON first = LoadIconA(nullptr, IDI_HAND);
    HICON second = LoadIconA(nullptr, IDI_QUESTION);
    EXPECT_EQ(picture.SetIcon(first), nullptr);
    EXPECT_EQ(picture.SetIcon(second), first);
    EXPECT_EQ(picture.GetIcon(), second);
    EXPECT_EQ(picture.SendMessage(STM_GETIMAGE, IMAGE_ICON), reinterpret_cast<LRESULT>(second));
    CBitmap bitmap;
    CClientDC screen(nullptr);
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 4, 4));
    EXPECT_EQ(picture.SetBitmap(bitmap), nullptr);
    EXPECT_EQ(picture.GetBitmap(), static_cast<HBITMAP>(bitmap));
    EXPECT_EQ(picture.SendMessage(WM_GETDLGCODE), static_cast<LRESULT>(DLGC_STATIC));
    parent.DestroyWindow();
}

// An owner-drawn button draws itself: the parent's WM_DRAWITEM comes back to its object.
class DrawnButton : public CButton {
public:
    std::vector<DRAWITEMSTRUCT> draws;
    void DrawItem(LPDRAWITEMSTRUCT draw) override { draws.push_back(*draw); }
};

class DrawingParent : public Parent {
    DECLARE_MESSAGE_MAP()
public:
    int parentDraws = 0;

protected:
    afx_msg LRESULT OnDrawItem(WPARAM, LPARAM) {
        ++parentDraws;
        return TRUE;
    }
};
BEGIN_MESSAGE_MAP(DrawingParent, Parent)
ON_MESSAGE(WM_DRAWITEM, &DrawingParent::OnDrawItem)
END_MESSAGE_MAP()

TEST_F(Dialogs, OwnerDrawRequestsReachTheControlsObjectByReflection) {
    DrawingParent parent;
    DrawnButton drawn;
    ASSERT_TRUE(
        drawn.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 40, 20}, &parent, 77));
    HWND plain = CreateWindowExA(0, WC_BUTTONA, "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 50, 0, 40,
                                 20, parent.m_hWnd, reinterpret_cast<HMENU>(78), nullptr, nullptr);
    drawn.SetState(TRUE);
    drawn.UpdateWindow();
    UpdateWindow(plain);
    ASSERT_EQ(drawn.draws.size(), 1u);
    EXPECT_EQ(drawn.draws[0].CtlType, ODT_BUTTON);
    EXPECT_EQ(drawn.draws[0].CtlID, 77u);
    EXPECT_EQ(drawn.draws[0].itemState & ODS_SELECTED, ODS_SELECTED);
    EXPECT_EQ(drawn.draws[0].rcItem.right, 40);
    EXPECT_EQ(parent.parentDraws, 1); // the button without an object is the parent's to draw
    parent.DestroyWindow();
}

// ---- Drawing

class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 640, 480});
        dc = CreateCompatibleDC(nullptr);
        font = CreateFontA(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        SelectObject(dc, font);
        ClearDrawingLog(dc);
    }
    void TearDown() override {
        DeleteDC(dc);
        DeleteObject(font);
        SetScreen(screen);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const std::string& line : GetDrawingLog(dc))
            if (line.rfind("ExtTextOutA", 0) == 0)
                out.push_back(line.substr(0, line.find(" font(")));
        return out;
    }
    SCREEN_SETTINGS screen;
    HDC dc = nullptr;
    HFONT font = nullptr;
};

TEST_F(Drawing, DrawTextLaysLinesOutInTheRectangle) {
    // Each character advances 10 and a line is 20 high.
    RECT r{0, 0, 0, 0};
    EXPECT_EQ(DrawTextA(dc, "ab\ncde", -1, &r, DT_CALCRECT), 40);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_TRUE(GetDrawingLog(dc).empty());

    r = RECT{0, 0, 100, 60};
    EXPECT_EQ(DrawTextA(dc, "&File", -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER), 20);
    r = RECT{0, 0, 75, 100};
    DrawTextA(dc, "one two three", -1, &r, DT_WORDBREAK | DT_RIGHT | DT_NOPREFIX);
    r = RECT{0, 0, 60, 20};
    DrawTextA(dc, "a&&b and more", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].substr(0, texts[0].find(" rect")), "ExtTextOutA 30,20 options=0x4");
    EXPECT_NE(texts[0].find("\"File\""), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("ExtTextOutA 5,0 "), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("\"one two\""), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("ExtTextOutA 25,20 "), std::string::npos) << texts[2];
    EXPECT_NE(texts[3].find("options=0x0"), std::string::npos) << texts[3];
    EXPECT_NE(texts[3].find("\"a&b...\""), std::string::npos) << texts[3];

    EXPECT_EQ(DrawTextA(dc, nullptr, -1, &r, 0), 0);
    EXPECT_EQ(DrawTextA(nullptr, "x", -1, &r, 0), 0);
}

TEST_F(Drawing, FrameControlsAndEdgesAdjustTheirRectangles) {
    struct Case {
        UINT type, state;
        RECT after;
    };
    const Case cases[] = {
        {DFC_BUTTON, 0x2210, {2, 2, 48, 18}}, // push button, pushed: its edge off each side
        {DFC_BUTTON, 0x2010, {2, 2, 48, 18}},
        {DFC_BUTTON, 0x2000, {0, 0, 50, 20}}, // a check box keeps its rectangle
        {DFC_BUTTON, 0x2404, {0, 0, 50, 20}},
        {DFC_SCROLL, 0x2001, {0, 0, 50, 20}},
        {DFC_CAPTION, 0x2000, {0, 0, 50, 20}},
        {DFC_BUTTON, 0x0010, {0, 0, 50, 20}}, // no DFCS_ADJUSTRECT
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 50, 20};
        EXPECT_TRUE(DrawFrameControl(dc, &r, c.type, c.state));
        EXPECT_EQ(r.left, c.after.left);
        EXPECT_EQ(r.top, c.after.top);
        EXPECT_EQ(r.right, c.after.right);
        EXPECT_EQ(r.bottom, c.after.bottom);
    }
    RECT r{0, 0, 50, 20};
    EXPECT_FALSE(DrawFrameControl(dc, &r, 9, 0));
    EXPECT_FALSE(DrawFrameControl(dc, nullptr, DFC_BUTTON, 0));

    ClearDrawingLog(dc);
    RECT edge{0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(edge.left, 2);
    EXPECT_EQ(edge.right, 8);
    EXPECT_EQ(GetDrawingLog(dc).size(), 8u); // four sides, twice
    edge = RECT{0, 0, 10, 10};
    EXPECT_TRUE(DrawEdge(dc, &edge, BDR_RAISEDOUTER, BF_LEFT | BF_TOP | BF_ADJUST));
    EXPECT_EQ(edge.left, 1);
    EXPECT_EQ(edge.top, 1);
    EXPECT_EQ(edge.right, 10);
    EXPECT_FALSE(DrawEdge(nullptr, &edge, EDGE_RAISED, BF_RECT));

    CDC wrapper;
    wrapper.Attach(dc);
    RECT r2{0, 0, 50, 20};
    EXPECT_TRUE(wrapper.DrawFrameControl(&r2, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
    EXPECT_EQ(r2.left, 2);
    EXPECT_TRUE(wrapper.DrawEdge(&r2, EDGE_RAISED, BF_RECT | BF_ADJUST));
    EXPECT_EQ(r2.left, 4);
    RECT r3{0, 0, 0, 0};
    EXPECT_EQ(wrapper.DrawText("abc", -1, &r3, DT_CALCRECT), 20);
    EXPECT_EQ(r3.right, 30);
    EXPECT_EQ(wrapper.DrawText(CString("ab"), &r3, DT_CALCRECT), 20);
    EXPECT_EQ(r3.right, 20);
    wrapper.Detach();
}

TEST_F(Drawing, ADialogPaintsItsControlsThroughTheContext) {
    AfxAddResourceModule(RegisterResourceModule(&g_test_dialogsResources));
    EntryDialog dialog;
    dialog.name = "hello";
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.ShowWindow(SW_SHOW);
    ASSERT_TRUE(RenderWindow(dialog.m_hWnd, dc));
    std::string all;
    for (const std::string& line : GetDrawingLog(dc))
        all.append(line).append("\n");
    for (const char* text :
         {"\"Name:\"", "\"hello\"", "\"Check\"", "\"Two\"", "\"OK\"", "\"Cancel\""})
        EXPECT_NE(all.find(text), std::string::npos) << text;
    EXPECT_NE(all.find("MS Sans Serif"), std::string::npos);
    dialog.DestroyWindow();
    AfxRemoveResourceModule(RegisterResourceModule(&g_test_dialogsResources));
}

// What a control paints, on the recording back end, in its own client coordinates.
std::vector<std::string> PaintedBy(HWND control) {
    // A context keeps the back end it was made with: make a recording one whatever the
    // screen is, and leave the screen as it was.
    const SCREEN_SETTINGS screen = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, screen.width, screen.height});
    HDC dc = CreateCompatibleDC(nullptr);
    SetScreen(screen);
    EXPECT_TRUE(RenderWindow(control, dc));
    std::vector<std::string> log = GetDrawingLog(dc);
    DeleteDC(dc);
    return log;
}

bool Holds(const std::vector<std::string>& log, const std::string& start) {
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// A label's or a box's access key is underlined (a line below the baseline, inside the
// control even when it is only as high as the letters); "&&" is a plain ampersand, and
// SS_NOPREFIX shows the text as it is. The font is 15 high, its ascent 12, each letter 7
// wide.
TEST_F(Drawing, AccessKeysAreUnderlinedInLabelsAndButtons) {
    struct Case {
        const char* className;
        const char* text;
        DWORD style;
        int height;
        const char* shown;
        const char* underline; // null: none
    };
    const Case cases[] = {
        {WC_STATICA, "&Lines:", 0, 13, "\"Lines:\"", "FillRect 0,12,7,13 brush(#000000)"},
        {WC_STATICA, "Cha&rs:", 0, 30, "\"Chars:\"", "FillRect 21,13,28,14 brush(#000000)"},
        {WC_STATICA, "a&&b", 0, 13, "\"a&b\"", nullptr},
        {WC_STATICA, "&Lines:", SS_NOPREFIX, 13, "\"&Lines:\"", nullptr},
        {WC_BUTTONA, "&Use", BS_AUTOCHECKBOX, 16, "\"Use\"", "FillRect 17,13,24,14 brush(#000000)"},
        {WC_BUTTONA, "&One", BS_AUTORADIOBUTTON, 16, "\"One\"",
         "FillRect 17,13,24,14 brush(#000000)"},
    };
    HFONT tall = CreateFontA(-15, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HWND parent = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HWND control = CreateWindowExA(0, c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, 0,
                                       0, 150, c.height, parent, nullptr, nullptr, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(tall), FALSE);
        const std::vector<std::string> log = PaintedBy(control);
        std::string texts;
        for (const std::string& line : log)
            if (line.rfind("ExtTextOutA", 0) == 0)
                texts += line;
        EXPECT_NE(texts.find(c.shown), std::string::npos) << texts;
        if (c.underline) {
            EXPECT_TRUE(Holds(log, c.underline)) << ::testing::PrintToString(log);
        } else {
            const bool lined = std::any_of(log.begin(), log.end(), [](const std::string& line) {
                return line.rfind("FillRect", 0) == 0 &&
                       line.find("brush(#000000)") != std::string::npos;
            });
            EXPECT_FALSE(lined) << ::testing::PrintToString(log);
        }
        DestroyWindow(control);
    }
    DestroyWindow(parent);
    DeleteObject(tall);
}

// A focused check box or radio button without a text shows the focus frame round its box.
TEST_F(Drawing, AFocusedBoxWithoutATextFramesItsBox) {
    HWND parent = CreateWindowExA(0, WC_STATICA, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                  nullptr, nullptr, nullptr);
    for (DWORD style : {BS_AUTORADIOBUTTON, BS_AUTOCHECKBOX}) {
        HWND button = CreateWindowExA(0, WC_BUTTONA, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 20,
                                      20, parent, nullptr, nullptr, nullptr);
        EXPECT_FALSE(Holds(PaintedBy(button), "DrawFocusRect"));
        SetFocus(button);
        // The box is 13 square, in the middle of the height: one pixel round it.
        EXPECT_TRUE(Holds(PaintedBy(button), "DrawFocusRect 0,2,14,17"))
            << ::testing::PrintToString(PaintedBy(button));
        SetFocus(nullptr);
        DestroyWindow(button);
    }
    DestroyWindow(parent);
}

// ---- The wait cursor// ---- The wait cursor

TEST(WaitCursor, ShowsTheWaitCursorWhileObjectsLiveAndRestoresTheOneBefore) {
    CWinApp app("wait");
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    SetCursor(arrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(SetCursor(arrow), wait);
        {
            CWaitCursor inner;
            inner.Restore();
        }
        // Still one waiting: a restore shows the wait cursor again.
        outer.Restore();
        EXPECT_EQ(SetCursor(wait), wait);
    }
    EXPECT_EQ(SetCursor(nullptr), arrow);
    app.DoWaitCursor(-1); // more ends than begins change nothing
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
}

// Shift+Tab undoes Tab and Tab undoes Shift+Tab from every stop, whichever radio button is
// checked (or none), on rows that hold a group and on a group lying together, whose buttons
// take the focus by Tab from the first only or each.
TEST_F(Dialogs, ShiftTabUndoesTabFromEveryStop) {
    struct Case {
        UINT dialog;
        std::vector<int> radios;
        int checked;      // index into radios, -1 for none
        bool eachTabStop; // every button of the group has WS_TABSTOP
    };
    const std::vector<int> rows = {1042, 1045, 1048};
    const std::vector<int> entry = {kOne, kTwo, kThree};
    std::vector<Case> cases;
    for (int checked = -1; checked < 3; ++checked) {
        cases.push_back({9005, rows, checked, true});
        cases.push_back({kEntry, entry, checked, false});
        cases.push_back({kEntry, entry, checked, true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.dialog << " checked " << c.checked << " each " << c.eachTabStop);
        CDialog dialog;
        ASSERT_TRUE(dialog.Create(c.dialog));
        dialog.ShowWindow(SW_SHOW);
        const HWND d = dialog.m_hWnd;
        for (size_t i = 0; i < c.radios.size(); ++i) {
            HWND radio = GetDlgItem(d, c.radios[i]);
            CheckDlgButton(d, c.radios[i],
                           static_cast<int>(i) == c.checked ? BST_CHECKED : BST_UNCHECKED);
            if (c.eachTabStop)
                SetWindowLongPtrA(radio, GWL_STYLE,
                                  GetWindowLongPtrA(radio, GWL_STYLE) | WS_TABSTOP);
        }
        auto press = [&](bool shift) {
            SetKeyState(VK_SHIFT, shift ? static_cast<SHORT>(0x8000) : 0);
            PostKey(GetFocus(), VK_TAB);
            Pump(d);
            SetKeyState(VK_SHIFT, 0);
            return GetFocus();
        };
        auto isRadio = [&](HWND control) {
            return std::find(c.radios.begin(), c.radios.end(),
                             static_cast<int>(GetWindowLongPtrA(control, GWLP_ID))) !=
                   c.radios.end();
        };
        // The stops, in Tab's order from the first: the group is one of them.
        std::vector<HWND> stops{GetNextDlgTabItem(d, nullptr, FALSE)};
        SetFocus(stops.front());
        for (HWND next = press(false); next != stops.front() && stops.size() < 20;
             next = press(false))
            stops.push_back(next);
        ASSERT_LT(stops.size(), 20u);
        EXPECT_EQ(std::count_if(stops.begin(), stops.end(), isRadio), 1);
        // A group lying together with none checked is met at its first button going forward
        // and at its last going back: the same place in the tab order.
        const bool oneRun = c.dialog == kEntry && c.checked < 0 && c.eachTabStop;
        for (HWND stop : stops)
            for (bool shiftFirst : {false, true}) {
                SetFocus(stop);
                press(shiftFirst);
                HWND back = press(!shiftFirst);
                EXPECT_TRUE(back == stop || (oneRun && isRadio(back) && isRadio(stop)))
                    << GetWindowLongPtrA(stop, GWLP_ID) << " came back to "
                    << GetWindowLongPtrA(back, GWLP_ID)
                    << (shiftFirst ? " by Shift+Tab, Tab" : " by Tab, Shift+Tab");
            }
        dialog.DestroyWindow();
    }
}

// A disabled default button shows no default frame, however the frame came to it: from the
// template, or back from a push button that had the focus; enabled again it shows it.
TEST_F(Dialogs, ADisabledDefaultButtonShowsNoDefaultFrame) {
    for (bool focusWentRound : {false, true}) {
        SCOPED_TRACE(focusWentRound ? "after the focus went to Cancel and back" : "fresh");
        EntryDialog dialog;
        ASSERT_TRUE(dialog.Create(kEntry));
        dialog.ShowWindow(SW_SHOW);
        HWND ok = dialog.Item(IDOK);
        if (focusWentRound) {
            SetFocus(dialog.Item(IDCANCEL));
            SetFocus(dialog.Item(kName));
        }
        auto framed = [&] {
            // The frame is a black line round the face, at the button's edge.
            const std::vector<std::string> log = PaintedBy(ok);
            return std::any_of(log.begin(), log.end(), [](const std::string& line) {
                return line.rfind("FillRect 0,0,", 0) == 0 &&
                       line.find("brush(#000000)") != std::string::npos;
            });
        };
        EXPECT_TRUE(framed()) << ::testing::PrintToString(PaintedBy(ok));
        EnableWindow(ok, FALSE);
        EXPECT_FALSE(framed()) << ::testing::PrintToString(PaintedBy(ok));
        EnableWindow(ok, TRUE);
        EXPECT_TRUE(framed());
        dialog.DestroyWindow();
    }
}

// ---- Where a press leaves the keyboard

// Typing goes on in the field that had the keys when the person clicks the dialog's empty
// background or a label: only a window that takes keys takes the focus with a press.
TEST_F(Dialogs, APressOnTheBackgroundOrALabelLeavesTheKeysInTheField) {
    EntryDialog dialog;
    ASSERT_TRUE(dialog.Create(kEntry));
    dialog.ShowWindow(SW_SHOW);
    Pump(dialog.m_hWnd);
    const HWND first = dialog.Item(kName), second = dialog.Item(kNumber);
    auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c) {
            InjectKey(std::toupper(static_cast<unsigned char>(*c)), true);
            InjectKey(std::toupper(static_cast<unsigned char>(*c)), false);
        }
        Pump(dialog.m_hWnd);
    };
    auto press = [&](POINT client) {
        ::ClientToScreen(dialog.m_hWnd, &client);
        InjectMouseButton(MouseButton::Left, true, client);
        InjectMouseButton(MouseButton::Left, false, client);
        Pump(dialog.m_hWnd);
    };
    ::SetFocus(second);
    type("abc");
    RECT label{};
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, -1), &label);
    ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&label), 2);
    RECT client{};
    dialog.GetClientRect(&client);
    press(POINT{client.right - 4, client.bottom / 2}); // the background
    EXPECT_EQ(GetFocus(), second);
    press(POINT{label.left + 2, (label.top + label.bottom) / 2});
    EXPECT_EQ(GetFocus(), second);
    type("xyz");
    EXPECT_EQ(TextOf(first), "");
    EXPECT_EQ(TextOf(second), "abcxyz");
    dialog.DestroyWindow();
}

// The controls that take keys take the focus with a press; labels, group boxes and plain
// windows leave it where it was.
TEST_F(Dialogs, APressGivesTheFocusOnlyToAWindowThatTakesKeys) {
    struct Case {
        const char* className;
        DWORD style;
        bool takes;
    };
    const Case cases[] = {
        {WC_EDITA, WS_BORDER, true},
        {WC_BUTTONA, BS_PUSHBUTTON, true},
        {WC_BUTTONA, BS_AUTOCHECKBOX, true},
        {WC_BUTTONA, BS_AUTORADIOBUTTON, true},
        {WC_LISTBOXA, 0, true},
        {WC_COMBOBOXA, CBS_DROPDOWNLIST, true},
        {WC_TREEVIEWA, 0, true},
        {HOTKEY_CLASSA, 0, true},
        {TRACKBAR_CLASSA, 0, true},
        {"ScrollBar", SBS_HORZ, true},
        {WC_STATICA, SS_LEFT, false},
        {WC_STATICA, SS_LEFT | SS_NOTIFY, false},
        {WC_BUTTONA, BS_GROUPBOX, false},
    };
    Parent parent;
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &parent, 1));
    for (const Case& c : cases) {
        HWND control = CreateWindowExA(0, c.className, "Text", WS_CHILD | WS_VISIBLE | c.style, 10,
                                       50, 120, 40, parent.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_NE(control, nullptr) << c.className;
        field.SetFocus();
        POINT at{30, 60};
        ::ClientToScreen(parent.m_hWnd, &at);
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        Pump(nullptr);
        EXPECT_EQ(GetFocus(), c.takes ? control : field.m_hWnd) << c.className << " " << c.style;
        // Only a list the press dropped holds the mouse, for its combo, as a menu does.
        const bool dropped = std::string(c.className) == WC_COMBOBOXA;
        EXPECT_EQ(GetCapture(), dropped ? control : nullptr) << c.className;
        Pump(nullptr); // a list the combo box dropped closes as the focus leaves
        ::DestroyWindow(control);
    }
}

// ---- The keyboard given back

// A frame whose list had the keys has them back once a modal dialog over it has ended, and
// again when it is activated after another window.
TEST_F(Dialogs, TheFocusComesBackToTheWindowThatHadItAfterAModalDialogOrAnotherWindow) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{100, 100, 500, 400}, nullptr, 0));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, RECT{0, 0, 200, 200}, &frame, 5));
    list.SetFocus();

    EntryDialog dialog(&frame);
    QueueLoopInput({LoopKey(VK_RETURN)});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(GetActiveWindow(), frame.m_hWnd);
    EXPECT_EQ(GetFocus(), list.m_hWnd);

    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_OVERLAPPED | WS_VISIBLE,
                               RECT{600, 100, 700, 200}, nullptr, 0));
    EXPECT_EQ(GetActiveWindow(), other.m_hWnd);
    ::SetActiveWindow(frame.m_hWnd);
    EXPECT_EQ(GetFocus(), list.m_hWnd);

    // A window gone, or disabled meanwhile, leaves the focus to the frame.
    ::SetActiveWindow(other.m_hWnd);
    list.EnableWindow(FALSE);
    ::SetActiveWindow(frame.m_hWnd);
    EXPECT_EQ(GetFocus(), frame.m_hWnd);
    other.DestroyWindow();
    frame.DestroyWindow();
}

// A dialog that opened a modal dialog from its field has the field's focus back after it,
// not its first control's.
TEST_F(Dialogs, ADialogHasItsFieldsFocusBackAfterAModalDialogItOpened) {
    EntryDialog outer;
    ASSERT_TRUE(outer.Create(kEntry));
    outer.ShowWindow(SW_SHOW);
    Pump(outer.m_hWnd);
    ::SetFocus(outer.Item(kNumber));
    EntryDialog inner(&outer);
    QueueLoopInput({LoopKey(VK_ESCAPE)});
    EXPECT_EQ(inner.DoModal(), IDCANCEL);
    EXPECT_EQ(GetFocus(), outer.Item(kNumber));
    outer.DestroyWindow();
}

// A simple combo box's list lies open beside its field: a press on one of its items gives
// the combo's field the keys with the item's text, as a press on the field does.
TEST_F(Dialogs, APressOnASimpleComboBoxsListGivesItsFieldTheKeys) {
    Parent parent;
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &parent, 1));
    HWND combo = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | CBS_SIMPLE, 10, 50,
                                 120, 120, parent.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    for (const char* item : {"6", "9", "12", "15"})
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    HWND list = nullptr;
    HWND edit = nullptr;
    for (HWND w = ::GetWindow(combo, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        char name[32] = {};
        ::GetClassNameA(w, name, sizeof name);
        (std::string(name) == WC_EDITA ? edit : list) = w;
    }
    ASSERT_NE(list, nullptr);
    ASSERT_NE(edit, nullptr);
    field.SetFocus();
    RECT item{};
    ::SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    POINT at{item.left + 4, (item.top + item.bottom) / 2};
    ::ClientToScreen(list, &at);
    InjectMouseButton(MouseButton::Left, true, at);
    InjectMouseButton(MouseButton::Left, false, at);
    Pump(nullptr);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(::SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(edit), "12");
    EXPECT_EQ(GetCapture(), nullptr);
    ::DestroyWindow(combo);
}

// The arrows move through a radio group on rows past the labels between its buttons, which
// take no keys, checking each button they reach; Up undoes Down.
TEST_F(Dialogs, TheArrowsPassTheLabelsOfARadioGroupOnRows) {
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(9006));
    dialog.ShowWindow(SW_SHOW);
    const HWND d = dialog.m_hWnd;
    CheckDlgButton(d, 1051, BST_CHECKED);
    SetFocus(GetDlgItem(d, 1051));
    auto press = [&](int key) {
        PostKey(GetFocus(), key);
        Pump(d);
        return static_cast<int>(GetWindowLongPtrA(GetFocus(), GWLP_ID));
    };
    EXPECT_EQ(press(VK_DOWN), 1053);
    EXPECT_EQ(IsDlgButtonChecked(d, 1053), BST_CHECKED);
    EXPECT_EQ(press(VK_RIGHT), 1055);
    EXPECT_EQ(press(VK_DOWN), 1051) << "round to the first";
    EXPECT_EQ(press(VK_UP), 1055);
    EXPECT_EQ(press(VK_UP), 1053);
    EXPECT_EQ(IsDlgButtonChecked(d, 1053), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 1051), BST_UNCHECKED);
    dialog.DestroyWindow();
}

// ---- The right button

constexpr int kList = 5;
constexpr int kTree = 6;

// A window of the framework that keeps what the right button brings it: its controls'
// NM_RCLICK (answered with `answer`) and, through its message map, the context menus asked
// of it, each with the window it came from and the point.
class MenuHost : public CWnd {
public:
    MenuHost() {
        EXPECT_TRUE(CreateEx(0, nullptr, "host", WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    }
    std::vector<std::string> heard;
    LRESULT answer = 0;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        const auto* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->code != NM_RCLICK)
            return CWnd::OnNotify(wParam, lParam, result);
        heard.push_back(
            n->idFrom == kList
                ? "rclick list " +
                      std::to_string(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem)
                : "rclick " + std::to_string(n->idFrom));
        *result = answer;
        return TRUE;
    }
    afx_msg void OnContextMenu(CWnd* window, CPoint at) {
        heard.push_back("menu " + std::to_string(window->GetDlgCtrlID()) + " " +
                        std::to_string(at.x) + "," + std::to_string(at.y));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuHost, CWnd)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// A person's click: the press is taken before the release comes.
void RightClick(POINT press, POINT release) {
    InjectMouseButton(MouseButton::Right, true, press);
    Pump(nullptr);
    InjectMouseButton(MouseButton::Right, false, release);
    Pump(nullptr);
}

std::string Point(POINT p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// A right click on a list view's row takes the keys from the field, selects the row alone
// unless it is selected already, and tells the parent NM_RCLICK with the row, then asks it
// for a context menu at the point clicked, unless the parent answered NM_RCLICK.
TEST_F(Dialogs, ARightClickOnAListViewSelectsTheRowTellsTheParentAndAsksForAMenu) {
    MenuHost host;
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &host, 1));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(10, 50, 210, 250), &host, kList));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    for (const char* text : {"one", "two", "three"}) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = list.GetItemCount();
        item.pszText = const_cast<LPSTR>(text);
        list.InsertItem(&item);
    }
    struct Case {
        int row; // -1: below the rows
        std::vector<int> selectedBefore;
        LRESULT answer;
        std::vector<int> selectedAfter;
        bool menu;
    };
    const Case cases[] = {
        {1, {}, 0, {1}, true},     {1, {0, 1}, 0, {0, 1}, true}, // a menu for all the rows selected
        {2, {0, 1}, 0, {2}, true}, {-1, {0}, 0, {}, true},
        {0, {2}, 1, {0}, false}, // the parent dealt with it
    };
    for (const Case& c : cases) {
        AdvanceClock(GetDoubleClickTime() + 1); // each case a click of its own
        list.SetItemState(-1, 0, LVIS_SELECTED);
        for (int row : c.selectedBefore)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        field.SetFocus();
        host.heard.clear();
        host.answer = c.answer;
        RECT r{};
        ASSERT_TRUE(list.GetItemRect(c.row < 0 ? 2 : c.row, &r, LVIR_BOUNDS));
        POINT at{r.left + 20, c.row < 0 ? r.bottom + 20 : (r.top + r.bottom) / 2};
        list.ClientToScreen(&at);
        RightClick(at, at);
        EXPECT_EQ(GetFocus(), list.m_hWnd) << c.row;
        EXPECT_EQ(GetCapture(), nullptr) << c.row;
        std::vector<int> selected;
        for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0;
             i = list.GetNextItem(i, LVNI_SELECTED))
            selected.push_back(i);
        EXPECT_EQ(selected, c.selectedAfter) << c.row;
        if (c.row >= 0) {
            EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), c.row);
        }
        std::vector<std::string> heard{"rclick list " + std::to_string(c.row)};
        if (c.menu)
            heard.push_back("menu 5 " + Point(at));
        EXPECT_EQ(host.heard, heard) << c.row;
    }
}

// A right click on a tree's item selects it and gives the tree the keys; the parent hears
// NM_RCLICK, then is asked for a context menu. A release away from the tree does neither.
TEST_F(Dialogs, ARightClickOnATreeItemSelectsItTellsTheParentAndAsksForAMenu) {
    MenuHost host;
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &host, 1));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_VISIBLE, CRect(10, 50, 210, 250), &host, kTree));
    tree.InsertItem("one");
    HTREEITEM two = tree.InsertItem("two");
    field.SetFocus();
    RECT r{};
    ASSERT_TRUE(tree.GetItemRect(two, &r, TRUE));
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    tree.ClientToScreen(&at);
    RightClick(at, at);
    EXPECT_EQ(GetFocus(), tree.m_hWnd);
    EXPECT_EQ(tree.GetSelectedItem(), two);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(host.heard, (std::vector<std::string>{"rclick 6", "menu 6 " + Point(at)}));

    host.heard.clear();
    POINT away{300, 20};
    host.ClientToScreen(&away);
    RightClick(at, away);
    EXPECT_TRUE(host.heard.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

// A right click on a field gives it the keys, as on the platform, and asks the parent for a
// context menu from it: what is typed after the menu goes into the field clicked.
TEST_F(Dialogs, ARightClickOnAFieldGivesItTheKeysAndAsksForAMenu) {
    MenuHost host;
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 90, 30}, &host, 1));
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{10, 50, 190, 70}, &host, 2));
    other.SetFocus();
    POINT at{20, 10};
    field.ClientToScreen(&at);
    RightClick(at, at);
    EXPECT_EQ(GetFocus(), field.m_hWnd);
    EXPECT_EQ(host.heard, std::vector<std::string>{"menu 2 " + Point(at)});
}

// ---- The field's own menu

// The entry dialog, keeping what its name field tells it and, when it takes them, the
// context menus asked of it (the control's id and the point).
class FieldDialog : public EntryDialog {
public:
    std::vector<UINT> notices;
    bool takeMenus = false;
    std::vector<std::string> menusTaken;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) == kName && lParam)
            notices.push_back(HIWORD(wParam));
        return EntryDialog::OnCommand(wParam, lParam);
    }
    afx_msg void OnContextMenu(CWnd* window, CPoint at) {
        if (!takeMenus) {
            Default();
            return;
        }
        menusTaken.push_back(std::to_string(window->GetDlgCtrlID()) + " " + Point(at));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FieldDialog, EntryDialog)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

std::string ClipboardString() {
    const std::optional<std::vector<BYTE>> bytes = GetClipboardBytes(CF_TEXT);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()),
                               strnlen(reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                 : "<none>";
}

void PutClipboardText(const std::string& text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    bytes.push_back(0);
    SetClipboardBytes(CF_TEXT, bytes);
}

std::pair<DWORD, DWORD> SelectionOf(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The entry dialog shown, for the menu of its name field; the clipboard empty.
class FieldMenus : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        ASSERT_TRUE(dialog.Create(kEntry));
        dialog.ShowWindow(SW_SHOW);
        field = dialog.Item(kName);
        ResetClipboard();
    }
    void TearDown() override {
        dialog.DestroyWindow();
        ResetClipboard();
        Dialogs::TearDown();
    }
    // A right click on the field; the point clicked, on the screen.
    POINT RightClickField() {
        POINT at{6, 4};
        ClientToScreen(field, &at);
        RightClick(at, at);
        return at;
    }

    FieldDialog dialog;
    HWND field = nullptr;
};

// A right click on a field no window takes the context menu of shows the field's own menu
// where it was made, each item enabled as the field's state allows; closed, it leaves the
// field as it was.
TEST_F(FieldMenus, ARightClickOnAFieldShowsItsOwnMenuWithWhatItsStateAllows) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(field, GWL_STYLE));
    enum class Clip { Empty, Text, UnicodeOnly, EmptyText, OtherFormatOnly };
    struct Case {
        const char* name;
        const char* text;
        bool typed; // "d" typed at the end after the text was set: something to undo
        int from, to;
        DWORD more; // style
        Clip clipboard;
        const char* enabled;
    };
    const Case cases[] = {
        {"an empty field, an empty clipboard", "", false, 0, 0, 0, Clip::Empty, ""},
        {"nothing selected", "abc", false, 1, 1, 0, Clip::Text, "PA"},
        {"part selected", "abc", false, 0, 2, 0, Clip::Text, "TCPDA"},
        {"all selected", "abc", false, 0, 3, 0, Clip::Text, "TCPD"},
        {"a letter typed", "abc", true, 4, 4, 0, Clip::Empty, "UA"},
        {"read-only after a letter typed", "abc", true, 0, 2, ES_READONLY, Clip::Text, "CA"},
        {"a password", "abc", false, 0, 2, ES_PASSWORD, Clip::Text, "PDA"},
        {"Unicode text alone on the clipboard", "abc", false, 1, 1, 0, Clip::UnicodeOnly, "PA"},
        {"an empty text on the clipboard", "abc", false, 1, 1, 0, Clip::EmptyText, "A"},
        {"no text on the clipboard", "abc", false, 1, 1, 0, Clip::OtherFormatOnly, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdvanceClock(GetDoubleClickTime() + 1); // each case a click of its own
        SetWindowLongPtrA(field, GWL_STYLE, static_cast<LONG_PTR>(style));
        SetWindowTextA(field, c.text);
        SetFocus(field);
        if (c.typed) {
            const auto end = static_cast<int>(std::strlen(c.text));
            SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(end), end);
            SendMessageA(field, WM_CHAR, 'd', 0);
        }
        SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(c.from), c.to);
        SetWindowLongPtrA(field, GWL_STYLE, static_cast<LONG_PTR>(style | c.more));
        ResetClipboard();
        if (c.clipboard == Clip::Text)
            PutClipboardText("x");
        else if (c.clipboard == Clip::EmptyText)
            PutClipboardText("");
        else if (c.clipboard == Clip::UnicodeOnly)
            SetClipboardBytes(CF_UNICODETEXT, {'x', 0, 0, 0});
        else if (c.clipboard == Clip::OtherFormatOnly)
            SetClipboardBytes(0xC123, {1, 2, 3});
        const std::string before = TextOf(field);
        MenuReader person;
        const POINT at = RightClickField();
        ASSERT_EQ(person.shown.size(), 1u);
        EXPECT_EQ(person.shown[0], FieldMenu(c.enabled));
        EXPECT_EQ(Point(person.at[0]), Point(at));
        EXPECT_EQ(TextOf(field), before);
        EXPECT_EQ(SelectionOf(field), std::make_pair(DWORD(c.from), DWORD(c.to)));
        EXPECT_EQ(GetFocus(), field);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// Each item of the field's menu does what the field's own message does, and the field tells
// its dialog of the changes as it does for keys.
TEST_F(FieldMenus, EachItemOfAFieldsMenuDoesWhatItsMessageDoes) {
    const std::vector<UINT> changed{EN_UPDATE, EN_CHANGE};
    struct Case {
        const char* item;
        const char* text;
        DWORD from, to;
        const char* clipboard;
        bool changes;
    };
    // The field holds "axd" (an "x" typed over "bc" of "abcd"), "ax" selected; the clipboard
    // "YZ".
    const Case cases[] = {
        {"&Undo", "abcd", 1, 3, "YZ", true}, {"Cu&t", "d", 0, 0, "ax", true},
        {"&Copy", "axd", 0, 2, "ax", false}, {"&Paste", "YZd", 2, 2, "YZ", true},
        {"&Delete", "d", 0, 0, "YZ", true},  {"Select &All", "axd", 0, 3, "YZ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        AdvanceClock(GetDoubleClickTime() + 1);
        SetWindowTextA(field, "abcd");
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 1, 3);
        SendMessageA(field, WM_CHAR, 'x', 0);
        SendMessageA(field, EM_SETSEL, 0, 2);
        ResetClipboard();
        PutClipboardText("YZ");
        dialog.notices.clear();
        MenuReader person;
        person.choose = c.item;
        RightClickField();
        ASSERT_EQ(person.shown.size(), 1u);
        EXPECT_EQ(TextOf(field), c.text);
        EXPECT_EQ(SelectionOf(field), std::make_pair(c.from, c.to));
        EXPECT_EQ(ClipboardString(), c.clipboard);
        EXPECT_EQ(dialog.notices, c.changes ? changed : std::vector<UINT>{});
    }
}

// The menu key and Shift+F10 in a field show its menu below the caret, wherever the caret is.
TEST_F(FieldMenus, TheMenuKeyAndShiftF10ShowAFieldsMenuAtTheCaret) {
    SetWindowTextA(field, "abcdef");
    for (const bool shifted : {false, true}) {
        std::vector<POINT> places;
        for (const int caret : {1, 5}) {
            SCOPED_TRACE(std::string(shifted ? "Shift+F10" : "menu key") + " at " +
                         std::to_string(caret));
            SetFocus(field);
            SendMessageA(field, EM_SETSEL, static_cast<WPARAM>(caret), caret);
            ASSERT_EQ(GetCaretState().owner, field);
            const POINT below = BelowTheCaret();
            MenuReader person;
            InjectMenuKey(shifted);
            Pump(dialog.m_hWnd);
            ASSERT_EQ(person.shown.size(), 1u);
            EXPECT_EQ(person.shown[0], FieldMenu("A"));
            EXPECT_EQ(Point(person.at[0]), Point(below));
            places.push_back(person.at[0]);
        }
        EXPECT_LT(places[0].x, places[1].x);
    }
}

// A dialog that takes the context menus asked of it gets the field's, from the field at the
// point (or -1, -1 from the keys), and the field shows no menu of its own.
TEST_F(FieldMenus, AParentThatTakesTheContextMenuGetsItAndTheFieldShowsNone) {
    dialog.takeMenus = true;
    SetWindowTextA(field, "abc");
    MenuReader person;
    const POINT at = RightClickField();
    InjectKey(VK_APPS, true);
    InjectKey(VK_APPS, false);
    Pump(dialog.m_hWnd);
    EXPECT_EQ(dialog.menusTaken, (std::vector<std::string>{std::to_string(kName) + " " + Point(at),
                                                           std::to_string(kName) + " -1,-1"}));
    EXPECT_TRUE(person.shown.empty());
}

// A dialog none of whose controls can take the keys (its one button disabled), activated
// while a field of another window has them, takes the keys itself: what is typed then goes to
// the window the person sees active, not to the field behind it.
TEST_F(Dialogs, AnActivatedDialogWithNoControlForTheKeysTakesThemItself) {
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_VISIBLE,
                               RECT{0, 0, 400, 300}, nullptr, 0));
    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 190, 30}, &owner, 1));
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(kModeless, &owner));
    ::EnableWindow(::GetDlgItem(dialog.m_hWnd, 1011), FALSE);
    ::SetActiveWindow(owner.m_hWnd);
    field.SetFocus();
    ASSERT_EQ(GetFocus(), field.m_hWnd);
    ::SetActiveWindow(dialog.m_hWnd);
    EXPECT_EQ(GetActiveWindow(), dialog.m_hWnd);
    EXPECT_EQ(GetFocus(), dialog.m_hWnd);
    InjectKey('Q', true);
    InjectKey('Q', false);
    Pump(dialog.m_hWnd);
    EXPECT_EQ(TextOf(field.m_hWnd), "");
    dialog.DestroyWindow();
    owner.DestroyWindow();
}

} // namespace
