// The recording back end: fixed metrics, the log of every call group, saved states and
// mapping.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

// Checks a device context that notes drawing calls as text lines instead of painting, so each test
// can compare exact strings. A test makes its calls on the shared context, then Take() copies and
// empties the log, leaving later checks to see only newer calls. SetUp must choose the recording
// back end before creating the context, because a context made from null takes the screen's back
// end at that moment. Return values are checked beside the log, since calls that are refused leave
// no line in it. Objects selected into the context are put back before their local wrappers go out
// of scope, because a selected object cannot be deleted.
class DcRecording : public ::testing::Test {
protected:
    // Runs before each test, so a test that switches the screen to another back end does not
    // affect the next one. A failed assertion here keeps the test body from running.
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    }

    // The log since the last call, emptied.
    std::vector<std::string> Take() {
        // The copy has to be taken before the clear, which would otherwise leave nothing to
        // return.
        auto log = GetDrawingLog(dc);
        ClearDrawingLog(dc);
        return log;
    }

    // Has no context until SetUp creates one. GoogleTest builds a new fixture for each test, so
    // selected objects, saved states, mapping and log start fresh. It outlives the locals of a
    // test body.
    CDC dc;
};

// Character width is half the font height and ascent about four fifths of it, the rest being
// descent. At height 16 that gives width 8, ascent 13 and descent 3.
TEST_F(DcRecording, FixedMetricsFollowTheFontHeight) {
    struct Case {
        int height;
        int textHeight;
        int ascent;
        std::u16string text;
        int width;
    };
    // The sign of the height makes no difference here: 20 and -20 give the same metrics. The last
    // row shows the lower limit, where half of 1 would otherwise be a width of 0.
    const Case cases[] = {
        {20, 20, 16, u"abcde", 50},        // 10 units a character at 20
        {-20, 20, 16, u"abcde", 50},       // a character height gives the same
        {16, 16, 13, u"(width", 48},       // 8 units a character at 16
        {16, 16, 13, u"e\u0301\u200D", 8}, // marks and format characters advance 0
        {16, 16, 13, u"\U0001D11E", 8},    // a surrogate pair is one code point
        {1, 1, 1, u"ab", 2},               // at least 1 a character
    };
    for (const Case& c : cases) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                    "Arial"));
        CFont* previous = dc.SelectObject(&font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.textHeight) << c.height;
        EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
        EXPECT_EQ(tm.tmDescent, c.textHeight - c.ascent) << c.height;
        EXPECT_EQ(tm.tmInternalLeading, 0);
        EXPECT_EQ(tm.tmExternalLeading, 0);
        SIZE extent{};
        // The count passed is in UTF-16 units, not characters. The surrogate pair passes 2 yet
        // measures 8, and the letter with two zero-width marks passes 3 and also measures 8.
        ASSERT_TRUE(
            GetTextExtentPoint32W(dc, c.text.c_str(), static_cast<int>(c.text.size()), &extent));
        EXPECT_EQ(CSize(extent), CSize(c.width, c.textHeight)) << c.height;
        // The font is a local of the loop body, so it must leave the context before it is
        // destroyed at the end of the pass.
        dc.SelectObject(previous);
    }
    // The system font a context starts with is 16 high.
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, 16);
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "ab", 2, &extent));
    EXPECT_EQ(CSize(extent), CSize(16, 16));
}

// INT_MIN has no positive counterpart in an int, so its height is held at INT_MAX instead of being
// negated.
TEST_F(DcRecording, AbsurdHeightsMeasureWithoutOverflow) {
    // Widths past the int range stop at its largest value.
    const std::pair<int, int> cases[] = {
        {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}, {-INT_MAX, INT_MAX}};
    for (const auto& [height, textHeight] : cases) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                                    "Arial"));
        CFont* previous = dc.SelectObject(&font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(tm.tmHeight, textHeight) << height;
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, "ab", 2, &extent));
        // Two characters still fit: half of INT_MAX is 1073741823, and twice that is 2147483646.
        // Three would need 3221225469, so the next check expects the width to stop at INT_MAX.
        EXPECT_EQ(extent.cx, 2 * (INT_MAX / 2)) << height;
        ASSERT_TRUE(GetTextExtentPoint32A(dc, "abc", 3, &extent));
        EXPECT_EQ(extent.cx, INT_MAX) << height;
        dc.SelectObject(previous);
    }
}

// Setters return the previous value, which also pins down the defaults: black text, white
// background, opaque mode. Colours are logged as red, green, blue, although a COLORREF keeps red
// in its lowest byte.
TEST_F(DcRecording, ObjectsAndStateAreLogged) {
    CPen pen(PS_DOT, 2, RGB(255, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    CFont font;
    // The two ones after the weight are italic and underline, and they end the logged font as
    // ",1,1".
    ASSERT_TRUE(font.CreateFont(-20, 0, 0, 0, FW_BOLD, 1, 1, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CFont* oldFont = dc.SelectObject(&font);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkColor(dc, RGB(0xAB, 0xCD, 0xEF)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(0xAB, 0xCD, 0xEF));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    // An unknown mode returns 0 and changes nothing. Neither it nor the GetBkColor query above
    // appears in the expected log.
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "SelectObject pen(2,2,#FF0000)",
                          "SelectObject brush(#0000FF)",
                          "SelectObject font(\"Arial\",-20,700,1,1)",
                          "SetTextColor #010203",
                          "SetBkColor #ABCDEF",
                          "SetBkMode TRANSPARENT",
                      }));
    // Selecting back gives the caller's own objects; selected objects cannot be deleted.
    EXPECT_FALSE(DeleteObject(pen));
    // SelectObject hands back the very wrapper that was selected, not a temporary one, so the
    // addresses can be compared. Only after this does deleting the pen succeed.
    EXPECT_EQ(dc.SelectObject(oldPen), &pen);
    EXPECT_EQ(dc.SelectObject(oldBrush), &brush);
    EXPECT_EQ(dc.SelectObject(oldFont), &font);
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_EQ(SelectObject(dc, pen.m_hObject), nullptr);
}

// Each text line holds the string as passed, then as displayed, then the font, colours and
// background mode in force.
TEST_F(DcRecording, TextIsLoggedWithTheOrderShown) {
    const RECT cell{0, 0, 100, 20};
    // Eight UTF-16 units: a left-to-right letter on each side of a right-to-left run made of two
    // Hebrew words. The run is reversed as a whole when shown, so its last letter comes first
    // while "a" and "b" stay put.
    const char16_t hebrew[] = u"a \u05D0\u05D1 \u05D2 b";
    EXPECT_TRUE(ExtTextOutW(dc, 5, 6, ETO_OPAQUE | ETO_CLIPPED, &cell, hebrew, 8, nullptr));
    // ETO_IGNORELANGUAGE turns the reordering off, so the shown text equals the passed text.
    EXPECT_TRUE(ExtTextOutW(dc, 5, 6, ETO_IGNORELANGUAGE, nullptr, hebrew, 8, nullptr));
    // Empty text still succeeds and is logged, because with ETO_OPAQUE the call can serve just to
    // fill the rectangle.
    EXPECT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, u"", 0, nullptr));
    EXPECT_TRUE(ExtTextOutA(dc, 1, 2, 0, nullptr, "x\xE9", 2, nullptr));
    // An array of character spacings is refused, and the refused call adds no line.
    EXPECT_FALSE(ExtTextOutW(dc, 1, 2, 0, nullptr, u"x", 1, std::vector<int>{1}.data()));
    const std::string state = " font(\"System\",16,700,0,0) color=#000000 bk=#FFFFFF OPAQUE";
    EXPECT_EQ(Take(),
              (std::vector<std::string>{
                  "ExtTextOutW 5,6 options=0x6 rect=0,0,100,20 \"a \u05D0\u05D1 \u05D2 b\" shown "
                  "\"a \u05D2 \u05D1\u05D0 b\"" +
                      state,
                  "ExtTextOutW 5,6 options=0x1000 rect=none \"a \u05D0\u05D1 \u05D2 b\" shown "
                  "\"a \u05D0\u05D1 \u05D2 b\"" +
                      state,
                  "ExtTextOutW 0,0 options=0x2 rect=0,0,100,20 \"\" shown \"\"" + state,
                  "ExtTextOutA 1,2 options=0x0 rect=none \"x\u00E9\" shown \"x\u00E9\"" + state,
              }));
}

// Lines and polylines log the pen alone, closed shapes log pen and brush, and FillRect logs the
// brush it was given rather than the selected one.
TEST_F(DcRecording, ShapesAreLoggedWithPenAndBrush) {
    const POINT points[] = {{0, 0}, {10, 0}, {10, 10}};
    const RECT fill{1, 2, 3, 4};
    POINT previous{};
    EXPECT_TRUE(MoveToEx(dc, 1, 2, nullptr));
    EXPECT_TRUE(LineTo(dc, 3, 4));
    // LineTo moves the current position to its end point, so the position returned here is (3, 4),
    // not the (1, 2) of the earlier move.
    EXPECT_TRUE(MoveToEx(dc, 0, 0, &previous));
    EXPECT_EQ(CPoint(previous), CPoint(3, 4));
    EXPECT_TRUE(Polyline(dc, points, 3));
    EXPECT_TRUE(Polygon(dc, points, 3));
    EXPECT_TRUE(Rectangle(dc, 1, 2, 30, 40));
    EXPECT_TRUE(RoundRect(dc, 1, 2, 30, 40, 5, 6));
    HBRUSH grey = CreateSolidBrush(RGB(9, 9, 9));
    EXPECT_EQ(FillRect(dc, &fill, grey), 1);
    // FillRect only borrows the brush without selecting it, so it can be deleted at once. Using
    // the dead handle afterwards returns 0 and logs nothing.
    EXPECT_TRUE(DeleteObject(grey));
    EXPECT_EQ(FillRect(dc, &fill, grey), 0);
    // One point makes no line, so the call fails and is not logged.
    EXPECT_FALSE(Polyline(dc, points, 1));
    const std::string tools = " pen(0,1,#000000) brush(#FFFFFF)";
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "MoveToEx 1,2",
                          "LineTo 3,4 from 1,2 pen(0,1,#000000)",
                          "MoveToEx 0,0",
                          "Polyline (0,0) (10,0) (10,10) pen(0,1,#000000)",
                          "Polygon (0,0) (10,0) (10,10)" + tools,
                          "Rectangle 1,2,30,40" + tools,
                          "RoundRect 1,2,30,40 5,6" + tools,
                          "FillRect 1,2,3,4 brush(#090909)",
                      }));
}

// The line carries the rectangle alone, with no pen or brush, since a focus rectangle uses
// neither.
TEST_F(DcRecording, FocusRectanglesAreLogged) {
    const RECT box{10, 20, 30, 40};
    dc.DrawFocusRect(&box);
    EXPECT_EQ(Take(), std::vector<std::string>{"DrawFocusRect 10,20,30,40"});
}

TEST_F(DcRecording, BitmapCallsAreLoggedAndDrawNothing) {
    CDC source;
    ASSERT_TRUE(source.CreateCompatibleDC(&dc));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.Attach(CreateCompatibleBitmap(dc, 4, 3)));
    // A zero width gives no bitmap, while a null context in the next call is accepted.
    EXPECT_EQ(CreateCompatibleBitmap(dc, 0, 3), nullptr);
    HBITMAP screen = CreateCompatibleBitmap(nullptr, 2, 2);
    EXPECT_NE(screen, nullptr);
    EXPECT_TRUE(DeleteObject(screen));
    BITMAP info{};
    ASSERT_EQ(bitmap.GetBitmap(&info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmBitsPixel, 32);
    // Four pixels of 32 bits make a row of 16 bytes.
    EXPECT_EQ(info.bmWidthBytes, 16);
    CBitmap* old = source.SelectObject(&bitmap);
    ASSERT_NE(old, nullptr);
    // A bitmap is in one context at a time.
    EXPECT_EQ(SelectObject(dc, bitmap.m_hObject), nullptr);
    // The source is logged by its selected bitmap's size. Selecting that bitmap was a call on the
    // other context, so it does not show up in this log.
    EXPECT_TRUE(BitBlt(dc, 1, 2, 4, 3, source, 0, 1, SRCCOPY));

    BITMAPINFO header{};
    header.bmiHeader = {40, 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const DWORD pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    // The result counts source lines, so it is 2 although the destination is 10 high.
    EXPECT_EQ(StretchDIBits(dc, 0, 0, 20, 10, 0, 0, 2, 2, pixels, &header, DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(SetDIBitsToDevice(dc, 3, 4, 2, 2, 0, 0, 0, 2, pixels, &header, DIB_RGB_COLORS), 2);
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "BitBlt 1,2,4,3 from 0,1 bitmap(4x3)",
                          "StretchDIBits 0,0,20,10 from 0,0,2,2 2x2x32",
                          "SetDIBitsToDevice 3,4,2,2 from 0,0 lines 0,2 2x2x32",
                      }));
    // Nothing was drawn into the source's bitmap either.
    source.SelectObject(old);
    // The filler differs from the expected zeros, so a read that wrote nothing could not pass.
    // Twelve values cover 4 by 3 pixels.
    std::vector<DWORD> read(12, 0xDEADBEEF);
    // The negative height asks for rows from the top down. The bitmap was taken out of its context
    // above, as GetDIBits requires.
    header.bmiHeader = {40, 4, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, read.data(), &header, DIB_RGB_COLORS), 3);
    EXPECT_EQ(read, std::vector<DWORD>(12, 0));
}

// State 1 holds the defaults, state 2 the red pen with colour (1,1,1), and state 3 the blue pen
// with (2,2,2). Restoring a state removes it together with any saved after it.
TEST_F(DcRecording, SavedStatesNestAndRestoreByNumber) {
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
    EXPECT_EQ(SaveDC(dc), 1);
    SelectObject(dc, red);
    SetTextColor(dc, RGB(1, 1, 1));
    EXPECT_EQ(SaveDC(dc), 2);
    SelectObject(dc, blue);
    SetTextColor(dc, RGB(2, 2, 2));
    EXPECT_EQ(SaveDC(dc), 3);
    SetTextColor(dc, RGB(3, 3, 3));
    // -1: the latest.
    EXPECT_TRUE(RestoreDC(dc, -1));
    // SetTextColor returns the old colour, so it doubles as a check of what was restored: (2,2,2)
    // from state 3, not the (3,3,3) set after it.
    EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(2, 2, 2));
    // Pens held by a saved state cannot be deleted.
    EXPECT_FALSE(DeleteObject(red));
    // By number: state 1, dropping state 2 with it.
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(SetTextColor(dc, RGB(0, 0, 0)), RGB(0, 0, 0));
    // The stack is now empty, so number 1 and -1 both fail. Zero names no state.
    EXPECT_FALSE(RestoreDC(dc, 1));
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_FALSE(RestoreDC(dc, 0));
    // Dropping the saved states released both pens, and restoring state 1 put the default pen
    // back, so the deletions refused before now succeed.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
    ClearDrawingLog(dc);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 1, 1);
    EXPECT_EQ(Take().back(), "LineTo 1,1 from 0,0 pen(0,1,#000000)");
}

// A logical point becomes a device point by subtracting the window origin, scaling by viewport
// extent over window extent, and adding the viewport origin. The anisotropic mode must be set
// first, since the text mode does not accept extents.
TEST_F(DcRecording, MappingAtTenToOne) {
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    EXPECT_TRUE(SetWindowExtEx(dc, 10, 10, nullptr));
    // A zero window extent would be a divisor of zero when mapping. It is refused, keeps the
    // earlier 10 by 10 and leaves no line in the log.
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 10, nullptr));
    EXPECT_TRUE(SetViewportExtEx(dc, 1, 1, nullptr));
    EXPECT_TRUE(SetWindowOrgEx(dc, 100, 200, nullptr));
    EXPECT_TRUE(SetViewportOrgEx(dc, 5, 7, nullptr));
    POINT points[] = {{100, 200}, {125, 215}, {-4, 6}, {104, 196}};
    EXPECT_TRUE(LPtoDP(dc, points, 4));
    EXPECT_EQ(CPoint(points[0]), CPoint(5, 7));
    EXPECT_EQ(CPoint(points[1]), CPoint(8, 9)); // 2.5 and 1.5 round away from zero
    // For x, (-4 - 100) / 10 is -10.4, rounded to -10, plus 5 gives -5. For y, (6 - 200) / 10 is
    // -19.4, rounded to -19, plus 7 gives -12.
    EXPECT_EQ(CPoint(points[2]), CPoint(-5, -12));
    EXPECT_EQ(CPoint(points[3]), CPoint(5, 7));
    POINT device[] = {{5, 7}, {8, 9}, {0, 0}};
    EXPECT_TRUE(DPtoLP(dc, device, 3));
    EXPECT_EQ(CPoint(device[0]), CPoint(100, 200));
    // Going back multiplies by ten: (8 - 5) * 10 + 100 is 130, not the original 125, because the
    // rounding on the way out cannot be undone.
    EXPECT_EQ(CPoint(device[1]), CPoint(130, 220));
    EXPECT_EQ(CPoint(device[2]), CPoint(50, 130));
    // Back in the text mode the extents are 1:1 and cannot be set.
    dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(dc.SetWindowExt(10, 10), CSize(1, 1));
    POINT p{3, 4};
    dc.LPtoDP(&p);
    // The origins survive the change of mode; only the scale goes back to one to one.
    EXPECT_EQ(CPoint(p), CPoint(3 - 100 + 5, 4 - 200 + 7));
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "SetMapMode 8",
                          "SetWindowExtEx 10,10",
                          "SetViewportExtEx 1,1",
                          "SetWindowOrgEx 100,200",
                          "SetViewportOrgEx 5,7",
                          "SetMapMode 1",
                      }));
}

// The seam is armed for one kind of object and one failure, and the code given to it becomes the
// last error.
TEST_F(DcRecording, FailureSeamFailsExactlyTheNextCreation) {
    FailNextGdiCreation(GdiCreation::CompatibleDC, 4152);
    HDC failed = CreateCompatibleDC(nullptr);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(GetLastError(), 4152u);
    HDC next = CreateCompatibleDC(nullptr);
    EXPECT_NE(next, nullptr);
    DeleteDC(next);

    FailNextGdiCreation(GdiCreation::Font, 4155);
    // A context is not a font: the seam waits for the font.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_NE(other, nullptr);
    DeleteDC(other);
    CFont first;
    EXPECT_FALSE(first.CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    EXPECT_EQ(GetLastError(), 4155u);
    CFont second;
    // The same arguments now succeed, which shows the earlier failure came from the seam and was
    // used up by it.
    EXPECT_TRUE(second.CreateFont(10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
}

// Covers the member functions and handle ownership of the wrapper classes; the log lines match
// those of the plain functions.
TEST_F(DcRecording, FrameworkObjectsDrawThroughTheirContext) {
    // Mapping through the wrappers: window (1, 2) at 2:1 onto viewport (3, 4).
    EXPECT_EQ(dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(dc.SetWindowOrg(1, 2), CPoint(0, 0));
    EXPECT_EQ(dc.SetViewportOrg(3, 4), CPoint(0, 0));
    EXPECT_EQ(dc.SetWindowExt(2, 2), CSize(1, 1));
    EXPECT_EQ(dc.SetViewportExt(1, 1), CSize(1, 1));
    POINT p{7, 8};
    dc.LPtoDP(&p);
    // For x, (7 - 1) / 2 + 3 is 6, and for y, (8 - 2) / 2 + 4 is 7. Both divide evenly, so the way
    // back is exact.
    EXPECT_EQ(CPoint(p), CPoint(6, 7));
    dc.DPtoLP(&p);
    EXPECT_EQ(CPoint(p), CPoint(7, 8));
    ClearDrawingLog(dc);

    CPen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 3, RGB(1, 2, 3)));
    CBrush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(4, 5, 6)));
    LOGFONTA logFont{};
    logFont.lfHeight = 12;
    std::strcpy(logFont.lfFaceName, "Arial");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&logFont));
    LOGFONTA back{};
    EXPECT_EQ(font.GetObject(sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, 12);
    EXPECT_STREQ(back.lfFaceName, "Arial");

    // The owner comes back from a selection; a handle nobody owns gets the thread's
    // temporary wrapper, the same one each time.
    EXPECT_EQ(CPen::FromHandle(pen), &pen);
    EXPECT_EQ(CFont::FromHandle(font), &font);
    CGdiObject* oldPen = dc.SelectObject(static_cast<CGdiObject*>(&pen));
    // A new context holds the stock black pen, which no wrapper here owns, so the comparison
    // relies on the temporary wrapper being the same one.
    EXPECT_EQ(oldPen, CGdiObject::FromHandle(GetStockObject(BLACK_PEN)));
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    EXPECT_EQ(oldBrush->m_hObject, GetStockObject(WHITE_BRUSH));
    const RECT r{1, 2, 3, 4};
    const POINT points[] = {{0, 0}, {1, 1}};
    dc.MoveTo(CPoint(1, 1));
    dc.LineTo(CPoint(2, 2));
    dc.Rectangle(&r);
    dc.RoundRect(1, 2, 3, 4, 1, 1);
    dc.Polyline(points, 2);
    dc.Polygon(points, 2);
    dc.FillRect(&r, &brush);
    EXPECT_EQ(dc.SaveDC(), 1);
    dc.SetTextColor(RGB(255, 255, 255));
    dc.SetBkColor(RGB(0, 0, 0));
    EXPECT_EQ(dc.GetBkColor(), RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    // The log keeps the argument as passed, so the line reads -1 rather than the state number 1.
    EXPECT_TRUE(dc.RestoreDC(-1));
    const std::string tools = " pen(0,3,#010203) brush(null)";
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "SelectObject pen(0,3,#010203)",
                          "SelectObject brush(null)",
                          "MoveToEx 1,1",
                          "LineTo 2,2 from 1,1 pen(0,3,#010203)",
                          "Rectangle 1,2,3,4" + tools,
                          "RoundRect 1,2,3,4 1,1" + tools,
                          "Polyline (0,0) (1,1) pen(0,3,#010203)",
                          "Polygon (0,0) (1,1)" + tools,
                          "FillRect 1,2,3,4 brush(#040506)",
                          "SaveDC 1",
                          "SetTextColor #FFFFFF",
                          "SetBkColor #000000",
                          "SetBkMode TRANSPARENT",
                          "RestoreDC -1",
                      }));
    // Frees the local pen for deletion before its wrapper is destroyed, which happens before the
    // fixture's context goes.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);

    // Detached handles live on, the caller's to delete.
    HGDIOBJ detached = brush.Detach();
    // Detaching ends the link between handle and wrapper, so a lookup no longer finds the local
    // brush.
    EXPECT_NE(CBrush::FromHandle(static_cast<HBRUSH>(detached)), &brush);
    EXPECT_TRUE(DeleteObject(detached));
    CDC other;
    ASSERT_TRUE(other.CreateCompatibleDC(&dc));
    HDC handle = other.Detach();
    EXPECT_EQ(other.GetSafeHdc(), nullptr);
    ASSERT_TRUE(other.Attach(handle));
    EXPECT_TRUE(other.DeleteDC());
    // The wrapper already deleted the context, so the raw handle is dead and a second deletion
    // fails.
    EXPECT_FALSE(DeleteDC(handle));
}

// A context made from null follows the current screen, while one made from another context follows
// that context. Changing the screen does not convert contexts that already exist.
TEST_F(DcRecording, ContextsTakeTheScreenBackEndWhenMade) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 640, 480});
    CDC raster;
    ASSERT_TRUE(raster.CreateCompatibleDC(nullptr));
    CDC fromRecording;
    ASSERT_TRUE(fromRecording.CreateCompatibleDC(&dc));
    dc.MoveTo(1, 1);
    raster.MoveTo(1, 1);
    fromRecording.MoveTo(1, 1);
    // Each recording context keeps its own log, so one move on each gives one line in each, and
    // the raster context records none.
    EXPECT_EQ(GetDrawingLog(dc).size(), 1u);
    EXPECT_TRUE(GetDrawingLog(raster).empty());
    EXPECT_EQ(GetDrawingLog(fromRecording).size(), 1u);
    EXPECT_EQ(GetScreen().width, 640);
}

} // namespace
