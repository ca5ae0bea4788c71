/*
 * Publishes the newest constructed instance through one static pointer, which GetObjectA returns
 * and which is null when none is registered.
 */
#include "kolvane/BrowserInterface.h"

IMPLEMENT_DYNAMIC(CBrowserApi, CObject)

CBrowserApi* CBrowserApi::m_pObject = nullptr;

CBrowserApi::CBrowserApi() {
    m_pObject = this;
}

CBrowserApi::~CBrowserApi() {
    // An older instance destroyed after a newer one registered leaves the newer one's pointer
    // alone.
    if (m_pObject == this)
        m_pObject = nullptr;
}

CBrowserApi* CBrowserApi::GetObjectA() {
    return m_pObject;
}
