// The machine behind the logic: one set of services per process, installed by
// the program's entry (the real backend) or by a test (the simulated system)
// before any logic runs. Everything runs on the one user-interface thread.
//
// No operating-system header may be included here.
#pragma once

#include "platform/dialogs.h"
#include "platform/input_hooks.h"

namespace kestrow::platform {

struct Services {
  IInputHooks* hooks = nullptr;
  IMessageDialogs* dialogs = nullptr;
};

// Installs the services; pass {} to remove them.
void Install(const Services& services);
const Services& Current();

// Accessors; each throws std::logic_error when the service is not installed.
IInputHooks& Hooks();
IMessageDialogs& Dialogs();

}  // namespace kestrow::platform
