/*
 * Gives CSecurityControl its runtime class information and its defaulted constructor and
 * destructor.
 */
#include "kolvane/ShortMessage.h"

IMPLEMENT_DYNAMIC(CSecurityControl, CObject)

CSecurityControl::CSecurityControl() = default;

CSecurityControl::~CSecurityControl() = default;
