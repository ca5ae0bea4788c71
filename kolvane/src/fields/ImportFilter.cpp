/*
 * Supplies the MFC run-time class information for CImportFilter, derived from CObject.
 */
#include "kolvane/ImportFilter.h"

IMPLEMENT_DYNAMIC(CImportFilter, CObject)
