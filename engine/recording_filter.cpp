#include "engine/recording_filter.h"

#include <algorithm>

#include "base/keys.h"

namespace kestrow {
namespace {

// The bit of PressTarget's that says a key.
constexpr std::uint32_t kKeyTarget = 0x10000u;

bool Holds(const std::vector<std::uint32_t>& set, std::uint32_t what) {
  return std::find(set.begin(), set.end(), what) != set.end();
}

void Erase(std::vector<std::uint32_t>& set, std::uint32_t what) { std::erase(set, what); }

}  // namespace

std::uint32_t PressTarget(const TEventMsg& event, bool& down) {
  if (IsKeyMessage(event.message)) {
    down = IsKeyDownMessage(event.message);
    return kKeyTarget | (event.paramL & 0xFFFFu) | ((event.paramH & kExtendedKeyFlag) << 2);
  }
  return static_cast<std::uint32_t>(MouseButtonOf(event.message, event.hwnd, down));
}

bool TRecordingFilter::Repeat(std::uint32_t what) const {
  return (what & kKeyTarget) != 0 && what == lastKey_ && (Holds(held_, what) || Holds(dropped_, what));
}

bool TRecordingFilter::NeedsWhere(const TEventMsg& event) const {
  if (event.message == wm::MouseWheel || event.message == wm::MouseHWheel) return true;
  bool down = false;
  const std::uint32_t what = PressTarget(event, down);
  return what != 0 && down && !Repeat(what);
}

bool TRecordingFilter::Keep(const TEventMsg& event, bool toOwnWindow) {
  if (event.message == wm::MouseWheel || event.message == wm::MouseHWheel) return !toOwnWindow;
  bool down = false;
  const std::uint32_t what = PressTarget(event, down);
  if (what == 0) return true;  // a move, or no input at all
  const bool repeat = down && Repeat(what);
  if ((what & kKeyTarget) != 0) lastKey_ = what;
  if (repeat) return Holds(held_, what);  // kept where its press was
  if (down) {
    // A new press, also of a key or button whose release never came (the
    // window manager took the keyboard for its window switcher).
    Erase(held_, what);
    Erase(dropped_, what);
    if (toOwnWindow) {
      dropped_.push_back(what);
      return false;
    }
    held_.push_back(what);
    return true;
  }
  if (Holds(dropped_, what)) {
    Erase(dropped_, what);
    return false;
  }
  if (!Holds(held_, what)) return false;  // its press is not in the recording
  Erase(held_, what);
  return true;
}

void TRecordingFilter::Forget(const TEventMsg& press) {
  bool down = false;
  const std::uint32_t what = PressTarget(press, down);
  if (what != 0 && down) Erase(held_, what);
}

void TRecordingFilter::Clear() {
  held_.clear();
  dropped_.clear();
  lastKey_ = 0;
}

}  // namespace kestrow
