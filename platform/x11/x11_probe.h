// What an X display offers Kestrow, asked of it on a connection of its own
// without taking anything: for `kestrow --doctor`.
#pragma once

#include "platform/desktop.h"

namespace kestrow::x11 {

struct DisplayFacts {
  bool opened = false;
  bool record = false, xtest = false, xinput2 = false;  // XInput 2.0 or later
  bool tray = false;  // the notification area's selection has an owner
  TPoint screen{0, 0};
};

// The display of $DISPLAY.
DisplayFacts ProbeDisplay();

}  // namespace kestrow::x11
