#include "kolvane/SCTextOwnerInterface.h"

IMPLEMENT_DYNAMIC(CSCTextOwnerInterface, CObject)

CSCTextOwnerInterface::CSCTextOwnerInterface() = default;

CSCTextOwnerInterface::~CSCTextOwnerInterface() = default;
