#pragma once

// What the source files of CMCScriptDraw share.

#include <memory>

#include "platform/Dc.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/ScriptBidiOrder.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeCharTypes.h"

namespace mcdraw {

inline constexpr UINT kClip = ETO_CLIPPED;                  // 4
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

// An item that the ordering may move or mirror a line around (::ReordersLine), after the item
// before it (null for none).
inline bool ReordersLine(const CMCItem& item, const CMCItem* before) {
    return ::ReordersLine(item.GetCode(), item.IsString(), before ? before->GetCode() : 0);
}

// Saves a context's state and puts it back when the scope ends, also when an exception
// passes. The renderer drawing on the context is attached afresh then: the font it last
// selected is no longer the context's.
class SavedDC {
public:
    SavedDC(CDC& dc, std::unique_ptr<CUniRender>& renderer)
        : m_dc(dc), m_renderer(renderer), m_saved(dc.GetSafeHdc() ? dc.SaveDC() : 0) {}
    ~SavedDC() {
        if (m_saved != 0 && m_dc.GetSafeHdc() != nullptr) {
            m_dc.RestoreDC(m_saved);
            if (m_renderer)
                m_renderer->AttachDC(m_dc.GetSafeHdc());
        }
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    CDC& m_dc;
    std::unique_ptr<CUniRender>& m_renderer;
    int m_saved;
};

} // namespace mcdraw
