#include "platform/emulated_journal.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/keys.h"

namespace kestrow {
namespace {

// Keys sent and not yet seen coming back are forgotten beyond this many
// (a backend that cannot observe its own keys).
constexpr std::size_t kMaxInjectedKeys = 4096;

// A mouse button among the sent keys: apart from every backend's key codes.
constexpr unsigned kButtonTag = 0x8000'0000u;

// The modifiers of a chord, as bits.
constexpr unsigned kModShift = 1, kModCtrl = 2, kModAlt = 4, kModWin = 8;

unsigned ModifierOf(std::uint8_t key) {
  switch (key) {
    case vk::Shift: case vk::LShift: case vk::RShift: return kModShift;
    case vk::Control: case vk::LControl: case vk::RControl: return kModCtrl;
    case vk::Menu: case vk::LMenu: case vk::RMenu: return kModAlt;
    case vk::LWin: case vk::RWin: return kModWin;
    default: return 0;
  }
}

bool IsGeneralModifier(std::uint8_t key) { return key == vk::Shift || key == vk::Control || key == vk::Menu; }

// A backend whose key codes are virtual keys may report a Shift, Ctrl or Alt
// sent by its general code by its left or right one (or the other way
// round): the same key, when one of the two is the general code.
bool SameModifierKey(unsigned sentId, std::uint8_t sentKey, unsigned id, std::uint8_t key) {
  return sentId == sentKey && id == key && sentId != id && ModifierOf(sentKey) != 0 &&
         ModifierOf(sentKey) == ModifierOf(key) && (IsGeneralModifier(sentKey) || IsGeneralModifier(key));
}

}  // namespace

HookHandle EmulatedJournal::InstallJournal(JournalKind kind, IJournalProcs& procs) {
  const HookHandle handle = handleBase_ + ++generation_;
  if (kind == JournalKind::Record) {
    recorder_ = &procs;
    recordHandle_ = handle;
    UpdateCapture();
    if (capture_ != IInjector::Capture::All) {
      recorder_ = nullptr;
      recordHandle_ = 0;
      UpdateCapture();
      return 0;
    }
    return handle;
  }
  player_ = &procs;
  playHandle_ = handle;
  lingering_ = false;
  UpdateCapture();
  ArmAtOnce();
  return handle;
}

HookHandle EmulatedJournal::InstallWatcher(IJournalProcs& procs) {
  // The journals' handles count from handleBase_ + 1.
  watcher_ = &procs;
  watchHandle_ = handleBase_;
  return watchHandle_;
}

bool EmulatedJournal::Remove(HookHandle hook) {
  if (hook == 0) return false;
  if (watcher_ != nullptr && hook == watchHandle_) {
    watcher_ = nullptr;
    watchHandle_ = 0;
    return true;
  }
  if (recorder_ != nullptr && hook == recordHandle_) {
    recorder_ = nullptr;
    recordHandle_ = 0;
  } else if (player_ != nullptr && hook == playHandle_) {
    DropPlayer();
  } else {
    return false;
  }
  UpdateCapture();
  return true;
}

void EmulatedJournal::DropPlayer() {
  player_ = nullptr;
  playHandle_ = 0;
  backend_.DisarmTimer();
  ReleasePressed();
  // The run may go on with its next playback at once, from the ended
  // notification: the keys stay watched until the loop's next turn.
  lingering_ = true;
  ArmAtOnce();
}

void EmulatedJournal::UpdateCapture() {
  using Capture = IInjector::Capture;
  const Capture wanted = recorder_ != nullptr                 ? Capture::All
                         : player_ != nullptr || lingering_ ? (stopOnInput_ ? Capture::KeysAndPointer : Capture::Keys)
                         : pausedWatch_                     ? Capture::Keys
                                                            : Capture::None;
  if (wanted == capture_) return;
  const Capture before = capture_;
  if (backend_.SetCapture(wanted)) capture_ = wanted;
  if (capture_ == Capture::None) {
    ctrlDown_ = cancelDown_ = cancelPressed_ = false;  // no longer watched
    heldModifiers_.clear();
  }
  else if (before == Capture::None)
    ctrlDown_ = backend_.ControlHeld();  // held before the run began
  if (capture_ != Capture::KeysAndPointer)
    personAt_.reset();
  else if (before != Capture::KeysAndPointer)
    personAt_ = backend_.PointerPlace();  // where the person left it
}

std::int16_t EmulatedJournal::CancelKeyState() {
  const auto state =
      static_cast<std::uint16_t>((cancelDown_ ? 0x8000u : 0u) | (cancelPressed_ || handsOn_ ? 1u : 0u));
  cancelPressed_ = handsOn_ = false;
  return static_cast<std::int16_t>(state);
}

void EmulatedJournal::Captured(const TEventMsg& event) {
  if (IJournalProcs* procs = recorder_) procs->Record(event);
}

bool EmulatedJournal::OwnInput(unsigned id, bool down, std::uint8_t virtualKey) {
  if (sending_) {
    // Reported while it is being sent: the playback's own.
    ++ownSeen_;
    return true;
  }
  // The playback's own input comes back in the order it sent it; what it
  // sent that never came back is skipped over.
  auto own = std::find_if(injected_.begin(), injected_.end(),
                          [&](const Sent& sent) { return sent.id == id && sent.down == down; });
  if (own == injected_.end() && virtualKey != 0)
    own = std::find_if(injected_.begin(), injected_.end(), [&](const Sent& sent) {
      return sent.down == down && SameModifierKey(sent.id, sent.virtualKey, id, virtualKey);
    });
  if (own == injected_.end()) return false;
  injected_.erase(injected_.begin(), own + 1);
  return true;
}

void EmulatedJournal::SetHotkeyChords(const std::vector<THotkey>& chords) {
  chords_.clear();
  for (const THotkey& chord : chords)
    if (!chord.Off()) chords_.push_back(chord);
}

bool EmulatedJournal::CountsAsPersons(unsigned key, std::uint8_t virtualKey, bool down) {
  const auto held = std::find_if(heldModifiers_.begin(), heldModifiers_.end(),
                                 [&](const HeldModifier& m) { return m.key == key; });
  if (const unsigned modifier = ModifierOf(virtualKey)) {
    // Not yet known whether a chord follows.
    if (down) {
      if (held == heldModifiers_.end()) heldModifiers_.push_back({key, modifier, true});
      return false;
    }
    if (held == heldModifiers_.end()) return false;  // held from before the playback
    const bool alone = held->alone;
    heldModifiers_.erase(held);
    return alone;
  }
  if (!down) return false;
  unsigned modifiers = 0;
  for (HeldModifier& m : heldModifiers_) {
    modifiers |= m.modifier;
    m.alone = false;
  }
  const bool chord = std::any_of(chords_.begin(), chords_.end(), [&](const THotkey& h) {
    const unsigned wanted = (h.shift ? kModShift : 0u) | (h.ctrl ? kModCtrl : 0u) | (h.alt ? kModAlt : 0u) |
                            (h.win ? kModWin : 0u);
    return h.key == virtualKey && wanted == modifiers;
  });
  return !chord;
}

void EmulatedJournal::KeyObserved(unsigned key, std::uint8_t virtualKey, bool down, bool fromInjection) {
  if (fromInjection && OwnInput(key, down, virtualKey)) return;
  if (IsControlKey(virtualKey)) ctrlDown_ = down;
  if (virtualKey == vk::Cancel || virtualKey == vk::Pause) {
    const bool isBreak = virtualKey == vk::Cancel || ctrlDown_;  // Ctrl+Pause is Break
    const bool pressed = down && isBreak && !cancelDown_;
    if (down && isBreak) cancelPressed_ = true;
    cancelDown_ = down && isBreak;
    if (pressed) CancelKeyPressed();
  }
  if (down && virtualKey == vk::Escape && ctrlDown_) SystemCancel();
  if (CountsAsPersons(key, virtualKey, down)) HandsOn();
}

void EmulatedJournal::ButtonObserved(int button, bool down, bool fromInjection) {
  if (!stopOnInput_) return;
  if (fromInjection && OwnInput(kButtonTag | static_cast<unsigned>(button), down)) return;
  if (down) HandsOn();  // a button held from before the playback may come up
}

void EmulatedJournal::PointerMoved(int dx, int dy) {
  if (!stopOnInput_ || player_ == nullptr) return;
  const std::int64_t now = clock_.Milliseconds();
  if (now - movedAt_ > kHandsOffRest) movedX_ = movedY_ = 0;
  movedAt_ = now;
  movedX_ += dx;
  movedY_ += dy;
  const std::int64_t x = movedX_, y = movedY_;
  if (x * x + y * y > std::int64_t{kHandsOffDistance} * kHandsOffDistance) HandsOn();
}

void EmulatedJournal::PointerAt(TPoint to, TPoint from) {
  const auto step = [&](TPoint at) { return std::pair{to.x - at.x, to.y - at.y}; };
  const auto length = [](std::pair<int, int> d) {
    return std::int64_t{d.first} * d.first + std::int64_t{d.second} * d.second;
  };
  auto [dx, dy] = step(from);
  if (personAt_) {
    const auto fromPerson = step(*personAt_);
    if (length(fromPerson) < length({dx, dy})) std::tie(dx, dy) = fromPerson;
  }
  personAt_ = to;
  if (dx != 0 || dy != 0) PointerMoved(dx, dy);
}

void EmulatedJournal::SetStopOnInput(bool on) {
  stopOnInput_ = on;
  movedX_ = movedY_ = 0;
  UpdateCapture();
}

void EmulatedJournal::HandsOn() {
  if (!stopOnInput_ || player_ == nullptr) return;
  movedX_ = movedY_ = 0;
  handsOn_ = true;
  // While the playback sends, the skip that follows the send ends it.
  if (!sending_) CancelKeyPressed();
}

void EmulatedJournal::CancelKeyPressed() {
  if (IJournalProcs* procs = player_) {
    // At once: the event the playback waits for is skipped, and the
    // engine, testing for the cancel at the skip, ends the playback.
    backend_.DisarmTimer();
    procs->Skip();
    return;
  }
  // A recording ends as on the program's own window, at the loop's next turn.
  if (recorder_ != nullptr)
    PostToThread(TMsg{0, wm::KeyDown, vk::Cancel, 0});
  else if (pausedWatch_)
    PausedCancel();
}

void EmulatedJournal::PausedCancel() {
  pausedWatch_ = false;
  PostToThread(TMsg{0, wm::CancelJournal, 0, 0});
  UpdateCapture();
}

void EmulatedJournal::WatchCancelWhilePaused(bool on) {
  pausedWatch_ = on;
  UpdateCapture();
}

void EmulatedJournal::PostToThread(const TMsg& msg) {
  if (!backend_.PostToThread(msg)) Post(msg);
}

void EmulatedJournal::Post(const TMsg& msg) {
  posted_.push_back(msg);
  ArmAtOnce();
}

template <typename SendFn>
std::optional<unsigned> EmulatedJournal::Send(const TEventMsg& event, bool releasing, SendFn send) {
  sending_ = true;
  ownSeen_ = 0;
  std::optional<unsigned> key;
  try {
    key = send(event);
  } catch (...) {
    sending_ = false;
    throw;
  }
  sending_ = false;
  bool pressing = false;
  const int button = MouseButtonOf(event.message, event.hwnd, pressing);
  const bool down = !releasing && (IsKeyDownMessage(event.message) || (button != 0 && pressing));
  std::optional<unsigned> id = key;
  // Buttons come back only with hands off.
  if (!key && button != 0 && stopOnInput_) id = kButtonTag | static_cast<unsigned>(button);
  // Seen already while it was sent: nothing to wait for.
  if (id && ownSeen_ == 0) NoteInjected(*id, key ? VirtualKeyOfRecord(event.paramL) : 0, down);
  return key;
}

void EmulatedJournal::NoteInjected(unsigned key, std::uint8_t virtualKey, bool down) {
  if (injected_.size() >= kMaxInjectedKeys) injected_.pop_front();
  injected_.push_back({key, virtualKey, down});
}

void EmulatedJournal::Deliver(const TEventMsg& event) {
  const bool down = IsKeyDownMessage(event.message);
  if (down && backend_.ReleaseBeforePressingAgain()) {
    // The same key: the same scan code and extended flag, or without a
    // scan code the same virtual key.
    const auto again = std::find_if(pressed_.begin(), pressed_.end(), [&](const Pressed& p) {
      return p.key && (p.down.paramL & 0xFFFFu) == (event.paramL & 0xFFFFu) &&
             (p.down.paramH & kExtendedKeyFlag) == (event.paramH & kExtendedKeyFlag);
    });
    if (again != pressed_.end()) Send(again->down, true, [&](const TEventMsg& e) { return backend_.Release(e); });
  }
  const std::optional<unsigned> key = Send(event, false, [&](const TEventMsg& e) { return backend_.Inject(e); });
  if (IsKeyMessage(event.message)) {
    if (!key) return;  // a key this machine does not have
    const auto held = std::find_if(pressed_.begin(), pressed_.end(), [&](const Pressed& p) { return p.key == key; });
    if (down && held == pressed_.end()) pressed_.push_back({event, key, 0});
    if (!down && held != pressed_.end()) pressed_.erase(held);
    return;
  }
  bool pressing = false;
  const int button = MouseButtonOf(event.message, event.hwnd, pressing);
  if (button == 0) return;
  const auto held = std::find_if(pressed_.begin(), pressed_.end(), [&](const Pressed& p) { return p.button == button; });
  if (pressing && held == pressed_.end()) pressed_.push_back({event, std::nullopt, button});
  if (!pressing && held != pressed_.end()) pressed_.erase(held);
}

void EmulatedJournal::ReleasePressed() {
  std::vector<Pressed> pressed;
  pressed.swap(pressed_);
  for (const Pressed& p : pressed) Send(p.down, true, [&](const TEventMsg& e) { return backend_.Release(e); });
}

void EmulatedJournal::SystemCancel() {
  if (recorder_ == nullptr && player_ == nullptr) {
    if (pausedWatch_) PausedCancel();
    return;
  }
  recorder_ = nullptr;
  recordHandle_ = 0;
  if (player_ != nullptr) DropPlayer();
  UpdateCapture();
  PostToThread(TMsg{0, wm::CancelJournal, 0, 0});
}

void EmulatedJournal::Retrieved(const TMsg& msg) {
  if (IJournalProcs* procs = watcher_) procs->Watch(msg);
}

void EmulatedJournal::OnTimer() {
  while (!posted_.empty()) {
    const TMsg msg = posted_.front();
    posted_.pop_front();
    Retrieved(msg);
  }
  if (lingering_ && player_ == nullptr) {
    lingering_ = false;  // no next playback came: the run is over
    UpdateCapture();
  }
  for (int n = 0; n < kEventsPerSlice; ++n) {
    IJournalProcs* procs = player_;
    if (procs == nullptr) return;
    const std::uint64_t generation = generation_;
    // The engine may end this playback, and its notification start the
    // next one, at any call.
    auto replaced = [&] { return player_ == nullptr || generation_ != generation; };
    TEventMsg event{};
    const std::uint32_t wait = procs->GetNext(event);
    if (replaced()) return;
    if (wait > 0) {
      // Asked again when due, and then answered with 0. The event's time is
      // the tick it is due at: the timer is set for that very tick, read
      // against the clock now (ticks wrap, the clock does not).
      // A due tick further off than the engine's wait has passed since the
      // engine read the clock: at once. (Ticks wrap; the wait may be over
      // 2^31 ms.)
      const std::int64_t now = clock_.Milliseconds();
      const std::uint32_t ahead = event.time - static_cast<std::uint32_t>(now);
      backend_.ArmTimerAt(now + (ahead <= wait ? ahead : 0));
      return;
    }
    Deliver(event);
    if (replaced()) return;  // cancelled while it was delivered: no Skip
    procs->Skip();
    if (replaced()) return;
  }
  ArmAtOnce();
}

}  // namespace kestrow
