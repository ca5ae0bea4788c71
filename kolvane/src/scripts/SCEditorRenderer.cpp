#include "kolvane/SCEditorRenderer.h"

#include "platform/Exception.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNCREATE(CSCEditorRenderer, CObject)

CSCEditorRenderer::CSCEditorRenderer() : m_unicode(CUnicodeManager::GetObjectA()) {}

CSCEditorRenderer::~CSCEditorRenderer() {
    DetachDC();
}

void CSCEditorRenderer::Initialise(CPresenterTable* presenters, CTextColourTable* colours,
                                   const CFontDescriptor& defaultFont) {
    m_presenters = presenters;
    m_colours = colours;
    m_defaultFont = defaultFont;
    if (m_fontActive) {
        m_stateRender.DetachDC();
        m_fontActive = false;
    }
    try {
        m_defaultRender.CreateFromDescriptor(defaultFont, 0, 0, 0);
    } catch (CException* e) {
        // As the script renderer: a default font that cannot be made measures nothing.
        e->Delete();
        m_defaultRender.Reset();
    }
}

void CSCEditorRenderer::AttachDC(HDC dc) {
    if (m_fontActive)
        m_stateRender.DetachDC();
    m_hdc = dc;
    m_fontActive = false;
}

void CSCEditorRenderer::DetachDC() {
    if (m_fontActive) {
        m_stateRender.DetachDC();
        m_fontActive = false;
    }
    m_hdc = nullptr;
}
