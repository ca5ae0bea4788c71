/*
 * Supplies the runtime class data and the defaulted constructor and destructor of
 * CVideoClipInterface.
 */
#include "kolvane/VideoClipInterface.h"

IMPLEMENT_DYNAMIC(CVideoClipInterface, CObject)

CVideoClipInterface::CVideoClipInterface() = default;
CVideoClipInterface::~CVideoClipInterface() = default;
