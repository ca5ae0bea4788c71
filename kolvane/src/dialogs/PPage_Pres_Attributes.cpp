#include "kolvane/Presenter.h"
#include "kolvane/PresenterPages.h"
#include "kolvane/PresenterTable.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "platform/ListBox.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kName = 1000;
constexpr int kStandHeightLabel = 1001;
constexpr int kFont = 1011;
constexpr int kStandHeight = 1036;
constexpr int kItalic = 1048;
constexpr int kBold = 1056;
constexpr int kUnderline = 1057;
constexpr int kInverse = 1059;
constexpr int kColour = 1060;
constexpr int kReadRate = 1061;
// The colour list's entries: "Default", "Red", "Green", "Blue", "Yellow".
constexpr int kColourEntries = 5;
constexpr int kMaxReadRate = 500;
// Read rates from 1 up to this one are raised to it.
constexpr int kMinReadRate = 40;
constexpr int kMinStandHeight = 1;
constexpr int kMaxStandHeight = 84;
constexpr DWORD kMergedBits = presAttrBold | presAttrUnderline | presAttrItalic | presAttrInverse;

// Each lock bit and the control it enables.
struct Lock {
    DWORD bit;
    int control;
};
constexpr Lock kLocks[] = {
    {presLockBold, kBold},         {presLockUnderline, kUnderline},     {presLockItalic, kItalic},
    {presLockInverse, kInverse},   {presLockColour, kColour},           {presLockFont, kFont},
    {presLockReadRate, kReadRate}, {presLockStandHeight, kStandHeight},
};

// The sheet's OK is offered only while the name is more than blanks, as in the other
// dialogs that name something.
void OfferOk(HWND page, CUnicodeEditCtrl& name) {
    if (!page || !name.m_hWnd)
        return;
    if (HWND ok = ::GetDlgItem(::GetParent(page), IDOK))
        ::EnableWindow(ok, dialogs::IsBlankName(dialogs::EditText(name)) ? FALSE : TRUE);
}
} // namespace

IMPLEMENT_DYNAMIC(PPage_Pres_Attributes, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_Pres_Attributes, CWJPropertyPage)
ON_EVENT(PPage_Pres_Attributes, kName, 1, &PPage_Pres_Attributes::OnChanged, VTS_NONE)
ON_BN_CLICKED(kBold, &PPage_Pres_Attributes::OnChanged)
ON_BN_CLICKED(kUnderline, &PPage_Pres_Attributes::OnChanged)
ON_BN_CLICKED(kItalic, &PPage_Pres_Attributes::OnChanged)
ON_BN_CLICKED(kInverse, &PPage_Pres_Attributes::OnChanged)
ON_CONTROL(CBN_SELCHANGE, kColour, &PPage_Pres_Attributes::OnChanged)
ON_CONTROL(EN_CHANGE, kReadRate, &PPage_Pres_Attributes::OnChanged)
ON_CONTROL(EN_CHANGE, kStandHeight, &PPage_Pres_Attributes::OnChanged)
ON_CONTROL(EN_KILLFOCUS, kReadRate, &PPage_Pres_Attributes::OnReadRateLeft)
ON_BN_CLICKED(kFont, &PPage_Pres_Attributes::OnFont)
END_MESSAGE_MAP()

PPage_Pres_Attributes::PPage_Pres_Attributes(CPresenter* presenter, CPresenterTable* table,
                                             int isNew, int hideStandHeight)
    : CWJPropertyPage(IDD_PPAGE_PRES_ATTRIBUTES, 0), m_presenter(presenter), m_table(table),
      m_isNew(isNew), m_hideStandHeight(hideStandHeight), m_name(presenter->GetName()) {
    const CPresLockableData& data = presenter->GetLockableData();
    m_font = data.m_font;
    m_readRate = static_cast<int>(data.m_readRate);
    m_standHeight = static_cast<int>(data.m_standHeight);
    m_bold = (data.m_attributes & presAttrBold) ? 1 : 0;
    m_underline = (data.m_attributes & presAttrUnderline) ? 1 : 0;
    m_italic = (data.m_attributes & presAttrItalic) ? 1 : 0;
    m_inverse = (data.m_attributes & presAttrInverse) ? 1 : 0;
    m_colour = static_cast<int>((data.m_attributes & presAttrColourMask) >> presAttrColourShift);
}

void PPage_Pres_Attributes::LoadInitialData() {
    const int show = m_hideStandHeight ? SW_HIDE : SW_SHOW;
    ::ShowWindow(::GetDlgItem(m_hWnd, kStandHeight), show);
    ::ShowWindow(::GetDlgItem(m_hWnd, kStandHeightLabel), show);
}

void PPage_Pres_Attributes::DoDataExchange(CDataExchange* dx) {
    // A failed check moves the focus, which may leave the read rate: that is no user's.
    m_exchanging = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_exchanging};
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kName, m_nameEdit);
    if (dx->m_bSaveAndValidate)
        m_name = dialogs::EditText(m_nameEdit);
    else
        dialogs::SetEditText(m_nameEdit, m_name);
    DDX_Check(dx, kBold, m_bold);
    DDX_Check(dx, kUnderline, m_underline);
    DDX_Check(dx, kItalic, m_italic);
    DDX_Check(dx, kInverse, m_inverse);
    // A stored index the list does not offer shows no entry and stays unless one is
    // chosen.
    int entry = m_colour >= 0 && m_colour < kColourEntries ? m_colour : -1;
    DDX_CBIndex(dx, kColour, entry);
    if (dx->m_bSaveAndValidate && entry >= 0)
        m_colour = entry;
    DDX_Text(dx, kReadRate, m_readRate);
    DDV_MinMaxInt(dx, m_readRate, 0, kMaxReadRate);
    // A hidden stand height is nobody's to correct: it is neither checked nor read.
    if (!m_hideStandHeight) {
        DDX_Text(dx, kStandHeight, m_standHeight);
        DDV_MinMaxInt(dx, m_standHeight, kMinStandHeight, kMaxStandHeight);
    }
}

BOOL PPage_Pres_Attributes::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    SetControlStates();
    m_ready = true;
    return TRUE;
}

LRESULT PPage_Pres_Attributes::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Focus leaving the read rate while the page goes is no user's.
    if (message == WM_DESTROY)
        m_ready = false;
    return CWJPropertyPage::WindowProc(message, wParam, lParam);
}

void PPage_Pres_Attributes::SetControlStates() {
    if (!m_hWnd)
        return;
    const DWORD locks = m_table ? m_table->GetLocks().m_bits : 0;
    for (const Lock& lock : kLocks)
        ::EnableWindow(::GetDlgItem(m_hWnd, lock.control), (locks & lock.bit) ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kName), TRUE);
    OfferOk(m_hWnd, m_nameEdit);
}

void PPage_Pres_Attributes::OnChanged() {
    OfferOk(m_hWnd, m_nameEdit);
    if (m_ready)
        SetModified(TRUE);
}

void PPage_Pres_Attributes::OnReadRateLeft() {
    // The focus leaving as the sheet goes (hidden first) is no user's either, nor is the
    // focus going with the sheet, as the person turns to another program or a box comes up:
    // they left the window, not the field, and a box now would come up over that program, or
    // over the box, and wait there for their return.
    const bool shown = ::IsWindowVisible(m_hWnd) != FALSE;
    if (!m_ready || m_exchanging || m_telling || !shown ||
        !dialogs::FieldLeftWithinItsWindow(::GetDlgItem(m_hWnd, kReadRate)) || !UpdateData(TRUE))
        return;
    RaiseLowReadRate();
    UpdateData(FALSE);
}

// A read rate from 1 to 39 is told of and raised to 40; true when it was.
bool PPage_Pres_Attributes::RaiseLowReadRate() {
    if (m_readRate < 1 || m_readRate >= kMinReadRate)
        return false;
    m_telling = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_telling};
    AfxMessageBox(IDS_READ_RATE_RANGE);
    m_readRate = kMinReadRate;
    return true;
}

BOOL PPage_Pres_Attributes::OnKillActive() {
    // A name of blanks is no name: the sheet stays, with the focus back in the name (OK is
    // greyed meanwhile, but Return may reach the sheet from the field itself).
    if (m_nameEdit.m_hWnd && dialogs::IsBlankName(dialogs::EditText(m_nameEdit))) {
        m_nameEdit.SetFocus();
        return FALSE;
    }
    if (!CWJPropertyPage::OnKillActive())
        return FALSE;
    // Return presses OK with the focus still in the read rate, so the check of its leaving
    // is made here too. A raised rate keeps the sheet open: the user sees 40 before it is
    // saved. A locked rate is nobody's to correct.
    HWND edit = ::GetDlgItem(m_hWnd, kReadRate);
    if (!::IsWindowEnabled(edit) || !RaiseLowReadRate())
        return TRUE;
    UpdateData(FALSE);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    return FALSE;
}

void PPage_Pres_Attributes::OnFont() {
    if (m_font.DoSelectFontDialog(this, 0))
        SetModified(TRUE);
}

BOOL PPage_Pres_Attributes::CommitData() {
    m_presenter->SetFont(m_font);
    DWORD bits = m_presenter->GetLockableData().m_attributes & ~(kMergedBits | presAttrColourMask);
    bits |= m_bold ? DWORD{presAttrBold} : 0;
    bits |= m_underline ? DWORD{presAttrUnderline} : 0;
    bits |= m_italic ? DWORD{presAttrItalic} : 0;
    bits |= m_inverse ? DWORD{presAttrInverse} : 0;
    bits |= (static_cast<DWORD>(m_colour) << presAttrColourShift) & presAttrColourMask;
    m_presenter->SetAttributeBits(bits);
    m_presenter->SetReadRate(m_readRate);
    m_presenter->SetStandHeight(m_standHeight);
    if (!m_isNew && m_table && m_table->GetDefaultName() == m_presenter->GetName())
        m_table->SetDefaultName(m_name);
    m_presenter->SetName(m_name);
    return TRUE;
}
