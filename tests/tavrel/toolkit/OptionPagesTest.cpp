// The option pages of the base and Unicode libraries, each added to an auto-delete sheet by
// its library's call and driven with scripted steps: what each page shows, what OK writes,
// that Cancel and a page never shown write nothing, the questions of the General page, the
// refusal of the Keyboards page, a read-only hive, and a raster picture of the Unicode
// sheet.

#include "tavrel/OptionPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "support/RegistryFolder.h"
#include "support/TempFolder.h"
#include "tavrel/CodePageConversion.h"
#include "tavrel/KBLayout.h"
#include "tavrel/LogTarget.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/SerialPort.h"
#include "tavrel/SerialPortConfig.h"
#include "tavrel/UnicodeManager.h"
#include "tavrel/support/DialogHost.h"

using namespace dialoghost;

namespace {

// Opened under HKEY_LOCAL_MACHINE by the tests that check what the Keyboards and Miscellaneous
// pages stored. The enabled layouts sit one level lower, in its "Enabled Keyboards" subkey.
constexpr const char* kUnicodeSupport = "Software\\Brevant\\Unicode Support";

// The index counts pages in the order the manager adds them: 0 is General, 1 Keyboards, 2
// Miscellaneous. A step has to call this before PageOf, which is used here to get at the page that
// is active.
void ShowPage(HWND sheet, int index) {
    SheetOf(sheet)->SetActivePage(index);
}
void SetText(HWND page, int id, const char* text) {
    ::SetWindowTextA(::GetDlgItem(page, id), text);
}

// Base fixture. Message boxes go to a recording handler instead of the screen, and each sheet runs
// through RunSheet with a list of steps. Steps copy what they see into locals of the test, because
// the windows are gone once DoModal returns; the expectations on those locals follow afterwards.
class OptionPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this, so it must not outlive the fixture object; the one it
        // replaces is kept in m_before and put back in TearDown.
        m_before = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_boxes.push_back(request.text);
            if (m_answers.empty())
                return IDOK;
            // Answers are used up from the front, one for each box. With {IDNO, IDNO} the first
            // two boxes get No and a third would get IDOK, the answer given whenever the list is
            // empty.
            int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_before); }

    // Runs a modal auto-delete sheet over the pages add puts in it.
    INT_PTR RunSheet(const std::function<void(CWJPropertySheet&)>& add,
                     std::vector<ScriptedLoops::Step> steps, BOOL* changed = nullptr) {
        // The sheet object lives on this stack frame, so anything a test wants from it after the
        // loop must be read before returning; that is why DataChanged is fetched here and not by
        // the caller.
        CWJPropertySheet sheet("Options", nullptr, 0);
        sheet.SetAutoDeleteMode(TRUE);
        add(sheet);
        // The script has to be in place before DoModal, which returns only when a step has closed
        // the sheet. Each list of steps therefore ends with a Press of IDOK or IDCANCEL that the
        // sheet accepts; where OK is meant to be refused, another press follows it.
        ScriptedLoops loops(std::move(steps));
        INT_PTR result = sheet.DoModal();
        // Optional output: most callers leave changed null and look only at the button that ended
        // the sheet.
        if (changed)
            *changed = sheet.DataChanged();
        return result;
    }

    RegistryFolder m_registry;
    // Texts of the boxes in the order they came up. Google Test builds a new fixture object for
    // each test, so this list and m_answers start empty every time.
    std::vector<std::string> m_boxes;
    std::vector<int> m_answers;
    MessageBoxHandler m_before;
};

// ---- Code page

constexpr int kCodePageList = 1005;

// A global because EnumSystemCodePagesA takes a plain function pointer and hands it no context
// argument, so a capturing lambda cannot be used. The test clears it before enumerating.
std::vector<int> g_installed;
BOOL CollectInstalled(LPSTR text) {
    // Code pages arrive as decimal text, "1252" for example, and are kept as numbers to compare
    // with the list's item data. Returning TRUE keeps the enumeration going; FALSE would end it
    // after this entry.
    g_installed.push_back(std::atoi(text));
    return TRUE;
}

// The expected rows come from the same system enumeration and from the cconv table, not from a
// fixed list, so the test holds on machines with other code pages installed. The page starts at
// 437 and the step picks 1251, so both loading and committing are seen.
TEST_F(OptionPagesTest, TheCodePageListHoldsTheInstalledPagesThenTheLibrarysOwn) {
    g_installed.clear();
    ASSERT_TRUE(EnumSystemCodePagesA(CollectInstalled, CP_INSTALLED));
    int codePage = 437;
    std::vector<std::string> names;
    std::vector<int> numbers;
    int selected = -1;
    BOOL changed = FALSE;
    EXPECT_EQ(
        RunSheet([&](CWJPropertySheet& sheet) { AddCodePagePropertyPage(sheet, &codePage, 0); },
                 {[&](HWND sheet) {
                     HWND page = PageOf(sheet);
                     HWND list = ::GetDlgItem(page, kCodePageList);
                     names = Entries(page, kCodePageList, false);
                     for (size_t i = 0; i < names.size(); ++i)
                         numbers.push_back(static_cast<int>(
                             ::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
                     // LB_GETCURSEL gives -1 when no row is selected. That case is kept as -1
                     // instead of being used as an index into numbers.
                     int at = static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
                     selected = at < 0 ? -1 : numbers[static_cast<size_t>(at)];
                     // The row is looked up by the name of 1251, since its position depends on
                     // what is installed.
                     Choose(page, kCodePageList,
                            Find(page, kCodePageList, GetCodePageName(1251), false), false);
                     Press(sheet, IDOK);
                 }},
                 &changed),
        IDOK);
    // An ASSERT because the two loops below index names and numbers up to this size; a shorter
    // list must end the test here. The 2 stands for the library's own entries after the installed
    // ones.
    ASSERT_EQ(names.size(), g_installed.size() + 2);
    for (size_t i = 0; i < g_installed.size(); ++i) {
        EXPECT_EQ(numbers[i], g_installed[i]);
        EXPECT_EQ(names[i], std::string(GetCodePageName(static_cast<UINT>(g_installed[i]))));
    }
    // Row n + i is expected to hold entry i of the library's table, n being the number of
    // installed pages. With 30 installed, entries 0 and 1 would be rows 30 and 31.
    for (int i = 0; i < cconvGetCPCount(); ++i) {
        EXPECT_EQ(numbers[g_installed.size() + static_cast<size_t>(i)], cconvGetCodePage(i));
        EXPECT_EQ(names[g_installed.size() + static_cast<size_t>(i)],
                  std::string(cconvGetCPName(i)));
    }
    EXPECT_EQ(selected, 437);
    EXPECT_EQ(codePage, 1251);
    EXPECT_TRUE(changed);
}

// The number 12345 is in no row, so the selection falls back to the ANSI page and follows it: 1252
// in the first case, 1251 in the second. CP_PSEUDO_UTF8 is one of the listed pages, so it is
// selected itself although the ANSI page is 1252.
TEST_F(OptionPagesTest, ACodePageNotListedSelectsTheAnsiPageAndCancelWritesNothing) {
    struct Case {
        int codePage;
        UINT ansi;
        int selected;
    };
    const Case cases[] = {
        {12345, 1252, 1252}, {12345, 1251, 1251}, {CP_PSEUDO_UTF8, 1252, CP_PSEUDO_UTF8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SetAnsiCodePage(c.ansi));
        // A copy for each case, because the page gets a pointer to it and the table is const.
        // After Cancel it must still equal the case's value, even though the list showed another
        // page as selected.
        int codePage = c.codePage;
        int selected = -1;
        EXPECT_EQ(RunSheet([&](CWJPropertySheet& s) { AddCodePagePropertyPage(s, &codePage, 0); },
                           {[&](HWND sheet) {
                               HWND list = ::GetDlgItem(PageOf(sheet), kCodePageList);
                               LRESULT at = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
                               selected = static_cast<int>(::SendMessageA(
                                   list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
                               Press(sheet, IDCANCEL);
                           }}),
                  IDCANCEL);
        EXPECT_EQ(selected, c.selected) << c.codePage << " " << c.ansi;
        EXPECT_EQ(codePage, c.codePage);
    }
    // The ANSI code page is a host setting that outlasts the loop, so it goes back to 1252 for the
    // tests that follow.
    SetAnsiCodePage(1252);
}

// ---- Logging

constexpr int kEnabledBox = 1013;
constexpr int kDaysEdit = 1058;

TEST_F(OptionPagesTest, LoggingShowsTheSevenLevelBitsAndWritesOnlyThem) {
    int enabled = 0;
    // The low byte 0x45 has bits 0, 2 and 6 set, so boxes 1014, 1016 and 1020 start checked. The
    // upper half is there to show what OK does with bits that have no box; it needs an unsigned
    // long of 64 bits.
    unsigned long mask = 0xFFFFFFFF00000045ul; // Debug, Information, Critical Error and more
    int days = 5;
    std::vector<bool> shown, levelsEnabledBefore, levelsEnabledAfter;
    bool enabledBoxEnabled = false;
    EXPECT_EQ(
        RunSheet(
            [&](CWJPropertySheet& s) { CLogTarget::AddPropertyPage(s, 0, &enabled, &mask, &days); },
            {[&](HWND sheet) {
                HWND page = PageOf(sheet);
                // Runs from the enabled box itself, so shown has eight flags: the first for
                // logging as a whole, the other seven for the levels.
                for (int id = 1013; id <= 1020; ++id)
                    shown.push_back(Checked(page, id));
                enabledBoxEnabled = Enabled(page, kEnabledBox);
                for (int id = 1014; id <= 1020; ++id)
                    levelsEnabledBefore.push_back(Enabled(page, id));
                // Logging starts switched off, which leaves the level boxes disabled though they
                // still show their bits. Checking this box enables them, and it has to come before
                // the presses on 1015 and 1020.
                Press(page, kEnabledBox);
                for (int id = 1014; id <= 1020; ++id)
                    levelsEnabledAfter.push_back(Enabled(page, id));
                Press(page, 1015); // Trace on
                Press(page, 1020); // Critical Error off
                SetText(page, kDaysEdit, "9");
                EXPECT_EQ(ItemText(page, kDaysEdit), "9");
                Press(sheet, IDOK);
            }}),
        IDOK);
    EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false, false, false, true}));
    EXPECT_TRUE(enabledBoxEnabled);
    EXPECT_EQ(levelsEnabledBefore, std::vector<bool>(7, false));
    EXPECT_EQ(levelsEnabledAfter, std::vector<bool>(7, true));
    EXPECT_EQ(enabled, 1);
    // Starting from 0x45, Trace adds 0x02 and gives 0x47, then clearing Critical Error takes away
    // 0x40 and leaves 0x07. The upper bits are gone as well: the mask is written from the seven
    // boxes alone.
    EXPECT_EQ(mask, 0x07ul);
    EXPECT_EQ(days, 9);
}

// With a null flag pointer the page has nowhere to store an on/off choice. It shows logging as on,
// disables that box and leaves the level boxes open to change.
TEST_F(OptionPagesTest, LoggingWithoutAFlagShowsEnabledFixedAndWritesNoFlag) {
    unsigned long mask = 0x10;
    int days = 3;
    // Each flag starts as the opposite of what is expected, so a step that did not run would fail
    // the checks instead of passing them.
    bool checked = false, enabledBoxEnabled = true, levelEnabled = false;
    EXPECT_EQ(
        RunSheet(
            [&](CWJPropertySheet& s) { CLogTarget::AddPropertyPage(s, 0, nullptr, &mask, &days); },
            {[&](HWND sheet) {
                HWND page = PageOf(sheet);
                checked = Checked(page, kEnabledBox);
                enabledBoxEnabled = Enabled(page, kEnabledBox);
                levelEnabled = Enabled(page, 1018);
                // Makes a real change first; otherwise the unchanged mask after Cancel would prove
                // nothing.
                Press(page, 1014);
                Press(sheet, IDCANCEL);
            }}),
        IDCANCEL);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(enabledBoxEnabled);
    EXPECT_TRUE(levelEnabled);
    EXPECT_EQ(mask, 0x10ul) << "Cancel writes nothing";
    EXPECT_EQ(days, 3);

    // The same press, this time with OK: bit 0 joins the 0x10 that the cancelled run left alone,
    // giving 0x11.
    EXPECT_EQ(
        RunSheet(
            [&](CWJPropertySheet& s) { CLogTarget::AddPropertyPage(s, 0, nullptr, &mask, &days); },
            {[&](HWND sheet) {
                Press(PageOf(sheet), 1014);
                Press(sheet, IDOK);
            }}),
        IDOK);
    EXPECT_EQ(mask, 0x11ul);
}

// ---- Serial port

constexpr int kPortBox = 1006;
constexpr int kBaudBox = 1007;

// Every value is loaded, shown, changed and committed in one run. The port and the rate are picked
// in combo boxes, the other four through radio buttons, where pressing one of a group replaces the
// earlier choice.
TEST_F(OptionPagesTest, SerialWithAllPortsLoadsAndCommitsAllSixValues) {
    CSerialPortConfig config;
    // The arguments are port, rate, parity, data bits, stop bits and flow control. The last four
    // are stored as codes or counts: parity 2 is even, and stop bits 1 means one and a half, not
    // one.
    config.SetData(3, 115200, 2, 8, 1, eFlowControlSoftware);
    std::vector<std::string> ports;
    std::string port, baud;
    std::vector<bool> buttons;
    EXPECT_EQ(RunSheet([&](CWJPropertySheet& s) { config.AddPropertyPages(s, 0, TRUE); },
                       {[&](HWND sheet) {
                           HWND page = PageOf(sheet);
                           ports = Entries(page, kPortBox, true);
                           port = ItemText(page, kPortBox);
                           baud = ItemText(page, kBaudBox);
                           // One button from each group, matching the data loaded above: 1011 for
                           // 8 data bits, 1014 for software flow control, 1019 for even parity and
                           // 1026 for 1.5 stop bits.
                           for (int id : {1011, 1014, 1019, 1026})
                               buttons.push_back(Checked(page, id));
                           Choose(page, kPortBox, Find(page, kPortBox, "COM07", true), true);
                           Choose(page, kBaudBox, Find(page, kBaudBox, "9600", true), true);
                           // Again one button from each group: 1008 gives 5 data bits, 1012 no
                           // flow control, 1021 parity 4 and 1027 stop bits 2. All four differ
                           // from the loaded values, so a group that was not committed would show
                           // up below.
                           for (int id : {1008, 1012, 1021, 1027})
                               Press(page, id);
                           Press(sheet, IDOK);
                       }}),
              IDOK);
    // With TRUE as the last argument of AddPropertyPages the box holds COM01 to COM99 whatever the
    // machine has. The numbers are padded to two digits, which is why port 7 is looked up as
    // "COM07".
    ASSERT_EQ(ports.size(), 99u);
    EXPECT_EQ(ports.front(), "COM01");
    EXPECT_EQ(ports.back(), "COM99");
    EXPECT_EQ(port, "COM03");
    EXPECT_EQ(baud, "115200");
    EXPECT_EQ(buttons, std::vector<bool>(4, true)) << "8 bits, software, even, 1.5";
    EXPECT_EQ(config.GetPortNumber(), 7);
    EXPECT_EQ(config.GetBaudRate(), 9600);
    EXPECT_EQ(config.GetDataBits(), 5);
    EXPECT_EQ(config.GetFlowControl(), eFlowControlNone);
    EXPECT_EQ(config.GetParity(), 4);
    EXPECT_EQ(config.GetStopBits(), 2);
}

// Port 150 is not among the two in the map, so no port is selected and OK commits 0 in its place.
// The rate 14400 is missing from its list too, but it is kept as text in the box and comes back
// unchanged.
TEST_F(OptionPagesTest, SerialListsTheMachinesPortsAndAnUnlistedPortCommitsPortZero) {
    std::map<int, std::string> comMap = {{3, "/dev/null"}, {12, "/dev/null"}};
    // The host is given the address of a local map, so it must be told to forget it, with nullptr,
    // before this test returns. That is done right after the sheet closes, ahead of the
    // expectations.
    SetComPortMap(&comMap);
    CSerialPortConfig config;
    config.SetData(150, 14400, 0, 7, 0, eFlowControlHardware);
    std::vector<std::string> ports;
    std::string baud;
    EXPECT_EQ(RunSheet([&](CWJPropertySheet& s) { config.AddPropertyPages(s, 0, FALSE); },
                       {[&](HWND sheet) {
                           HWND page = PageOf(sheet);
                           ports = Entries(page, kPortBox, true);
                           baud = ItemText(page, kBaudBox);
                           Press(sheet, IDOK);
                       }}),
              IDOK);
    SetComPortMap(nullptr);
    EXPECT_EQ(ports, (std::vector<std::string>{"COM03", "COM12"}));
    EXPECT_EQ(baud, "14400") << "an unlisted rate is shown as it is";
    EXPECT_EQ(config.GetPortNumber(), 0);
    EXPECT_EQ(config.GetBaudRate(), 14400);
    EXPECT_EQ(config.GetDataBits(), 7);
    EXPECT_EQ(config.GetFlowControl(), eFlowControlHardware);
}

// ---- The Unicode pages

constexpr int kChooseFont = 1011;
constexpr int kStandard = 1013;
constexpr int kBidirectional = 1008;
constexpr int kWindowsComplex = 1010;
constexpr int kUnderline = 1012;
constexpr int kExtraLineHeight = 1009;
// Same number as kExtraLineHeight, as kDefaultBox is the same as kStandard. These two belong to
// the Keyboards page, the others to General, so an id means something only together with the right
// page handle.
constexpr int kKeyboardList = 1009;
constexpr int kDefaultBox = 1013;

// Adds the Unicode manager and two known keyboard layouts to the base fixture. The manager belongs
// to the process, not to the fixture: its settings carry over from one test to the next, so tests
// set what they depend on or compare with values read beforehand.
class UnicodePagesTest : public OptionPagesTest {
protected:
    void SetUp() override {
        OptionPagesTest::SetUp();
        // Set before Initialise, so the manager meets these layouts and not those of the machine.
        // The second argument makes the first layout the current one.
        SetKeyboardLayouts({Layout(0x04090409), Layout(0x040C040C)}, Layout(0x04090409));
        m_manager = CUnicodeManager::Initialise(0);
    }
    static HKL Layout(UINT_PTR value) { return reinterpret_cast<HKL>(value); }
    INT_PTR RunUnicodeSheet(std::vector<ScriptedLoops::Step> steps, BOOL* changed = nullptr) {
        return RunSheet([&](CWJPropertySheet& s) { m_manager->AddPropertyPages(s); },
                        std::move(steps), changed);
    }

    CUnicodeManager* m_manager = nullptr;
};

// The three radio buttons stand for two settings of the manager. Standard switches both off and
// takes underline select with them, Bidirectional sets the first, and the Windows option sets the
// second after a question that is answered Yes here.
TEST_F(UnicodePagesTest, GeneralShowsTheManagersSettingsAndCommitsEachChoice) {
    struct Case {
        int button;
        std::vector<int> answers;
        int bidi, complex, underline;
    };
    const Case cases[] = {
        {kStandard, {}, 0, 0, 0},
        {kBidirectional, {}, 1, 0, 1},
        {kWindowsComplex, {IDYES}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        // Set anew for every case, since OK in the case before has stored its own choice. This
        // start gives the expected picture each time: Bidirectional and underline checked, the
        // other three clear.
        m_manager->SetBIDIEnabled(1);
        m_manager->SetWindowsComplexLanguageHandling(0);
        m_manager->SetUnderlineSelectEnabled(1);
        m_manager->SetExtraLineHeight(0);
        m_answers = c.answers;
        std::vector<bool> shown;
        EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                      HWND page = PageOf(sheet);
                      for (int id : {kStandard, kBidirectional, kWindowsComplex, kUnderline,
                                     kExtraLineHeight})
                          shown.push_back(Checked(page, id));
                      Press(page, c.button);
                      // Turns the extra line height on whichever radio button was pressed, so the
                      // value 1 below shows that it is committed independently of them.
                      Press(page, kExtraLineHeight);
                      Press(sheet, IDOK);
                  }}),
                  IDOK);
        EXPECT_EQ(shown, (std::vector<bool>{false, true, false, true, false}));
        EXPECT_EQ(m_manager->IsBIDIEnabled(0), c.bidi) << c.button;
        EXPECT_EQ(m_manager->WindowsComplexLanguageHandlingEnabled(), c.complex) << c.button;
        EXPECT_EQ(m_manager->IsUnderlineSelectEnabled(), c.underline) << c.button;
        EXPECT_EQ(m_manager->ExtraLineHeight(), 1) << c.button;
    }
}

// Tab goes through the General page, its radio buttons one stop, on to OK and Cancel, and
// Shift+Tab back the same way.
TEST_F(UnicodePagesTest, TabGoesThroughTheGeneralPageToTheSheetsButtons) {
    // Bidirectional is made the checked radio button, and it is the one that Tab is expected to
    // reach. Standard, in the same group, does not appear in the walk at all.
    m_manager->SetBIDIEnabled(1);
    m_manager->SetWindowsComplexLanguageHandling(0);
    std::vector<int> reached;
    // Builds a step that presses Tab. The key is only posted, so the focus moves after the step
    // has returned; the next step fills in where it went. Each step thus completes the entry of
    // the one before and then adds a 0 for its own key.
    auto tab = [&](bool shift) {
        return [&reached, shift](HWND) {
            // On the first press reached is still empty and there is nothing to complete. Later
            // the placeholder at the end is replaced by the id of the control that has the focus
            // now.
            if (HWND focus = ::GetFocus(); focus && !reached.empty())
                reached.back() = static_cast<int>(::GetWindowLongPtrA(focus, GWLP_ID));
            // WM_KEYDOWN carries no Shift state of its own, so the key state is set before the
            // message is posted. 0x8000 is the high bit that means the key is down.
            SetKeyState(VK_SHIFT, shift ? static_cast<SHORT>(0x8000) : 0);
            reached.push_back(0);
            ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        };
    };
    std::vector<ScriptedLoops::Step> steps{[&](HWND sheet) {
        ::SetFocus(::GetDlgItem(PageOf(sheet), kChooseFont));
        tab(false)(sheet);
    }};
    // The opening step already pressed Tab once, so four more make five forward: from Choose Font
    // to Cancel. Five backward presses then lead to Choose Font again, ten entries in all.
    for (int i = 0; i < 4; ++i)
        steps.push_back(tab(false));
    for (int i = 0; i < 5; ++i)
        steps.push_back(tab(true));
    steps.push_back([&](HWND sheet) {
        // The last press has no following Tab step to record it, so this one does. It also lets go
        // of Shift, which would otherwise stay down for whatever runs next.
        reached.back() = static_cast<int>(::GetWindowLongPtrA(::GetFocus(), GWLP_ID));
        SetKeyState(VK_SHIFT, 0);
        Press(sheet, IDCANCEL);
    });
    EXPECT_EQ(RunUnicodeSheet(std::move(steps)), IDCANCEL);
    EXPECT_EQ(reached,
              (std::vector<int>{kBidirectional, kUnderline, kExtraLineHeight, IDOK, IDCANCEL, IDOK,
                                kExtraLineHeight, kUnderline, kBidirectional, kChooseFont}));
}

TEST_F(UnicodePagesTest, NoToEitherQuestionPutsTheChoiceBack) {
    m_manager->SetBIDIEnabled(0);
    m_manager->SetWindowsComplexLanguageHandling(0);
    m_manager->SetUnderlineSelectEnabled(0);
    // One No for each question, used in the order of the presses: first for the Windows option,
    // then for clearing underline select.
    m_answers = {IDNO, IDNO};
    std::vector<bool> afterComplex, afterUnderline;
    BOOL changed = TRUE;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                                  HWND page = PageOf(sheet);
                                  Press(page, kWindowsComplex);
                                  for (int id : {kStandard, kWindowsComplex, kUnderline})
                                      afterComplex.push_back(Checked(page, id));
                                  Press(page, kBidirectional); // underline goes on with it
                                  Press(page, kUnderline);     // cleared: asked, No
                                  afterUnderline.push_back(Checked(page, kUnderline));
                                  Press(sheet, IDCANCEL);
                              }},
                              &changed),
              IDCANCEL);
    // The count is asserted because both entries are indexed next. It also shows that choosing
    // Bidirectional asked nothing.
    ASSERT_EQ(m_boxes.size(), 2u);
    // A search backwards from position 0 can only match at the start, so this compares the
    // beginning of the text and leaves the rest of the message open.
    EXPECT_EQ(m_boxes[0].rfind("Only enable if running on Windows XP", 0), 0u);
    EXPECT_EQ(m_boxes[1].rfind("Underline select prevents scrambling", 0), 0u);
    EXPECT_EQ(afterComplex, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(afterUnderline, std::vector<bool>{true});
    EXPECT_EQ(m_manager->WindowsComplexLanguageHandlingEnabled(), 0);
}

// Goes through three steps in two nested modal loops: the sheet opens the font dialog, the dialog
// picks a font and closes, and the sheet is looked at again before OK. Only OK brings the new font
// to the manager.
TEST_F(UnicodePagesTest, ChooseFontMarksThePageModifiedAndOkStoresTheFont) {
    CFontDescriptor font;
    // A known start with one font, so that the single "Liberation Mono" at the end must have taken
    // the place of "Arial" and not been added to it.
    font.SetSize(15);
    font.AddFont("Arial");
    m_manager->SetControlsFontDescriptor(font);
    BOOL changedBeforeOk = FALSE;
    EXPECT_EQ(
        RunUnicodeSheet({[](HWND sheet) { PressLater(PageOf(sheet), kChooseFont); },
                         [](HWND dialog) {
                             HWND list = ::GetDlgItem(dialog, 1006);
                             // A start index of -1 searches the list from the top. Setting the
                             // selection by message sends the dialog no notification, so
                             // LBN_SELCHANGE is sent by hand after it, as a click would have done.
                             LRESULT at =
                                 ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>("Liberation Mono"));
                             ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
                             ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1006, LBN_SELCHANGE),
                                            reinterpret_cast<LPARAM>(list));
                             PressLater(dialog, IDOK);
                         },
                         [&](HWND sheet) {
                             // Read while the sheet is still open, to show that the font dialog
                             // alone marked the page as modified. The cast is needed because
                             // DataChanged belongs to CWJPropertySheet.
                             changedBeforeOk =
                                 DYNAMIC_DOWNCAST(CWJPropertySheet, SheetOf(sheet))->DataChanged();
                             Press(sheet, IDOK);
                         }}),
        IDOK);
    EXPECT_TRUE(changedBeforeOk);
    CFontDescriptor stored;
    m_manager->GetControlsFontDescriptor(stored);
    EXPECT_EQ(stored.GetCount(), 1);
    EXPECT_STREQ(stored.GetFont(0), "Liberation Mono");
}

TEST_F(UnicodePagesTest, KeyboardsListsTheLayoutsRefillsTheDefaultsAndWritesTheDefaultLocale) {
    std::vector<std::string> names;
    for (int i = 0; i < m_manager->GetKeyboardCount(); ++i)
        names.emplace_back(m_manager->GetKeyboard(i)->GetName());
    // Keyboard 2 is switched off next and names[2] is used later, so at least three are needed.
    // The manager offers more keyboards than the two layouts set in the fixture.
    ASSERT_GE(names.size(), 3u);
    // One layout is disabled before the sheet opens, so the list has an unchecked row to show and
    // the default box has a name to leave out.
    m_manager->GetKeyboard(2)->SetEnabled(0);
    const int activeBefore = m_manager->GetActiveKeyboard();
    const WORD french = m_manager->GetKeyboard(1)->GetLanguage();

    std::vector<std::string> listed, defaultsBefore, defaultsAfter;
    std::vector<int> checks;
    std::string chosen;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  ShowPage(sheet, 1);
                  HWND page = PageOf(sheet);
                  // The check marks are read through the CCheckListBox object that the page itself
                  // attached to the window. FromHandlePermanent finds that object and, unlike
                  // FromHandle, makes no temporary one.
                  auto* list = DYNAMIC_DOWNCAST(
                      CCheckListBox, CWnd::FromHandlePermanent(::GetDlgItem(page, kKeyboardList)));
                  ASSERT_NE(list, nullptr);
                  listed = Entries(page, kKeyboardList, false);
                  for (int i = 0; i < list->GetCount(); ++i)
                      checks.push_back(list->GetCheck(i));
                  defaultsBefore = Entries(page, kDefaultBox, true);
                  // The user clears every layout but the first two...
                  for (int i = 0; i < list->GetCount(); ++i)
                      list->SetCheck(i, i < 2);
                  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(kKeyboardList, CLBN_CHKCHANGE),
                                 reinterpret_cast<LPARAM>(list->m_hWnd));
                  // SetCheck does not tell the parent window, so the refill of the default box is
                  // brought about by the CLBN_CHKCHANGE sent just before.
                  defaultsAfter = Entries(page, kDefaultBox, true);
                  chosen = ItemText(page, kDefaultBox);
                  // ...and makes the second the default.
                  Choose(page, kDefaultBox, 1, true);
                  Press(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(listed, names);
    ASSERT_EQ(checks.size(), names.size());
    EXPECT_EQ(checks[2], 0);
    EXPECT_EQ(checks[0], 1);
    EXPECT_EQ(std::count(defaultsBefore.begin(), defaultsBefore.end(), names[2]), 0);
    EXPECT_EQ(defaultsAfter, (std::vector<std::string>{names[0], names[1]}));
    EXPECT_EQ(chosen, names[0]) << "the first enabled layout while no default is named";

    // Exactly the first two are enabled after OK. Keyboard 2 was off already; any further ones
    // were switched off by the step.
    for (int i = 0; i < m_manager->GetKeyboardCount(); ++i)
        EXPECT_EQ(m_manager->GetKeyboard(i)->IsEnabled(), i < 2 ? 1 : 0) << i;
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kUnicodeSupport));
    int locale = 0;
    ASSERT_TRUE(key.GetValue("Default Locale", locale));
    // The default is stored as the language id of the chosen keyboard, not as its name or its row.
    EXPECT_EQ(locale, french);
    CRegistryKey enabledKeyboards;
    // Opened relative to the key above. Its values are named after the keyboards, with 1 for an
    // enabled one.
    ASSERT_TRUE(enabledKeyboards.Open(key, "Enabled Keyboards"));
    int frenchEnabled = 0;
    EXPECT_TRUE(enabledKeyboards.GetValue(names[1].c_str(), frenchEnabled));
    EXPECT_EQ(frenchEnabled, 1);
    EXPECT_EQ(m_manager->GetActiveKeyboard(), activeBefore) << "the keyboard before is back";
    EXPECT_EQ(m_manager->KeyboardSwitchingEnabled(), 0);

    // Opened again, the page names the keyboard of "Default Locale".
    std::string shownDefault;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  ShowPage(sheet, 1);
                  shownDefault = ItemText(PageOf(sheet), kDefaultBox);
                  Press(sheet, IDCANCEL);
              }}),
              IDCANCEL);
    EXPECT_EQ(shownDefault, names[1]);
    EXPECT_EQ(m_manager->GetActiveKeyboard(), activeBefore);
}

TEST_F(UnicodePagesTest, NoLayoutCheckedIsRefusedAndTheSheetStaysOpen) {
    // The manager is the process's: compare with what it held before, not with a fresh one.
    std::vector<int> enabledBefore;
    for (int i = 0; i < m_manager->GetKeyboardCount(); ++i)
        enabledBefore.push_back(m_manager->GetKeyboard(i)->IsEnabled());
    bool open = false;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  ShowPage(sheet, 1);
                  HWND page = PageOf(sheet);
                  auto* list = DYNAMIC_DOWNCAST(
                      CCheckListBox, CWnd::FromHandlePermanent(::GetDlgItem(page, kKeyboardList)));
                  // The checks are cleared without a CLBN_CHKCHANGE, so the refusal has to come
                  // from looking at the list when OK is pressed.
                  for (int i = 0; i < list->GetCount(); ++i)
                      list->SetCheck(i, 0);
                  Press(sheet, IDOK);
                  // An accepted OK would have closed the sheet, so being visible here means it was
                  // refused. The Cancel that follows is what ends the modal loop.
                  open = ::IsWindowVisible(sheet) != FALSE;
                  Press(sheet, IDCANCEL);
              }}),
              IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_EQ(m_boxes,
              std::vector<std::string>{"You must have at least one keyboard layout enabled!"});
    for (int i = 0; i < m_manager->GetKeyboardCount(); ++i)
        EXPECT_EQ(m_manager->GetKeyboard(i)->IsEnabled(), enabledBefore[i]) << i;
}

constexpr int kUseSeconds = 1014;
constexpr int kLines = 1015;
constexpr int kSeconds = 1016;
constexpr int kCharacters = 1017;

// Without stored values the page shows 3 lines, 10 seconds and 15 characters. Lines and Seconds
// are disabled until the seconds option is checked, while Characters can be edited throughout. OK
// then writes all four values, including those left at their defaults.
TEST_F(UnicodePagesTest, MiscellaneousShowsTheDefaultsAndWritesFourDwords) {
    std::vector<std::string> texts;
    std::vector<bool> enabledBefore, enabledAfter;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  ShowPage(sheet, 2);
                  HWND page = PageOf(sheet);
                  for (int id : {kLines, kSeconds, kCharacters}) {
                      texts.push_back(ItemText(page, id));
                      enabledBefore.push_back(Enabled(page, id));
                  }
                  Press(page, kUseSeconds);
                  for (int id : {kLines, kSeconds, kCharacters})
                      enabledAfter.push_back(Enabled(page, id));
                  SetText(page, kLines, "4");
                  Press(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "10", "15"}));
    EXPECT_EQ(enabledBefore, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(enabledAfter, (std::vector<bool>{true, true, true}));
    HKEY key = nullptr;
    // Read with the plain registry functions because the type matters here as well: each value has
    // to be a REG_DWORD.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUnicodeSupport, 0, KEY_READ, &key), ERROR_SUCCESS);
    const std::pair<const char*, DWORD> expected[] = {
        {"Use Seconds Per Line", 1}, {"Lines", 4}, {"Seconds", 10}, {"Characters Per Line", 15}};
    for (const auto& [name, value] : expected) {
        // The size is both input and output of RegQueryValueExA, so it is set again for every
        // value.
        DWORD type = 0, data = 0, size = sizeof data;
        ASSERT_EQ(
            RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size),
            ERROR_SUCCESS)
            << name;
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
        EXPECT_EQ(data, value) << name;
    }
    RegCloseKey(key);
}

// Typing a new Characters Per Line goes through texts that are no number (empty, too long):
// nothing interrupts the typing; OK refuses such a text once, and the page stays.
TEST_F(UnicodePagesTest, MiscellaneousChecksItsNumbersOnlyOnOk) {
    std::vector<std::string> whileTyping;
    bool stayed = false;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  ShowPage(sheet, 2);
                  HWND edit = ::GetDlgItem(PageOf(sheet), kCharacters);
                  // Sends each character to the edit control on its own, so the page gets every
                  // change of the text, not just the final one. "\b" works as Backspace.
                  auto type = [&](const std::string& keys) {
                      ::SetFocus(edit);
                      for (char c : keys)
                          ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 0);
                  };
                  ::SendMessageA(edit, EM_SETSEL, 2, 2);
                  // The caret stands behind the two digits of "15", so two Backspaces empty the
                  // field before the nines go in. Their number is too large for a 32-bit int.
                  type("\b\b99999999999");
                  // Copied before OK is pressed, since m_boxes goes on to collect the refusal.
                  whileTyping = m_boxes;
                  Press(sheet, IDOK);
                  stayed = ::IsWindowVisible(sheet) != FALSE;
                  ::SendMessageA(edit, EM_SETSEL, 0, -1);
                  // The whole text was selected just before, so these digits replace the nines and
                  // are not added to them.
                  type("42");
                  Press(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(whileTyping, std::vector<std::string>{});
    EXPECT_TRUE(stayed);
    // One box for the whole run: the first OK raised it, and the second, with 42 in the field,
    // raised none.
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Please enter an integer."});
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kUnicodeSupport));
    int value = 0;
    EXPECT_TRUE(key.GetValue("Characters Per Line", value));
    EXPECT_EQ(value, 42);
}

TEST_F(UnicodePagesTest, AReadOnlyHiveShowsTheDefaultsAndRefusesTheCommit) {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kUnicodeSupport);
    key.SetValue("Lines", "seven"); // not a REG_DWORD: the default
    // A valid value that differs from the default of 10. As 10 is still expected, the defaults
    // must come from the failed opening of the key and not merely from the wrong type of "Lines".
    key.SetValue("Seconds", 20);
    key.Close();
    // Switched only after the values are written and the key is closed. It is switched back as
    // soon as the sheet is gone, ahead of the expectations, so that later tests can write.
    SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, TRUE);
    std::vector<std::string> texts;
    bool open = false;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  ShowPage(sheet, 2);
                  HWND page = PageOf(sheet);
                  for (int id : {kLines, kSeconds, kCharacters})
                      texts.push_back(ItemText(page, id));
                  Press(sheet, IDOK);
                  open = ::IsWindowVisible(sheet) != FALSE;
                  // The refused OK leaves the sheet open, so Cancel is needed to end the loop.
                  Press(sheet, IDCANCEL);
              }}),
              IDCANCEL);
    SetRegistryHiveReadOnly(HKEY_LOCAL_MACHINE, FALSE);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "10", "15"}))
        << "a hive that cannot be opened for writing gives the defaults";
    EXPECT_TRUE(open);
    EXPECT_FALSE(m_boxes.empty()) << "the registry's exception is shown";
}

// OK is pressed with General still in front, so the other two pages have not been opened. The
// order of the class names is also what the page numbers given to ShowPage in the other tests rely
// on.
TEST_F(UnicodePagesTest, TheManagerAddsThreePagesInOrderAndAPageNeverShownWritesNothing) {
    std::vector<std::string> classes;
    EXPECT_EQ(RunUnicodeSheet({[&](HWND sheet) {
                  CPropertySheet* object = SheetOf(sheet);
                  for (int i = 0; i < object->GetPageCount(); ++i)
                      classes.emplace_back(object->GetPage(i)->GetRuntimeClass()->m_lpszClassName);
                  Press(sheet, IDOK);
              }}),
              IDOK);
    EXPECT_EQ(classes, (std::vector<std::string>{"PPage_Unicode_General", "PPage_Unicode_Languages",
                                                 "PPage_Miscellaneous"}));
    CRegistryKey key;
    // The key has to be there; the two values named below are what must be missing from it.
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kUnicodeSupport));
    int value = 0;
    EXPECT_FALSE(key.GetValue("Lines", value)) << "Miscellaneous was never shown";
    EXPECT_FALSE(key.GetValue("Default Locale", value)) << "nor Keyboards";
}

TEST_F(OptionPagesTest, ModifyHandConfiguredPortsShowsTheAboutBoxWithoutAParent) {
    int shown = 0;
    // Starts as a handle that is not null, so the null expected at the end must have been read
    // from the dialog. With a null parent the dialog has no owner window.
    HWND owner = reinterpret_cast<HWND>(1);
    ScriptedLoops loops([&](HWND dialog) {
        ++shown;
        owner = ::GetWindow(dialog, GW_OWNER);
        dialoghost::Press(dialog, IDOK);
    });
    EXPECT_EQ(CSerialPort::ModifyHandConfiguredPorts(nullptr), TRUE);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(owner, nullptr);
}

// The Unicode sheet on the raster screen: each page shows its own controls.
TEST_F(UnicodePagesTest, ARasterPictureShowsEachPageOfTheUnicodeSheet) {
    SCREEN_SETTINGS before = GetScreen();
    // The screen setting is changed for this test alone and put back right after the sheet closes,
    // before any ASSERT below could leave the function.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    TempFolder folder;
    std::vector<int> darkPixels;
    std::vector<std::string> paths;
    // Draws the whole sheet into a memory bitmap, saves it as a PNG and counts the dark pixels
    // within the page. An ASSERT in here leaves only the lambda, with paths one entry short, and
    // the check of its size after the run then fails.
    auto picture = [&](HWND sheet, int index) {
        ShowPage(sheet, index);
        HWND page = PageOf(sheet);
        RECT frame{}, area{};
        ::GetWindowRect(sheet, &frame);
        ::GetWindowRect(page, &area);
        // Both rectangles are in screen coordinates. Subtracting the frame's corner turns them
        // into positions in the picture, which starts at that corner.
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        CDC dc;
        CBitmap bitmap;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
        CBitmap* old = dc.SelectObject(&bitmap);
        RenderWindow(sheet, dc);
        // The bitmap is taken out of the device context before its bits are read, as GetDIBits
        // requires that it is not selected into one.
        dc.SelectObject(old);
        paths.push_back(folder.Path("unicode-sheet-" + std::to_string(index) + ".png"));
        SaveBitmapAsPng(bitmap, paths.back().c_str());
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height asks for rows from the top down, so row y starts at y * width. At 32
        // bits a pixel the rows need no padding either.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
        int dark = 0;
        for (int y = area.top - frame.top; y < area.bottom - frame.top; ++y)
            for (int x = area.left - frame.left; x < area.right - frame.left; ++x) {
                uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(x)];
                // A pixel counts as dark when all three colour bytes are below 0x60: 0x404040
                // does, while a red of 0x800000 does not. The comparison adds 1 or 0.
                dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
            }
        darkPixels.push_back(dark);
    };
    RunUnicodeSheet({[&](HWND sheet) {
        for (int index = 0; index < 3; ++index)
            picture(sheet, index);
        Press(sheet, IDCANCEL);
    }});
    SetScreen(before);
    ASSERT_EQ(paths.size(), 3u);
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_TRUE(std::filesystem::exists(paths[i]));
        // The limit is low on purpose towards fonts and layout: it tells a page with text from an
        // empty one and says nothing about how the text looks.
        EXPECT_GT(darkPixels[i], 100) << "page " << i << " shows its text";
    }
}

} // namespace
