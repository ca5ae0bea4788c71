#pragma once

// Whether the current user counts as a local administrator: the effective user is root,
// or is a member of the group named by RAVLIN_ADMIN_GROUP (default "sudo"). The process's
// token and the service manager ask it; SetAdministratorsCheck replaces it.

#include "platform/Types.h"

BOOL IsLocalAdministrator();
