// The logging page: the enabled flag, the seven level bits and the days old files are
// kept.

#include "tavrel/OptionPages.h"

// Edits logging settings through three pointers of the caller's, each of which may be null.
// OnInitDialog copies the values into members, DoDataExchange moves them between members and
// controls, and CommitData writes them back where a pointer was given. The caller's values
// therefore stay untouched until the commit.
IMPLEMENT_DYNAMIC(PPage_LoggingDetails, CWJPropertyPage)

namespace {

constexpr UINT kTemplate = 4098;
constexpr int kEnabledBox = 1013;
constexpr int kFirstLevelBox = 1014; // Debug, bit 0; the levels follow bit by bit
constexpr int kLastLevelBox = 1020;
constexpr int kDaysEdit = 1058;

} // namespace

BEGIN_MESSAGE_MAP(PPage_LoggingDetails, CWJPropertyPage)
ON_BN_CLICKED(kEnabledBox, &PPage_LoggingDetails::OnEnabled)
ON_CONTROL_RANGE(BN_CLICKED, kFirstLevelBox, kLastLevelBox, &PPage_LoggingDetails::OnLevel)
ON_CONTROL(EN_CHANGE, kDaysEdit, &PPage_LoggingDetails::OnDaysChange)
END_MESSAGE_MAP()

PPage_LoggingDetails::PPage_LoggingDetails(UINT captionId, int* enabled, unsigned long* levelMask,
                                           int* days)
    : CWJPropertyPage(kTemplate, captionId), m_pEnabled(enabled), m_pLevelMask(levelMask),
      m_pDays(days) {}

PPage_LoggingDetails::~PPage_LoggingDetails() = default;

BOOL PPage_LoggingDetails::OnInitDialog() {
    m_enabled = m_pEnabled ? *m_pEnabled : TRUE;
    const unsigned long mask = m_pLevelMask ? *m_pLevelMask : 0;
    // A mask of 5 has bits 0 and 2 set, so the boxes 1014 and 1016 start ticked.
    for (int level = 0; level < kLevels; ++level)
        m_levels[level] = (mask >> level) & 1 ? TRUE : FALSE;
    m_days = m_pDays ? *m_pDays : 0;
    return CWJPropertyPage::OnInitDialog();
}

void PPage_LoggingDetails::DoDataExchange(CDataExchange* pDX) {
    // Filling the controls is no change of the user's.
    struct Loading {
        int& depth;
        bool on;
        // Adds 1 only while loading, and the destructor takes the same amount off, so an exception
        // during the exchange cannot leave OnDaysChange muted.
        Loading(int& d, bool load) : depth(d), on(load) { depth += on; }
        ~Loading() { depth -= on; }
    } loading(m_loading, !pDX->m_bSaveAndValidate);
    CWJPropertyPage::DoDataExchange(pDX);
    // One box more than there are levels: m_boxes[0] is the enabled flag, and level n sits at n +
    // 1.
    for (int i = 0; i <= kLevels; ++i)
        DDX_Control(pDX, kEnabledBox + i, m_boxes[i]);
    DDX_Check(pDX, kEnabledBox, m_enabled);
    for (int level = 0; level < kLevels; ++level)
        DDX_Check(pDX, kFirstLevelBox + level, m_levels[level]);
    DDX_Text(pDX, kDaysEdit, m_days);
}

void PPage_LoggingDetails::SetControlStates() {
    // Without a flag to write to, the enabled box is greyed; m_enabled then started as TRUE.
    m_boxes[0].EnableWindow(m_pEnabled != nullptr);
    for (int level = 0; level < kLevels; ++level)
        m_boxes[level + 1].EnableWindow(m_enabled ? TRUE : FALSE);
}

BOOL PPage_LoggingDetails::CommitData() {
    // Built from zero, so bits beyond the levels shown are not carried over.
    unsigned long mask = 0;
    for (int level = 0; level < kLevels; ++level)
        if (m_levels[level])
            mask |= 1ul << level;
    if (m_pLevelMask)
        *m_pLevelMask = mask;
    if (m_pEnabled)
        *m_pEnabled = m_enabled;
    if (m_pDays)
        *m_pDays = m_days;
    return TRUE;
}

void PPage_LoggingDetails::OnEnabled() {
    // Fetches the new tick first, since SetControlStates goes by m_enabled and not by the control.
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

void PPage_LoggingDetails::OnLevel(UINT) {
    SetModified(TRUE);
}

void PPage_LoggingDetails::OnDaysChange() {
    // Filling the edit control also raises EN_CHANGE, which must not mark the page as modified.
    if (!m_loading)
        SetModified(TRUE);
}
