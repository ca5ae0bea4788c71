/*
 * Edits a set of colours, one at a time, with radio buttons to pick the entry, a colour selector
 * and a sample. The entry descriptors supply the functions that read and write the colour table.
 * OnSetActive copies the table into m_working, edits change that copy, and OnKillActive commits
 * it. m_current and m_colour describe the entry on show and must change together, because
 * UpdateSample stores m_colour under m_current.
 */
#include "kolvane/ColourPages.h"
#include "kolvane/TextColourTable.h"
#include "platform/OleControl.h"
#include "tavrel/ResourceStrings.h"
#include "dialogs/ColourEntries.h"

namespace {
constexpr int kSample = 1041;
constexpr int kSelector = 1099;
constexpr int kTitle = 1100;
constexpr DISPID kColourProperty = 3;
constexpr DISPID kColourChanged = 1;
} // namespace

IMPLEMENT_DYNAMIC(CTextColourEntryPage, CWJPropertyPage)

BEGIN_MESSAGE_MAP(CTextColourEntryPage, CWJPropertyPage)
ON_EVENT(CTextColourEntryPage, kSelector, kColourChanged, &CTextColourEntryPage::OnColourChanged,
         VTS_NONE)
END_MESSAGE_MAP()

CTextColourEntryPage::CTextColourEntryPage(UINT templateId, CTextColourTable* table,
                                           const dialogs::ColourEntry* entries, int count,
                                           int firstEntry, const dialogs::ColourEntryTrace& trace)
    : CWJPropertyPage(templateId, 0), m_table(table), m_entries(entries), m_count(count),
      m_trace(trace), m_current(firstEntry), m_colour(0), m_sampleText(table->GetText(0)) {
    // Must come before the next read, which indexes m_working by the first entry; that index has
    // to be below the entry count.
    TakeFromTable();
    // The selector shows this colour when the page first opens.
    m_colour = static_cast<int>(m_working[static_cast<size_t>(m_current)]);
    Trace(m_trace.constructed);
}

void CTextColourEntryPage::Trace(int line) const {
    dialogs::ColourTrace(m_table, line);
}

void CTextColourEntryPage::TakeFromTable() {
    m_working.resize(static_cast<size_t>(m_count));
    for (int i = 0; i < m_count; ++i)
        m_working[static_cast<size_t>(i)] = m_entries[i].get(*m_table);
}

void CTextColourEntryPage::LoadInitialData() {}

void CTextColourEntryPage::SetControlStates() {}

void CTextColourEntryPage::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kSample, m_sample);
    // The first entry's radio button heads the group, so at least one entry is required and entry
    // order must match button order.
    DDX_Radio(dx, m_entries[0].radioId, m_current);
    DDX_OCInt(dx, kSelector, kColourProperty, m_colour);
    // A group with no button checked keeps the entry shown.
    if (m_current < 0 || m_current >= m_count)
        m_current = 0;
}

void CTextColourEntryPage::SelectEntry() {
    Trace(m_trace.updatingEntry);
    const dialogs::ColourEntry& entry = m_entries[m_current];
    ::SetDlgItemTextA(m_hWnd, kTitle, LoadResourceString(entry.titleId));
    // Loaded before UpdateSample, which writes m_colour back into the current slot; the previous
    // entry's colour would otherwise overwrite this one.
    m_colour = static_cast<int>(m_working[static_cast<size_t>(m_current)]);
    UpdateSample();
    Trace(m_trace.entryUpdated);
}

// Stores the colour first, then works out the sample. Slot 0 of the working copy serves as the
// background for text entries, so an uncommitted background change already shows beneath them.
void CTextColourEntryPage::UpdateSample() {
    Trace(m_trace.updatingSample);
    const auto colour = static_cast<COLORREF>(m_colour);
    m_working[static_cast<size_t>(m_current)] = colour;
    COLORREF background = colour;
    switch (m_entries[m_current].sample) {
        case dialogs::SampleRule::BackgroundUnderLastText:
            // Keeps m_sampleText from the last entry that set it; at first that is the table's
            // text colour 0.
            break;
        case dialogs::SampleRule::TextOnWorkingBackground:
            background = m_working[0];
            m_sampleText = colour;
            break;
        case dialogs::SampleRule::BackgroundUnderNormalText:
            m_sampleText = m_table->GetText(0);
            break;
        case dialogs::SampleRule::Solid:
            m_sampleText = colour;
            break;
    }
    if (m_sample.m_hWnd) {
        m_sample.SetBackgroundColour(static_cast<long>(background));
        m_sample.SetTextColour(static_cast<long>(m_sampleText));
        m_sample.SetBold(FALSE);
        m_sample.SetItalic(FALSE);
    }
    Trace(m_trace.sampleUpdated);
}

BOOL CTextColourEntryPage::OnSetActive() {
    Trace(m_trace.settingActive);
    // Rereading discards the working copy, which is harmless after OnKillActive has committed it
    // and picks up changes made to the table elsewhere.
    TakeFromTable();
    SelectEntry();
    // The base shows the controls on every activation but the first; the table may have
    // changed since the page was made, so the first shows them too.
    UpdateData(FALSE);
    const BOOL active = CWJPropertyPage::OnSetActive();
    Trace(m_trace.activeSet);
    return active;
}

BOOL CTextColourEntryPage::OnKillActive() {
    Trace(m_trace.killing);
    // A failed exchange or commit returns FALSE, which keeps this page active.
    if (!UpdateData(TRUE) || !CommitData())
        return FALSE;
    return CWJPropertyPage::OnKillActive();
}

// Writes every entry, changed or not, from the working copy.
BOOL CTextColourEntryPage::CommitData() {
    for (int i = 0; i < m_count; ++i)
        m_entries[i].set(*m_table, m_working[static_cast<size_t>(i)]);
    return TRUE;
}

void CTextColourEntryPage::OnRadio() {
    Trace(m_trace.selectionChanging);
    // Fetches the new m_current, but m_colour still holds the selector's old colour. SelectEntry
    // replaces it, and the second exchange shows the new entry's colour. The page is not marked
    // modified, since only the choice of entry changed.
    UpdateData(TRUE);
    SelectEntry();
    UpdateData(FALSE);
    Trace(m_trace.selectionChanged);
}

void CTextColourEntryPage::OnColourChanged() {
    Trace(m_trace.colourChanging);
    UpdateData(TRUE);
    UpdateSample();
    SetModified(TRUE);
    Trace(m_trace.colourChanged);
}
