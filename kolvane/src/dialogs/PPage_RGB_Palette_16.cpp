/*
 * Shows a palette as a row of clickable swatches and opens a colour sheet for the one clicked. The
 * constructor copies the palette into m_working, EditColour changes single entries of that copy,
 * and CommitData copies the whole of it back. The caller's array must hold kColours entries and
 * outlive the page.
 */
#include "kolvane/ColourPages.h"
#include "kolvane/TextColourTable.h"
#include "dialogs/ColourEntries.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kFirstSwatch = 1041;
constexpr DISPID kSwatchClicked = 1;
} // namespace

// Control ids run on from kFirstSwatch, so SWATCH(15) handles control 1056. The index is a
// template argument because the handlers receive none from the event.
#define SWATCH(i)                                                                                  \
    ON_EVENT(PPage_RGB_Palette_16, kFirstSwatch + (i), kSwatchClicked,                             \
             &PPage_RGB_Palette_16::OnSwatch<i>, VTS_NONE)

IMPLEMENT_DYNAMIC(PPage_RGB_Palette_16, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_RGB_Palette_16, CWJPropertyPage)
SWATCH(0)
SWATCH(1)
SWATCH(2)
SWATCH(3)
SWATCH(4)
SWATCH(5)
SWATCH(6)
SWATCH(7)
SWATCH(8)
SWATCH(9)
SWATCH(10)
SWATCH(11)
SWATCH(12)
SWATCH(13)
SWATCH(14)
SWATCH(15)
END_MESSAGE_MAP()

#undef SWATCH

PPage_RGB_Palette_16::PPage_RGB_Palette_16(COLORREF* palette, CTextColourTable* table)
    : CWJPropertyPage(IDD_PPAGE_RGB_PALETTE16, 0), m_palette(palette), m_table(table) {
    for (int i = 0; i < kColours; ++i)
        m_working[i] = palette[i];
    Trace(62);
}

void PPage_RGB_Palette_16::Trace(int line) const {
    dialogs::ColourTrace(m_table, line);
}

void PPage_RGB_Palette_16::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    for (int i = 0; i < kColours; ++i)
        DDX_Control(dx, kFirstSwatch + i, m_swatches[i]);
}

BOOL PPage_RGB_Palette_16::OnInitDialog() {
    Trace(65);
    CWJPropertyPage::OnInitDialog();
    for (int i = 0; i < kColours; ++i)
        ShowSwatch(i);
    Trace(66);
    return TRUE;
}

void PPage_RGB_Palette_16::ShowSwatch(int i) {
    Trace(67);
    m_swatches[i].SetBackgroundColour(static_cast<long>(m_working[i]));
    // Text in the colour of its background keeps the swatch a plain block.
    m_swatches[i].SetTextColour(static_cast<long>(m_working[i]));
}

void PPage_RGB_Palette_16::LoadInitialData() {}

void PPage_RGB_Palette_16::SetControlStates() {}

void PPage_RGB_Palette_16::EditColour(int i) {
    Trace(64);
    CWJPropertySheet sheet(IDS_MODIFY_FIELD_STATE, this, 0);
    sheet.SetAutoDeleteMode(TRUE);
    // The page below is made with new and not deleted here; the sheet disposes of it.
    sheet.AddPage(new PPage_RGB_Setting(&m_working[i]));
    // The inner page writes to m_working[i] only when it commits, so after a cancel there is
    // nothing to repaint.
    if (sheet.DoModal() != IDOK)
        return;
    ShowSwatch(i);
    SetModified(TRUE);
}

BOOL PPage_RGB_Palette_16::CommitData() {
    Trace(63);
    for (int i = 0; i < kColours; ++i)
        m_palette[i] = m_working[i];
    return TRUE;
}

void AddRGBPalette16PPage(CWJPropertySheet& sheet, COLORREF* palette) {
    sheet.AddPage(new PPage_RGB_Palette_16(palette, nullptr));
}
