/*
 * Edits the field separator and nine on/off options for segment output. Values travel from the
 * profile to members in LoadInitialData, between members and controls in DoDataExchange, and back
 * to the profile in CommitData. OnChanged keeps the members current while the page is open, but
 * acts only after OnInitDialog has set m_ready.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kFieldSeparator = 1047;
constexpr int kWriteEmptyFiles = 1048;
constexpr int kQuoteFields = 1049;
constexpr int kWriteUCS2 = 1050;
constexpr int kIgnoreHeldBreaks = 1058;
constexpr int kWriteSegmentFilesOnly = 1059;
constexpr int kSkipToFirstBreak = 1060;
constexpr int kWriteScript = 1061;
// These two ids also appear on the native method page. Ids need to be unique only within one
// dialog, and here they lead to the segment flags of the profile, not the native ones.
constexpr int kInitRemoveFiles = 1063;
constexpr int kShutdownRemoveFiles = 1064;
} // namespace

IMPLEMENT_DYNAMIC(PPage_UES_SegmentData, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_UES_SegmentData, CWJPropertyPage)
ON_CONTROL(EN_CHANGE, kFieldSeparator, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kWriteEmptyFiles, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kQuoteFields, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kWriteUCS2, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kIgnoreHeldBreaks, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kWriteSegmentFilesOnly, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kSkipToFirstBreak, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kWriteScript, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kInitRemoveFiles, &PPage_UES_SegmentData::OnChanged)
ON_BN_CLICKED(kShutdownRemoveFiles, &PPage_UES_SegmentData::OnChanged)
END_MESSAGE_MAP()

PPage_UES_SegmentData::PPage_UES_SegmentData(CUESProfileConfig* profile)
    : CWJPropertyPage(IDD_PPAGE_UES_SEGMENT_DATA, 0), m_profile(profile) {}

// Only copies into members; no control is touched, so this does not depend on the page window.
void PPage_UES_SegmentData::LoadInitialData() {
    const CUESProfileConfig& p = *m_profile;
    m_fieldSeparator = p.m_fieldSeparator;
    m_writeEmptyFiles = p.m_segmentWriteEmptyFiles;
    m_quoteFields = p.m_segmentQuoteFields;
    m_writeUCS2 = p.m_segmentWriteUCS2;
    m_ignoreHeldBreaks = p.m_segmentIgnoreHeldBreaks;
    m_writeSegmentFilesOnly = p.m_segmentWriteSegmentFilesOnly;
    m_skipToFirstBreak = p.m_segmentSkipToFirstBreak;
    m_writeScript = p.m_segmentWriteScript;
    m_initRemoveFiles = p.m_segmentInitRemoveFiles;
    m_shutdownRemoveFiles = p.m_segmentShutdownRemoveFiles;
}

// The held items' flag has no control here and is left as it is.
BOOL PPage_UES_SegmentData::CommitData() {
    // A reference, not a copy, so the assignments below change the profile itself.
    CUESProfileConfig& p = *m_profile;
    // Stored as typed, with no check here; an empty separator is passed on too.
    p.m_fieldSeparator = m_fieldSeparator;
    p.m_segmentWriteEmptyFiles = m_writeEmptyFiles != 0;
    p.m_segmentQuoteFields = m_quoteFields != 0;
    p.m_segmentWriteUCS2 = m_writeUCS2 != 0;
    p.m_segmentIgnoreHeldBreaks = m_ignoreHeldBreaks != 0;
    p.m_segmentWriteSegmentFilesOnly = m_writeSegmentFilesOnly != 0;
    p.m_segmentSkipToFirstBreak = m_skipToFirstBreak != 0;
    p.m_segmentWriteScript = m_writeScript != 0;
    p.m_segmentInitRemoveFiles = m_initRemoveFiles != 0;
    p.m_segmentShutdownRemoveFiles = m_shutdownRemoveFiles != 0;
    return TRUE;
}

void PPage_UES_SegmentData::SetControlStates() {}

void PPage_UES_SegmentData::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    // The separator is the one text value here; the rest are check boxes held as ints, where 0
    // means unchecked.
    DDX_Text(dx, kFieldSeparator, m_fieldSeparator);
    DDX_Check(dx, kWriteEmptyFiles, m_writeEmptyFiles);
    DDX_Check(dx, kQuoteFields, m_quoteFields);
    DDX_Check(dx, kWriteUCS2, m_writeUCS2);
    DDX_Check(dx, kIgnoreHeldBreaks, m_ignoreHeldBreaks);
    DDX_Check(dx, kWriteSegmentFilesOnly, m_writeSegmentFilesOnly);
    DDX_Check(dx, kSkipToFirstBreak, m_skipToFirstBreak);
    DDX_Check(dx, kWriteScript, m_writeScript);
    DDX_Check(dx, kInitRemoveFiles, m_initRemoveFiles);
    DDX_Check(dx, kShutdownRemoveFiles, m_shutdownRemoveFiles);
}

BOOL PPage_UES_SegmentData::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // Set only after the base call, so that notifications from the setting up of the edit box are
    // ignored by OnChanged.
    m_ready = true;
    return TRUE;
}

// Shared by the edit box and all the check boxes. It rereads every control instead of finding out
// which one changed, so a new control needs only a message map entry to use it.
void PPage_UES_SegmentData::OnChanged() {
    if (!m_ready)
        return;
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}
