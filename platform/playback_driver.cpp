#include "platform/playback_driver.h"

namespace kestrow {

HookHandle PlaybackDriver::Install(HookProc proc, HookHandle handleBase) {
  proc_ = proc;
  handle_ = handleBase + ++generation_;
  arm_(0);
  return handle_;
}

bool PlaybackDriver::Remove(HookHandle handle) {
  if (proc_ == nullptr || handle != handle_) return false;
  Drop();
  return true;
}

void PlaybackDriver::Drop() {
  proc_ = nullptr;
  arm_(-1);
}

void PlaybackDriver::OnTimer() {
  for (int n = 0; n < kEventsPerSlice; ++n) {
    const HookProc proc = proc_;
    if (proc == nullptr) return;
    const std::uint64_t generation = generation_;
    // The hook may end this playback, and its notification start the next
    // one, at any call.
    auto replaced = [&] { return proc_ == nullptr || generation_ != generation; };
    TEventMsg event{};
    const auto wait = proc(hc::GetNext, 0, reinterpret_cast<std::intptr_t>(&event));
    if (replaced()) return;
    if (wait > 0) {
      arm_(wait);  // asked again when due, and then answered with 0
      return;
    }
    deliver_(event);
    proc(hc::Skip, 0, 0);
    if (replaced()) return;
  }
  arm_(0);
}

}  // namespace kestrow
