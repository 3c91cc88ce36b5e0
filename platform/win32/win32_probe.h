// The Windows machine as `kestrow --doctor` sees it: the services built as
// for the window (installed while this lives, for the settings, the
// hotkeys and the registry), and the hooks the system grants this program,
// each set and removed at once.
#pragma once

#include "platform/desktop_facts.h"
#include "platform/win32/win32_app.h"

namespace kestrow::win32 {

class DesktopProbe {
 public:
  explicit DesktopProbe(Win32App::Options options);
  const TDesktopFacts& Facts() const { return facts_; }

 private:
  Win32App app_;
  TDesktopFacts facts_;
};

}  // namespace kestrow::win32
