// CMultiColumnText: validating the document's fonts, applying a changed presenter table
// and re-formatting its text sections.

#include "kolvane/FontReplaceSink.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TextColourTable.h"
#include "KolvaneStrings.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/ProgressSink.h"

// Wraps every section anew with a draw object of its own. It takes no lock: ValidateData and
// RecalculateForChangedPresenterTable hold the document's lock when they call it, and a new caller
// has to do the same.
void CMultiColumnText::ReWrapAllSections(const CTextColourTable& colours, CProgressSink* progress) {
    CMCScriptDraw draw;
    draw.Initialise(colours, m_controlFont, -1);
    draw.AttachText(this);
    UpdateIndex(); // every section's number as the wrapping reads it
    {
        // Marks the document as re-wrapping for just the loop below. The destructor clears the
        // flag on every way out of the block, an exception included, so it cannot stay set. Each
        // base direction slot goes back to -1 so that no value from an earlier re-wrap carries
        // over.
        struct Rewrapping {
            CMultiColumnText& text;
            explicit Rewrapping(CMultiColumnText& t) : text(t) {
                text.m_rewrapping = true;
                for (int& found : text.m_rewrapBaseDirection)
                    found = -1;
            }
            ~Rewrapping() { text.m_rewrapping = false; }
        } rewrapping(*this);
        // The count is read again on every pass, so the loop stays within the list if wrapping
        // changes the number of sections.
        for (int i = 0; i < GetSectionCount(); ++i) {
            CMCCursor cursor;
            m_sections[i]->CalculateAllEntrySizesAndReWrap(draw, progress, cursor);
            CProgressSink::SetPos(progress, i + 1);
        }
    }
    draw.DetachText();
    UpdateIndex();
    CProgressSink::SetPos(progress, GetSectionCount());
}

// Validates all sections, then chooses one of three ends: a presenter table with a different stamp
// leads to a full recalculation, a section's request or forceReformat to a re-wrap, and otherwise
// nothing more is done. A failing section ends the call at once with its result.
resultCode CMultiColumnText::ValidateData(CFontReplaceSink* fonts, CProgressSink* progress,
                                          int forceReformat, int& changed, CFieldStore& fields,
                                          int) {
    CCriticalLock lock(this);
    const int count = GetSectionCount();
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_MC_VALIDATING_TEXT));
    CProgressSink::SetPos(progress, 0);
    CProgressSink::SetRange(progress, 0, count);
    int reformat = 0;
    for (int i = 0; i < count; ++i) {
        const resultCode result = m_sections[i]->ValidateData(fonts, progress, reformat);
        if (result.Failed())
            return result;
    }
    const CPresenterTable* presenters = Owner()->GetPresenterTable();
    // The stamp is tested before the reformat flags because the recalculation re-wraps the
    // sections itself, which also serves a pending reformat. changed is set to 1 even if the
    // recalculation fails part way.
    if (presenters != nullptr && presenters->GetVersionStamp() != m_versionStamp) {
        const resultCode result = RecalculateForChangedPresenterTable(fields, progress);
        changed = 1;
        CProgressSink::SetPos(progress, count);
        return result;
    }
    // On this path changed is not written, so the caller must have given it a starting value.
    if (!reformat && !forceReformat) {
        CProgressSink::SetPos(progress, count);
        return resultCode();
    }
    // Reports only what the sections asked for: a re-wrap caused by forceReformat alone leaves
    // changed at 0.
    changed = reformat;
    CTextColourTable colours;
    colours.InitDefaultValues(1);
    // The control font has to be validated before the re-wrap, which sets up its draw object with
    // that font.
    const resultCode result = CFontReplaceSink::ValidateFont(fonts, m_controlFont, 1);
    if (result.Failed())
        return result;
    ReWrapAllSections(colours, progress);
    return resultCode();
}

resultCode CMultiColumnText::RecalculateForChangedPresenterTable(const CFieldStore& fields,
                                                                 CProgressSink* progress) {
    // ValidateData already holds this lock when it calls here, so the lock must allow the same
    // thread to take it twice.
    CCriticalLock lock(this);
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_RECALCULATING_DATA));
    CPresenterTable presenters;
    // Starts from the present stamp, so a document whose owner has no presenter table applies a
    // default table and keeps its stamp.
    DWORD stamp = m_versionStamp;
    if (const CPresenterTable* owned = Owner()->GetPresenterTable()) {
        presenters = *owned;
        stamp = owned->GetVersionStamp();
    }
    const int count = GetSectionCount();
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_APPLYING_PRESENTER_STATES));
    CProgressSink::SetPos(progress, 0);
    CProgressSink::SetRange(progress, 0, count);
    for (int i = 0; i < count; ++i) {
        const resultCode result =
            m_sections[i]->RecalculateForChangedPresenterTable(fields, &presenters, progress);
        // The stamp stays old, so the next validation repairs what is left.
        if (!result.MessageBoxA(progress))
            return result;
    }
    // Stored only after every section has been gone through; storing it earlier would make the
    // test in ValidateData pass over sections that an early return left undone.
    m_versionStamp = stamp;
    CProgressSink::SetStatus(progress, static_cast<UINT>(IDS_RECALCULATING_DATA));
    CProgressSink::SetPos(progress, 0);
    const CTextColourTable colours;
    ReWrapAllSections(colours, progress);
    return resultCode();
}

// Applies a layout the caller has already chosen, without a property sheet, and returns 1 if there
// was at least one text section. Running from the last section down means that a change in the
// number of sections behind i does not shift those still to be visited.
int CMultiColumnText::FormatAllTextSections(CWnd* parent, CMCScriptDraw& draw, CMCCursor& caret,
                                            CMCLayout& layout, int ask) {
    int formatted = 0;
    for (int i = GetSectionCount() - 1; i >= 0; --i) {
        if (!m_sections[i]->IsMCTextSection())
            continue;
        static_cast<CMCTextSection*>(m_sections[i])
            ->FormatSection(parent, draw, caret, layout, ask, 0);
        formatted = 1;
    }
    return formatted;
}
