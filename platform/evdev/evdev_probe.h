// What the kernel's devices allow this person, for `kestrow --doctor`:
// /dev/uinput and the input devices (with the program's own messages and
// fixes), Kestrow's udev rule, the group input. Nothing is opened for
// longer than it takes to try.
#pragma once

#include "platform/desktop_facts.h"

namespace kestrow::evdev {

// Fills in the kernel's part of `facts`.
void ProbeKernelInput(TDesktopFacts& facts);

}  // namespace kestrow::evdev
