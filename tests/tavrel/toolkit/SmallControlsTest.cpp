// The small owner-drawn controls and the status bar, drawn on the recording back end.
#include "tavrel/SmallControls.h"
#include "tavrel/WJStatusBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Crt.h"
#include "platform/FrameWnd.h"
#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "support/TempFolder.h"
#include "tavrel/SysColourMetricCache.h"

namespace {

constexpr UINT kWide = 7401;   // 10 x 6
constexpr UINT kSquare = 7402; // 4 x 4
constexpr UINT kPane = 32850;
// Both bitmaps take their pixels from this one zeroed array. Sixty entries are just enough for the
// larger one, 10 by 6; the 4 by 4 one needs 16. A bigger bitmap needs a longer array.
constexpr DWORD kPixels[60] = {};
constexpr RESOURCE_BITMAP kBitmaps[] = {{kWide, 10, 6, kPixels}, {kSquare, 4, 4, kPixels}};
const WCHAR kIdle[] = u"Ready";
const WCHAR kPaneText[] = u"CAPS";
const RESOURCE_STRING kStrings[] = {{kPane, kPaneText}, {57345, kIdle}};
// The counts of strings and bitmaps are written by hand, so a new entry in either table needs its
// count raised here too.
const RESOURCE_MODULE_DATA kModule = {"small-controls-test", kStrings, 2, nullptr, 0, kBitmaps, 2};

// The text is a hash sign and six digits, which with the closing null fills the eight bytes
// exactly. Red comes first, as in the drawing log, so RGB(255, 0, 0) gives "#FF0000".
std::string Colour(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// The lines of the log that contain the text.
std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& text) {
    // The match is a plain substring search and the order of the log is kept. The tests mostly
    // compare the number of hits, so the text they pass has to be long enough not to match some
    // other line as well.
    std::vector<std::string> found;
    for (const std::string& line : log)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// A parent that counts the clicks its buttons report.
class CParent : public CWnd {
public:
    // The notification code is in the high word of wParam. The base class still gets every
    // command, so counting does not change how a click is handled.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (HIWORD(wParam) == BN_CLICKED)
            ++clicks;
        return CWnd::OnCommand(wParam, lParam);
    }
    int clicks = 0;
};

// The recording back end is chosen before any window or device context is made, and the resources
// are added before a control looks for them. The tests build item structures with Item, call
// DrawItem directly and read the log of m_dc.
class SmallControls : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        m_resources = RegisterResourceModule(&kModule);
        AfxAddResourceModule(m_resources);
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPEDWINDOW,
                                      RECT{0, 0, 300, 200}, nullptr, 0));
        m_dc.CreateCompatibleDC(nullptr);
    }
    void TearDown() override {
        // The parent window takes its child controls with it, so they are gone before the
        // resources are removed and the earlier screen settings return.
        m_parent.DestroyWindow();
        AfxRemoveResourceModule(m_resources);
        SetScreen(m_before);
    }

    // Builds what a parent would receive for an owner-drawn control, so that DrawItem can be
    // called without a paint message. Fields not set here stay zero, itemData among them, so an
    // expected list colour cannot have come from the structure.
    DRAWITEMSTRUCT Item(HWND control, UINT id, UINT state, RECT rect) {
        DRAWITEMSTRUCT item{};
        item.itemID = id;
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = state;
        item.hwndItem = control;
        item.hDC = m_dc.GetSafeHdc();
        item.rcItem = rect;
        return item;
    }

    SCREEN_SETTINGS m_before;
    HINSTANCE m_resources = nullptr;
    CParent m_parent;
    CDC m_dc;
};

TEST_F(SmallControls, ColourListBoxItemsInTheirColours) {
    CColourListBox list;
    // The fixed owner-draw style is asked for on purpose: the checks below show that creation
    // replaces it with the variable one and adds LBS_HASSTRINGS.
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED, RECT{0, 0, 200, 100}, &m_parent, 5));
    char name[16];
    GetClassNameA(list.m_hWnd, name, sizeof name);
    EXPECT_EQ(_stricmp(name, "LISTBOX"), 0);
    const DWORD style = list.GetStyle();
    EXPECT_TRUE(style & LBS_OWNERDRAWVARIABLE);
    EXPECT_TRUE(style & LBS_HASSTRINGS);
    EXPECT_FALSE(style & LBS_OWNERDRAWFIXED);

    EXPECT_EQ(list.AddString(RGB(255, 0, 0), "\tred"), 0);
    EXPECT_EQ(list.GetCurSel(), 0) << "the first item is selected";
    EXPECT_EQ(list.AddString(RGB(0, 0, 255), "12345678\tblue"), 1);
    EXPECT_EQ(list.InsertString(2, RGB(0, 128, 0), "ab\tc"), 2);
    EXPECT_EQ(list.GetCurSel(), 0) << "later ones are not";
    EXPECT_EQ(list.GetItemData(2), RGB(0, 128, 0));

    // Items are as high as the system font's text.
    CFont* before =
        m_dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT))));
    TEXTMETRIC metrics{};
    m_dc.GetTextMetrics(&metrics);
    m_dc.SelectObject(before);
    EXPECT_EQ(list.GetItemHeight(0), metrics.tmHeight);

    const CSysColourMetricCache& colours = SysColourMetricCache();
    // A tab runs on to the next multiple of eight characters. "\tred" gets eight spaces,
    // "12345678\tblue" also eight because its column is already 8, and "ab\tc" gets six. Selection
    // changes only the background; the text keeps the item's own colour.
    struct Case {
        UINT item, state;
        std::string colour, background, text;
        bool focus;
    } cases[] = {
        {0, ODS_SELECTED | ODS_FOCUS, "#FF0000", Colour(colours.m_highlight), "        red", true},
        {1, 0, "#0000FF", Colour(colours.m_window), "12345678        blue", false},
        {2, 0, "#008000", Colour(colours.m_window), "ab      c", false},
    };
    for (const Case& c : cases) {
        // The context is shared by all cases, so its log is emptied first and the counts below
        // concern one item only.
        ClearDrawingLog(m_dc);
        DRAWITEMSTRUCT item = Item(list.m_hWnd, c.item, c.state, RECT{0, 20, 200, 40});
        list.DrawItem(&item);
        const std::vector<std::string> log = GetDrawingLog(m_dc);
        ASSERT_FALSE(log.empty());
        // rfind with position 0 tests for a prefix. SaveDC first and RestoreDC last mean that the
        // colours set for an item do not stay behind in the caller's context.
        EXPECT_EQ(log.front().rfind("SaveDC", 0), 0u);
        EXPECT_EQ(log.back().rfind("RestoreDC", 0), 0u);
        EXPECT_EQ(Lines(log, "SetTextColor " + c.colour).size(), 1u) << c.item;
        EXPECT_EQ(Lines(log, "SetBkColor " + c.background).size(), 1u) << c.item;
        const std::vector<std::string> text =
            Lines(log, "ExtTextOutA 0,20 options=0x6 rect=0,20,200,40 \"" + c.text + "\"");
        EXPECT_EQ(text.size(), 1u) << c.item;
        EXPECT_EQ(Lines(log, "DrawFocusRect 0,20,200,40").size(), c.focus ? 1u : 0u);
    }

    // No item, or one past the end: nothing drawn.
    for (UINT item : {static_cast<UINT>(-1), 3u}) {
        // The list holds items 0 to 2, so 3 is the first index past the end. Even a SaveDC line
        // would fail the check, so DrawItem has to return before it touches the context.
        ClearDrawingLog(m_dc);
        DRAWITEMSTRUCT none = Item(list.m_hWnd, item, 0, RECT{0, 0, 200, 20});
        list.DrawItem(&none);
        EXPECT_TRUE(GetDrawingLog(m_dc).empty()) << item;
    }
}

TEST_F(SmallControls, ImageButtonFramesAndCentredBitmaps) {
    CImageButton button;
    ASSERT_TRUE(button.Create(&m_parent, 11, CRect(0, 0, 41, 30), kWide, kSquare));
    EXPECT_EQ(button.GetStyle() & (WS_CHILD | WS_VISIBLE | BS_TYPEMASK),
              WS_CHILD | WS_VISIBLE | BS_OWNERDRAW);
    char title[8] = "x";
    GetWindowTextA(button.m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "");

    // Each look's frame is the system's, then the bitmap centred in what the frame leaves.
    struct Case {
        // For the 10 by 6 bitmap in 41 by 30, x is (41 - 10) / 2 = 15 with the half dropped and y
        // is (30 - 6) / 2 = 12. A frame equally wide on both sides leaves that centre alone. The 4
        // by 4 bitmap lands at 18,13, and a pressed button shows its bitmap one pixel further
        // right and down.
        UINT state, frame;
        BOOL selected;
        std::string bitmapAt;
    } cases[] = {
        {0, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT, FALSE, "15,12,10,6"},
        {ODS_SELECTED, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT, FALSE, "16,13,10,6"},
        {ODS_DISABLED, DFCS_BUTTONPUSH | DFCS_INACTIVE | DFCS_FLAT | DFCS_ADJUSTRECT, FALSE,
         "15,12,10,6"},
        {0, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT, TRUE, "18,13,4,4"},
    };
    for (const Case& c : cases) {
        button.SetSelected(c.selected);
        // The expected frame is not written out but drawn by the system call on a fresh context,
        // whose log must then be the beginning of the button's own log.
        CDC reference;
        reference.CreateCompatibleDC(nullptr);
        RECT frame{0, 0, 41, 30};
        ::DrawFrameControl(reference, &frame, DFC_BUTTON, c.frame);
        const std::vector<std::string> expected = GetDrawingLog(reference);

        ClearDrawingLog(m_dc);
        DRAWITEMSTRUCT item = Item(button.m_hWnd, 0, c.state, RECT{0, 0, 41, 30});
        button.DrawItem(&item);
        const std::vector<std::string> log = GetDrawingLog(m_dc);
        // std::equal below reads as many lines from the button's log as the reference has, so a
        // shorter log has to stop the test here.
        ASSERT_GE(log.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), log.begin())) << c.state;
        // The spaces on both sides keep the position from matching inside longer numbers, such as
        // 115,12,10,60.
        EXPECT_EQ(Lines(log, " " + c.bitmapAt + " ").size(), 1u) << c.state << " " << c.bitmapAt;
    }
}

TEST_F(SmallControls, ImageButtonToggles) {
    CImageButton toggle;
    ASSERT_TRUE(toggle.Create(&m_parent, 12, CRect(0, 0, 40, 30), kWide, kSquare));
    EXPECT_FALSE(toggle.GetSelected());
    // BM_CLICK acts as a press and release, so the button flips its own state and the parent is
    // notified as for a real click.
    toggle.SendMessage(BM_CLICK);
    EXPECT_TRUE(toggle.GetSelected());
    toggle.SendMessage(BM_CLICK);
    EXPECT_FALSE(toggle.GetSelected());
    EXPECT_EQ(m_parent.clicks, 2) << "the parent still hears the clicks";

    // Without a selected bitmap a button is no toggle.
    CImageButton plain;
    plain.SetSelected(TRUE);
    EXPECT_TRUE(plain.GetSelected()) << "stored before the window exists";
    // The state stored before creation is TRUE, and creating the button with 0 for the selected
    // bitmap is what clears it.
    ASSERT_TRUE(plain.Create(&m_parent, 13, CRect(0, 0, 40, 30), kWide, 0));
    EXPECT_FALSE(plain.GetSelected()) << "no selected bitmap";
    plain.SetSelected(TRUE);
    EXPECT_FALSE(plain.GetSelected());
    plain.SendMessage(BM_CLICK);
    EXPECT_FALSE(plain.GetSelected());

    // A dialog's own button taken over.
    CButton existing;
    ASSERT_TRUE(existing.Create("", WS_CHILD | BS_OWNERDRAW, RECT{0, 0, 20, 20}, &m_parent, 14));
    // Detach leaves the window alive without a C++ object, as a dialog's control would be.
    // AttachButton then has to find it by its ID among the parent's children; for 99 there is no
    // child and it returns FALSE.
    HWND control = existing.Detach();
    CImageButton attached;
    EXPECT_TRUE(attached.AttachButton(&m_parent, 14, kWide, kSquare));
    EXPECT_EQ(attached.m_hWnd, control);
    EXPECT_FALSE(attached.AttachButton(&m_parent, 99, kWide, kSquare));
}

TEST_F(SmallControls, StatusButtonCentresItsText) {
    CStatusButton button;
    // A plain push button is asked for; the style check below shows that creation turns it into an
    // owner-drawn one.
    ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{0, 0, 120, 41},
                              &m_parent, 21));
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    // With nothing left to paint, the update region found below can only come from SetText.
    ValidateRect(button.m_hWnd, nullptr);
    button.SetText("Busy");
    RECT dirty;
    EXPECT_TRUE(GetUpdateRect(button.m_hWnd, &dirty, FALSE)) << "repainted";
    button.SetTextColour(RGB(255, 255, 0));
    button.SetBackgroundColour(RGB(0, 0, 255));

    // The expected place is worked out by measuring the text on another context. DT_CALCRECT
    // shrinks the rectangle to the text and draws nothing; a text 13 high, for example, would
    // start at (41 - 13) / 2 = 14.
    CRect measured(0, 0, 120, 41);
    CDC reference;
    reference.CreateCompatibleDC(nullptr);
    reference.DrawText("Busy", 4, measured,
                       DT_CALCRECT | DT_CENTER | DT_EXTERNALLEADING | DT_NOPREFIX);
    const int width = measured.right - measured.left;
    const int height = measured.bottom - measured.top;
    const int x = (120 - width) / 2;
    const int y = (41 - height) / 2;

    DRAWITEMSTRUCT item = Item(button.m_hWnd, 0, 0, RECT{0, 0, 120, 41});
    button.DrawItem(&item);
    const std::vector<std::string> log = GetDrawingLog(m_dc);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("SaveDC", 0), 0u);
    EXPECT_EQ(log.back().rfind("RestoreDC", 0), 0u);
    EXPECT_EQ(Lines(log, "SetTextColor #FFFF00").size(), 1u);
    EXPECT_EQ(Lines(log, "FillRect 0,0,120,41 brush(#0000FF)").size(), 1u);
    // The trailing space ends the second number, so that a y of 14 does not match 140.
    const std::string at = std::to_string(x) + "," + std::to_string(y) + " ";
    EXPECT_EQ(Lines(log, "\"Busy\"").size(), 1u);
    EXPECT_NE(Lines(log, "\"Busy\"")[0].find(at), std::string::npos)
        << Lines(log, "\"Busy\"")[0] << " at " << at;
}

TEST_F(SmallControls, ComboBoxStyleAndDialogCode) {
    CWJComboBoxCtrl combo;
    ASSERT_TRUE(combo.Create(WS_VISIBLE, RECT{0, 0, 100, 80}, &m_parent, 31));
    // The combo box keeps the border and its own styles; the scroll bars (0x00300000) go to
    // its list.
    EXPECT_EQ(combo.GetStyle() & 0x00800802, 0x00800802u);
    // The handler is called directly, so this checks its own answer and not the message routing.
    EXPECT_EQ(combo.OnGetDlgCode(), 0x87u);
}

// Adds a frame with a two-pane status bar to the controls' fixture. The base SetUp runs first
// because the windows need its back end and its strings, and the base TearDown runs last for the
// same reason.
class StatusBar : public SmallControls {
protected:
    void SetUp() override {
        SmallControls::SetUp();
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}));
        m_bar = new CWJStatusBar;
        // The bar deletes itself when its window goes, and so does the frame. TearDown therefore
        // only destroys the frame's window; deleting either object there would free it twice.
        m_bar->m_bAutoDelete = TRUE;
        ASSERT_TRUE(m_bar->Create(m_frame));
        const UINT panes[] = {ID_SEPARATOR, kPane};
        ASSERT_TRUE(m_bar->SetIndicators(panes, 2));
        m_frame->RecalcLayout();
        m_frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        m_frame->DestroyWindow();
        SmallControls::TearDown();
    }

    // Each call renders into a new context, so the returned log holds exactly one painting of the
    // bar.
    std::vector<std::string> Paint() {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        RenderWindow(m_bar->m_hWnd, dc);
        return GetDrawingLog(dc);
    }

    CFrameWnd* m_frame = nullptr;
    CWJStatusBar* m_bar = nullptr;
};

TEST_F(StatusBar, TheFirstPaneReplacedUntilReset) {
    m_bar->ResetFirstPaneText();
    EXPECT_EQ(m_bar->GetPaneText(0), "Ready") << "nothing to reset";
    m_frame->SetMessageText("menu help");
    EXPECT_EQ(m_bar->GetPaneText(0), "menu help");

    m_bar->SetFirstPaneText("Copying...");
    EXPECT_EQ(m_bar->GetPaneText(0), "Copying...");
    // Both messages are sent while the replacement text stands, and neither shows. They are not
    // kept for later either: after the reset the pane reads "Ready", not "menu help".
    m_frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    m_frame->SetMessageText("menu help");
    EXPECT_EQ(m_bar->GetPaneText(0), "Copying...") << "the frame's messages wait";

    m_bar->ResetFirstPaneText();
    EXPECT_EQ(m_bar->GetPaneText(0), "Ready");
    m_frame->SetMessageText("menu help");
    EXPECT_EQ(m_bar->GetPaneText(0), "menu help");
}

TEST_F(StatusBar, PanesBordersColoursAndTheGrip) {
    m_bar->SetFirstPaneText("Copying...");
    std::vector<std::string> log = Paint();
    CRect first, second;
    m_bar->GetItemRect(0, first);
    m_bar->GetItemRect(1, second);
    const auto box = [](const CRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    };
    EXPECT_EQ(Lines(log, "font(\"MS Sans Serif\",-8,400").size() >= 1, true);
    // Pane 0 navy with white text; pane 1 in the button face with the menu text colour.
    const CRect inner0(first.left + 1, first.top + 1, first.right - 1, first.bottom - 1);
    // The fill leaves a one-pixel edge on each side of the pane, which is where the border lines
    // go.
    const CRect inner1(second.left + 1, second.top + 1, second.right - 1, second.bottom - 1);
    EXPECT_EQ(Lines(log, "FillRect " + box(inner0) + " brush(#000080)").size(), 1u);
    EXPECT_EQ(
        Lines(log, "FillRect " + box(inner1) + " brush(" + Colour(GetSysColor(COLOR_BTNFACE)) + ")")
            .size(),
        1u);
    EXPECT_EQ(Lines(log, "\"Copying...\" font(").size(), 1u);
    EXPECT_NE(Lines(log, "\"Copying...\" font(")[0].find("color=#FFFFFF"), std::string::npos);
    EXPECT_NE(Lines(log, "\"CAPS\" font(")[0].find("color=" + Colour(GetSysColor(COLOR_MENUTEXT))),
              std::string::npos);

    // Pane 0 has no borders (a separator); pane 1's are shadow at the top and left, white
    // at the bottom and right, one pixel above its bottom.
    const std::string shadow = "pen(0,1," + Colour(GetSysColor(COLOR_BTNSHADOW)) + ")";
    const int b = second.bottom - 1;
    // The four expected lines run down the left side, along the top, along the bottom and up the
    // right side. Bottom lines use bottom - 1, while the right side uses the pane's right itself.
    const std::string l = std::to_string(second.left), r = std::to_string(second.right),
                      t = std::to_string(second.top), bs = std::to_string(b);
    EXPECT_EQ(Lines(log, "LineTo " + l + "," + bs + " from " + l + "," + t + " " + shadow).size(),
              1u);
    EXPECT_EQ(Lines(log, "LineTo " + r + "," + t + " from " + l + "," + t + " " + shadow).size(),
              1u);
    EXPECT_EQ(
        Lines(log, "LineTo " + r + "," + bs + " from " + l + "," + bs + " pen(0,1,#FFFFFF)").size(),
        1u);
    EXPECT_EQ(
        Lines(log, "LineTo " + r + "," + t + " from " + r + "," + bs + " pen(0,1,#FFFFFF)").size(),
        1u);
    const std::string l0 = std::to_string(first.left);
    // No pen is named in this text, so a left edge of any colour round pane 0 would be found.
    EXPECT_EQ(Lines(log, "LineTo " + l0 + "," + std::to_string(first.bottom - 1) + " from " + l0 +
                             "," + std::to_string(first.top))
                  .size(),
              0u)
        << "no border round pane 0";

    // The grip: twelve diagonals in the bar's bottom-right corner.
    RECT window;
    GetWindowRect(m_bar->m_hWnd, &window);
    // Width and height of the window, which are also the coordinates of its bottom-right corner
    // when the bar is drawn from 0,0.
    const int right = window.right - window.left;
    const int bottom = window.bottom - window.top;
    const std::string highlight = "pen(0,1," + Colour(GetSysColor(COLOR_BTNHIGHLIGHT)) + ")";
    // Each k is a line from k pixels left of the corner to k pixels above it. 15, 11, 7 and 3
    // leave 3 when divided by 4 and are light; the others are shadow. 12, 8 and 4 are missing, so
    // each light line and its two dark ones are followed by a gap.
    for (int k : {15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1}) {
        const std::string line = "LineTo " + std::to_string(right) + "," +
                                 std::to_string(bottom - k) + " from " + std::to_string(right - k) +
                                 "," + std::to_string(bottom) + " " +
                                 (k % 4 == 3 ? highlight : shadow);
        EXPECT_EQ(Lines(log, line).size(), 1u) << line;
    }

    // A disabled pane's text is grey; after the reset pane 0 is the button face again.
    m_bar->SetPaneStyle(1, m_bar->GetPaneStyle(1) | SBPS_DISABLED);
    m_bar->ResetFirstPaneText();
    log = Paint();
    EXPECT_NE(Lines(log, "\"CAPS\" font(")[0].find("color=#808080"), std::string::npos);
    EXPECT_EQ(Lines(log, "FillRect " + box(inner0) + " brush(#000080)").size(), 0u);
    EXPECT_NE(Lines(log, "\"Ready\" font(")[0].find("color=" + Colour(GetSysColor(COLOR_MENUTEXT))),
              std::string::npos);

    // A maximised frame: no grip.
    SetWindowLongPtrA(m_frame->m_hWnd, GWL_STYLE,
                      GetWindowLongPtrA(m_frame->m_hWnd, GWL_STYLE) | WS_MAXIMIZE);
    // Only the style bit was set and the frame was not resized, so the corner measured earlier
    // still applies.
    log = Paint();
    EXPECT_EQ(
        Lines(log, " from " + std::to_string(right - 15) + "," + std::to_string(bottom)).size(),
        0u);
}

// A picture of the bar as a display would show it: navy first pane, grip lines.
TEST_F(StatusBar, RasterPicture) {
    // The fixture has already made its own frame on the recording back end, so this test builds a
    // second one after the switch. TearDown puts the earlier screen settings back.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Raster", WS_OVERLAPPEDWINDOW, RECT{0, 0, 320, 120}));
    auto* bar = new CWJStatusBar;
    bar->m_bAutoDelete = TRUE;
    ASSERT_TRUE(bar->Create(frame));
    const UINT panes[] = {ID_SEPARATOR, kPane};
    bar->SetIndicators(panes, 2);
    frame->RecalcLayout();
    frame->ShowWindow(SW_SHOW);
    bar->SetFirstPaneText("Copying...");

    RECT window;
    GetWindowRect(bar->m_hWnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    CDC dc;
    CBitmap bitmap;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
    CBitmap* old = dc.SelectObject(&bitmap);
    ASSERT_TRUE(RenderWindow(bar->m_hWnd, dc));
    // The bitmap leaves the context before it is saved and read, since GetDIBits expects one that
    // is not selected anywhere.
    dc.SelectObject(old);
    TempFolder folder;
    const std::string path = folder.Path("status-bar.png");
    ASSERT_TRUE(SaveBitmapAsPng(bitmap, path.c_str()));

    BITMAPINFO info{};
    // The negative height asks for rows from the top down, so that pixel x, y is at y * width + x.
    info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    // The mask drops the unused top byte. What remains has red highest, unlike a COLORREF, so navy
    // reads 0x000080.
    const auto at = [&](int x, int y) {
        return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF;
    };
    CRect first;
    bar->GetItemRect(0, first);
    // The pane's fill ends before bottom - 1, so bottom - 2 is its last row.
    EXPECT_EQ(at(first.left + 2, first.bottom - 2), 0x000080u) << "navy pane";
    // The grip's diagonals: white and grey in the bottom-right corner.
    int white = 0, grey = 0;
    for (int y = height - 16; y < height; ++y)
        for (int x = width - 16; x < width; ++x) {
            white += at(x, y) == 0xFFFFFFu;
            grey += at(x, y) == 0x808080u;
        }
    EXPECT_GT(white, 4);
    EXPECT_GT(grey, 8);
    frame->DestroyWindow();
}

} // namespace
