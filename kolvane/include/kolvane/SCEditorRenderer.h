#pragma once

// CSCEditorRenderer: the drawing context of CScriptRenderer (device context, presenter and
// colour tables, a state renderer and a default-font renderer) for host editors of
// single-column text; it offers set-up and device-context handling only, which behave as
// CScriptRenderer's.

#include "platform/Gdi.h"
#include "platform/Object.h"
#include "kolvane/Export.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UniRender.h"

class CPresenterTable;
class CTextColourTable;
class CUnicodeManager;

class KOLVANE_API CSCEditorRenderer : public CObject {
    DECLARE_DYNCREATE(CSCEditorRenderer)
public:
    CSCEditorRenderer();
    ~CSCEditorRenderer() override;
    CSCEditorRenderer(const CSCEditorRenderer&) = delete;
    CSCEditorRenderer& operator=(const CSCEditorRenderer&) = delete;

    void Initialise(CPresenterTable* presenters, CTextColourTable* colours,
                    const CFontDescriptor& defaultFont);
    void AttachDC(HDC dc);
    void DetachDC();

    HDC GetDC() const { return m_hdc; }
    CPresenterTable* GetPresenterTable() const { return m_presenters; }
    CTextColourTable* GetColourTable() const { return m_colours; }
    const CFontDescriptor& GetDefaultFont() const { return m_defaultFont; }
    CUniRender& GetDefaultRenderer() { return m_defaultRender; }
    CUniRender& GetStateRenderer() { return m_stateRender; }
    bool IsFontActive() const { return m_fontActive; }

private:
    HDC m_hdc = nullptr;
    CPresenterTable* m_presenters = nullptr;
    CTextColourTable* m_colours = nullptr;
    CUnicodeManager* m_unicode = nullptr;
    CUniRender m_stateRender;
    bool m_fontActive = false;
    CFontDescriptor m_defaultFont;
    CUniRender m_defaultRender;
};
