/*
 * Edits one colour with a selector control and a live sample. The constructor takes the caller's
 * colour into m_working, so a change made to it afterwards isn't seen. Each selector change reads
 * m_working back and repaints the sample, and CommitData alone stores it through m_colour, which
 * must still be valid then.
 */
#include "kolvane/ColourPages.h"
#include "platform/OleControl.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kSample = 1041;
constexpr int kSelector = 1101;
constexpr DISPID kColourProperty = 3;
constexpr DISPID kColourChanged = 1;
} // namespace

IMPLEMENT_DYNAMIC(PPage_RGB_Setting, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_RGB_Setting, CWJPropertyPage)
ON_EVENT(PPage_RGB_Setting, kSelector, kColourChanged,
         &PPage_RGB_Setting::OnChangedRgbColourSetting, VTS_NONE)
END_MESSAGE_MAP()

PPage_RGB_Setting::PPage_RGB_Setting(COLORREF* colour)
    : CWJPropertyPage(IDD_PPAGE_RGB_SETTING, 0), m_colour(colour),
      m_working(static_cast<int>(*colour)) {}

void PPage_RGB_Setting::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kSample, m_sample);
    DDX_OCInt(dx, kSelector, kColourProperty, m_working);
}

BOOL PPage_RGB_Setting::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    SetSampleState();
    return TRUE;
}

void PPage_RGB_Setting::SetSampleState() {
    m_sample.SetBackgroundColour(m_working);
    // Equal text and background colours leave only a solid patch to see.
    m_sample.SetTextColour(m_working);
    m_sample.SetBold(FALSE);
    m_sample.SetItalic(FALSE);
}

void PPage_RGB_Setting::OnChangedRgbColourSetting() {
    // The exchange has to come first, as SetSampleState paints from m_working and not from the
    // selector.
    UpdateData(TRUE);
    SetSampleState();
    SetModified(TRUE);
}

void PPage_RGB_Setting::LoadInitialData() {}

void PPage_RGB_Setting::SetControlStates() {}

BOOL PPage_RGB_Setting::CommitData() {
    *m_colour = static_cast<COLORREF>(m_working);
    return TRUE;
}

void AddRGBSettingPPage(CWJPropertySheet& sheet, COLORREF* colour) {
    sheet.AddPage(new PPage_RGB_Setting(colour));
}
