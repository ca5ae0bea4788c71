/*
 * Gives CMOSCharHandling its destructor, which does only the default cleanup.
 */
#include "kolvane/MOSCharHandling.h"

CMOSCharHandling::~CMOSCharHandling() = default;
