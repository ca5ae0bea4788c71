// The prompter lines of the break sections and the document's prompt text.
#include <memory>

#include "kolvane/MCBreakSections.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MultiColumnText.h"

// The break adds a run with a lone hard return, tagged with this section's number. The unnamed
// parameters play no part, and the one passed by reference keeps its value.
resultCode CMCBreakSection::AddToPromptText(CMultiColumnPromptText* promptText, int,
                                            unsigned short&, int, int, int) {
    CMCItemArray run;
    run.Add(CMCItem(__mc_item_flags(MC_ITEM_CONTROL), MC_HARD_RETURN));
    promptText->AddData(run, 0, GetSectionNumber(), 0, 0);
    return resultCode(rcSuccess);
}

// On success the caller owns the object in out. On failure the result of Initialise is passed on,
// out keeps its old value and the unique_ptr destroys the prompt.
resultCode CMultiColumnText::CreatePromptText(CPromptText*& out, int fontScalePercent,
                                              int promptWidth, const CFieldStore& fields,
                                              int makeTriggers, int limitBlankLines,
                                              int maxBlankLines, int breakAtFullStops,
                                              int useOverrideFont, const CString& overrideFontFace,
                                              int overrideFontSize) {
    auto prompt = std::make_unique<CMultiColumnPromptText>();
    const resultCode result = prompt->Initialise(
        this, fontScalePercent, promptWidth, fields, makeTriggers, limitBlankLines, maxBlankLines,
        breakAtFullStops, useOverrideFont, overrideFontFace, overrideFontSize);
    if (result.Failed())
        return result;
    // Ownership is given up after the failure return, so that path cannot leak the prompt.
    out = prompt.release();
    return resultCode(rcSuccess);
}
