// Command toolbars: buttons made from registered commands, small or large for all
// toolbars at once.

#include "tavrel/IntelliToolBar.h"

#include "tavrel/CommandList.h"
#include "tavrel/SystemFunctions.h"

namespace {

// A bitmap this high holds small images 16 pixels wide.
constexpr LONG kSmallBitmapHeight = 15;
constexpr LONG kSmallImageWidth = 16;
// Buttons are their images plus this each way.
constexpr LONG kButtonMargin = 16;
const CSize kSmallButton(24, 22);
const CSize kSmallImage(16, 15);

} // namespace

// These three settings are static: one change reaches all toolbars, though existing buttons keep
// their images until ToggleButtonSize runs on their bar.
int CIntelliToolBar::m_bLargeButtons = 0;
CSize CIntelliToolBar::m_szLargeBitmap(32, 30);
int CIntelliToolBar::m_bEnableFloat = 1;

IMPLEMENT_DYNAMIC(CIntelliToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CIntelliToolBar, CToolBar)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CIntelliToolBar::CIntelliToolBar() = default;

CIntelliToolBar::~CIntelliToolBar() {
    // Covers a toolbar whose window was never made. After a normal destroy this is the second call
    // for the same toolbar, since OnDestroy has already made one.
    GetCommandList()->RemoveToolbar(this);
}

BOOL CIntelliToolBar::CreateFromData(CWnd* frame, UINT toolbarId, const std::vector<UINT>& commands,
                                     const char* name, const SIZE* imageSize) {
    const DWORD style =
        WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_TOOLTIPS;
    if (!Create(frame, style, toolbarId))
        return FALSE;
    SetName(name);
    if (imageSize) {
        // The own size must be recorded before the first AppendButton, because InstallBitmap
        // checks the bitmap height against it. A 24 by 24 image gives 40 by 40 buttons.
        m_szOwnImage = *imageSize;
        m_bHasOwnSize = 1;
        SetSizes(CSize(imageSize->cx + kButtonMargin, imageSize->cy + kButtonMargin), *imageSize);
    } else if (m_bLargeButtons) {
        SetSizes(CSize(m_szLargeBitmap.cx + kButtonMargin, m_szLargeBitmap.cy + kButtonMargin),
                 m_szLargeBitmap);
    }
    for (UINT command : commands)
        if (!AppendButton(command))
            return FALSE;
    EnableDocking(CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
    return TRUE;
}

BOOL CIntelliToolBar::AppendButton(UINT commandId) {
    return InsertButton(GetButtonCount(), commandId);
}

BOOL CIntelliToolBar::InsertButton(int position, UINT commandId) {
    TBBUTTON button{};
    // Command 0 stands for a separator and needs no registered command or bitmap. GetButtonArray
    // writes separators back as 0, so its list can be fed to CreateFromData again.
    if (commandId == 0) {
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = TBSTYLE_SEP;
        return CToolBar::InsertButton(position, button);
    }
    CCmdItem item;
    if (!GetCommandList()->GetItemByCommand(commandId, item))
        return FALSE;
    const UINT bitmap = m_bLargeButtons ? item.m_nLargeBitmapID : item.m_nSmallBitmapID;
    // A bitmap shared by several commands is installed once, by the first button that needs it.
    if (!IsBitmapInstalled(bitmap) && !InstallBitmap(bitmap))
        return FALSE;
    // The command's index counts within its own bitmap, while the toolbar counts through all
    // installed ones. If the bitmap's images start at 20 and the index is 3, the button shows
    // image 23.
    button.iBitmap = GetBitmapImageStart(bitmap) + static_cast<int>(item.m_nImageIndex);
    button.idCommand = static_cast<int>(commandId);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    return CToolBar::InsertButton(position, button);
}

BOOL CIntelliToolBar::IsBitmapInstalled(UINT bitmapId) const {
    for (int i = 0; i < m_nInstalled; ++i)
        if (m_installed[i].bitmapId == bitmapId)
            return TRUE;
    return FALSE;
}

int CIntelliToolBar::GetBitmapImageStart(UINT bitmapId) const {
    for (int i = 0; i < m_nInstalled; ++i)
        if (m_installed[i].bitmapId == bitmapId)
            return m_installed[i].firstImage;
    // An unknown bitmap gives 0, which is also a valid start, so callers make sure of the install
    // first.
    return 0;
}

// Adds a strip of equal images to the toolbar and notes where they start. A strip 160 pixels wide
// and 15 high is cut into ten images of 16.
BOOL CIntelliToolBar::InstallBitmap(UINT bitmapId) {
    // The table is full: refused as a failed install is.
    if (m_nInstalled >= MaxBitmaps)
        return FALSE;
    HBITMAP bitmap = AfxLoadBitmap(bitmapId);
    if (!bitmap)
        return FALSE;
    BITMAP info{};
    GetObjectA(bitmap, sizeof(info), &info);
    int count = 0;
    int imageWidth = 0;
    if (info.bmHeight == kSmallBitmapHeight) {
        imageWidth = kSmallImageWidth;
    } else {
        const CSize size = m_bHasOwnSize ? m_szOwnImage : m_szLargeBitmap;
        // The strip must be exactly as high as the size in force. The width test also keeps the
        // division below from dividing by zero.
        if (info.bmHeight != size.cy || size.cx < 1) {
            DeleteObject(bitmap);
            return FALSE;
        }
        imageWidth = size.cx;
    }
    count = info.bmWidth / imageWidth;
    // A strip narrower than one image has a count of 0 and is refused without calling AddBitmap.
    const int first = count > 0 ? AddBitmap(count, bitmap, imageWidth) : -1;
    DeleteObject(bitmap);
    if (first < 0)
        return FALSE;
    // Recorded only after success, so a failed bitmap takes no slot and can be tried again.
    m_installed[m_nInstalled++] = Installed{bitmapId, first};
    return TRUE;
}

void CIntelliToolBar::GetButtonArray(std::vector<UINT>& commands) const {
    commands.clear();
    for (int i = 0; i < GetButtonCount(); ++i) {
        TBBUTTON button{};
        GetButton(i, &button);
        commands.push_back((button.fsStyle & TBSTYLE_SEP) ? 0
                                                          : static_cast<UINT>(button.idCommand));
    }
}

void CIntelliToolBar::DeleteAllButtons() {
    // Runs from the end so that a deletion does not shift the positions still to be visited.
    for (int i = GetButtonCount() - 1; i >= 0; --i)
        DeleteButton(i);
}

void CIntelliToolBar::SetSizesForSetting() {
    // The small setting wins over a toolbar's own size; that size counts only while large buttons
    // are on.
    if (!m_bLargeButtons)
        SetSizes(kSmallButton, kSmallImage);
    else if (m_bHasOwnSize)
        SetSizes(CSize(m_szOwnImage.cx + kButtonMargin, m_szOwnImage.cy + kButtonMargin),
                 m_szOwnImage);
    else
        SetSizes(CSize(m_szLargeBitmap.cx + kButtonMargin, m_szLargeBitmap.cy + kButtonMargin),
                 m_szLargeBitmap);
}

// Rebuilds the buttons for the current setting but does not change it, so EnableLargeButtons has
// to be called first. Each command button is deleted and inserted again at the same position,
// which keeps the count and the order steady during the loop.
void CIntelliToolBar::ToggleButtonSize() {
    for (int position = 0; position < GetButtonCount(); ++position) {
        TBBUTTON button{};
        GetButton(position, &button);
        CCmdItem item;
        // Separators and commands no longer registered keep their button as it is; only the sizes
        // are applied.
        if ((button.fsStyle & TBSTYLE_SEP) ||
            !GetCommandList()->GetItemByCommand(static_cast<UINT>(button.idCommand), item)) {
            SetSizesForSetting();
            continue;
        }
        const UINT bitmap = m_bLargeButtons ? item.m_nLargeBitmapID : item.m_nSmallBitmapID;
        if (!IsBitmapInstalled(bitmap) && !InstallBitmap(bitmap))
            return; // the rest stay as they are
        SetSizesForSetting();
        // The structure read above is used again, so the button's state, style and command survive
        // and only the image changes.
        DeleteButton(position);
        button.iBitmap = GetBitmapImageStart(bitmap) + static_cast<int>(item.m_nImageIndex);
        CToolBar::InsertButton(position, button);
    }
    if (m_pDockSite && m_pDockSite->m_hWnd)
        m_pDockSite->RecalcLayout();
}

BOOL CIntelliToolBar::UsingLargeButtons() {
    return m_bLargeButtons;
}

void CIntelliToolBar::EnableLargeButtons(BOOL large, const SIZE* imageSize) {
    m_bLargeButtons = large ? 1 : 0;
    // A null size keeps the previous large size. A given size is stored even when large buttons
    // are being turned off.
    if (imageSize)
        m_szLargeBitmap = *imageSize;
}

BOOL CIntelliToolBar::UsingFloatableBars() {
    return m_bEnableFloat;
}

void CIntelliToolBar::EnableFloatableBars(BOOL floatable) {
    // Read at each mouse press, so the change works at once on toolbars already open.
    m_bEnableFloat = floatable ? 1 : 0;
}

void CIntelliToolBar::OnDestroy() {
    // Off the live list before the object goes.
    GetCommandList()->RemoveToolbar(this);
    CToolBar::OnDestroy();
}

void CIntelliToolBar::PostNcDestroy() {
    CToolBar::PostNcDestroy();
    // The toolbar owns itself: it must be made with new, and no member may be touched after this.
    delete this;
}

void CIntelliToolBar::OnLButtonDown(UINT flags, CPoint point) {
    if (m_bEnableFloat)
        CToolBar::OnLButtonDown(flags, point);
    else
        Default();
}

void CIntelliToolBar::OnLButtonDblClk(UINT flags, CPoint point) {
    if (m_bEnableFloat)
        CToolBar::OnLButtonDblClk(flags, point);
    else
        Default();
}
