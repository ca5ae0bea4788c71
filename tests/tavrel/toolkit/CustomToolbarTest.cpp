// The macro toolbar: the button profile, the bar's layout, presses, tips and drawing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "tavrel/ChainedException.h"
#include "tavrel/CustomToolbar.h"
#include "tavrel/Dib.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/PropertyStore.h"

namespace {

// A bitmap's stream record: a 24-bit picture of the size, one colour.
std::vector<BYTE> BitmapRecord(int width, int height) {
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16,
    // while the widths used here (4, 16, 32, 40) come out even.
    const int stride = (width * 3 + 3) & ~3;
    // The fill covers header and pixels alike; the header copied over the first 40 bytes
    // afterwards leaves 0x80 in the pixels alone. A 16 by 16 picture takes 40 + 48 * 16 = 808
    // bytes.
    std::vector<BYTE> packed(40 + static_cast<size_t>(stride * height), 0x80);
    BITMAPINFOHEADER header{40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::copy_n(reinterpret_cast<const BYTE*>(&header), 40, packed.begin());
    CDib dib;
    dib.AttachDIBData(packed.data(), static_cast<unsigned long>(packed.size()));
    // The record is produced by CDib's own writer, so these tests follow its format without
    // spelling it out.
    CMemoryStream stream(4096, 4096);
    dib.WriteStream(stream);
    const BYTE* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    // The bytes are copied out here because the buffer belongs to the local stream and goes away
    // with it.
    return std::vector<BYTE>(data, data + stream.GetSize());
}

// Holds borrowed strings: the pointers need to last only for the AddButton call that reads them.
struct ButtonSpec {
    const char* name;
    const char* command;
    std::vector<BYTE> bitmap; // empty: none
    const char* description;
};

// Writes the five values that describe button i, under keys made of a prefix and the index, such
// as "Name 0" and "Has Bmp 0".
void AddButton(CPropertyStore& store, int i, const ButtonSpec& b) {
    auto key = [i](const char* prefix) { return std::string(prefix) + std::to_string(i); };
    store.SetValue(key("Name ").c_str(), b.name);
    store.SetValue(key("Cmd ").c_str(), b.command);
    store.SetValue(key("Has Bmp ").c_str(), b.bitmap.empty() ? 0 : 1);
    // Written even without a bitmap, as an empty value, so that each button adds exactly five
    // values; the toolbar's button count depends on that number.
    store.SetBinaryValue(key("Bmp ").c_str(), b.bitmap.empty() ? nullptr : b.bitmap.data(),
                         static_cast<DWORD>(b.bitmap.size()));
    store.SetValue(key("Desc ").c_str(), b.description);
}

// Gives a window's outer rectangle in the parent's client coordinates, by mapping its two screen
// corners, so the expected places don't depend on where the frame stands.
RECT RectIn(HWND parent, HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(nullptr, parent, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

class CustomToolbar : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording back end is what lets the drawing test read back the calls made on its
        // device context.
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 1024, 768});
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 600, 400}));
        frame->ShowWindow(SW_SHOW);
        AddButton(profile, 0, {"Print", "print-all", {}, "Prints every page"});
        AddButton(profile, 1, {"Mail", "", BitmapRecord(16, 16), "Sends it"});
        // The temporary string lives until the end of this statement, which is long enough for
        // AddButton to store the text.
        AddButton(profile, 2, {"Run", "run-macro", {}, std::string(100, 'd').c_str()});
    }
    void TearDown() override {
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        // The queue outlasts the fixture, so whatever is still posted is handled here rather than
        // turning up in the next test's message loop.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // Creates a bar from the profile as it stands, so a test that wants more buttons must add them
    // first. The bar deletes itself when its window is destroyed with the frame; callers must not
    // delete it.
    CCustomToolbar* Make(UINT style = WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS) {
        auto* bar = new CCustomToolbar;
        bar->m_bAutoDelete = TRUE;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(bar->Create(frame, style, &profile));
        return bar;
    }

    CFrameWnd* frame = nullptr;
    CPropertyStore profile;
};

TEST_F(CustomToolbar, TheProfileGivesButtonsWithTheirIdsAndPlaces) {
    // Three buttons of five values each.
    ASSERT_EQ(profile.GetPropertyStoreValueCount(), 15);
    CCustomToolbar* bar = Make();
    EXPECT_EQ(bar->GetDlgCtrlID(), 4108);
    EXPECT_EQ(bar->GetResourceID(), 4108u);
    ASSERT_EQ(bar->GetButtonCount(), 3);
    EXPECT_EQ(bar->GetButtonName(1), "Mail");
    EXPECT_EQ(bar->GetButtonCommand(0), "print-all");
    EXPECT_EQ(bar->GetButtonBitmap(0), nullptr);
    ASSERT_NE(bar->GetButtonBitmap(1), nullptr);
    EXPECT_EQ(bar->GetButtonBitmap(1)->GetBitmapWidth(), 16u);
    for (int i = 0; i < 3; ++i) {
        CCustomToolbarButton* button = bar->GetButtonWindow(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetDlgCtrlID(), 57348 + i);
        const RECT r = RectIn(bar->m_hWnd, button->m_hWnd);
        // Buttons are 38 pixels square and 40 apart, starting 5 from the edge: their left sides
        // are at 5, 45 and 85, with 2 pixels between neighbours.
        EXPECT_EQ(r.left, 5 + 40 * i);
        EXPECT_EQ(r.top, 5);
        EXPECT_EQ(r.right - r.left, 38);
        EXPECT_EQ(r.bottom - r.top, 38);
    }
    // 14 values make two buttons.
    profile.DeleteValue("Desc 2");
    CCustomToolbar* shorter = new CCustomToolbar;
    shorter->m_bAutoDelete = TRUE;
    ASSERT_TRUE(shorter->Create(frame, WS_VISIBLE | CBRS_BOTTOM, &profile));
    // Only whole groups of five count: 14 / 5 gives 2, so the button that lost its description is
    // dropped altogether.
    EXPECT_EQ(shorter->GetButtonCount(), 2);
}

TEST_F(CustomToolbar, EmptyOrDamagedProfilesFail) {
    CPropertyStore empty;
    CCustomToolbar bar;
    EXPECT_FALSE(bar.Create(frame, WS_VISIBLE | CBRS_TOP, &empty));
    EXPECT_FALSE(bar.Create(frame, WS_VISIBLE | CBRS_TOP, nullptr));
    EXPECT_EQ(bar.m_hWnd, nullptr);

    // A missing flag means no bitmap.
    CPropertyStore noFlag;
    noFlag.SetValue("Name 0", "A");
    noFlag.SetValue("Cmd 0", "a");
    // Text that is no picture: the null bitmap below shows that the flag decides before these
    // bytes matter.
    noFlag.SetValue("Bmp 0", "junk");
    noFlag.SetValue("Desc 0", "a");
    // Brings the store to five values, enough for one button, in place of the absent "Has Bmp 0".
    noFlag.SetValue("Extra", 1);
    CCustomToolbar plain;
    ASSERT_TRUE(plain.Create(frame, WS_VISIBLE | CBRS_TOP, &noFlag));
    EXPECT_EQ(plain.GetButtonBitmap(0), nullptr);
    // This bar is a local without auto-delete, so its window has to go while the object still
    // exists, before the frame is destroyed in TearDown.
    plain.DestroyWindow();

    // A flagged bitmap whose bytes are not a record throws the stream's exception.
    CPropertyStore damaged;
    std::vector<BYTE> record = BitmapRecord(4, 4);
    // Half a record keeps a believable start but runs out of data part way through reading.
    record.resize(record.size() / 2);
    AddButton(damaged, 0, {"Bad", "x", record, ""});
    CCustomToolbar broken;
    bool thrown = false;
    try {
        broken.Create(frame, WS_VISIBLE | CBRS_TOP, &damaged);
    } catch (CException* e) {
        thrown = true;
        // The exception is caught by pointer, and Delete is how its catcher releases it.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(broken.m_hWnd, nullptr);
}

TEST_F(CustomToolbar, LayoutsFixedVerticalAndDynamic) {
    CCustomToolbar* bar = Make();
    // Two steps of 40 plus 48 for the last button with its margins: 5 + 80 + 38 + 5 = 128 long and
    // 5 + 38 + 5 = 48 high.
    EXPECT_EQ(bar->CalcFixedLayout(FALSE, TRUE), CSize(2 * 40 + 48, 48));
    EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK), CSize(128, 48));
    // Docked on a side: the same buttons top to bottom, the bar 48 wide.
    EXPECT_EQ(bar->CalcDynamicLayout(-1, LM_VERTDOCK), CSize(48, 128));
    // Asking for a layout also moves the buttons: the third now sits at 5 + 2 * 40 = 85 down
    // instead of across.
    const RECT third = RectIn(bar->m_hWnd, bar->GetButtonWindow(2)->m_hWnd);
    EXPECT_EQ(third.left, 5);
    EXPECT_EQ(third.top, 85);
    // Called for its side effect, which puts the buttons back in a row.
    bar->CalcFixedLayout(FALSE, TRUE);
    EXPECT_EQ(RectIn(bar->m_hWnd, bar->GetButtonWindow(2)->m_hWnd).left, 85);

    CCustomToolbar* dynamic = new CCustomToolbar;
    dynamic->m_bAutoDelete = TRUE;
    ASSERT_TRUE(dynamic->Create(frame, WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, &profile));
    // With CBRS_SIZE_DYNAMIC the bar stays a single row of 128 by 48, whether docked on a side or
    // stretched to a length of 100.
    EXPECT_EQ(dynamic->CalcDynamicLayout(-1, LM_VERTDOCK), CSize(40 * 3 + 8, 48));
    EXPECT_EQ(dynamic->CalcDynamicLayout(100, LM_HORZ | LM_STRETCH), CSize(128, 48));
    // In the frame's layout the bar takes 48 pixels at the top.
    frame->RecalcLayout();
    EXPECT_EQ(RectIn(frame->m_hWnd, bar->m_hWnd).bottom, 48);
}

TEST_F(CustomToolbar, APressPostsTheMacroMessageOnlyForAButtonWithACommand) {
    CCustomToolbar* bar = Make();
    const UINT macro = CCustomToolbar::GetMacroMessage();
    // Registering the same string yields the same message number, so a receiver can obtain it from
    // the name. The number is assigned at run time and can't be a case label.
    EXPECT_EQ(macro, RegisterWindowMessageA("Ravlin.Customtoolbar.Macro"));
    // Button 1 has an empty command and button 2 has "run-macro", so two presses should yield one
    // message.
    for (int i : {1, 2}) {
        HWND button = bar->GetButtonWindow(i)->m_hWnd;
        // The click is sent and finishes before returning, but the macro message is posted, so it
        // has to be fetched from the queue below.
        SendMessageA(button, BM_CLICK, 0, 0);
    }
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == macro && msg.hwnd == frame->m_hWnd)
            posted.emplace_back(msg.wParam, msg.lParam);
        else
            DispatchMessageA(&msg);
    // wParam carries the button's index, 2, and not its control id, 57350.
    EXPECT_EQ(posted, (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
    EXPECT_EQ(GetFocus(), frame->m_hWnd);
    // Idle updates enable every button.
    EnableWindow(bar->GetButtonWindow(0)->m_hWnd, FALSE);
    // TRUE asks for commands without a handler to be disabled; the plain frame has none for these
    // ids, yet the button must end up enabled.
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(IsWindowEnabled(bar->GetButtonWindow(0)->m_hWnd));
}

TEST_F(CustomToolbar, TipsAreTheDescriptionsCutTo79Characters) {
    CCustomToolbar* bar = Make();
    CString tip;
    const RECT first = RectIn(bar->m_hWnd, bar->GetButtonWindow(0)->m_hWnd);
    ASSERT_TRUE(bar->GetToolTipText(CPoint(first.left + 1, first.top + 1), tip));
    EXPECT_EQ(tip, "Prints every page");
    const RECT third = RectIn(bar->m_hWnd, bar->GetButtonWindow(2)->m_hWnd);
    ASSERT_TRUE(bar->GetToolTipText(CPoint(third.left + 1, third.top + 1), tip));
    EXPECT_EQ(std::string(tip), std::string(79, 'd'));
    // This point, (2, 1), lies in the margin outside the first button, where there is no tip.
    EXPECT_FALSE(bar->GetToolTipText(CPoint(first.left - 3, 1), tip));
}

TEST_F(CustomToolbar, ButtonsDrawTheirBitmapCentredOrTheirName) {
    AddButton(profile, 3, {"Big", "", BitmapRecord(32, 32), ""});
    AddButton(profile, 4, {"Huge", "", BitmapRecord(40, 40), ""});
    CCustomToolbar* bar = Make();
    HDC dc = CreateCompatibleDC(nullptr);
    // Clears the log before drawing, so each result holds one button's calls only. The item
    // rectangle matches the real button size of 38 by 38.
    auto draw = [&](int i) {
        ClearDrawingLog(dc);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_BUTTON;
        item.hDC = dc;
        item.rcItem = RECT{0, 0, 38, 38};
        item.hwndItem = bar->GetButtonWindow(i)->m_hWnd;
        bar->GetButtonWindow(i)->DrawItem(&item);
        return GetDrawingLog(dc);
    };
    // Returns the first bitmap call in the log, or an empty string if there is none, which makes
    // the searches below fail.
    auto picture = [](const std::vector<std::string>& log) {
        for (const std::string& line : log)
            if (line.find("DIBits") != std::string::npos)
                return line;
        return std::string();
    };
    const std::string small = picture(draw(1));
    const std::string big = picture(draw(3));
    const std::string huge = picture(draw(4));
    // Centring is within a 32-pixel square that starts at 2, not within the whole button: 2 + (32
    // - 16) / 2 = 10, and a 32-pixel picture lands at 2.
    EXPECT_NE(small.find(" 10,10,16,16"), std::string::npos) << small;
    EXPECT_NE(big.find(" 2,2,32,32"), std::string::npos) << big;
    // Larger than 32: at the inner top-left, clipped to the button.
    EXPECT_NE(huge.find(" 2,2,36,36"), std::string::npos) << huge;
    bool named = false;
    // Button 0 has no bitmap, so its name is drawn; text and font must appear in the same log
    // line.
    for (const std::string& line : draw(0))
        if (line.find("\"Print\"") != std::string::npos &&
            line.find("font(\"Arial\",12,400") != std::string::npos)
            named = true;
    EXPECT_TRUE(named);
    DeleteDC(dc);
}

} // namespace
