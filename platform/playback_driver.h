// Drives an installed journal playback hook the way the system does: ask for
// the current event, wait what the hook says, deliver the event, advance.
// The backends that provide this protocol themselves (low-level hooks with
// SendInput, XTEST) share it; each supplies the delivery and a timer that
// its event loop waits on.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/macro_event.h"
#include "platform/input_hooks.h"

namespace kestrow {

class PlaybackDriver {
 public:
  // Arms the backend's timer: a delay in milliseconds (0: at once), or -1
  // to disarm it. When it fires, the backend calls OnTimer().
  using ArmTimer = std::function<void(std::int64_t delayMs)>;
  using Deliver = std::function<void(const TEventMsg&)>;

  PlaybackDriver(ArmTimer arm, Deliver deliver) : arm_(std::move(arm)), deliver_(std::move(deliver)) {}

  // Installs the hook; its handle is `handleBase` plus a running number.
  HookHandle Install(HookProc proc, HookHandle handleBase);
  // Removes the hook if `handle` is the installed one.
  bool Remove(HookHandle handle);
  // Ends the playback as the system does on a cancellation: the hook is
  // not called again.
  void Drop();
  bool Active() const { return proc_ != nullptr; }

  // Delivers the events that are due (a slice at most, so that the loop
  // gets its turn), then arms the timer for the next one.
  void OnTimer();

 private:
  static constexpr int kEventsPerSlice = 256;
  ArmTimer arm_;
  Deliver deliver_;
  HookProc proc_ = nullptr;
  HookHandle handle_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace kestrow
