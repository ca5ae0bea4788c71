#pragma once

// What the manager's calls and a service's dispatcher agree on: the environment variable
// that names the service a child was started for, and the queued real-time signal that
// carries a control code (its value) to the service's process.

#include <signal.h>

inline constexpr const char* kServiceNameVariable = "RAVLIN_SERVICE_NAME";

inline int ServiceControlSignal() {
    return SIGRTMIN + 4;
}
