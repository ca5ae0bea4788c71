// The macro toolbar: buttons read from the user's button profile, each posting the macro
// message to the owner frame.

#include "tavrel/CustomToolbar.h"

#include <algorithm>

#include "platform/MessageQueue.h"
#include "tavrel/Dib.h"
#include "tavrel/PropertyStore.h"

#include "MacroProfile.h"

namespace {

// The button font: TrueType output and clip precision, as the buttons were drawn.
constexpr BYTE kTrueTypeOutput = 4;
// A positive height asks CreateFont for the cell height, internal leading included; a negative one
// would mean the character height.
constexpr int kFontHeight = 12;
// The square a bitmap is centred in.
constexpr int kPictureSize = 32;
// A tip request's buffer holds this many characters and the terminator.
constexpr size_t kTipLength = 79;

// Registered when the library loads.
const UINT g_macroMessage = RegisterWindowMessageA("Ravlin.Customtoolbar.Macro");

} // namespace

// ---- CCustomToolbarButton

IMPLEMENT_DYNAMIC(CCustomToolbarButton, CButton)

CCustomToolbarButton::CCustomToolbarButton(CCustomToolbar* toolbar, int index)
    : m_pToolbar(toolbar), m_nIndex(index) {}

// The window must go while the derived object still exists. IsWindow covers the case where the
// handle is already dead, for example because the parent took its children down first.
CCustomToolbarButton::~CCustomToolbarButton() {
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Runs for each repaint because the buttons are created with BS_OWNERDRAW. A valid bitmap fills
// the face; without one the window text, which is the profile's button name, is drawn instead.
void CCustomToolbarButton::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    if (!drawItem)
        return;
    HDC dc = drawItem->hDC;
    RECT frame = drawItem->rcItem;
    DrawFrameControl(dc, &frame, DFC_BUTTON,
                     DFCS_BUTTONPUSH | ((drawItem->itemState & ODS_SELECTED) ? DFCS_PUSHED : 0));
    // The two pixels on each side keep picture and text off the edge drawn by DrawFrameControl.
    CRect inner(drawItem->rcItem.left + 2, drawItem->rcItem.top + 2, drawItem->rcItem.right - 2,
                drawItem->rcItem.bottom - 2);
    // Looked up by index at every paint, so the button holds no pointer that could outlive the
    // toolbar's bitmaps.
    CDib* bitmap = m_pToolbar ? m_pToolbar->GetButtonBitmap(m_nIndex) : nullptr;
    if (bitmap && bitmap->IsValid()) {
        const int width = static_cast<int>(bitmap->GetBitmapWidth());
        const int height = static_cast<int>(bitmap->GetBitmapHeight());
        CPoint at(inner.left, inner.top);
        // A bitmap 16 wide starts (32 - 16) / 2 = 8 pixels right of the inner edge; one of 32 or
        // more starts at the edge itself.
        if (width < kPictureSize)
            at.x += (kPictureSize - width) / 2;
        if (height < kPictureSize)
            at.y += (kPictureSize - height) / 2;
        // A larger bitmap than the profile page lets in is clipped to the button.
        const int shownWidth = std::min(width, static_cast<int>(drawItem->rcItem.right - at.x));
        // With a button 36 high and a bitmap 48 high, drawing starts at 2 and 34 rows are shown.
        const int shownHeight = std::min(height, static_cast<int>(drawItem->rcItem.bottom - at.y));
        if (shownWidth > 0 && shownHeight > 0)
            bitmap->DrawBitmap(dc, CRect(0, 0, shownWidth, shownHeight), at);
        return;
    }
    // Created at the first paint that needs text and kept for later ones, so buttons with bitmaps
    // never make a font.
    if (!m_font.GetSafeHandle())
        m_font.CreateFont(kFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                          kTrueTypeOutput, CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, "Arial");
    char title[256] = {};
    ::GetWindowTextA(m_hWnd, title, sizeof(title));
    // Stays null when the font could not be created; the text then uses the font already in the
    // device context, and nothing is put back at the end.
    HGDIOBJ before = m_font.GetSafeHandle() ? SelectObject(dc, m_font.GetSafeHandle()) : nullptr;
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = SetTextColor(dc, RGB(0, 0, 0));
    // The length -1 means the title ends at its terminator. DT_VCENTER has an effect only together
    // with DT_SINGLELINE.
    DrawTextA(dc, title, -1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The device context is borrowed from the caller, so colour, mode and font are put back. A
    // font left selected could not be deleted properly with m_font.
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
    if (before)
        SelectObject(dc, before);
}

// ---- CCustomToolbar

IMPLEMENT_DYNAMIC(CCustomToolbar, CDialogBar)

BEGIN_MESSAGE_MAP(CCustomToolbar, CDialogBar)
ON_COMMAND_RANGE(CCustomToolbar::FirstButtonID,
                 CCustomToolbar::FirstButtonID + CCustomToolbar::MaxButtons - 1,
                 &CCustomToolbar::OnButton)
ON_UPDATE_COMMAND_UI_RANGE(CCustomToolbar::FirstButtonID,
                           CCustomToolbar::FirstButtonID + CCustomToolbar::MaxButtons - 1,
                           &CCustomToolbar::OnUpdateButton)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CCustomToolbar::OnToolTipText)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCustomToolbar::CCustomToolbar() = default;

// Destroying the window runs OnDestroy, which already empties the buttons and bitmaps. The call at
// the end covers a toolbar whose window was never made, and does nothing on empty lists.
CCustomToolbar::~CCustomToolbar() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // A control bar with this flag set deletes itself when its window ends, which would be a
        // second delete from inside the destructor.
        m_bAutoDelete = FALSE;
        DestroyWindow();
    }
    DeleteButtonsAndBitmaps();
}

// The owner frame compares incoming messages with this value. wParam carries the zero-based button
// index and lParam is 0.
UINT CCustomToolbar::GetMacroMessage() {
    return g_macroMessage;
}

// The profile is read before any window is made, so a missing or empty one returns FALSE without
// leaving a bar behind. The buttons come last because they need the bar's window as their parent.
BOOL CCustomToolbar::Create(CFrameWnd* owner, UINT barStyle, CPropertyStore* profile) {
    m_pOwner = owner;
    if (!ReadProfile(profile))
        return FALSE;
    if (!CDialogBar::Create(owner, ResourceID, barStyle, ResourceID))
        return FALSE;
    CreateButtons();
    Invalidate();
    UpdateWindow();
    return TRUE;
}

// Fills four parallel lists in which entry i describes button i. Everything is cleared first, so a
// FALSE result leaves no entries from an earlier profile.
BOOL CCustomToolbar::ReadProfile(CPropertyStore* profile) {
    DeleteButtonsAndBitmaps();
    m_commands.clear();
    m_names.clear();
    m_descriptions.clear();
    if (!profile)
        return FALSE;
    const int count = macroprofile::Count(*profile);
    if (count < 1)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        macroprofile::Button button = macroprofile::Read(*profile, i);
        m_names.push_back(button.name);
        m_commands.push_back(button.command);
        // A button without a bitmap still gets a null entry; skipping it would shift the pictures
        // of all later buttons.
        m_bitmaps.push_back(button.hasBitmap > 0 ? macroprofile::ReadBitmap(button.bitmap)
                                                 : nullptr);
        m_descriptions.push_back(button.description);
    }
    return TRUE;
}

void CCustomToolbar::CreateButtons() {
    // The limit keeps the command ids inside the range the message map handles. Further profile
    // entries keep their texts but get no window.
    for (size_t i = 0; i < m_names.size() && i < static_cast<size_t>(MaxButtons); ++i) {
        auto button = std::make_unique<CCustomToolbarButton>(this, static_cast<int>(i));
        const int left = Margin + ButtonStep * static_cast<int>(i);
        // Stopping at the first failure keeps position i in m_buttons equal to button i; the
        // button that failed is freed by its unique_ptr.
        if (!button->Create(m_names[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_OWNERDRAW,
                            RECT{left, Margin, left + ButtonSize, Margin + ButtonSize}, this,
                            FirstButtonID + static_cast<UINT>(i)))
            break;
        m_buttons.push_back(std::move(button));
    }
    // Records that the buttons now stand in a row, so CalcFixedLayout moves them only when the
    // direction really changes.
    m_bHorizontal = 1;
}

// Button i stands Margin + i * ButtonStep along the bar and Margin across it; a vertical bar just
// swaps the two coordinates.
void CCustomToolbar::PlaceButtons(BOOL horz) {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int along = Margin + ButtonStep * static_cast<int>(i);
        ::SetWindowPos(m_buttons[i]->m_hWnd, HWND_TOP, horz ? along : Margin, horz ? Margin : along,
                       ButtonSize, ButtonSize, SWP_SHOWWINDOW);
    }
}

void CCustomToolbar::DeleteButtonsAndBitmaps() {
    m_buttons.clear(); // each destroys its window
    m_bitmaps.clear();
}

// The frame asks for the size whenever it lays out its bars, so this is also where a change of
// direction is noticed and the buttons are moved. One button gives a length of Thickness, three
// give 2 * ButtonStep + Thickness.
CSize CCustomToolbar::CalcFixedLayout(BOOL, BOOL horz) {
    const int length = (GetButtonCount() - 1) * ButtonStep + Thickness;
    if ((horz ? 1 : 0) != m_bHorizontal) {
        m_bHorizontal = horz ? 1 : 0;
        PlaceButtons(horz);
    }
    return horz ? CSize(length, Thickness) : CSize(Thickness, length);
}

CSize CCustomToolbar::CalcDynamicLayout(int, DWORD mode) {
    if (m_dwStyle & CBRS_SIZE_DYNAMIC)
        return CSize(ButtonStep * GetButtonCount() + 8, Thickness);
    // Other bars take the fixed layout, with the direction read from the mode's LM_HORZ bit.
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

// The bar itself is the target, so the update requests for its buttons reach OnUpdateButton rather
// than the frame.
void CCustomToolbar::OnUpdateCmdUI(CFrameWnd*, BOOL disableIfNoHandler) {
    UpdateDialogControls(this, disableIfNoHandler);
}

// A button with an empty command is enabled too; OnButton ignores a press on it.
void CCustomToolbar::OnUpdateButton(CCmdUI* ui) {
    ui->Enable(TRUE);
}

// Posts instead of sending, so the click is finished before the owner runs the macro. Only the
// index travels; the receiver has to look up the command.
void CCustomToolbar::OnButton(UINT id) {
    const size_t index = id - FirstButtonID;
    if (index >= m_commands.size() || m_commands[index].IsEmpty() || !m_pOwner || !m_pOwner->m_hWnd)
        return;
    ::PostMessageA(m_pOwner->m_hWnd, g_macroMessage, static_cast<WPARAM>(index), 0);
    // The click left the focus on the button; this returns the keyboard to the frame.
    m_pOwner->SetFocus();
}

// Supplies the description as tip text. FALSE means the request was not answered here, so that
// other handlers can still take it.
BOOL CCustomToolbar::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    auto* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    // With this flag idFrom is a window handle, from which the control id is read below; without
    // it idFrom is a plain id.
    if (!(tip->uFlags & TTF_IDISHWND))
        return FALSE;
    const UINT id =
        static_cast<UINT>(::GetWindowLongPtrA(reinterpret_cast<HWND>(header->idFrom), GWLP_ID));
    if (id < FirstButtonID || id >= FirstButtonID + MaxButtons)
        return FALSE;
    const size_t index = id - FirstButtonID;
    if (index >= m_descriptions.size())
        return FALSE;
    const CString& text = m_descriptions[index];
    // A description of 100 characters is cut to 79, with the terminator in szText[79].
    const size_t length = std::min<size_t>(static_cast<size_t>(text.GetLength()), kTipLength);
    std::copy_n(static_cast<const char*>(text), length, tip->szText);
    tip->szText[length] = '\0';
    tip->lpszText = tip->szText;
    if (result)
        *result = 0;
    return TRUE;
}

// WM_DESTROY reaches the bar before its children are destroyed, so the button objects can still
// end their own windows here.
void CCustomToolbar::OnDestroy() {
    DeleteButtonsAndBitmaps();
    CDialogBar::OnDestroy();
}

CString CCustomToolbar::GetButtonName(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_names[static_cast<size_t>(index)] : CString();
}

CString CCustomToolbar::GetButtonCommand(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_commands[static_cast<size_t>(index)]
                                                  : CString();
}

CString CCustomToolbar::GetButtonDescription(int index) const {
    return index >= 0 && index < GetButtonCount() ? m_descriptions[static_cast<size_t>(index)]
                                                  : CString();
}

// The toolbar keeps ownership, and the pointer is good only until the bitmaps are next deleted.
// Null means either a bad index or a button without a bitmap.
CDib* CCustomToolbar::GetButtonBitmap(int index) const {
    return index >= 0 && index < static_cast<int>(m_bitmaps.size())
               ? m_bitmaps[static_cast<size_t>(index)].get()
               : nullptr;
}

// Checks against the windows really made, which can be fewer than the names read from the profile.
CCustomToolbarButton* CCustomToolbar::GetButtonWindow(int index) const {
    return index >= 0 && index < static_cast<int>(m_buttons.size())
               ? m_buttons[static_cast<size_t>(index)].get()
               : nullptr;
}
