// The Unicode support's General page: controls font, language handling, underline select,
// extra line height.

#include "TavrelStrings.h"
#include "platform/MessageBox.h"
#include "tavrel/OptionPages.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/UnicodeManager.h"

// Edits the CUnicodeManager's general settings on working copies held in the page. LoadInitialData
// takes them from the manager and CommitData hands them back, so the manager is unchanged until
// the commit. The manager's two language flags appear here as a single three-way choice. The click
// handlers tie that choice to underline select: they fetch the controls, adjust the members and
// show the result.
IMPLEMENT_DYNAMIC(PPage_Unicode_General, CWJPropertyPage)

namespace {

constexpr UINT kTemplate = 4003;
constexpr int kChooseFont = 1011;
constexpr int kStandardButton = 1013; // first of the three language-handling buttons
constexpr int kBidirectionalButton = 1008;
constexpr int kWindowsComplexButton = 1010;
constexpr int kUnderlineSelect = 1012;
constexpr int kExtraLineHeight = 1009;

} // namespace

BEGIN_MESSAGE_MAP(PPage_Unicode_General, CWJPropertyPage)
ON_BN_CLICKED(kChooseFont, &PPage_Unicode_General::OnChooseFont)
ON_BN_CLICKED(kStandardButton, &PPage_Unicode_General::OnLanguageOrLineHeight)
ON_BN_CLICKED(kBidirectionalButton, &PPage_Unicode_General::OnLanguageOrLineHeight)
ON_BN_CLICKED(kExtraLineHeight, &PPage_Unicode_General::OnLanguageOrLineHeight)
ON_BN_CLICKED(kWindowsComplexButton, &PPage_Unicode_General::OnWindowsComplex)
ON_BN_CLICKED(kUnderlineSelect, &PPage_Unicode_General::OnUnderlineSelect)
END_MESSAGE_MAP()

PPage_Unicode_General::PPage_Unicode_General()
    : CWJPropertyPage(kTemplate, 0), m_pManager(CUnicodeManager::GetObjectA()) {}

PPage_Unicode_General::~PPage_Unicode_General() = default;

void PPage_Unicode_General::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    // The value is the button's position within its radio group, not its id, so the buttons' order
    // in the dialog has to agree with kStandard, kBidirectional and kWindowsComplex.
    DDX_Radio(pDX, kStandardButton, m_languageHandling);
    DDX_Check(pDX, kUnderlineSelect, m_underlineSelect);
    DDX_Check(pDX, kExtraLineHeight, m_extraLineHeight);
}

void PPage_Unicode_General::LoadInitialData() {
    m_pManager->GetControlsFontDescriptor(m_controlsFont);
    // Should both flags be on, bidirectional wins, and a commit then turns the other one off.
    if (m_pManager->IsBIDIEnabled(0))
        m_languageHandling = kBidirectional;
    else if (m_pManager->WindowsComplexLanguageHandlingEnabled())
        m_languageHandling = kWindowsComplex;
    else
        m_languageHandling = kStandard;
    m_extraLineHeight = m_pManager->ExtraLineHeight() ? TRUE : FALSE;
    m_underlineSelect = m_pManager->IsUnderlineSelectEnabled() ? TRUE : FALSE;
}

BOOL PPage_Unicode_General::CommitData() {
    m_pManager->SetControlsFontDescriptor(m_controlsFont);
    // Every case sets both flags, so the two are never left on together. The default also takes a
    // group with no button chosen, and treats it as standard.
    switch (m_languageHandling) {
        case kBidirectional:
            m_pManager->SetBIDIEnabled(1);
            m_pManager->SetWindowsComplexLanguageHandling(0);
            break;
        case kWindowsComplex:
            m_pManager->SetBIDIEnabled(0);
            m_pManager->SetWindowsComplexLanguageHandling(1);
            break;
        default:
            m_pManager->SetBIDIEnabled(0);
            m_pManager->SetWindowsComplexLanguageHandling(0);
            break;
    }
    m_pManager->SetExtraLineHeight(m_extraLineHeight);
    m_pManager->SetUnderlineSelectEnabled(m_underlineSelect);
    return TRUE;
}

void PPage_Unicode_General::OnChooseFont() {
    // The dialog works on the page's copy of the font; the manager receives it in CommitData.
    if (m_controlsFont.DoSelectFontDialog(this, 0))
        SetModified(TRUE);
}

void PPage_Unicode_General::OnLanguageOrLineHeight() {
    // Must come before the UpdateData(FALSE) below, which would otherwise put the old members back
    // over the user's click.
    UpdateData(TRUE);
    // Complex languages scramble highlighted text; they select by underlining.
    m_underlineSelect = m_languageHandling != kStandard;
    UpdateData(FALSE);
    SetModified(TRUE);
}

void PPage_Unicode_General::OnWindowsComplex() {
    UpdateData(TRUE);
    if (m_languageHandling != kWindowsComplex)
        return;
    if (MessageBox(LoadResourceString(IDS_UNICODE_COMPLEX_LANGUAGE_WARNING), nullptr,
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        // A refusal leads to standard handling with underline select off, whichever button was
        // chosen before.
        m_languageHandling = kStandard;
        m_underlineSelect = FALSE;
        UpdateData(FALSE);
        return;
    }
    m_underlineSelect = TRUE;
    UpdateData(FALSE);
    SetModified(TRUE);
}

void PPage_Unicode_General::OnUnderlineSelect() {
    UpdateData(TRUE);
    // The order of the tests keeps the warning to one case: underline select being switched off
    // while a complex language mode is chosen. Answering No puts the tick back and leaves the page
    // unmarked.
    if (m_languageHandling != kStandard && !m_underlineSelect &&
        MessageBox(LoadResourceString(IDS_UNICODE_UNDERLINE_SELECT_WARNING), nullptr,
                   MB_YESNO | MB_ICONEXCLAMATION) == IDNO) {
        m_underlineSelect = TRUE;
        UpdateData(FALSE);
        return;
    }
    SetModified(TRUE);
}
