/*
 * Supplies the MFC run-time class information for CFieldWriteSink, derived from CObject.
 */
#include "kolvane/FieldWriteSink.h"

IMPLEMENT_DYNAMIC(CFieldWriteSink, CObject)
