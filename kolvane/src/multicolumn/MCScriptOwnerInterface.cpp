/*
 * Supplies the MFC run-time class data and the defaulted destructor.
 */
#include "kolvane/MCScriptOwnerInterface.h"

IMPLEMENT_DYNAMIC(CMCScriptOwnerInterface, CObject)

CMCScriptOwnerInterface::~CMCScriptOwnerInterface() = default;
