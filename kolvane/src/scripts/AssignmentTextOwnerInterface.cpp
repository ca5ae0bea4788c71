/*
 * Gives the class MFC's run-time type checks, without creation through its CRuntimeClass.
 */
#include "kolvane/AssignmentTextOwnerInterface.h"

IMPLEMENT_DYNAMIC(CAssignmentTextOwnerInterface, CObject)

CAssignmentTextOwnerInterface::CAssignmentTextOwnerInterface() = default;

CAssignmentTextOwnerInterface::~CAssignmentTextOwnerInterface() = default;
