/*
 * Supplies the runtime class entry and the default destructor of CPromptText.
 */
#include "kolvane/PromptText.h"

IMPLEMENT_DYNAMIC(CPromptText, CObject)

CPromptText::~CPromptText() = default;
