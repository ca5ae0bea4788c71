/*
 * Lets the user pick two colours side by side, each with a selector control and a sample that
 * follows it. The caller's colours are copied into m_workingA and m_workingB on loading, the
 * selectors edit those copies, and only CommitData writes them back. LoadInitialData has to run
 * before the first exchange, which would otherwise show unset values. Both COLORREF pointers must
 * stay valid as long as the page can load or commit.
 */
#include "kolvane/ColourPages.h"
#include "platform/OleControl.h"
#include "tavrel/ResourceStrings.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kGroupA = 1073;
constexpr int kSampleA = 1080;
constexpr int kSelectorA = 1081;
constexpr int kGroupB = 1074;
constexpr int kSampleB = 1042;
constexpr int kSelectorB = 1102;
constexpr DISPID kColourProperty = 3;
constexpr DISPID kColourChanged = 1;
} // namespace

IMPLEMENT_DYNAMIC(PPage_RGBSettingTwin, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_RGBSettingTwin, CWJPropertyPage)
ON_EVENT(PPage_RGBSettingTwin, kSelectorA, kColourChanged, &PPage_RGBSettingTwin::OnChangedA,
         VTS_NONE)
ON_EVENT(PPage_RGBSettingTwin, kSelectorB, kColourChanged, &PPage_RGBSettingTwin::OnChangedB,
         VTS_NONE)
END_MESSAGE_MAP()

PPage_RGBSettingTwin::PPage_RGBSettingTwin(UINT captionId, COLORREF* colourA, COLORREF* colourB,
                                           UINT labelA, UINT labelB)
    : CWJPropertyPage(IDD_PPAGE_RGB_SETTING_TWIN, captionId), m_colourA(colourA),
      m_colourB(colourB), m_labelA(labelA), m_labelB(labelB) {}

void PPage_RGBSettingTwin::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kSampleA, m_sampleA);
    DDX_Control(dx, kSampleB, m_sampleB);
    // The selectors show the working values (set when the page is loaded).
    DDX_OCInt(dx, kSelectorA, kColourProperty, m_workingA);
    DDX_OCInt(dx, kSelectorB, kColourProperty, m_workingB);
}

void PPage_RGBSettingTwin::LoadInitialData() {
    // Called before the first exchange: the samples are bound here.
    CDataExchange dx(this, FALSE);
    // The samples need their windows here already, because their colours are set a few lines
    // below.
    DDX_Control(&dx, kSampleA, m_sampleA);
    DDX_Control(&dx, kSampleB, m_sampleB);
    m_workingA = static_cast<int>(*m_colourA);
    m_workingB = static_cast<int>(*m_colourB);
    m_sampleA.SetBackgroundColour(m_workingA);
    m_sampleA.SetText("");
    m_sampleB.SetBackgroundColour(m_workingB);
    m_sampleB.SetText("");
    ::SetDlgItemTextA(m_hWnd, kGroupA, LoadResourceString(m_labelA));
    ::SetDlgItemTextA(m_hWnd, kGroupB, LoadResourceString(m_labelB));
}

void PPage_RGBSettingTwin::SetControlStates() {}

void PPage_RGBSettingTwin::OnChangedA() {
    // Reads both selectors into the working values, though only this side's sample needs
    // repainting; m_workingB comes back with what its own selector shows.
    UpdateData(TRUE);
    m_sampleA.SetBackgroundColour(m_workingA);
    SetModified(TRUE);
}

void PPage_RGBSettingTwin::OnChangedB() {
    UpdateData(TRUE);
    m_sampleB.SetBackgroundColour(m_workingB);
    SetModified(TRUE);
}

// Both colours are written, including one the user left alone, which gets back the value it was
// loaded with.
BOOL PPage_RGBSettingTwin::CommitData() {
    *m_colourA = static_cast<COLORREF>(m_workingA);
    *m_colourB = static_cast<COLORREF>(m_workingB);
    return TRUE;
}
