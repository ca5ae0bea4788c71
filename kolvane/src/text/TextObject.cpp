#include "kolvane/TextObject.h"

IMPLEMENT_DYNAMIC(CTextObject, CCriticalObject)
