/*
 * Edits one column of a multi-column layout: title, width, wrapping, font, locks, line spacing,
 * caption channel and spell check. LoadInitialData turns the stored values into what the controls
 * show, DoDataExchange checks their ranges, and CommitData turns them back and writes them to the
 * layout. The script column has wrapping and both locks forced off.
 */
#include "kolvane/MCLayoutPages.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "KolvaneStrings.h"
#include "dialogs/AnsiText.h"

namespace {
constexpr int kFont = 1000;
constexpr int kDouble = 1005;
constexpr int kTriple = 1006;
constexpr int kTitle = 1007;
constexpr int kLockFont = 1033;
constexpr int kWrap = 1055;
constexpr int kWrapCount = 1056;
constexpr int kWidth = 1057;
constexpr int kSingle = 1058;
constexpr int kLockStyles = 1060;
constexpr int kCaptionChannel = 1061;
constexpr int kSpellCheck = 1062;
// What the count shows while the column does not wrap by characters.
constexpr int kShownWrapCount = 32;
} // namespace

IMPLEMENT_DYNAMIC(PPage_MCColumn_1, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_MCColumn_1, CWJPropertyPage)
ON_BN_CLICKED(kWrap, &PPage_MCColumn_1::OnWrapClicked)
ON_BN_CLICKED(kFont, &PPage_MCColumn_1::OnFont)
ON_BN_CLICKED(kLockFont, &PPage_MCColumn_1::OnChanged)
ON_BN_CLICKED(kLockStyles, &PPage_MCColumn_1::OnChanged)
ON_BN_CLICKED(kSpellCheck, &PPage_MCColumn_1::OnChanged)
ON_BN_CLICKED(kSingle, &PPage_MCColumn_1::OnChanged)
ON_BN_CLICKED(kDouble, &PPage_MCColumn_1::OnChanged)
ON_BN_CLICKED(kTriple, &PPage_MCColumn_1::OnChanged)
ON_CONTROL(EN_CHANGE, kTitle, &PPage_MCColumn_1::OnChanged)
ON_CONTROL(EN_CHANGE, kWidth, &PPage_MCColumn_1::OnChanged)
ON_CONTROL(EN_CHANGE, kWrapCount, &PPage_MCColumn_1::OnChanged)
ON_CONTROL(EN_CHANGE, kCaptionChannel, &PPage_MCColumn_1::OnChanged)
END_MESSAGE_MAP()

PPage_MCColumn_1::PPage_MCColumn_1(CMCLayout* layout, int column, int isScriptColumn,
                                   int fontDialogFlag)
    : CWJPropertyPage(IDD_PPAGE_MC_COLUMN, 0), m_layout(layout), m_column(column),
      m_isScriptColumn(isScriptColumn), m_fontDialogFlag(fontDialogFlag) {}

void PPage_MCColumn_1::LoadInitialData() {
    const int c = m_column;
    m_captionChannel = m_layout->GetCaptionChannel(c);
    const int count = m_layout->GetWrapCharCount(c);
    // A stored count of 0 means no wrapping, but 0 would fail the 10 to 120 check, which also runs
    // while the edit is disabled. A valid number is shown instead and m_wrap keeps the real
    // meaning.
    m_wrapCount = count != 0 ? count : kShownWrapCount;
    m_lockFont = m_layout->LockFont(c) ? 1 : 0;
    m_lockStyles = m_layout->LockStyles(c) ? 1 : 0;
    m_title = dialogs::AnsiText(m_layout->GetTitle(c));
    // Kept for comparison in CommitData, to tell whether the person changed the title.
    m_shownTitle = m_title;
    m_wrap = count != 0 ? 1 : 0;
    m_width = m_layout->GetWidth(c);
    m_font = m_layout->GetFont(c);
    // Line spacing is stored from 1 and the radio index counts from 0: a stored 2 becomes 1 here
    // and 2 again in CommitData.
    m_lineSpacing = m_layout->GetLineSpacing(c) - 1;
    m_spellCheck = m_layout->GetSpellChecked(c) ? 1 : 0;
    // These zeros replace the loaded values and are committed too, so committing the script column
    // clears its wrapping and locks in the layout.
    if (m_isScriptColumn) {
        m_wrap = 0;
        m_lockFont = 0;
        m_lockStyles = 0;
    }
}

void PPage_MCColumn_1::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, kTitle, m_title);
    DDX_Text(dx, kWidth, m_width);
    // Each range check must directly follow the exchange of its own edit, since a failed check
    // puts the focus on the control exchanged last.
    DDV_MinMaxInt(dx, m_width, 10, 1000);
    DDX_Check(dx, kWrap, m_wrap);
    // Checked even while the edit is disabled.
    DDX_Text(dx, kWrapCount, m_wrapCount);
    DDV_MinMaxInt(dx, m_wrapCount, 10, 120);
    DDX_Check(dx, kLockFont, m_lockFont);
    DDX_Check(dx, kLockStyles, m_lockStyles);
    DDX_Text(dx, kCaptionChannel, m_captionChannel);
    DDV_MinMaxInt(dx, m_captionChannel, 0, 8);
    DDX_Radio(dx, kSingle, m_lineSpacing);
    DDX_Check(dx, kSpellCheck, m_spellCheck);
}

BOOL PPage_MCColumn_1::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // Until this is set, the change messages raised by filling the edits are ignored and do not
    // mark the page modified.
    m_ready = true;
    SetControlStates();
    return TRUE;
}

void PPage_MCColumn_1::SetControlStates() {
    if (!m_hWnd)
        return;
    // Wrapping and the locks are open to every column but the script column; the count needs the
    // wrap check as well.
    const bool other = m_isScriptColumn == 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kWrap), other);
    ::EnableWindow(::GetDlgItem(m_hWnd, kLockFont), other);
    ::EnableWindow(::GetDlgItem(m_hWnd, kLockStyles), other);
    ::EnableWindow(::GetDlgItem(m_hWnd, kWrapCount), other && m_wrap != 0);
}

void PPage_MCColumn_1::OnWrapClicked() {
    if (!m_ready)
        return;
    // Only the check: a half-typed number is refused when the page is left.
    m_wrap = ::IsDlgButtonChecked(m_hWnd, kWrap) == BST_CHECKED ? 1 : 0;
    SetControlStates();
    SetModified(TRUE);
}

void PPage_MCColumn_1::OnChanged() {
    if (m_ready)
        SetModified(TRUE);
}

void PPage_MCColumn_1::OnFont() {
    // The font has no control in the exchange; it stays in m_font until CommitData.
    if (m_font.DoSelectFontDialog(this, m_fontDialogFlag))
        SetModified(TRUE);
}

// Writes the members as the last exchange left them, without reading the controls again.
BOOL PPage_MCColumn_1::CommitData() {
    const int c = m_column;
    m_layout->SetCaptionChannel(c, m_captionChannel);
    m_layout->SetColumnWidth(c, m_width);
    // Unchecked wrapping is stored as 0 whatever the edit shows: 40 with the box checked stores
    // 40, and without it stores 0.
    m_layout->SetWrapCharCount(c, m_wrap ? m_wrapCount : 0);
    m_layout->SetLockFont(c, m_lockFont);
    m_layout->SetLockStyles(c, m_lockStyles);
    // The title is stored as wide text but edited as ANSI, which may lose characters. Writing it
    // only when it differs from what was shown keeps an untouched title intact.
    if (!(m_title == static_cast<LPCSTR>(m_shownTitle)))
        m_layout->SetTitle(c, StringW(static_cast<LPCSTR>(m_title)));
    m_layout->SetLineSpacing(c, m_lineSpacing + 1);
    m_layout->SetFont(c, m_font);
    m_layout->SetSpellChecked(c, m_spellCheck);
    return TRUE;
}
