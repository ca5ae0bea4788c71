#pragma once

// What the source files of CMCScriptDraw share.

#include "platform/Dc.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptDraw.h"

namespace mcdraw {

inline constexpr UINT kClip = ETO_CLIPPED;                // 4
inline constexpr UINT kClipFill = ETO_CLIPPED | ETO_OPAQUE; // 6
inline constexpr int kEndAllowance = 8;

// An entry's items as the drawing works on them.
inline void CopyItems(const CMCItemArray& from, CMCScriptDraw::Items& to) {
    to.RemoveAll();
    for (const CMCItem& item : from) {
        CMCItem copy(item);
        to.Add(copy);
    }
}

inline bool PromptTarget(int target) {
    return target == mcdtPromptOutput || target == mcdtSoftwarePrompt;
}
inline bool SectionFontTarget(int target) {
    return target == mcdtEditorLayout || target == mcdtEditor || target == mcdtPrint;
}
inline bool PrintTarget(int target) {
    return target == mcdtCameraCardPrint || target == mcdtPrint;
}

// Saves a context's state and puts it back when the scope ends, also when an exception
// passes.
class SavedDC {
public:
    explicit SavedDC(CDC& dc) : m_dc(dc), m_saved(dc.GetSafeHdc() ? dc.SaveDC() : 0) {}
    ~SavedDC() {
        if (m_saved != 0 && m_dc.GetSafeHdc() != nullptr)
            m_dc.RestoreDC(m_saved);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    CDC& m_dc;
    int m_saved;
};

} // namespace mcdraw
