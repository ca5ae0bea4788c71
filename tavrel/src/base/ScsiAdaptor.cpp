/*
 * Gives CScsiAdaptor its MFC runtime class information, with CObject as base.
 */
#include "tavrel/ScsiAdaptor.h"

IMPLEMENT_DYNAMIC(CScsiAdaptor, CObject)
