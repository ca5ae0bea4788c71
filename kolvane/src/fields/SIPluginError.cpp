/*
 * Receives an error pointer from a plug-in, converts it to a resultCode and returns it to the
 * plug-in for freeing.
 */
#include "kolvane/SIPlugin.h"

IMPLEMENT_DYNAMIC(SIPluginError, CObject)

SIPluginError::SIPluginError(ISIPluginCore* plugin) : m_plugin(plugin), m_error(nullptr) {}

SIPluginError::~SIPluginError() {
    Release();
}

// An earlier error is released first, or the plug-in's next write would lose it.
SIPluginError::operator sSIPluginError**() {
    Release();
    return &m_error;
}

resultCode SIPluginError::GetError() const {
    resultCode result;
    if (m_error)
        siPluginConvertError(m_error, result);
    return result;
}

void SIPluginError::Release() {
    if (m_error && m_plugin)
        m_plugin->FreeError(&m_error);
    // Held no longer, whatever the plug-in did with the pointer.
    m_error = nullptr;
}
