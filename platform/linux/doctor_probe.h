// The Linux machine as `kestrow --doctor` sees it: the machine built as
// for a run (its services installed while this lives, for the settings and
// the hotkeys), and what the session, the input system chosen and its
// access tell.
#pragma once

#include "platform/desktop_facts.h"
#include "platform/linux/linux_app.h"

namespace kestrow::posix {

class DesktopProbe {
 public:
  // `options` as a run would have them; whether the command line (not the
  // settings file) gave the input system and the screen.
  DesktopProbe(const InputOptions& options, bool backendOnCommandLine, bool screenOnCommandLine);
  const TDesktopFacts& Facts() const { return facts_; }

 private:
  LinuxApp app_;
  TDesktopFacts facts_;
};

}  // namespace kestrow::posix
