#include "engine/playback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/keys.h"
#include "base/window_record.h"
#include "engine/person_input.h"
#include "engine/playback_core.h"
#include "engine/recording_filter.h"
#include "engine/window_follow.h"

namespace kestrow {
namespace {

bool IsButtonDown(std::uint32_t message) {
  return message == wm::LButtonDown || message == wm::LButtonDblClk || message == wm::RButtonDown ||
         message == wm::MButtonDown || message == wm::XButtonDown;
}

bool IsModifier(std::uint8_t key) {
  return key == vk::Shift || key == vk::Control || key == vk::Menu || key == vk::LShift || key == vk::RShift ||
         IsControlKey(key) || key == vk::LMenu || key == vk::RMenu || key == vk::LWin || key == vk::RWin;
}

std::string WindowMissingText(const TWindowRecord& window, const TFollowCheck& check, bool key,
                              std::uint32_t waited) {
  const std::uint32_t seconds = (waited + 500) / 1000;
  const std::string end = std::string(".\rThe playback was stopped, so that no ") + (key ? "key" : "click") +
                          " went to another window.";
  if (check.verdict == TFollowVerdict::Missing)
    return "The window of " + WindowDescription(window) + " did not appear within " + std::to_string(seconds) +
           " s" + end;
  return FollowProblem(window, check, key) + ", still after " + std::to_string(seconds) + " s" + end;
}

// How often a wait brings the window forward again: something else may
// have come over it, or the system refused the last time.
constexpr std::int64_t kActivateAgainMs = 1000;

constexpr int kEventsPerSlice = 256;

// Whether nothing before `index` went yet (window records send nothing):
// the first event goes at once, whatever its stored time.
bool NothingSentBefore(const TEventMsg* events, std::int32_t index) {
  while (index > 0)
    if (!IsWindowMessage(events[--index].message)) return false;
  return true;
}

}  // namespace

std::int64_t ScaledTime(std::uint32_t stored, double speed) {
  if (speed == 1.0 || !(speed > 0)) return stored;
  // At most 2^32 / 0.001 = 2^42: exact in a double, and in 64 bits.
  return static_cast<std::int64_t>(std::floor(static_cast<double>(stored) / speed + 0.5));
}

TPlayback::Core::Core(IInputPort& port, std::string file, MacroBlock block, const TPlaybackOptions& options,
                      TMacroNotification ended, TMacroNotification cancelled)
    : port_(port),
      file_(std::move(file)),
      events_(std::move(block.events)),
      count_(block.count),
      options_(options),
      person_(port, options.stopOnInput, options.hotkeys, options.sent),
      end_(std::move(ended), std::move(cancelled)) {
  options_.speed = std::clamp(options_.speed, 0.001, 1000.0);
  windows_ = options_.followWindows ? platform::DesktopWindows() : nullptr;
}

void TPlayback::Core::Start() {
  const IInputPort::Watch watch = options_.stopOnInput ? IInputPort::Watch::KeysAndPointer : IInputPort::Watch::Keys;
  start_ = port_.Now();
  if (port_.PlaysItself(watch)) {
    // The system plays it, and watches the keys for it: both or nothing.
    playedByPort_ = true;
    if (!port_.Observe(this, watch) || !port_.PlayItself(this)) {
      port_.StopPlaying(this);
      port_.Observe(this, IInputPort::Watch::None);
      over_ = true;
      throw EHookFailed("The system refused the playback's journal.");
    }
    person_.Begin();
    return;
  }
  // Whether the port can watch the keys or not, the playback runs.
  port_.Observe(this, watch);
  person_.Begin();
  port_.ArmTimer(start_);  // the first event at once
}

// ---- The end

void TPlayback::Core::Finish(bool cancelled) {
  if (over_) return;
  over_ = true;
  windowWaiting_ = false;
  if (playedByPort_) port_.StopPlaying(this);
  port_.DisarmTimer();
  if (!paused_) ReleaseHeld();  // a pause let go of it already
  held_.clear();
  deferred_.clear();
  pressAgain_.clear();
  port_.Observe(this, IInputPort::Watch::None);
  end_.Tell(cancelled);
}

void TPlayback::Core::Leave() {
  end_.Silence();
  Finish(true);
}

void TPlayback::Core::Act(TPersonInput::TMeaning meaning) {
  using M = TPersonInput::TMeaning;
  if (meaning == M::Nothing || over_) return;
  // The system's cancel (Ctrl+Esc) beeps, as the system does where it
  // plays a journal; the person's Ctrl+Break and hands off end it quietly.
  if (meaning == M::SystemCancel) port_.Beep(0);
  Finish(true);
}

// ---- What the port observed

void TPlayback::Core::Key(unsigned key, std::uint8_t vk, bool down, bool injected) {
  auto self = shared_from_this();
  const TPersonInput::TMeaning meaning = person_.Key(key, vk, down, injected);
  // Paused, only the person's cancel ends it: the person's hands are free.
  if (paused_ && meaning == TPersonInput::TMeaning::HandsOn) return;
  Act(meaning);
}

void TPlayback::Core::Button(int button, bool down, bool injected) {
  auto self = shared_from_this();
  if (paused_) return;
  Act(person_.Button(button, down, injected));
}

void TPlayback::Core::PointerMoved(int dx, int dy) {
  auto self = shared_from_this();
  if (paused_) return;
  Act(person_.PointerMoved(dx, dy));
}

void TPlayback::Core::PointerAt(TPoint to, TPoint from) {
  auto self = shared_from_this();
  if (paused_) return;
  Act(person_.PointerAt(to, from));
}

void TPlayback::Core::PersonsCancel() {
  auto self = shared_from_this();
  Finish(true);
}

void TPlayback::Core::SystemCancelled() {
  auto self = shared_from_this();
  if (over_) return;
  port_.Beep(0);
  Finish(true);
}

// ---- Playing through the port, on its timer

void TPlayback::Core::Timer() {
  auto self = shared_from_this();
  for (int n = 0; n < kEventsPerSlice; ++n) {
    if (over_ || paused_) return;
    const std::optional<TDue> next = Next();
    if (!next) return;  // over
    if (next->waitOnly || next->due > port_.Now()) {
      port_.ArmTimer(next->due);
      return;
    }
    Deliver(next->event);
    if (over_) return;
    // The person's input reported while it was sent: the event went, and
    // the playback ends after it.
    if (const auto meaning = person_.TakeDuringSend(); meaning != TPersonInput::TMeaning::Nothing) {
      Act(meaning);
      return;
    }
    Sent();
  }
  port_.ArmTimer(port_.Now());  // the loop keeps its turn
}

void TPlayback::Core::Deliver(const TEventMsg& event) {
  const bool down = IsKeyDownMessage(event.message);
  bool pressing = false;
  const std::uint32_t what = PressTarget(event, pressing);
  const auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.what == what; });
  // The same key pressed again while held: where the port takes a press of
  // a key that is down for the auto-repeat, it is let go of first, so that
  // every recorded press is a press of its own.
  if (down && held != held_.end() && held->key && port_.ReleaseBeforePressingAgain())
    person_.Send(held->press, /*releasing=*/true);
  const std::optional<unsigned> key = person_.Send(event);
  if (what == 0) return;
  if (IsKeyMessage(event.message) && !key) return;  // a key this machine does not have
  const std::int64_t now = port_.Now();
  if (!pressing) {
    if (held != held_.end()) held_.erase(held);
  } else if (held == held_.end()) {
    held_.push_back({what, event, now, key});
  } else {
    held->at = now;  // pressed again (a repeat): held from now
  }
}

void TPlayback::Core::ReleaseHeld() {
  for (const Held& h : held_) person_.Send(h.press, /*releasing=*/true);
}

// ---- The schedule

std::int64_t TPlayback::Core::Due(const TEventMsg& event) const {
  return start_ + ScaledTime(event.time, options_.speed);
}

std::int64_t TPlayback::Core::HeldLongEnough(const TEventMsg& event, std::int64_t due) const {
  bool down = false;
  const std::uint32_t what = PressTarget(event, down);
  if (what == 0 || down || options_.minimumHold == 0) return due;
  for (const Held& h : held_)
    if (h.what == what) return std::max(due, h.at + options_.minimumHold);
  return due;
}

std::vector<TPlayback::Core::Deferred>::iterator TPlayback::Core::EarliestDeferred() {
  return std::min_element(deferred_.begin(), deferred_.end(),
                          [](const Deferred& a, const Deferred& b) { return a.earliest < b.earliest; });
}

bool TPlayback::Core::MustFollowDeferred(const TEventMsg& next) const {
  if (IsWindowMessage(next.message)) return true;
  bool down = false;
  const std::uint32_t what = PressTarget(next, down);
  for (const Deferred& d : deferred_) {
    if (what != 0 && what == d.what) return true;
    if (IsKeyMessage(d.event.message)) {
      if (down && IsModifier(VirtualKeyOfRecord(d.event.paramL))) return true;
    } else if (IsMouseMessage(next.message)) {
      return true;
    }
  }
  return false;
}

std::optional<IPlaybackSource::TDue> TPlayback::Core::Next() {
  auto self = shared_from_this();
  if (over_ || paused_) return std::nullopt;
  const std::int64_t now = port_.Now();
  if (!pressAgain_.empty()) {
    // After a pause: the keys held when it came, at once.
    handed_ = Handed::PressAgain;
    return Due(pressAgain_.front(), now);
  }
  // A release that waits for its minimum hold goes when it may, unless the
  // macro's next event is due before that and need not come after it.
  if (const auto first = EarliestDeferred(); first != deferred_.end()) {
    const TEventMsg* next = index_ < count_ ? &events_[index_] : nullptr;
    if (next == nullptr || MustFollowDeferred(*next) || first->earliest <= Due(*next)) {
      handed_ = Handed::Deferred;
      return Due(first->event, first->earliest);
    }
  }
  handed_ = Handed::Macro;
  std::int64_t wait = 0;
  if (!PassWindowRecords(wait)) {
    if (over_) return std::nullopt;  // the window never came
    return WaitOnly(now + wait);
  }
  if (index_ >= count_) return std::nullopt;
  TEventMsg event = events_[index_];
  if (!CheckBeforePress(event, wait)) {
    if (over_) return std::nullopt;  // it never came within reach
    return WaitOnly(now + wait);
  }
  if (IsMouseMessage(event.message)) {
    // Where the window of the last window record is now.
    event.paramL = static_cast<std::uint32_t>(static_cast<std::int32_t>(event.paramL) + offsetX_);
    event.paramH = static_cast<std::uint32_t>(static_cast<std::int32_t>(event.paramH) + offsetY_);
  }
  const std::int64_t due = Due(events_[index_]);
  const std::int64_t held = HeldLongEnough(event, due);
  if (held != due) {
    // Let go too soon after its press: it waits aside, and what follows
    // keeps its own time.
    bool down = false;
    deferred_.push_back({event, held, PressTarget(event, down)});
    ++index_;
    return Next();
  }
  TDue first = Due(event, due);
  if (NothingSentBefore(events_.get(), index_)) first.due = std::min(first.due, now);
  return first;
}

IPlaybackSource::TDue TPlayback::Core::Due(const TEventMsg& event, std::int64_t due) {
  TDue next;
  next.event = event;
  next.event.time = static_cast<std::uint32_t>(due);
  next.due = due;
  return next;
}

IPlaybackSource::TDue TPlayback::Core::WaitOnly(std::int64_t due) {
  TDue next;
  next.event = TEventMsg{};
  next.event.time = static_cast<std::uint32_t>(due);
  next.due = due;
  next.waitOnly = true;
  return next;
}

void TPlayback::Core::Sent() {
  auto self = shared_from_this();
  if (over_) return;
  switch (handed_) {
    case Handed::PressAgain: {
      const TEventMsg press = pressAgain_.front();
      pressAgain_.erase(pressAgain_.begin());
      if (playedByPort_) NoteSent(press);
      return;
    }
    case Handed::Deferred: {
      const auto first = EarliestDeferred();
      if (first == deferred_.end()) return;
      if (playedByPort_) NoteSent(first->event);
      deferred_.erase(first);
      break;
    }
    case Handed::Macro:
      if (index_ >= count_) return;
      if (IsWindowMessage(events_[index_].message)) return;  // a wait: nothing went
      if (playedByPort_) NoteSent(events_[index_]);
      if (IsButtonDown(events_[index_].message)) activated_ = false;
      ++index_;
      break;
  }
  if (index_ >= count_ && deferred_.empty()) Finish(false);
}

// The port played it itself: what it holds pressed, as Deliver notes it.
void TPlayback::Core::NoteSent(const TEventMsg& event) {
  bool pressing = false;
  const std::uint32_t what = PressTarget(event, pressing);
  if (what == 0) return;
  const auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.what == what; });
  if (!pressing) {
    if (held != held_.end()) held_.erase(held);
  } else if (held == held_.end()) {
    held_.push_back({what, event, port_.Now(), std::nullopt});
  } else {
    held->at = port_.Now();
  }
}

// ---- Pause

void TPlayback::Core::Pause() {
  if (over_ || paused_) return;
  paused_ = true;
  pausedAt_ = port_.Now();
  // Nothing plays, and everything held is let go; the keys stay watched, so
  // that the person's cancel still ends the paused playback.
  if (playedByPort_) port_.StopPlaying(this);
  port_.DisarmTimer();
  ReleaseHeld();
  port_.Observe(this, IInputPort::Watch::Keys);
}

void TPlayback::Core::Resume() {
  if (over_ || !paused_) return;
  const std::int64_t paused = port_.Now() - pausedAt_;
  start_ += paused;
  windowWaitSince_ += paused;  // a wait for a window goes on where it was
  paused_ = false;
  pressAgain_.clear();
  for (const Held& h : held_)
    if (IsKeyMessage(h.press.message)) pressAgain_.push_back(h.press);
  // The buttons were let go; pressed again they would land wherever the
  // pointer is now. The keys are pressed anew.
  held_.clear();
  std::erase_if(deferred_, [](const Deferred& d) { return !IsKeyMessage(d.event.message); });
  port_.Observe(this, options_.stopOnInput ? IInputPort::Watch::KeysAndPointer : IInputPort::Watch::Keys);
  if (playedByPort_) {
    if (!port_.PlayItself(this)) {
      Finish(true);
      throw EHookFailed("The system refused the playback's journal again.");
    }
    return;
  }
  port_.ArmTimer(port_.Now());
}

// ---- Following windows

bool TPlayback::Core::Following() const { return windows_ != nullptr; }

bool TPlayback::Core::DueNow(std::uint32_t time, std::int64_t& wait) const {
  if (windowWaiting_) return true;
  const std::int64_t due = start_ + ScaledTime(time, options_.speed), now = port_.Now();
  if (due <= now) return true;
  wait = due - now;
  return false;
}

template <typename Look>
bool TPlayback::Core::Follow(const TWindowRecord& window, bool key, bool focus, Look look, std::int64_t& wait) {
  const std::int64_t now = port_.Now();
  TFollowCheck check = look();
  const bool bringable = check.verdict == TFollowVerdict::Minimised || check.verdict == TFollowVerdict::Covered ||
                         check.verdict == TFollowVerdict::NoFocus ||
                         (focus && check.verdict == TFollowVerdict::Go && !check.window->active);
  if (bringable && (!activated_ || now - activatedAt_ >= kActivateAgainMs)) {
    activated_ = true;
    activatedAt_ = now;
    windows_->Activate(*check.window);
    // A minimised window is looked at again once it is shown: until then it
    // still counts as minimised.
    check = look();
  }
  if (check.verdict == TFollowVerdict::Go) {
    if (windowWaiting_) {
      start_ += now - windowWaitSince_;  // the schedule goes on after the wait
      windowWaiting_ = false;
    }
    offsetX_ = check.dx;
    offsetY_ = check.dy;
    return true;
  }
  if (!windowWaiting_) {
    windowWaiting_ = true;
    windowWaitSince_ = now;
  }
  windowAwaited_ = WindowDescription(window);
  const std::int64_t waited = now - windowWaitSince_;
  if (waited >= options_.windowWaitMs) {
    windowMissing_ = WindowMissingText(window, check, key, options_.windowWaitMs);
    Finish(true);
    return false;
  }
  wait = std::min<std::int64_t>(kWindowPollMs, options_.windowWaitMs - waited);
  return false;
}

bool TPlayback::Core::PassWindowRecords(std::int64_t& wait) {
  const TEventMsg* events = events_.get();
  const auto count = static_cast<std::size_t>(count_);
  while (index_ < count_ && IsWindowMessage(events[index_].message)) {
    const auto at = static_cast<std::size_t>(index_);
    if (events[at].message == wm::Desktop) {
      // The pointer records after it are the desktop's: they go where they
      // were recorded.
      followed_.reset();
      offsetX_ = offsetY_ = 0;
      ++index_;
      continue;
    }
    if (events[at].message != wm::Window) {  // shape or names without their window
      ++index_;
      continue;
    }
    std::size_t next = at + 1;
    const TWindowRecord window = ReadWindowRecord(events, count, at, next);
    if (Following()) {
      // The window is looked for when its record is due: the program may
      // open it just before.
      if (!DueNow(window.time, wait)) return false;
      const bool key = next < count && IsKeyMessage(events[next].message);
      if (!Follow(window, key, true, [&] { return FindFollowed(*windows_, window); }, wait)) return false;
      followed_ = window;
      keysChecked_ = false;
      activated_ = false;
    }
    index_ = static_cast<std::int32_t>(next);
  }
  return true;
}

bool TPlayback::Core::CheckBeforePress(const TEventMsg& event, std::int64_t& wait) {
  if (!Following() || !followed_) return true;
  const bool press = IsButtonDown(event.message);
  const bool key = IsKeyDownMessage(event.message) && !keysChecked_;
  if (!press && !key) return true;
  if (!DueNow(event.time, wait)) return false;
  const TWindowRecord& window = *followed_;
  if (key) {
    if (!Follow(window, true, false, [&] { return CheckKeys(*windows_, window); }, wait)) return false;
    keysChecked_ = true;
    return true;
  }
  const auto x = static_cast<std::int32_t>(event.paramL), y = static_cast<std::int32_t>(event.paramH);
  return Follow(window, false, false, [&] { return CheckPress(*windows_, window, x, y); }, wait);
}

// ---- The handle

TPlayback::TPlayback(std::shared_ptr<Core> core) : core_(std::move(core)) {}

TPlayback::~TPlayback() {
  OnInputThread([&] { core_->Leave(); });
}

void TPlayback::Pause() {
  OnInputThread([&] { core_->Pause(); });
}
void TPlayback::Resume() {
  OnInputThread([&] { core_->Resume(); });
}
bool TPlayback::Paused() const {
  return OnInputThread([&] { return core_->IsPaused(); });
}
void TPlayback::Cancel() {
  OnInputThread([&] {
    auto self = core_;
    self->Finish(true);
  });
}
const std::string& TPlayback::MacroFile() const { return core_->File(); }
std::string TPlayback::WindowAwaited() const {
  return OnInputThread([&] { return core_->Awaited(); });
}
std::string TPlayback::WindowMissing() const {
  return OnInputThread([&] { return core_->Missing(); });
}
bool TPlayback::Over() const {
  return OnInputThread([&] { return core_->IsOver(); });
}

}  // namespace kestrow
