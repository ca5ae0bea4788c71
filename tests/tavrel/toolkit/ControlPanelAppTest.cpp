/*
 * Sends Control Panel messages to an applet with two items and checks the return values, the
 * filled CPLINFO and the order of the callbacks. The items and the applet write to one shared
 * event list, so a single comparison shows who was called and in what sequence. The fixture
 * creates a plain window to act as the Control Panel and runs InitInstance before a test sends its
 * first message. The tests cover a full session, an initialisation that fails, and indexes that
 * match no item.
 */
#include "tavrel/ControlPanelApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Shared by the items and the applet. SetUp clears it, so that what an earlier test logged,
// including deletions during its cleanup, does not reach the next one.
std::vector<std::string> g_events;

class CTestItem : public CControlPanelItem {
public:
    explicit CTestItem(int base) : m_base(base) {}
    // Logging the deletion makes ownership visible: the items are created with new and handed
    // over, and the log shows when the applet deletes them.
    ~CTestItem() override { g_events.push_back("delete " + std::to_string(m_base)); }
    void OnDoubleClick(CWnd* parent) override {
        g_events.push_back("open " + std::to_string(m_base) +
                           (parent && parent->m_hWnd ? " with window" : " without window"));
    }
    // The three ids are the base plus 1, 2 and 3, so a number tells both the item and the field:
    // 203 is the info text of the item with base 200.
    LONG GetIconResourceID() override { return m_base + 1; }
    LONG GetNameResourceID() override { return m_base + 2; }
    LONG GetInfoResourceID() override { return m_base + 3; }

private:
    int m_base;
};

class CTestApplet : public CControlPanelApp {
public:
    void InitApplet() override {
        AddCplItem(new CTestItem(100));
        AddCplItem(new CTestItem(200));
    }
    BOOL OnCplInit() override {
        g_events.push_back("init");
        return m_initSucceeds;
    }
    void OnCplExit() override { g_events.push_back("exit"); }

    BOOL m_initSucceeds = TRUE;
};

class ControlPanelApplet : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        WNDCLASSA c{};
        c.lpfnWndProc = &DefWindowProcA;
        c.lpszClassName = "ControlPanelTestWindow";
        // From the second test in a process on, the class exists already, and that is enough for
        // the window creation that follows.
        RegisterClassA(&c);
        m_panel = CreateWindowExA(0, "ControlPanelTestWindow", "Control Panel", 0, 0, 0, 10, 10,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_applet.InitInstance());
    }
    void TearDown() override { DestroyWindow(m_panel); }

    LONG_PTR Call(UINT message, LPARAM first = 0, LPARAM second = 0) {
        return m_applet.CplApplet(m_panel, message, first, second);
    }

    CTestApplet m_applet;
    HWND m_panel = nullptr;
};

TEST_F(ControlPanelApplet, AnswersTheControlPanelsMessages) {
    EXPECT_EQ(Call(CPL_INIT), 1);
    EXPECT_EQ(Call(CPL_GETCOUNT), 2);

    // The -1 values mark fields that were not written, which is how the index test further down
    // recognises that nothing was filled in.
    CPLINFO info{-1, -1, -1, -1};
    EXPECT_EQ(Call(CPL_INQUIRE, 1, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.idIcon, 201);
    EXPECT_EQ(info.idName, 202);
    EXPECT_EQ(info.idInfo, 203);
    // lData carries the item's index, here 1 for the second item.
    EXPECT_EQ(info.lData, 1);

    EXPECT_EQ(Call(CPL_DBLCLK, 0), 0);
    // Not answered, so the Control Panel falls back to CPL_INQUIRE; the others do nothing.
    for (UINT message : {CPL_NEWINQUIRE, CPL_SELECT, CPL_STOP, 99u})
        EXPECT_EQ(Call(message, 0, reinterpret_cast<LPARAM>(&info)), 0) << message;

    EXPECT_EQ(Call(CPL_EXIT), 0);
    EXPECT_EQ(Call(CPL_GETCOUNT), 0);
    // At CPL_EXIT the items are deleted in the order they were added, and OnCplExit runs after
    // that. The count of 0 above fits this, as no items are left.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init", "open 100 with window", "delete 100",
                                                  "delete 200", "exit"}));
}

TEST_F(ControlPanelApplet, AFailingInitStillGetsExit) {
    m_applet.m_initSucceeds = FALSE;
    EXPECT_EQ(Call(CPL_INIT), 0);
    // OnCplExit runs within the failing CPL_INIT call itself; no CPL_EXIT is sent here. An
    // override therefore has to cope with a setup that did not finish.
    EXPECT_EQ(g_events, (std::vector<std::string>{"init", "exit"}));
}

TEST_F(ControlPanelApplet, AnIndexOutsideTheItemsDoesNothing) {
    // With two items, 2 is the first index past the end, and -1 checks the lower bound.
    for (LPARAM index : {LPARAM{5}, LPARAM{2}, LPARAM{-1}}) {
        CPLINFO info{-1, -1, -1, -1};
        EXPECT_EQ(Call(CPL_INQUIRE, index, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.idIcon, -1) << index;
        EXPECT_EQ(info.lData, -1) << index;
        EXPECT_EQ(Call(CPL_DBLCLK, index), 0);
    }
    EXPECT_TRUE(g_events.empty());
}

} // namespace
