/*
 * Gives CScsiDevice its MFC runtime class information, with CObject as base.
 */
#include "tavrel/ScsiDevice.h"

IMPLEMENT_DYNAMIC(CScsiDevice, CObject)
