#include "engine/journal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/macro_file.h"
#include "base/keys.h"
#include "base/window_record.h"
#include "engine/window_follow.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

TJournalState S;
TWarningDialog warningDialog;
std::uint32_t minimumHold = kDefaultMinimumHold;
bool followWindows = false;
std::uint32_t windowWait = kDefaultWindowWait;
bool emptyKeptFile = false;  // the last recording had no event, and its file was kept

// The event the playback has just sent: what it holds pressed now.
void NoteSent(const TEventMsg& event, std::uint32_t now) {
  bool down = false;
  const std::uint32_t what = PressTarget(event, down);
  if (what == 0) return;
  auto held = std::find_if(S.HeldDown.begin(), S.HeldDown.end(), [&](const auto& h) { return h.what == what; });
  if (!down) {
    if (held != S.HeldDown.end()) S.HeldDown.erase(held);
  } else if (held == S.HeldDown.end()) {
    S.HeldDown.push_back({what, event, now});
  } else {
    held->at = now;  // pressed again (a repeat): held from now
  }
}

// The tick at which `event`, due at `due`, may go: a release no earlier
// than the minimum hold after its press.
std::uint32_t HeldLongEnough(const TEventMsg& event, std::uint32_t due) {
  bool down = false;
  const std::uint32_t what = PressTarget(event, down);
  if (what == 0 || down || minimumHold == 0) return due;
  for (const auto& h : S.HeldDown)
    if (h.what == what) {
      const std::uint32_t earliest = h.at + minimumHold;
      return static_cast<std::int32_t>(earliest - due) > 0 ? earliest : due;
    }
  return due;
}

// What the engine tells the program reaches the program's thread.
void Notify(TMacroNotification call) {
  if (call) platform::InputThread().ToWindow(std::move(call));
}

void Warn(const std::string& text) {
  if (TWarningDialog show = warningDialog) platform::InputThread().ToWindow([show, text] { show(text); });
}

// Every call from the program runs where the input work runs.
template <typename Work>
auto OnInputThread(Work&& work) -> decltype(work()) {
  using Result = decltype(work());
  if constexpr (std::is_void_v<Result>) {
    platform::InputThread().Call(work);
  } else {
    std::optional<Result> result;
    platform::InputThread().Call([&] { result.emplace(work()); });
    return std::move(*result);
  }
}

void RemoveHooks() {
  auto& hooks = platform::Hooks();
  // A journal the system has already removed fails harmlessly.
  if (S.JournalHook != 0) hooks.Remove(S.JournalHook);
  if (S.WatchHook != 0) hooks.Remove(S.WatchHook);
  S.JournalHook = 0;
  S.WatchHook = 0;
}

void ClearSession() {
  S.IsRecording = false;
  S.IsPlaying = false;
  S.Paused = false;
  S.HeldDown.clear();
  S.PressAgain.clear();
  S.Deferred.clear();
  S.HandedDeferred = false;
  S.EventBuffer.reset();
  S.Session = JournalSession::None;
}

// Ends the watch for the person's cancel during a wait between playbacks;
// its notification is called when `cancelled`.
void EndCancelWatch(bool cancelled) {
  if (S.CancelWatchHook == 0) return;
  TMacroNotification call = std::exchange(S.WaitCancelledNotify, nullptr);
  auto& hooks = platform::Hooks();
  hooks.WatchCancelWhilePaused(false);
  hooks.Remove(S.CancelWatchHook);
  S.CancelWatchHook = 0;
  if (cancelled) Notify(std::move(call));
}

// Installs the journal and the watcher. When the system refuses either,
// everything the start did is undone and the start fails.
void InstallHooks(JournalKind kind, const char* what) {
  auto& hooks = platform::Hooks();
  S.JournalHook = hooks.InstallJournal(kind, JournalProcs());
  S.WatchHook = hooks.InstallWatcher(JournalProcs());
  if (S.JournalHook != 0 && S.WatchHook != 0) return;
  RemoveHooks();
  ClearSession();
  throw EHookFailed(std::string("The input hook could not be installed: ") + what + " cannot start.");
}

// The end-of-playback steps. Notifications are called from a copy: one may
// start a new recording or playback, which replaces the stored one.
void EndPlayback(const TMacroNotification& notification) {
  TMacroNotification call = notification;
  S.IsPlaying = false;
  if (S.Paused) platform::Hooks().WatchCancelWhilePaused(false);
  RemoveHooks();
  ClearSession();
  Notify(std::move(call));
}

// Puts the event in the next slot; false when that is the spare slot after
// the last one (the buffer is full, and the event is not kept).
bool Store(const TEventMsg& event) {
  TEventMsg& slot = S.EventBuffer[static_cast<std::size_t>(S.EventIndex)];
  std::memcpy(&slot, &event, sizeof slot);
  slot.time -= S.StartTicks;
  if (S.EventIndex == kMaxRecordedEvents) return false;
  ++S.EventIndex;
  return true;
}

// Left and right modifiers count as the modifier.
std::uint8_t KeyFamily(std::uint8_t key) {
  if (IsControlKey(key)) return vk::Control;
  if (key == vk::LMenu || key == vk::RMenu) return vk::Menu;
  if (key == vk::LShift || key == vk::RShift) return vk::Shift;
  return key;
}

// The release of a key of the chord that started the recording.
bool IsStartKeyRelease(const TEventMsg& event) {
  if (S.StartKeys.empty() || event.message == wm::MouseMove || IsWindowMessage(event.message)) return false;
  if (event.message == wm::KeyUp || event.message == wm::SysKeyUp) {
    const std::uint8_t family = KeyFamily(VirtualKeyOfRecord(event.paramL));
    const auto it = std::find_if(S.StartKeys.begin(), S.StartKeys.end(),
                                 [&](std::uint8_t k) { return KeyFamily(k) == family; });
    if (it != S.StartKeys.end()) {
      S.StartKeys.erase(it);
      return true;
    }
  }
  S.StartKeys.clear();  // the person's own input has begun
  return false;
}

void StoreEvent(const TEventMsg& event) {
  if (IsStartKeyRelease(event)) return;
  if (Store(event)) return;
  // The 100,001st event, in the spare slot: capacity stop. It is not saved.
  TMacroNotification ended = S.RecordEndedNotify;
  platform::Hooks().MessageBeep(0);
  StopRecording();
  Warn(kCapacityWarning);
  Notify(std::move(ended));
}

bool IsButtonDown(std::uint32_t message) {
  return message == wm::LButtonDown || message == wm::LButtonDblClk || message == wm::RButtonDown ||
         message == wm::MButtonDown || message == wm::XButtonDown;
}

bool IsWheel(std::uint32_t message) { return message == wm::MouseWheel || message == wm::MouseHWheel; }

// Where a press goes: the window under a button or a wheel, the window
// with the focus for a key. Nothing where the system sees no windows.
std::optional<TDesktopWindow> WhereItGoes(const TEventMsg& event) {
  IDesktopWindows* windows = platform::DesktopWindows();
  if (windows == nullptr) return std::nullopt;
  if (IsKeyMessage(event.message)) return windows->FocusedWindow();
  return windows->WindowAt(static_cast<std::int32_t>(event.paramL), static_cast<std::int32_t>(event.paramH));
}

// Whether a press went to one of the program's own windows: as the system
// sees its windows, or, where it sees none, as the program's view knows
// its own.
bool ToOwnWindow(const TEventMsg& event, const std::optional<TDesktopWindow>& where) {
  if (platform::DesktopWindows() != nullptr) return where && where->own;
  IOwnWindows* own = platform::OwnWindows();
  if (own == nullptr) return false;
  return IsKeyMessage(event.message) ? own->FocusIsOwn() : own->PointerIsOwn();
}

void StoreRecords(const std::vector<TEventMsg>& records) {
  for (const TEventMsg& r : records) {
    if (!S.IsRecording) return;  // the capacity stop came
    StoreEvent(r);
  }
}

// Follow windows, recording: the window a button press or a key press goes
// to, noted just before it. Every press of a button gets its window (a
// press on the bare desktop a desktop record, once until the next window);
// a key press gets one when the focus has moved to another window (or the
// window has moved) since the last note. A press in a menu gets none: the
// menu moves with the window it was opened from.
void NoteWindow(const TEventMsg& event, const std::optional<TDesktopWindow>& window) {
  if (!S.FollowWindows || platform::DesktopWindows() == nullptr) return;
  if (IsButtonDown(event.message)) {
    if (!window) {
      if (S.NotedDesktop) return;
      S.NotedDesktop = true;
      S.NotedWindow.reset();
      StoreRecords({DesktopRecord(event.time)});
      return;
    }
    if (window->popup) return;
  } else if (IsKeyDownMessage(event.message)) {
    if (!window || window->popup) return;
    if (S.NotedWindow == window->handle && S.NotedX == window->x && S.NotedY == window->y) return;
  } else {
    return;
  }
  // A click focuses the window it goes to: the keys after it need no note.
  S.NotedDesktop = false;
  S.NotedWindow = window->handle;
  S.NotedX = window->x;
  S.NotedY = window->y;
  TWindowRecord record{WindowIdentity(window->program, window->className), window->x, window->y,
                       window->program, window->className, event.time};
  record.shape = TWindowShape{window->dialog ? kWindowIsDialog : 0, window->width, window->height};
  if (!window->role.empty()) record.role = window->role;
  StoreRecords(WindowRecords(record));
}

// One event the system reported, as the recording keeps it.
void RecordEvent(const TEventMsg& event) {
  std::optional<TDesktopWindow> where;
  bool own = false;
  if (S.Filter.NeedsWhere(event)) {
    where = WhereItGoes(event);
    own = ToOwnWindow(event, where);
    S.LastPressOwn = own;
  }
  if (!S.Filter.Keep(event, own)) return;
  if (!IsWheel(event.message)) NoteWindow(event, where);
  if (S.IsRecording) StoreEvent(event);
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
constexpr std::uint32_t kActivateAgainMs = 1000;

// Follow windows, playback: the outcome of a look for the followed window
// (at its record, before a press it governs, before the first key after
// it). True when the event may go, with the offsets set; false when the
// playback waits (`wait`: how long until it looks again) or has ended
// because the wait ran out. A window in the way is brought forward once
// for each event (again after a while of waiting), and looked at anew;
// `focus`: also one that is there but has no focus.
template <typename Look>
bool Follow(const TWindowRecord& window, bool key, bool focus, Look look, std::uint32_t& wait) {
  IDesktopWindows& windows = *platform::DesktopWindows();
  const std::uint32_t now = platform::Hooks().GetTickCount();
  TFollowCheck check = look();
  const bool bringable = check.verdict == TFollowVerdict::Minimised || check.verdict == TFollowVerdict::Covered ||
                         check.verdict == TFollowVerdict::NoFocus ||
                         (focus && check.verdict == TFollowVerdict::Go && !check.window->active);
  if (bringable && (!S.Activated || now - S.ActivatedAt >= kActivateAgainMs)) {
    S.Activated = true;
    S.ActivatedAt = now;
    windows.Activate(*check.window);
    // A minimised window is looked at again once it is shown: until then it
    // still counts as minimised.
    check = look();
  }
  if (check.verdict == TFollowVerdict::Go) {
    if (S.WindowWaiting) {
      S.StartTicks += now - S.WindowWaitSince;  // the schedule goes on after the wait
      S.WindowWaiting = false;
    }
    S.OffsetX = check.dx;
    S.OffsetY = check.dy;
    return true;
  }
  // The person's Ctrl+Break ends the wait, as at any skip.
  if (S.WindowWaiting && platform::Hooks().CancelKeyState() != 0) {
    EndPlayback(S.PlayCancelledNotify);
    return false;
  }
  if (!S.WindowWaiting) {
    S.WindowWaiting = true;
    S.WindowWaitSince = now;
  }
  S.WindowAwaited = WindowDescription(window);
  const std::uint32_t waited = now - S.WindowWaitSince;
  if (waited >= S.WindowWaitLimit) {
    S.WindowMissing = WindowMissingText(window, check, key, S.WindowWaitLimit);
    EndPlayback(S.PlayCancelledNotify);
    return false;
  }
  wait = std::min(kWindowPollMs, S.WindowWaitLimit - waited);
  return false;
}

bool Following() { return S.FollowWindows && platform::DesktopWindows() != nullptr; }

// Whether the next event is due (a wait for a window counts as due: it is
// looked for at every turn); `wait` says how long until it is.
bool DueNow(std::uint32_t time, std::uint32_t& wait) {
  if (S.WindowWaiting) return true;
  const std::uint32_t due = ScaledTime(time, S.Speed), elapsed = platform::Hooks().GetTickCount() - S.StartTicks;
  if (due <= elapsed) return true;
  wait = due - elapsed;
  return false;
}

// Follow windows, playback: passes the window records at the playback's
// position. True when the next event may be played; false when the
// playback waits for a window (`wait`: how long until it looks again) or
// has ended because the window never came.
bool PassWindowRecords(std::uint32_t& wait) {
  const TEventMsg* events = S.EventBuffer.get();
  const auto count = static_cast<std::size_t>(S.EventsLoaded);
  while (S.EventIndex < S.EventsLoaded && IsWindowMessage(events[S.EventIndex].message)) {
    const auto at = static_cast<std::size_t>(S.EventIndex);
    if (events[at].message == wm::Desktop) {
      // The pointer records after it are the desktop's: they go where they
      // were recorded.
      S.Followed.reset();
      S.OffsetX = S.OffsetY = 0;
      ++S.EventIndex;
      continue;
    }
    if (events[at].message != wm::Window) {  // shape or names without their window
      ++S.EventIndex;
      continue;
    }
    std::size_t next = at + 1;
    const TWindowRecord window = ReadWindowRecord(events, count, at, next);
    if (Following()) {
      // The window is looked for when its record is due: the program may
      // open it just before.
      if (!DueNow(window.time, wait)) return false;
      const bool key = next < count && IsKeyMessage(events[next].message);
      if (!Follow(window, key, true, [&] { return FindFollowed(*platform::DesktopWindows(), window); }, wait))
        return false;
      S.Followed = window;
      S.KeysChecked = false;
      S.Activated = false;
    }
    S.EventIndex = static_cast<std::int32_t>(next);
  }
  return true;
}

// Follow windows, playback: the check before a button press that a window
// record governs, and before the first key after one. True when the event
// may go.
bool CheckBeforePress(const TEventMsg& event, std::uint32_t& wait) {
  if (!Following() || !S.Followed) return true;
  const bool press = IsButtonDown(event.message);
  const bool key = IsKeyDownMessage(event.message) && !S.KeysChecked;
  if (!press && !key) return true;
  if (!DueNow(event.time, wait)) return false;
  const TWindowRecord& window = *S.Followed;
  IDesktopWindows& windows = *platform::DesktopWindows();
  if (key) {
    if (!Follow(window, true, false, [&] { return CheckKeys(windows, window); }, wait)) return false;
    S.KeysChecked = true;
    return true;
  }
  const auto x = static_cast<std::int32_t>(event.paramL), y = static_cast<std::int32_t>(event.paramH);
  return Follow(window, false, false, [&] { return CheckPress(windows, window, x, y); }, wait);
}

// The release waiting aside that may go first.
std::vector<TJournalState::DeferredRelease>::iterator EarliestDeferred() {
  return std::min_element(S.Deferred.begin(), S.Deferred.end(), [](const auto& a, const auto& b) {
    return static_cast<std::int32_t>(a.earliest - b.earliest) < 0;
  });
}

bool IsModifier(std::uint8_t key) {
  return key == vk::Shift || key == vk::Control || key == vk::Menu || key == vk::LShift || key == vk::RShift ||
         IsControlKey(key) || key == vk::LMenu || key == vk::RMenu || key == vk::LWin || key == vk::RWin;
}

// Whether the macro's next event must wait for a release waiting aside:
// a press of that very key or button; any key or button press after a
// modifier (which would change it); any pointer input after a button
// (which would drag); and a window record, which is followed with nothing
// held aside.
bool MustFollowDeferred(const TEventMsg& next) {
  if (IsWindowMessage(next.message)) return true;
  bool down = false;
  const std::uint32_t what = PressTarget(next, down);
  for (const auto& d : S.Deferred) {
    if (what != 0 && what == d.what) return true;
    if (IsKeyMessage(d.event.message)) {
      if (down && IsModifier(VirtualKeyOfRecord(d.event.paramL))) return true;
    } else if (IsMouseMessage(next.message)) {
      return true;
    }
  }
  return false;
}

// The tick at which a record of the macro is due, counted from the start.
std::uint32_t Due(const TEventMsg& event) { return S.StartTicks + ScaledTime(event.time, S.Speed); }

// The wait before an event due at `due`, asked once an event: the first
// question after an event went gets the wait, the next ones (when it is
// over) none.
std::uint32_t WaitFor(std::uint32_t due) {
  if (!S.DelayPending) return 0;
  S.DelayPending = false;
  // Both counted from the start: a stored time of 2^31 ms and more (over
  // 24 days) waits as long as it says, instead of reading as past.
  const std::uint32_t elapsed = platform::Hooks().GetTickCount() - S.StartTicks;
  const std::uint32_t fromStart = due - S.StartTicks;
  return fromStart > elapsed ? fromStart - elapsed : 0;
}

class EngineProcs final : public IJournalProcs {
 public:
  void Record(const TEventMsg& event) override {
    if (S.IsRecording) RecordEvent(event);
  }

  bool SysModal(bool on) override {
    if (S.Session == JournalSession::Playback) {
      // A pause suspends the playback; its end cancels it.
      if (on)
        S.IsPlaying = false;
      else
        EndPlayback(S.PlayCancelledNotify);
      return true;
    }
    if (on) {
      if (!S.IsRecording) return false;
      S.IsRecording = false;  // the pause shows as a gap in the stored times
      return true;
    }
    if (S.Session == JournalSession::Recording) S.IsRecording = true;
    return false;
  }

  std::uint32_t GetNext(TEventMsg& event) override {
    if (!S.IsPlaying) return 0;
    if (!S.PressAgain.empty()) {
      // After a pause: the keys held when it came, at once.
      event = S.PressAgain.front();
      event.time = platform::Hooks().GetTickCount();
      return 0;
    }
    // A release that waits for its minimum hold goes when it may, unless the
    // macro's next event is due before that and need not come after it.
    if (const auto first = EarliestDeferred(); first != S.Deferred.end()) {
      if (S.EventIndex >= S.EventsLoaded || MustFollowDeferred(S.EventBuffer[static_cast<std::size_t>(S.EventIndex)]) ||
          static_cast<std::int32_t>(first->earliest - Due(S.EventBuffer[static_cast<std::size_t>(S.EventIndex)])) <= 0) {
        S.HandedDeferred = true;
        event = first->event;
        event.time = first->earliest;
        return WaitFor(event.time);
      }
    }
    S.HandedDeferred = false;
    std::uint32_t wait = 0;
    if (!PassWindowRecords(wait)) {
      if (!S.IsPlaying) return 0;  // ended: the window never came
      // Waiting for a window: asked again when the wait is over.
      std::memcpy(&event, &S.EventBuffer[static_cast<std::size_t>(S.EventIndex)], sizeof event);
      event.time = platform::Hooks().GetTickCount() + wait;
      return wait;
    }
    std::memcpy(&event, &S.EventBuffer[static_cast<std::size_t>(S.EventIndex)], sizeof event);
    if (!CheckBeforePress(event, wait)) {
      if (!S.IsPlaying) return 0;  // ended: the window never came within reach
      // Asked again when the wait is over; nothing goes meanwhile.
      event.time = platform::Hooks().GetTickCount() + wait;
      return wait;
    }
    if (IsMouseMessage(event.message)) {
      // Where the window of the last window record is now.
      event.paramL = static_cast<std::uint32_t>(static_cast<std::int32_t>(event.paramL) + S.OffsetX);
      event.paramH = static_cast<std::uint32_t>(static_cast<std::int32_t>(event.paramH) + S.OffsetY);
    }
    // The tick count at which the event is due, counted from the start.
    const std::uint32_t due = S.StartTicks + ScaledTime(event.time, S.Speed);
    const std::uint32_t held = HeldLongEnough(event, due);
    if (held != due) {
      // Let go too soon after its press: it waits aside, and what follows
      // keeps its own time.
      bool down = false;
      S.Deferred.push_back({event, held, PressTarget(event, down)});
      ++S.EventIndex;
      return GetNext(event);
    }
    event.time = due;
    return WaitFor(due);
  }

  void Skip() override {
    if (!S.IsPlaying) return;
    // The person's Ctrl+Break, down now or pressed since the previous test,
    // however long it is held.
    if (platform::Hooks().CancelKeyState() != 0) {
      EndPlayback(S.PlayCancelledNotify);
      return;
    }
    if (!S.PressAgain.empty()) {
      NoteSent(S.PressAgain.front(), platform::Hooks().GetTickCount());
      S.PressAgain.erase(S.PressAgain.begin());
      S.DelayPending = true;
      return;
    }
    if (S.HandedDeferred) {
      S.HandedDeferred = false;
      const auto first = EarliestDeferred();
      NoteSent(first->event, platform::Hooks().GetTickCount());
      S.Deferred.erase(first);
    } else {
      const TEventMsg& sent = S.EventBuffer[static_cast<std::size_t>(S.EventIndex)];
      if (IsWindowMessage(sent.message)) return;  // a wait for a window: nothing was sent
      bool down = false;
      if (PressTarget(sent, down) != 0) NoteSent(sent, platform::Hooks().GetTickCount());
      if (down) S.Activated = false;
      ++S.EventIndex;
    }
    S.DelayPending = true;
    if (S.EventIndex >= S.EventsLoaded && S.Deferred.empty()) EndPlayback(S.PlayEndedNotify);
  }

  bool Watch(const TMsg& msg) override {
    switch (msg.message) {
      case wm::CancelJournal:
        // The system has removed the journal itself (Ctrl+Esc, Ctrl+Alt+Del).
        platform::Hooks().MessageBeep(0);
        if (S.Session == JournalSession::Recording) {
          TMacroNotification cancelled = S.RecordCancelledNotify;
          // The person's Ctrl+Esc: played back, its Ctrl would be held
          // over whatever follows, and the Esc is never recorded.
          DropStopKeys({vk::Control, vk::Escape});
          StopRecording();
          Notify(std::move(cancelled));
        } else if (S.Session == JournalSession::Playback) {
          EndPlayback(S.PlayCancelledNotify);  // also a playback suspended by a system-modal dialog
        } else if (S.CancelWatchHook != 0) {
          EndCancelWatch(true);  // a wait between playbacks
        }
        return true;
      case wm::KeyDown:
        // Ctrl+Break on one of the program's windows ends a recording, also
        // one paused by a system-modal dialog. Never passed on.
        if (msg.wParam == vk::Cancel && S.Session == JournalSession::Recording) {
          TMacroNotification ended = S.RecordEndedNotify;
          // Played back, the chord would cancel the playback it ends.
          DropStopKeys({vk::Control, vk::Cancel, vk::Pause});
          StopRecording();
          Notify(std::move(ended));
        }
        return true;
      default:
        return false;
    }
  }
};

EngineProcs procs;

}  // namespace

IJournalProcs& JournalProcs() { return procs; }

void SetWarningDialog(TWarningDialog show) { warningDialog = std::move(show); }

const TJournalState& JournalState() { return S; }

void ResetJournalState() {
  S = TJournalState{};
  minimumHold = kDefaultMinimumHold;
  followWindows = false;
  emptyKeptFile = false;
  windowWait = kDefaultWindowWait;
}

void StartRecording(const std::string& FileName, TMacroNotification ended, TMacroNotification cancelled) {
  OnInputThread([&] {
    if (S.Session != JournalSession::None) throw Exception("A recording or playback is already running.");
    EndCancelWatch(false);
    S.MacroFile = MacroFileName(FileName);
    emptyKeptFile = false;
    S.EventBuffer = AllocateEvents(static_cast<std::size_t>(kMaxRecordedEvents) + 1);
    S.EventIndex = 0;
    S.StartKeys.clear();
    S.FollowWindows = followWindows;
    S.Filter.Clear();
    S.LastPressOwn = false;
    S.NotedWindow.reset();
    S.NotedDesktop = false;
    S.RecordEndedNotify = std::move(ended);
    S.RecordCancelledNotify = std::move(cancelled);
    S.IsRecording = true;
    S.Session = JournalSession::Recording;
    S.StartTicks = platform::Hooks().GetTickCount();
    InstallHooks(JournalKind::Record, "recording");
  });
}

void StopRecording() {
  OnInputThread([&] {
    // A recording paused by a system-modal dialog, or one whose file could not
    // be written, is still a recording to stop.
    if (S.Session != JournalSession::Recording) return;
    S.IsRecording = false;
    RemoveHooks();
    // Nothing recorded: a macro of that name stays as it was, rather than
    // become one that cannot be played.
    emptyKeptFile = S.EventIndex == 0 && MacroFileExists(S.MacroFile);
    if (!emptyKeptFile) {
      try {
        WriteMacroFile(S.MacroFile, S.EventBuffer.get(), static_cast<std::size_t>(S.EventIndex));
      } catch (const EInOutError& e) {
        throw EInOutError(e.ErrorCode, std::string(e.what()) +
                                           "\rThe recording is kept: press Stop again to save it.");
      }
    }
    ClearSession();
  });
}

void SaveRecordingAs(const std::string& FileName) {
  OnInputThread([&] {
    if (S.Session != JournalSession::Recording) return;
    S.IsRecording = false;
    RemoveHooks();
    const std::string name = MacroFileName(FileName);
    WriteMacroFile(name, S.EventBuffer.get(), static_cast<std::size_t>(S.EventIndex));
    S.MacroFile = name;
    ClearSession();
  });
}

void CancelPlayback() {
  OnInputThread([&] {
    if (S.Session == JournalSession::Playback) EndPlayback(S.PlayCancelledNotify);
  });
}

void SetFollowWindows(bool on, std::uint32_t longestWaitMs) {
  OnInputThread([&] {
    followWindows = on;
    windowWait = longestWaitMs;
  });
}

std::string WindowNotFound() {
  return OnInputThread([] { return S.WindowMissing; });
}

std::string WindowAwaited() {
  return OnInputThread([] { return S.IsPlaying && S.WindowWaiting ? S.WindowAwaited : std::string(); });
}

void SetMinimumHold(std::uint32_t ms) {
  OnInputThread([&] { minimumHold = ms; });
}

bool PlaybackPaused() {
  return OnInputThread([] { return S.Session == JournalSession::Playback && S.Paused; });
}

void PausePlayback() {
  OnInputThread([&] {
    if (S.Session != JournalSession::Playback || S.Paused || S.JournalHook == 0) return;
    auto& hooks = platform::Hooks();
    S.Paused = true;
    S.PausedAt = hooks.GetTickCount();
    // The journal goes, and with it everything it held pressed; the watcher
    // stays, and the keys stay watched, so that the person's cancel still
    // ends the paused playback.
    hooks.WatchCancelWhilePaused(true);
    hooks.Remove(S.JournalHook);
    S.JournalHook = 0;
  });
}

void ResumePlayback() {
  OnInputThread([&] {
    if (!PlaybackPaused()) return;
    auto& hooks = platform::Hooks();
    const std::uint32_t paused = hooks.GetTickCount() - S.PausedAt;
    S.StartTicks += paused;
    S.WindowWaitSince += paused;  // a wait for a window goes on where it was
    S.Paused = false;
    S.PressAgain.clear();
    for (const auto& held : S.HeldDown)
      if (IsKeyMessage(held.press.message)) S.PressAgain.push_back(held.press);
    // The buttons were let go with the journal; pressed again they would land
    // wherever the pointer is now.
    std::erase_if(S.HeldDown, [](const auto& held) { return !IsKeyMessage(held.press.message); });
    std::erase_if(S.Deferred, [](const auto& d) { return !IsKeyMessage(d.event.message); });
    S.HandedDeferred = false;
    // The event that was waiting is asked for afresh, its wait counted anew.
    S.DelayPending = true;
    S.JournalHook = hooks.InstallJournal(JournalKind::Playback, JournalProcs());
    hooks.WatchCancelWhilePaused(false);
    if (S.JournalHook == 0) {
      EndPlayback(S.PlayCancelledNotify);
      throw EHookFailed("The input hook could not be installed: playback cannot resume.");
    }
  });
}

std::int32_t SaveRecordingOfLostMachine(const std::vector<TEventMsg>& unread) {
  return OnInputThread([&] {
    if (S.Session != JournalSession::Recording) return -1;
    if (S.IsRecording)
      for (const TEventMsg& event : unread)
        if (!Store(event)) break;  // full: the rest would have stopped it
    S.IsRecording = false;
    S.JournalHook = S.WatchHook = 0;
    const std::int32_t count = S.EventIndex;
    emptyKeptFile = count == 0 && MacroFileExists(S.MacroFile);
    if (!emptyKeptFile) WriteMacroFile(S.MacroFile, S.EventBuffer.get(), static_cast<std::size_t>(count));
    ClearSession();
    return count;
  });
}

bool DropStopClick() {
  return OnInputThread([&] {
    if (S.Session != JournalSession::Recording || S.JournalHook == 0) return false;
    platform::Hooks().FlushInput();  // the click may still be on its way
    // The click (or the key) that stopped it went to the program's own
    // window, which the recording left out: the person's last click
    // elsewhere stays.
    if (S.LastPressOwn) return true;
    TEventMsg* events = S.EventBuffer.get();
    auto skipMoves = [&](std::int32_t i) {
      while (i >= 0 && events[i].message == wm::MouseMove) --i;
      return i;
    };
    std::int32_t up = skipMoves(S.EventIndex - 1);
    std::int32_t down = up;
    if (up >= 0 && events[up].message == wm::LButtonUp) {
      down = skipMoves(up - 1);
    } else {
      up = -1;  // the release is not recorded (yet)
    }
    if (down < 0 || events[down].message != wm::LButtonDown) return false;
    auto drop = [&](std::int32_t i) {
      std::memmove(&events[i], &events[i + 1], static_cast<std::size_t>(S.EventIndex - i - 1) * sizeof(TEventMsg));
      --S.EventIndex;
    };
    if (up >= 0) drop(up);
    S.Filter.Forget(events[down]);  // a release still on its way is no longer the recording's
    drop(down);
    // The press's window record and its names, just before it.
    std::int32_t first = down;
    while (first > 0 && (events[first - 1].message == wm::WindowName || events[first - 1].message == wm::WindowShape))
      --first;
    if (first > 0 && events[first - 1].message == wm::Window)
      for (std::int32_t n = down - first + 1; n > 0; --n) drop(first - 1);
    return true;
  });
}

void DropStopKeys(const std::vector<std::uint8_t>& keys) {
  OnInputThread([&] {
    if (S.Session != JournalSession::Recording || S.JournalHook == 0) return;
    platform::Hooks().FlushInput();  // the keys may still be on their way
    auto isStopKey = [&](std::uint8_t key) {
      return std::any_of(keys.begin(), keys.end(), [&](std::uint8_t k) { return KeyFamily(k) == KeyFamily(key); });
    };
    TEventMsg* events = S.EventBuffer.get();
    std::int32_t i = S.EventIndex - 1;
    for (; i >= 0; --i) {
      const TEventMsg& event = events[i];
      if (event.message == wm::MouseMove || IsWindowMessage(event.message)) continue;
      if (!IsKeyMessage(event.message) || !isStopKey(VirtualKeyOfRecord(event.paramL))) break;
    }
    // Everything after i: the stop keys go, and the windows they were
    // noted for; the moves among them stay.
    std::int32_t kept = i + 1;
    for (std::int32_t j = i + 1; j < S.EventIndex; ++j) {
      if (events[j].message == wm::MouseMove)
        std::memmove(&events[kept++], &events[j], sizeof(TEventMsg));
      else
        S.Filter.Forget(events[j]);
    }
    S.EventIndex = kept;
  });
}

void DropStartKeys(const std::vector<std::uint8_t>& keys) {
  OnInputThread([&] {
    if (S.Session != JournalSession::Recording) return;
    S.StartKeys = keys;
  });
}

std::uint32_t ScaledTime(std::uint32_t stored, double speed) {
  if (speed == 1.0 || !(speed > 0)) return stored;
  // At most 2^32 / 0.001 = 2^42: exact in a double. Beyond what the tick
  // count counts, the longest wait it can: never wrapped round to sooner.
  const double scaled = std::floor(static_cast<double>(stored) / speed + 0.5);
  return scaled >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(scaled);
}

void StartPlayback(const std::string& FileName, TMacroNotification ended, TMacroNotification cancelled, double speed) {
  OnInputThread([&] {
    if (S.Session != JournalSession::None) throw Exception("A recording or playback is already running.");
    const std::string name = MacroFileName(FileName);
    if (!MacroFileExists(name)) throw ENoSuchMacro(MacroNotFoundText(FileName, name));
    MacroBlock block = ReadMacroFile(name);
    // Window records at the end govern nothing (the event they came before
    // was taken out), and the last record handed out must be an event.
    while (block.count > 0 && IsWindowMessage(block.events[static_cast<std::size_t>(block.count) - 1].message))
      --block.count;
    // The first event would be handed out before any end test could run.
    if (block.count == 0) throw EEmptyMacro("The macro file holds no events and cannot be played: " + name);

    EndCancelWatch(false);
    S.MacroFile = name;
    S.EventBuffer = std::move(block.events);
    S.EventsLoaded = block.count;
    S.EventIndex = 0;
    S.DelayPending = false;
    // The speed as given: 0.1234 plays at 0.1234, not at a rounded 0.123.
    S.Speed = std::clamp(speed, 0.001, 1000.0);
    S.FollowWindows = followWindows;
    S.WindowWaitLimit = windowWait;
    S.OffsetX = S.OffsetY = 0;
    S.Followed.reset();
    S.KeysChecked = true;
    S.Activated = false;
    S.WindowWaiting = false;
    S.WindowMissing.clear();
    S.PlayEndedNotify = std::move(ended);
    S.PlayCancelledNotify = std::move(cancelled);
    S.IsPlaying = true;
    S.Session = JournalSession::Playback;
    auto& hooks = platform::Hooks();
    hooks.CancelKeyState();  // only a Ctrl+Break pressed from now on counts
    S.StartTicks = hooks.GetTickCount();
    InstallHooks(JournalKind::Playback, "playback");
  });
}

void ReleaseMacroBuffers() {
  OnInputThread([&] {
    std::exception_ptr failure;
    if (S.Session == JournalSession::Recording) {
      try {
        StopRecording();
      } catch (...) {
        failure = std::current_exception();
      }
    } else if (S.Session == JournalSession::Playback) {
      RemoveHooks();
    }
    EndCancelWatch(false);
    ClearSession();
    // Their objects may be going away.
    S.RecordEndedNotify = S.RecordCancelledNotify = S.PlayEndedNotify = S.PlayCancelledNotify = nullptr;
    if (failure) std::rethrow_exception(failure);
  });
}

void WatchForCancel(TMacroNotification cancelled) {
  OnInputThread([&] {
    if (S.Session != JournalSession::None) return;
    EndCancelWatch(false);
    auto& hooks = platform::Hooks();
    S.CancelWatchHook = hooks.InstallWatcher(JournalProcs());
    if (S.CancelWatchHook == 0) return;  // the wait goes on without it
    S.WaitCancelledNotify = std::move(cancelled);
    hooks.WatchCancelWhilePaused(true);
  });
}

void StopWatchingForCancel() {
  OnInputThread([] { EndCancelWatch(false); });
}

JournalSession CurrentSession() {
  return OnInputThread([] { return S.Session; });
}

std::string CurrentMacroFile() {
  return OnInputThread([] { return S.MacroFile; });
}

std::int32_t EventsRecorded() {
  return OnInputThread([] { return S.Session == JournalSession::Recording ? S.EventIndex : 0; });
}

bool RecordingUnsaved() {
  return OnInputThread([] { return S.Session == JournalSession::Recording && S.JournalHook == 0; });
}

bool EmptyRecordingKeptFile() {
  return OnInputThread([] { return emptyKeptFile; });
}

}  // namespace kestrow
