// The configuration page and sheet, driven by the modal loops' script on the recording back
// end: loading and committing, the sheet-wide flags, page ownership, the cancel state and
// the wizard's stack.

#include "tavrel/WJPropertySheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "tavrel/support/DialogHost.h"

extern const RESOURCE_MODULE_DATA g_test_tavrel_sheetsResources;

using dialoghost::Press;
using dialoghost::ScriptedLoops;

namespace {

constexpr UINT kGeneral = 9101;
constexpr UINT kAdvanced = 9102;
constexpr UINT kThird = 9103;
constexpr UINT kHost = 9104;
constexpr int kName = 1101;

// The data behind the pages. The count goes up only when a commit is accepted, while the log also
// shows the refused ones, so the two together tell an attempt from a success.
struct Record {
    CString name = "stored";
    int commits = 0;
};

// A page over a record that writes down every call of the protocol.
class LogPage : public CWJPropertyPage {
    DECLARE_DYNAMIC(LogPage)
public:
    // The record and the log are held by reference and the destructor still writes to the log, so
    // both must outlive the page.
    LogPage(UINT id, std::string tag, Record& record, std::vector<std::string>& log)
        : CWJPropertyPage(id, 0), m_tag(std::move(tag)), m_record(record), m_log(log) {}
    ~LogPage() override { m_log.push_back(m_tag + " deleted"); }

    void LoadInitialData() override {
        m_log.push_back(m_tag + " load");
        m_name = m_record.name;
    }
    // Logs before it throws or refuses, so every attempt shows. A throw or a refusal leaves both
    // the record and its count as they were.
    BOOL CommitData() override {
        m_log.push_back(m_tag + " commit");
        if (throwOnCommit)
            throw new CNotSupportedException;
        if (!commitOk)
            return FALSE;
        // The other pages also load a copy of the name. If they wrote it back, "advanced", which
        // commits after "general", would replace a newly typed name with the stored one.
        if (m_nIDTemplate == kGeneral)
            m_record.name = m_name;
        ++m_record.commits;
        return TRUE;
    }
    void SetControlStates() override { m_log.push_back(m_tag + " states"); }
    void DoDataExchange(CDataExchange* dx) override {
        m_log.push_back(m_tag + (dx->m_bSaveAndValidate ? " save" : " show"));
        // Only the general page binds the name control; the others just log that an exchange took
        // place.
        if (m_nIDTemplate == kGeneral)
            DDX_Text(dx, kName, m_name);
    }

    BOOL commitOk = TRUE;
    bool throwOnCommit = false;
    LRESULT nextPage = 0;
    BOOL finishButton = FALSE;
    BOOL nextButton = FALSE;
    using CWJPropertyPage::GetSheet;

protected:
    // The three wizard hooks answer from public fields, so a test can change a page's answers
    // while the sheet is running.
    LRESULT WizardGetNextPage() override { return nextPage; }
    BOOL WizardEnableFinishButton() override { return finishButton; }
    BOOL WizardEnableNextButton() override { return nextButton; }

private:
    std::string m_tag;
    Record& m_record;
    std::vector<std::string>& m_log;
    CString m_name;
};
IMPLEMENT_DYNAMIC(LogPage, CWJPropertyPage)

class SpecialPage : public LogPage {
    DECLARE_DYNAMIC(SpecialPage)
public:
    using LogPage::LogPage;
};
IMPLEMENT_DYNAMIC(SpecialPage, LogPage)

HWND Tab(HWND sheet) {
    return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
}

// Changes page as a user would, by a press and a release in the middle of the tab. The sheet can
// therefore refuse the change, which the commit tests depend on.
void ClickTab(HWND sheet, int index) {
    HWND tab = Tab(sheet);
    RECT r{};
    ::SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2),
                                 static_cast<WORD>((r.top + r.bottom) / 2));
    ::SendMessageA(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(tab, WM_LBUTTONUP, 0, at);
}

// Shown by its own style, whether or not its dialog is.
bool Shown(HWND window) {
    // IsWindowVisible would also need every parent to be visible; the style bit belongs to this
    // window alone.
    return (::GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string EditText(HWND page) {
    return dialoghost::ItemText(page, kName);
}

class WJPropertySheetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pages are built from dialog template ids, so the resources must be registered before
        // the first page of the suite gets its window.
        AfxAddResourceModule(RegisterResourceModule(&g_test_tavrel_sheetsResources));
    }
    void SetUp() override {
        ClearLoopScript();
        // Answers each message box at once with OK and keeps its text, so no test waits for a
        // user. The handler captures this fixture, so TearDown must put the earlier one back.
        m_before = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_boxes.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_before); }

    std::vector<std::string> m_log;
    std::vector<std::string> m_boxes;
    Record m_record;
    MessageBoxHandler m_before;
};

TEST_F(WJPropertySheetTest, LoadRunsOnceOnFirstActivationAndStatesOnEveryActivation) {
    CWJPropertySheet sheet("Pages", nullptr, 0);
    // The pages added below are made with new, and in this mode the sheet deletes them. Pages on
    // the stack belong in a sheet without it.
    sheet.SetAutoDeleteMode(TRUE);
    auto* general = new LogPage(kGeneral, "general", m_record, m_log);
    sheet.AddPage(general);
    sheet.AddPage(new LogPage(kAdvanced, "advanced", m_record, m_log));
    std::string shown;
    std::vector<std::string> firstActivation;
    // The script has to be in place before DoModal, because its steps run inside the modal loop.
    // The log is copied before it is cleared, so that each step's calls can be checked apart.
    ScriptedLoops loops({[&](HWND window) {
                             firstActivation = m_log;
                             shown = EditText(general->m_hWnd);
                             m_log.clear();
                             ClickTab(window, 1);
                         },
                         [&](HWND window) {
                             ClickTab(window, 0);
                             // Marks the point before Cancel. Nothing follows it in the expected
                             // log, so cancelling neither saves nor commits the active page.
                             m_log.push_back("--");
                             Press(window, IDCANCEL);
                         }});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The framework's initialisation loads the controls from the constructor's values first.
    EXPECT_EQ(firstActivation, (std::vector<std::string>{"general show", "general load",
                                                         "general show", "general states"}));
    EXPECT_EQ(shown, "stored");
    // The page that is left saves its controls first. On its second activation "general" is shown
    // and sets its states but does not load again.
    EXPECT_EQ(m_log, (std::vector<std::string>{"general save", "advanced show", "advanced load",
                                               "advanced show", "advanced states", "advanced save",
                                               "general show", "general states", "--"}));
    EXPECT_EQ(m_record.commits, 0) << "a cancelled sheet commits nothing";
}

TEST_F(WJPropertySheetTest, OkCommitsShownPagesInPageOrderAndAFalseCommitKeepsTheSheetOpen) {
    // Made on the heap so that the test can delete it and then read the order in which the pages
    // went. It opens on page 1.
    auto* sheet = new CWJPropertySheet("Pages", nullptr, 1);
    sheet->SetAutoDeleteMode(TRUE);
    auto* general = new LogPage(kGeneral, "general", m_record, m_log);
    auto* advanced = new LogPage(kAdvanced, "advanced", m_record, m_log);
    sheet->AddPage(general);
    sheet->AddPage(advanced);
    // This page is never activated, so OK does not commit it, yet the sheet still deletes it.
    sheet->AddPage(new LogPage(kThird, "third", m_record, m_log));
    std::vector<std::string> refused;
    // The sheet opened on "advanced"; going to "general" gives both a window, so both take part in
    // the commit.
    ScriptedLoops loops({[&](HWND window) { ClickTab(window, 0); },
                         [&](HWND window) {
                             ::SetWindowTextA(::GetDlgItem(general->m_hWnd, kName), "typed");
                             general->commitOk = FALSE;
                             m_log.clear();
                             Press(window, IDOK);
                             refused = m_log;
                             general->commitOk = TRUE;
                             m_log.clear();
                             Press(window, IDOK);
                         }});
    EXPECT_EQ(sheet->DoModal(), IDOK);
    EXPECT_EQ(refused, (std::vector<std::string>{"general save", "general commit"}))
        << "the walk stops at the refusal: the later page is not committed";
    // "advanced" has no save here because it saved when its tab was left, before the log was
    // cleared. Only the active page saves again on OK.
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"general save", "general commit", "advanced commit"}));
    EXPECT_STREQ(m_record.name, "typed");
    // One accepted commit from each shown page; the refused attempt isn't counted.
    EXPECT_EQ(m_record.commits, 2);
    m_log.clear();
    delete sheet;
    EXPECT_EQ(m_log,
              (std::vector<std::string>{"general deleted", "advanced deleted", "third deleted"}))
        << "auto-delete goes in page order, shown or not";
}

TEST_F(WJPropertySheetTest, CommitOnKillCommitsOnEveryLeaveAndARefusalKeepsThePage) {
    CWJPropertySheet sheet("Pages", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    auto* general = new LogPage(kGeneral, "general", m_record, m_log);
    // With this set, the page commits whenever it is left, not just on OK. "advanced" keeps the
    // default.
    general->CommitOnKill(TRUE);
    sheet.AddPage(general);
    sheet.AddPage(new LogPage(kAdvanced, "advanced", m_record, m_log));
    // Starts at a value no page has, so the check below fails if the step that sets it does not
    // run.
    int stayed = -1;
    ScriptedLoops loops({[&](HWND window) { ClickTab(window, 1); },
                         [&](HWND window) { ClickTab(window, 0); },
                         [&](HWND window) {
                             // This is the second time the page is left. The commit is logged and
                             // refused, and the sheet stays on index 0.
                             general->commitOk = FALSE;
                             ClickTab(window, 1);
                             stayed = sheet.GetActiveIndex();
                             general->commitOk = TRUE;
                             Press(window, IDCANCEL);
                         }});
    sheet.DoModal();
    EXPECT_EQ(stayed, 0);
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "general commit"), 2)
        << "each leave of the page commits";
    EXPECT_EQ(m_record.commits, 1) << "the second was refused";
}

TEST_F(WJPropertySheetTest, ACommitThatThrowsLeavesTheSheetOpenAndIsShownOnce) {
    CWJPropertySheet sheet("Pages", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    auto* general = new LogPage(kGeneral, "general", m_record, m_log);
    sheet.AddPage(general);
    bool open = false;
    ScriptedLoops loops({[&](HWND window) {
                             general->throwOnCommit = true;
                             Press(window, IDOK);
                             // Press returns normally although the commit threw, so the sheet's
                             // state can be read right after it.
                             open = ::IsWindow(window) && ::IsWindowVisible(window);
                             // Reset so that OK in the next step is accepted and ends the modal
                             // loop.
                             general->throwOnCommit = false;
                         },
                         [&](HWND window) { Press(window, IDOK); }});
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(open);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(WJPropertySheetTest, SheetFlagsOwnershipAndLookUpByClass) {
    // Every constructor takes the Apply button away; the plain one has a caption of its own.
    CWJPropertySheet plain;
    CWJPropertySheet byId(4126u, nullptr, 0);
    CWJPropertySheet byText("Text", nullptr, 2);
    for (CWJPropertySheet* sheet : {&plain, &byId, &byText})
        EXPECT_TRUE(sheet->m_psh.dwFlags & PSH_NOAPPLYNOW);
    EXPECT_STREQ(plain.m_psh.pszCaption, "No Caption Set");
    EXPECT_FALSE(plain.IsWizard());
    // Two flags are expected: one makes the sheet a wizard, the other gives it a Finish button
    // next to Next.
    plain.SetWizardMode();
    EXPECT_EQ(plain.m_psh.dwFlags & (PSH_WIZARD | PSH_WIZARDHASFINISH),
              PSH_WIZARD | PSH_WIZARDHASFINISH);

    // A sheet without pages.
    EXPECT_TRUE(byText.CommitAllPages());
    EXPECT_TRUE(byText.UpdateDataAllPages(TRUE));
    EXPECT_EQ(byText.FindPageEx(RUNTIME_CLASS(LogPage)), nullptr);

    // FindPageEx takes derived classes; RemovePage deletes only in auto-delete mode.
    LogPage first(kGeneral, "first", m_record, m_log);
    SpecialPage special(kAdvanced, "special", m_record, m_log);
    byText.AddPage(&first);
    byText.AddPage(&special);
    EXPECT_EQ(byText.FindPageEx(RUNTIME_CLASS(LogPage)), &first);
    EXPECT_EQ(byText.FindPageEx(RUNTIME_CLASS(SpecialPage)), &special);
    // A base class matches as well. Both pages are dialogs, so the first in page order is
    // returned.
    EXPECT_EQ(byText.FindPageEx(RUNTIME_CLASS(CDialog)), &first);
    EXPECT_EQ(byText.GetPageEx(1), &special);
    byText.RemovePage(&first);
    EXPECT_EQ(byText.GetPageCount(), 1);
    EXPECT_TRUE(m_log.empty()) << "not in auto-delete mode: the page stays the caller's";
    // The two pages are declared after the sheet and so are destroyed before it. They must leave
    // the sheet while they still exist.
    byText.RemoveAllPages();

    CWJPropertySheet owning("Owning", nullptr, 0);
    owning.SetAutoDeleteMode(TRUE);
    owning.AddPage(new LogPage(kGeneral, "a", m_record, m_log));
    owning.AddPage(new LogPage(kAdvanced, "b", m_record, m_log));
    owning.RemovePage(1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"b deleted"})) << "deleted at once";
    // This page lives on the stack, so the sheet must not delete it just because it is in
    // auto-delete mode.
    owning.RemovePage(&first); // not the sheet's: left alone
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(WJPropertySheetTest, OneDataChangedFlagAndTheCancelStateOfAModalSheet) {
    CWJPropertySheet sheet("Pages", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    auto* general = new LogPage(kGeneral, "general", m_record, m_log);
    auto* advanced = new LogPage(kAdvanced, "advanced", m_record, m_log);
    sheet.AddPage(general);
    sheet.AddPage(advanced);
    // The results are taken inside the modal loop, where the windows exist, and checked once
    // DoModal has returned.
    bool cleared = false, hidden = false, shownAgain = false, untouched = false, oneRow = false;
    ScriptedLoops loops([&](HWND window) {
        // The sheet shows its tabs in one row unless told otherwise; a later test covers the other
        // setting.
        oneRow = !(::GetWindowLongPtrA(Tab(window), GWL_STYLE) & TCS_MULTILINE);
        general->SetModified(TRUE);
        // One page sets the flag and another clears it, which shows that the flag belongs to the
        // sheet and not to each page.
        sheet.SetActivePage(1);
        advanced->SetModified(FALSE);
        cleared = !sheet.DataChanged();

        HWND cancel = ::GetDlgItem(window, IDCANCEL);
        general->CancelToClose();
        hidden = !::IsWindowVisible(cancel) && sheet.CancelDisabled();
        sheet.SetCancelState(TRUE);
        shownAgain = ::IsWindowVisible(cancel) != FALSE;
        // The state it has already: no window is touched.
        ::ShowWindow(cancel, SW_HIDE);
        sheet.SetCancelState(TRUE);
        untouched = !::IsWindowVisible(cancel);
        Press(window, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(oneRow);
    EXPECT_TRUE(cleared) << "FALSE from any page clears the sheet's one flag";
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(untouched);
}

TEST_F(WJPropertySheetTest, MultilineTabsStayWhenAskedBeforeTheWindowIsMade) {
    CWJPropertySheet sheet("Pages", nullptr, 0);
    sheet.SetMultilineTabs(TRUE);
    LogPage general(kGeneral, "general", m_record, m_log);
    sheet.AddPage(&general);
    bool multiline = false;
    ScriptedLoops loops([&](HWND window) {
        multiline = (::GetWindowLongPtrA(Tab(window), GWL_STYLE) & TCS_MULTILINE) != 0;
        Press(window, IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_TRUE(multiline);
}

TEST_F(WJPropertySheetTest, AModelessSheetInADialogShowsAndHidesTheDialogsCancel) {
    // The Cancel button that matters here belongs to this dialog, since the sheet is only a child
    // window inside it.
    CDialog host(kHost);
    ASSERT_TRUE(host.Create(kHost));
    CWJPropertySheet sheet("Inner", nullptr, 0);
    LogPage general(kGeneral, "general", m_record, m_log);
    sheet.AddPage(&general);
    ASSERT_TRUE(sheet.Create(&host, WS_CHILD | WS_VISIBLE));
    HWND cancel = ::GetDlgItem(host, IDCANCEL);
    ASSERT_TRUE(Shown(cancel));
    general.CancelToClose();
    EXPECT_FALSE(Shown(cancel));
    sheet.SetCancelState(TRUE);
    EXPECT_TRUE(Shown(cancel));
    EXPECT_EQ(general.GetSheet(), &sheet);

    // Without a dialog above it nothing happens.
    CWnd plain;
    plain.CreateEx(0, AfxRegisterWndClass(0), "plain", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0);
    CWJPropertySheet lone("Lone", nullptr, 0);
    LogPage other(kAdvanced, "other", m_record, m_log);
    lone.AddPage(&other);
    ASSERT_TRUE(lone.Create(&plain, WS_CHILD | WS_VISIBLE));
    // The parent here is a plain window and not a dialog. The sheet still records the cancel state
    // although no button changes.
    lone.SetCancelState(FALSE);
    EXPECT_TRUE(lone.CancelDisabled());
    // Each sheet's window is destroyed before the parent it sits in; the host dialog is declared
    // first and so goes last.
    lone.DestroyWindow();
    plain.DestroyWindow();
    sheet.DestroyWindow();
}

TEST_F(WJPropertySheetTest, WizardPagesNameTheirSuccessorAndBackPopsTheVisitedIds) {
    CWJPropertySheet sheet("Wizard", nullptr, 0);
    sheet.SetAutoDeleteMode(TRUE);
    sheet.SetWizardMode();
    auto* first = new LogPage(kGeneral, "first", m_record, m_log);
    auto* second = new LogPage(kAdvanced, "second", m_record, m_log);
    auto* third = new LogPage(kThird, "third", m_record, m_log);
    sheet.AddPage(first);
    sheet.AddPage(second);
    sheet.AddPage(third);
    // The successor is named by template id, not by index. Naming the third page skips the second,
    // which therefore never gets a window.
    first->nextPage = kThird;
    first->nextButton = TRUE;
    third->finishButton = TRUE;
    struct Buttons {
        bool back, next, finish;
    };
    auto buttons = [](HWND window) {
        return Buttons{::IsWindowEnabled(::GetDlgItem(window, ID_WIZBACK)) != FALSE,
                       ::IsWindowEnabled(::GetDlgItem(window, ID_WIZNEXT)) != FALSE,
                       ::IsWindowEnabled(::GetDlgItem(window, ID_WIZFINISH)) != FALSE};
    };
    Buttons onFirst{}, onThird{}, afterModified{}, backOnFirst{};
    LogPage* afterBack = nullptr;
    ScriptedLoops loops({[&](HWND) {}, // the buttons posted on activation come in first
                         [&](HWND window) {
                             onFirst = buttons(window);
                             // An empty stack answers with all bits set. The call takes nothing
                             // away and leaves the stack empty for the Back press that follows.
                             EXPECT_EQ(sheet.WizardPopPageID(), 0xFFFFFFFFu);
                             Press(window, ID_WIZBACK); // an empty stack: Back stays
                             EXPECT_EQ(sheet.GetActivePage(), first);
                             // Pushes the first page's id and moves on to the page it names.
                             Press(window, ID_WIZNEXT);
                         },
                         [&](HWND window) {
                             EXPECT_EQ(sheet.GetActivePage(), third);
                             onThird = buttons(window);
                             third->finishButton = FALSE;
                             third->SetModified(TRUE); // sent at once
                             afterModified = buttons(window);
                             // No successor: Next stays and pushes nothing.
                             third->nextButton = TRUE;
                             ::SendMessageA(window, PSM_SETWIZBUTTONS, 0,
                                            PSWIZB_NEXT | PSWIZB_BACK);
                             // Next was enabled by hand just above, so the press does reach the
                             // page, whose successor is still 0.
                             Press(window, ID_WIZNEXT);
                             EXPECT_EQ(sheet.GetActivePage(), third);
                             // The stack holds only the first page's id. Had the refused Next
                             // pushed the third page's, the Back below would not lead to the
                             // first.
                             EXPECT_TRUE(sheet.WizardAllowBack());
                             Press(window, ID_WIZBACK);
                             afterBack = static_cast<LogPage*>(sheet.GetActivePage());
                         },
                         [&](HWND window) {
                             backOnFirst = buttons(window);
                             Press(window, IDCANCEL);
                         }});
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(onFirst.back) << "Back only with a depth";
    EXPECT_TRUE(onFirst.next);
    EXPECT_FALSE(onFirst.finish) << "a disabled Finish when no finish state is named";
    EXPECT_TRUE(onThird.back);
    EXPECT_FALSE(onThird.next);
    EXPECT_TRUE(onThird.finish);
    EXPECT_FALSE(afterModified.finish);
    EXPECT_EQ(afterBack, first) << "Back pops the id pushed by the first page";
    EXPECT_FALSE(backOnFirst.back);
    EXPECT_FALSE(sheet.WizardAllowBack());
    EXPECT_EQ(second->m_hWnd, nullptr);
}

TEST_F(WJPropertySheetTest, TheWizardStackHoldsTheLatestIdFirst) {
    CWJPropertySheet sheet;
    // The ids need no pages behind them: the stack just stores numbers, and the last one pushed
    // comes back first.
    for (UINT id : {10u, 20u, 30u})
        sheet.WizardPushPageID(id);
    EXPECT_EQ(sheet.WizardPopPageID(), 30u);
    EXPECT_EQ(sheet.WizardPopPageID(), 20u);
    EXPECT_TRUE(sheet.WizardAllowBack());
    EXPECT_EQ(sheet.WizardPopPageID(), 10u);
    EXPECT_FALSE(sheet.WizardAllowBack());
    EXPECT_EQ(sheet.WizardPopPageID(), 0xFFFFFFFFu);
}

} // namespace
