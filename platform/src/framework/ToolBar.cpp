// The toolbar: buttons in a row (or a column when docked on a side), each showing one
// image; a press sends the button's command to the frame.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ControlBars.h"
#include "platform/Dc.h"
#include "platform/SystemMetrics.h"

namespace {

// Lays out, paints and tracks a list of TBBUTTON records, with their images kept in one or more
// image lists. GetItemRect is the shared source of positions: HitTest and DoPaint both use it, and
// it follows the direction CalcDynamicLayout last stored in m_bHorz. Mouse messages pass through
// ToolBarProc to TrackButtons, which holds the pressed button's index in m_nPressed from press to
// release and then sends WM_COMMAND. OnUpdateCmdUI goes the other way, letting command handlers
// change button states through CToolCmdUI. Methods that insert or delete a button must keep
// m_nPressed in step, because it is an index into the same list.
constexpr char kToolBarClass[] = "ToolbarWindow32";
// A separator's width when its button gives none.
constexpr int kSeparatorWidth = 8;

// The window procedure of the registered class. Mouse and capture messages go to the CToolBar
// attached to the window; if none is attached, they fall through to DefWindowProcA like the rest.
LRESULT ToolBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP ||
        message == WM_MOUSEMOVE || message == WM_CAPTURECHANGED)
        if (auto* bar = DYNAMIC_DOWNCAST(CToolBar, CWnd::FromHandlePermanent(window)))
            return bar->TrackButtons(message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterToolBarClass() {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kToolBarClass, &existing))
        return;
    WNDCLASSA windowClass{};
    // Makes Windows send WM_LBUTTONDBLCLK. Beside the buttons it reaches
    // CControlBar::OnLButtonDblClk, and on a button TrackButtons takes it as another press.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = ToolBarProc;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kToolBarClass;
    RegisterClassA(&windowClass);
}

// A button's state as its command's handlers set it.
class CToolCmdUI : public CCmdUI {
public:
    explicit CToolCmdUI(CToolBar* bar) : m_bar(bar) {}
    // Reads the style, changes one bit and writes it back, so the check state and button kind
    // survive. SetButtonStyle repaints just when the state differs.
    void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex));
        style = on ? (style & ~TBBS_DISABLED) : (style | TBBS_DISABLED);
        m_bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int check) override {
        UINT style = m_bar->GetButtonStyle(static_cast<int>(m_nIndex));
        style = check ? (style | TBBS_CHECKED) : (style & ~TBBS_CHECKED);
        m_bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    // Buttons show an image and no text, so a text set by a handler is dropped.
    void SetText(LPCSTR) override {}

private:
    CToolBar* m_bar;
};

// A system colour as a pixel (0x00RRGGBB).
std::uint32_t PixelOf(int colourIndex) {
    // A COLORREF holds red in its lowest byte, while a 32-bit DIB pixel holds blue there, so the
    // two ends swap: 0x00C8D0D4 becomes 0x00D4D0C8.
    const COLORREF c = GetSysColor(colourIndex);
    return static_cast<std::uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

// Pixels of a toolbar image that are its background, not its picture: transparent ones, and
// the light grey toolbar bitmaps are drawn on, the button face and the highlight.
bool IsBackground(std::uint32_t pixel, bool transparent) {
    // The top byte of a 32-bit pixel is not part of the colour and would spoil the comparisons
    // below.
    pixel &= 0xFFFFFF;
    return transparent || pixel == 0xC0C0C0 || pixel == PixelOf(COLOR_BTNFACE) ||
           pixel == PixelOf(COLOR_BTNHIGHLIGHT);
}

// A disabled button's image: its picture as a highlight-coloured copy one pixel down and
// right, under a shadow-coloured copy, on the button face.
void DrawEmbossed(HDC dc, HIMAGELIST list, int index, int x, int y) {
    HICON icon = ImageList_GetIcon(list, index, ILD_NORMAL);
    if (!icon)
        return;
    ICONINFO parts{};
    const BOOL read = GetIconInfo(icon, &parts);
    // GetIconInfo hands out copies of the two bitmaps, so the icon can go at once. The copies
    // belong to this function and are deleted at its end, whether or not the drawing worked.
    DestroyIcon(icon);
    BITMAP size{};
    if (read && GetObjectA(parts.hbmColor, sizeof(size), &size) && size.bmWidth > 0 &&
        size.bmHeight > 0) {
        const int width = size.bmWidth;
        const int height = size.bmHeight;
        BITMAPINFO info{};
        // The negative height asks for rows from the top down, so pixel (px, py) is at py * width
        // + px.
        info.bmiHeader = {40, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<std::uint32_t> colour(count);
        std::vector<std::uint32_t> mask(count);
        HDC reader = CreateCompatibleDC(nullptr);
        const bool got = reader &&
                         GetDIBits(reader, parts.hbmColor, 0, static_cast<UINT>(height),
                                   colour.data(), &info, DIB_RGB_COLORS) == height &&
                         GetDIBits(reader, parts.hbmMask, 0, static_cast<UINT>(height), mask.data(),
                                   &info, DIB_RGB_COLORS) == height;
        if (reader)
            DeleteDC(reader);
        if (got) {
            // One pixel larger each way, to hold the copy that is moved down and right: a 16 by 16
            // image gives 17 by 17.
            const int outWidth = width + 1;
            const int outHeight = height + 1;
            std::vector<std::uint32_t> out(static_cast<size_t>(outWidth) * outHeight,
                                           PixelOf(COLOR_BTNFACE));
            const std::uint32_t highlight = PixelOf(COLOR_BTNHIGHLIGHT);
            const std::uint32_t shadow = PixelOf(COLOR_BTNSHADOW);
            auto picture = [&](int px, int py) {
                const size_t at = static_cast<size_t>(py) * width + px;
                // A mask bit that is set marks a transparent pixel; read as 32-bit colour it comes
                // out nonzero.
                return !IsBackground(colour[at], (mask[at] & 0xFFFFFF) != 0);
            };
            for (int py = 0; py < height; ++py)
                for (int px = 0; px < width; ++px)
                    if (picture(px, py))
                        out[static_cast<size_t>(py + 1) * outWidth + px + 1] = highlight;
            // The shadow goes on second and wins where the copies overlap. With picture pixels at
            // (0,0) and (1,1), the highlight fills (1,1) and (2,2), then the shadow fills (0,0)
            // and (1,1), so the highlight stays visible at (2,2) alone.
            for (int py = 0; py < height; ++py)
                for (int px = 0; px < width; ++px)
                    if (picture(px, py))
                        out[static_cast<size_t>(py) * outWidth + px] = shadow;
            BITMAPINFO outInfo{};
            outInfo.bmiHeader = {40, outWidth, -outHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            // Writes the whole block, button face included, so whatever was under the image is
            // covered.
            SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(outWidth), static_cast<DWORD>(outHeight),
                              0, 0, 0, static_cast<UINT>(outHeight), out.data(), &outInfo,
                              DIB_RGB_COLORS);
        }
    }
    if (parts.hbmColor)
        DeleteObject(parts.hbmColor);
    if (parts.hbmMask)
        DeleteObject(parts.hbmMask);
}

} // namespace

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CToolBar::CToolBar() {
    m_cxLeftBorder = m_cxRightBorder = 2;
    m_cyTopBorder = m_cyBottomBorder = 2;
}

CToolBar::~CToolBar() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // Keeps the destruction of the window from deleting this object while its destructor runs.
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
    // The bar owns the image lists that AddBitmap made.
    for (const ImageStrip& strip : m_strips)
        ImageList_Destroy(strip.list);
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
    RegisterToolBarClass();
    return CreateBar(0, kToolBarClass, style, RECT{0, 0, 0, 0}, parent, id);
}

BOOL CToolBar::SetSizes(SIZE button, SIZE image) {
    // The image must be at least one pixel each way and fit in the button; otherwise the old sizes
    // stay.
    if (image.cx < 1 || image.cy < 1 || image.cx > button.cx || image.cy > button.cy)
        return FALSE;
    m_sizeButton = button;
    m_sizeImage = image;
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

// Cuts a bitmap into count images and returns the index of the first, or -1 on failure with
// nothing added. The pixels are copied into a new image list, so the bitmap stays the caller's.
// Later strips carry on the numbering: after a strip of 6 images the next one starts at 6.
int CToolBar::AddBitmap(int count, HBITMAP bitmap, int imageWidth) {
    BITMAP info{};
    if (count < 1 || !bitmap || !GetObjectA(bitmap, sizeof(info), &info) || info.bmWidth < count)
        return -1;
    // Without a given width the strip is divided evenly, rounding down: 100 pixels for 6 images
    // gives 16 each, with 4 left over.
    if (imageWidth <= 0)
        imageWidth = info.bmWidth / count;
    if (static_cast<long long>(imageWidth) * count > info.bmWidth)
        return -1;
    HIMAGELIST list = ImageList_Create(imageWidth, info.bmHeight, ILC_COLOR32, count, 0);
    if (!list)
        return -1;
    // ImageList_Add takes as many images as fit the bitmap's width, which can be more than count.
    // A strip of 128 pixels at 16 each adds 8; for a count of 6 the loop below removes index 6
    // twice.
    const int added = ImageList_Add(list, bitmap, nullptr);
    if (added < 0) {
        ImageList_Destroy(list);
        return -1;
    }
    // A rest of the strip past count images is not part of the bitmap's images.
    while (ImageList_GetImageCount(list) > count)
        ImageList_Remove(list, count);
    const int first = m_nImages;
    const int images = ImageList_GetImageCount(list);
    m_strips.push_back({list, first, images});
    m_nImages += images;
    return first;
}

// Finds the strip whose range holds the index and draws its image in the middle of rect. In a
// strip starting at 6, index 7 is image 1. An index outside the strips draws nothing.
void CToolBar::DrawImage(CDC* dc, int index, const RECT& rect, bool disabled) const {
    for (const ImageStrip& strip : m_strips) {
        if (index < strip.first || index >= strip.first + strip.count)
            continue;
        int width = 0, height = 0;
        ImageList_GetIconSize(strip.list, &width, &height);
        // A 16 by 15 image in a 24 by 22 button lands 4 pixels in and 3 down.
        const int x = rect.left + ((rect.right - rect.left) - width) / 2;
        const int y = rect.top + ((rect.bottom - rect.top) - height) / 2;
        if (disabled)
            DrawEmbossed(dc->m_hDC, strip.list, index - strip.first, x, y);
        else
            ImageList_Draw(strip.list, index - strip.first, dc->m_hDC, x, y, ILD_NORMAL);
        return;
    }
}

BOOL CToolBar::InsertButton(int index, const TBBUTTON& button) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > GetButtonCount())
        return FALSE;
    m_buttons.insert(m_buttons.begin() + index, button);
    // Keeps the press on the same button: with button 2 pressed, an insertion at 1 moves it to 3.
    // With no press m_nPressed is -1, which is below any valid index.
    if (m_nPressed >= index)
        ++m_nPressed;
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

BOOL CToolBar::DeleteButton(int index) {
    if (index < 0 || index >= GetButtonCount())
        return FALSE;
    m_buttons.erase(m_buttons.begin() + index);
    if (m_nPressed == index) {
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // at once and TrackButtons would then use the index of the erased button.
        m_nPressed = -1;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    } else if (m_nPressed > index) {
        --m_nPressed;
    }
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

BOOL CToolBar::GetButton(int index, TBBUTTON* button) const {
    if (!button || index < 0 || index >= GetButtonCount())
        return FALSE;
    *button = m_buttons[static_cast<size_t>(index)];
    return TRUE;
}

// Builds the buttons from command ids and numbers their images in order, skipping separators: a
// command, a separator and a command get images 0 and 1. A separator keeps iBitmap 0, which means
// the default width.
BOOL CToolBar::SetButtons(const UINT* ids, int count) {
    if (count < 0 || (count > 0 && !ids))
        return FALSE;
    m_buttons.clear();
    int image = 0;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        button.idCommand = static_cast<int>(ids[i]);
        if (ids[i] == ID_SEPARATOR) {
            button.fsStyle = TBSTYLE_SEP;
        } else {
            button.fsState = TBSTATE_ENABLED;
            button.iBitmap = image++;
        }
        m_buttons.push_back(button);
    }
    if (m_hWnd)
        Invalidate();
    return TRUE;
}

int CToolBar::CommandToIndex(UINT id) const {
    for (int i = 0; i < GetButtonCount(); ++i)
        if (static_cast<UINT>(m_buttons[static_cast<size_t>(i)].idCommand) == id)
            return i;
    return -1;
}

UINT CToolBar::GetItemID(int index) const {
    if (index < 0 || index >= GetButtonCount())
        return 0;
    const TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
    // A separator answers ID_SEPARATOR whatever its idCommand holds.
    return (button.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(button.idCommand);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
    id = 0;
    style = 0;
    image = 0;
    if (index < 0 || index >= GetButtonCount())
        return;
    const TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
    id = static_cast<UINT>(button.idCommand);
    style = GetButtonStyle(index);
    image = button.iBitmap;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
    if (index < 0 || index >= GetButtonCount())
        return;
    TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
    button.idCommand = static_cast<int>(id);
    button.iBitmap = image;
    // Goes through SetButtonStyle so that a press under way is kept and the enabled bit is turned
    // round properly.
    SetButtonStyle(index, style);
}

UINT CToolBar::GetButtonStyle(int index) const {
    if (index < 0 || index >= GetButtonCount())
        return 0;
    const TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
    // Packs both bytes into one value: fsStyle below, fsState above it. The enabled bit is left
    // out and told by its opposite, TBBS_DISABLED. An enabled, checked check button has fsStyle
    // 0x02 and fsState 0x05, which gives 0x0102.
    UINT style = button.fsStyle | (static_cast<UINT>(button.fsState & ~TBSTATE_ENABLED) << 8);
    if (!(button.fsState & TBSTATE_ENABLED))
        style |= TBBS_DISABLED;
    return style;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
    if (index < 0 || index >= GetButtonCount())
        return;
    TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
    const BYTE before = button.fsState;
    button.fsStyle = static_cast<BYTE>(style & 0xFF);
    // Undoes the packing of GetButtonStyle: 0x0102 gives fsStyle 0x02 and state 0x01, and the
    // enabled bit added below makes it 0x05.
    BYTE state = static_cast<BYTE>((style >> 8) & ~TBSTATE_ENABLED & 0xFF);
    if (!(style & TBBS_DISABLED))
        state |= TBSTATE_ENABLED;
    // A press under way keeps showing until the mouse lets go.
    state = static_cast<BYTE>((state & ~TBSTATE_PRESSED) | (before & TBSTATE_PRESSED));
    button.fsState = state;
    if (m_hWnd && state != before)
        Invalidate();
}

// Measures the bar for the given direction without storing it, so a size can be asked for without
// turning the bar. Hidden buttons take no room. Two buttons 24 wide and a default separator are 24
// + 24 + 8 = 56 long, before borders.
CSize CToolBar::Layout(BOOL horz) const {
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, horz);
    LONG along = 0;
    for (const TBBUTTON& button : m_buttons) {
        if (button.fsState & TBSTATE_HIDDEN)
            continue;
        if (button.fsStyle & TBSTYLE_SEP)
            along += button.iBitmap > 0 ? button.iBitmap : kSeparatorWidth;
        else
            along += horz ? m_sizeButton.cx : m_sizeButton.cy;
    }
    const LONG across = horz ? m_sizeButton.cy : m_sizeButton.cx;
    // The inside of an empty rectangle has a negative size, so its negation is the room the
    // borders take.
    const LONG extraX = -(inside.right - inside.left);
    const LONG extraY = -(inside.bottom - inside.top);
    return horz ? CSize(along + extraX, across + extraY) : CSize(across + extraX, along + extraY);
}

// Adds up the lengths of the buttons before this one, so it must use the same lengths as Layout. A
// hidden button or a bad index gives an empty rectangle.
void CToolBar::GetItemRect(int index, LPRECT rect) const {
    if (!rect)
        return;
    *rect = RECT{0, 0, 0, 0};
    if (index < 0 || index >= GetButtonCount())
        return;
    CRect inside(0, 0, 0, 0);
    // Made from an empty rectangle, so just its left and top are of use here: they are where the
    // first button begins.
    CalcInsideRect(inside, m_bHorz);
    LONG at = m_bHorz ? inside.left : inside.top;
    for (int i = 0; i <= index; ++i) {
        const TBBUTTON& button = m_buttons[static_cast<size_t>(i)];
        if (button.fsState & TBSTATE_HIDDEN)
            continue;
        LONG length = (button.fsStyle & TBSTYLE_SEP)
                          ? (button.iBitmap > 0 ? button.iBitmap : kSeparatorWidth)
                          : (m_bHorz ? m_sizeButton.cx : m_sizeButton.cy);
        if (i == index) {
            if (m_bHorz)
                *rect = RECT{at, inside.top, at + length, inside.top + m_sizeButton.cy};
            else
                *rect = RECT{inside.left, at, inside.left + m_sizeButton.cx, at + length};
            return;
        }
        at += length;
    }
}

// Returns separators as well as buttons; callers that want a command must test for TBSTYLE_SEP
// themselves.
int CToolBar::HitTest(CPoint point) const {
    for (int i = 0; i < GetButtonCount(); ++i) {
        if (m_buttons[static_cast<size_t>(i)].fsState & TBSTATE_HIDDEN)
            continue;
        RECT rect;
        GetItemRect(i, &rect);
        // The right and bottom edges are left out, so a point on the border of two neighbours
        // belongs to the second one alone.
        if (point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
            point.y < rect.bottom)
            return i;
    }
    return -1;
}

CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    CSize size = Layout(horz);
    // Stretching lengthens the bar along its direction and leaves its thickness alone. A bar
    // already longer than the stretched size keeps its length.
    if (stretch) {
        CSize whole = CControlBar::CalcFixedLayout(TRUE, horz);
        if (horz)
            size.cx = std::max(size.cx, whole.cx);
        else
            size.cy = std::max(size.cy, whole.cy);
    }
    return size;
}

CSize CToolBar::CalcDynamicLayout(int length, DWORD mode) {
    // Docked on a side, the bar stands; otherwise it lies as the mode says.
    BOOL horz = (mode & LM_HORZ) != 0;
    if (mode & LM_VERTDOCK)
        horz = FALSE;
    else if (mode & LM_HORZDOCK)
        horz = TRUE;
    // For a floating bar, LM_LENGTHY says that length is a height, so the bar stands. The length
    // itself does not limit the size.
    if (length >= 0 && !(mode & (LM_HORZDOCK | LM_VERTDOCK)))
        horz = (mode & LM_LENGTHY) == 0;
    // Painting and hit testing follow this value, so each call settles how the buttons are laid
    // out from then on.
    m_bHorz = horz;
    return CalcFixedLayout((mode & LM_STRETCH) != 0, horz);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
    CToolCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetButtonCount());
    for (int i = 0; i < GetButtonCount(); ++i) {
        // Fetched anew on each turn and not used after DoUpdate, because a handler that changes
        // the list would leave the reference dangling.
        const TBBUTTON& button = m_buttons[static_cast<size_t>(i)];
        if (button.fsStyle & TBSTYLE_SEP)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = static_cast<UINT>(button.idCommand);
        state.DoUpdate(target, disableIfNoHandler);
        // A handler may take buttons away.
        state.m_nIndexMax = static_cast<UINT>(GetButtonCount());
    }
}

BOOL CToolBar::HitTestTool(CPoint point, UINT_PTR& tool, UINT& flags) const {
    const int index = HitTest(point);
    if (index < 0 || (m_buttons[static_cast<size_t>(index)].fsStyle & TBSTYLE_SEP))
        return FALSE;
    // Goes through UINT first, so that an id with its top bit set is not sign-extended into a
    // 64-bit value.
    tool =
        static_cast<UINT_PTR>(static_cast<UINT>(m_buttons[static_cast<size_t>(index)].idCommand));
    flags = 0;
    return TRUE;
}

// A hit goes to the window's own procedure, which leads to TrackButtons. A press beside the
// buttons is left to CControlBar.
void CToolBar::OnLButtonDown(UINT flags, CPoint point) {
    if (HitTest(point) >= 0)
        Default();
    else
        CControlBar::OnLButtonDown(flags, point);
}

void CToolBar::OnLButtonDblClk(UINT flags, CPoint point) {
    if (HitTest(point) >= 0)
        Default();
    else
        CControlBar::OnLButtonDblClk(flags, point);
}

// Follows one press from button down to button up or loss of capture. m_nPressed stays set for
// that whole time, even while the pointer is off the button, and is -1 otherwise.
LRESULT CToolBar::TrackButtons(UINT message, WPARAM, LPARAM lParam) {
    // The coordinates are signed: with the mouse captured, the pointer can be left of or above the
    // window. For WM_CAPTURECHANGED lParam is a window handle, and the point is not used.
    const CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const int index = HitTest(point);
            if (index < 0)
                return 0;
            TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
            if ((button.fsStyle & TBSTYLE_SEP) || !(button.fsState & TBSTATE_ENABLED))
                return 0;
            // Set before the capture is taken. A WM_CAPTURECHANGED that names this same window
            // does not end the press.
            m_nPressed = index;
            button.fsState |= TBSTATE_PRESSED;
            ::SetCapture(m_hWnd);
            Invalidate();
            return 0;
        }
        case WM_MOUSEMOVE:
            if (m_nPressed >= 0) {
                TBBUTTON& button = m_buttons[static_cast<size_t>(m_nPressed)];
                const BYTE before = button.fsState;
                // The button looks pressed just while the pointer is over it, so the user can
                // slide off to give up the click or slide back to resume it.
                if (HitTest(point) == m_nPressed)
                    button.fsState |= TBSTATE_PRESSED;
                else
                    button.fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
                if (before != button.fsState)
                    Invalidate();
            }
            return 0;
        case WM_LBUTTONUP: {
            const int index = m_nPressed;
            if (index < 0)
                return 0;
            // Comes before ReleaseCapture, whose WM_CAPTURECHANGED then finds no press and does
            // nothing.
            m_nPressed = -1;
            TBBUTTON& button = m_buttons[static_cast<size_t>(index)];
            button.fsState &= static_cast<BYTE>(~TBSTATE_PRESSED);
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            Invalidate();
            // A button its update handler disabled during the press sends nothing.
            if (HitTest(point) != index || !(button.fsState & TBSTATE_ENABLED))
                return 0;
            // Toggled before the command goes out, so its handler already sees the new check
            // state.
            if (button.fsStyle & TBSTYLE_CHECK)
                button.fsState ^= TBSTATE_CHECKED;
            const UINT id = static_cast<UINT>(button.idCommand);
            // The command goes to the dock site when it has a window, and otherwise to the
            // window's parent.
            HWND to =
                m_pDockSite && m_pDockSite->m_hWnd ? m_pDockSite->m_hWnd : ::GetParent(m_hWnd);
            // The last step on purpose: the handler may change the button list, so neither the
            // button nor its index is used after the send.
            if (to)
                ::SendMessageA(to, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                               reinterpret_cast<LPARAM>(m_hWnd));
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Another window took the mouse, so the press ends without a command.
            if (m_nPressed >= 0 && reinterpret_cast<HWND>(lParam) != m_hWnd) {
                m_buttons[static_cast<size_t>(m_nPressed)].fsState &=
                    static_cast<BYTE>(~TBSTATE_PRESSED);
                m_nPressed = -1;
                Invalidate();
            }
            return 0;
        default:
            return 0;
    }
}

void CToolBar::DoPaint(CDC* dc) {
    CRect rect;
    GetClientRect(&rect);
    DrawBorders(dc, rect);
    for (int i = 0; i < GetButtonCount(); ++i) {
        const TBBUTTON& button = m_buttons[static_cast<size_t>(i)];
        if (button.fsState & TBSTATE_HIDDEN)
            continue;
        CRect item;
        GetItemRect(i, &item);
        if (button.fsStyle & TBSTYLE_SEP) {
            CRect line = item;
            if (m_bHorz) {
                // Centres a line two pixels wide: in a separator 8 wide it starts at 4 - 1 = 3.
                line.left += (item.right - item.left) / 2 - 1;
                line.right = line.left + 2;
            } else {
                line.top += (item.bottom - item.top) / 2 - 1;
                line.bottom = line.top + 2;
            }
            dc->DrawEdge(&line, EDGE_ETCHED, m_bHorz ? BF_LEFT : BF_TOP);
            continue;
        }
        // A disabled button shows no press: only a checked state keeps it down.
        const bool enabled = (button.fsState & TBSTATE_ENABLED) != 0;
        const bool down = (button.fsState & TBSTATE_CHECKED) != 0 ||
                          (enabled && (button.fsState & TBSTATE_PRESSED) != 0);
        CRect edge = item;
        dc->DrawEdge(&edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        CRect face = item;
        // Moves the whole face one pixel down and right, so the centred image shifts with the
        // sunken edge and keeps its size.
        if (down) {
            face.left += 1;
            face.top += 1;
            face.right += 1;
            face.bottom += 1;
        }
        DrawImage(dc, button.iBitmap, face, !enabled);
    }
}
