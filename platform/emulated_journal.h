// The journal protocol where the system does not provide it: Windows with
// low-level hooks and SendInput, X11 with RECORD and XTEST, and any other
// backend that can inject input and observe it.
//
// The journal drives the engine's procedures the way the system drives
// journal hooks: a recording gets every input event the backend captures; a
// playback asks for the current event, waits what the engine says, injects
// the event and advances, a slice of due events at a time so the program's
// loop keeps its turn. It keeps what the playback holds pressed (keys with
// their scan code and extended flag, every mouse button) and releases it at
// every end: finished, cancelled, an error, or the journal removed when the
// program goes away. It does what the system does on Ctrl+Esc (drops the
// journal and tells the program's thread), and it tells the person's
// Ctrl+Break from one the playback itself sent. The person's Ctrl+Break
// acts at once: a playback's pending event is skipped, and the engine, which
// tests for the cancel at every skip, ends it; a recording is told as if
// the key had reached the program's window. The Ctrl the person holds is
// known from the start of a run (asked of the backend) through every
// playback of it.
//
// Hands off (SetStopOnInput) ends a playback at the person's own input;
// what the playback sent comes back from the injection device in the order
// it was sent and never counts. A Shift, Ctrl, Alt or Win the playback sent
// by its general code (the record's Shift) is known as its own also when
// the backend reports it back by its left or right code, and the other way
// round. The person's hotkeys (SetHotkeyChords) are no input: the keys of a
// chord come one at a time, so
//   - a modifier going down never counts on its own;
//   - a key going down while the person holds exactly a chord's modifiers,
//     that chord's key, never counts (the hotkey acts on it);
//   - a modifier let go of counts when the person pressed it during the
//     playback and pressed no other key while it was down (a modifier
//     tapped alone);
//   - any other key going down counts.
//
// It is the whole IInputHooks of a backend without journal hooks: the
// journals, the program's message hook (fed the messages the loop retrieves
// and those the journal posts), the tick count, the person's Ctrl+Break. A
// backend supplies only its injector, its clock and a source of events; its
// loop calls Captured()/KeyObserved() with what it observes, OnTimer() when
// the timer is due and Retrieved() with the messages it retrieves.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "base/macro_event.h"
#include "platform/desktop.h"
#include "platform/input_hooks.h"

namespace kestrow {

// What the backend does for the journal.
class IInjector {
 public:
  virtual ~IInjector() = default;

  enum class Capture {
    None,  // nothing to observe
    Keys,  // the desktop's keys, for Ctrl+Break and Ctrl+Esc (KeyObserved)
    // Also the mouse buttons (ButtonObserved) and the person's pointer
    // motion (PointerMoved), for a playback with hands off.
    KeysAndPointer,
    All,   // also every input event for a recording (Captured)
  };
  // Starts or stops observing the desktop; false when the system refuses.
  virtual bool SetCapture(Capture what) = 0;

  // Sends one record as input; a record that is no input the backend knows
  // is passed over. Returns the backend's own code of the key it pressed or
  // released (the code KeyObserved reports for it), nothing for other input.
  virtual std::optional<unsigned> Inject(const TEventMsg& event) = 0;
  // Lets go of what a key or button down record pressed, without moving
  // the pointer. Returns the key's code as Inject does.
  virtual std::optional<unsigned> Release(const TEventMsg& pressed) = 0;

  // Arms the playback's timer for the instant the clock reaches `due`
  // milliseconds (an instant already past: at once), or disarms it. When it
  // fires, the backend's loop calls OnTimer() on the program's thread.
  virtual void ArmTimerAt(std::int64_t due) = 0;
  virtual void DisarmTimer() = 0;

  virtual void Beep(unsigned type) = 0;

  // Whether a key the playback presses while it holds it already is let go
  // of first, so that every recorded press is a press of its own: X takes a
  // press of a key that is down for the server's auto-repeat, which it drops
  // where that is off, and its programs see a repeat as a release and a
  // press anyway. Windows takes such a press as the repeat it was recorded as.
  virtual bool ReleaseBeforePressingAgain() const { return false; }

  // Whether a Ctrl key is down now, as the keyboard has it; asked when the
  // journal starts watching the keys, before the playback sends any.
  virtual bool ControlHeld() { return false; }

  // Where the pointer is now, for a backend that reports the person's
  // pointer by its place (PointerAt); asked when the journal starts
  // watching the pointer, before the playback moves it.
  virtual std::optional<TPoint> PointerPlace() { return std::nullopt; }

  // Where the system keeps a message queue for the program's thread, posts
  // the message there (WM_CANCELJOURNAL as the system does on Ctrl+Esc, or
  // the person's Ctrl+Break for a recording) and returns true; false where
  // it keeps none: the journal then hands the message to its own message
  // hook from the loop.
  virtual bool PostToThread(const TMsg&) { return false; }
};

// The backend's millisecond clock: monotonic, never wrapping.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::int64_t Milliseconds() = 0;
};

// Where the backend's input events come from, for the loop.
class IEventSource {
 public:
  virtual ~IEventSource() = default;
  // Hands the journal whatever input the system has reported and the
  // journal has not had yet.
  virtual void Flush() = 0;
};

class EmulatedJournal : public IInputHooks {
 public:
  // Handles are `handleBase` plus a running number.
  EmulatedJournal(IInjector& backend, IClock& clock, IEventSource* events, HookHandle handleBase)
      : backend_(backend), clock_(clock), events_(events), handleBase_(handleBase) {}
  EmulatedJournal(const EmulatedJournal&) = delete;
  EmulatedJournal& operator=(const EmulatedJournal&) = delete;

  // IInputHooks. A recording is refused when the backend cannot capture; a
  // playback runs even when it cannot watch the keys.
  HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override;
  HookHandle InstallWatcher(IJournalProcs& procs) override;
  bool Remove(HookHandle hook) override;
  std::uint32_t GetTickCount() override { return static_cast<std::uint32_t>(clock_.Milliseconds()); }
  std::int16_t CancelKeyState() override;
  void MessageBeep(unsigned type) override { backend_.Beep(type); }
  void FlushInput() override {
    if (events_ != nullptr) events_->Flush();
  }
  void SetStopOnInput(bool on) override;
  void SetHotkeyChords(const std::vector<THotkey>& chords) override;
  void WatchCancelWhilePaused(bool on) override;

  bool Recording() const { return recorder_ != nullptr; }
  bool Playing() const { return player_ != nullptr; }

  // From the backend: one input event of the desktop, time included.
  void Captured(const TEventMsg& event);
  // From the backend: a key of the desktop went down or up. `key` is the
  // backend's code for it, `vk` its virtual key; `fromInjection`: it came
  // from a device that carries injected input, so it may be the playback's
  // own (it is, when it is the next one the playback sent).
  void KeyObserved(unsigned key, std::uint8_t vk, bool down, bool fromInjection);
  // From the backend, with hands off: a mouse button (1 left, 2 middle, 3
  // right, 4 and 5 the extra buttons) went down or up; `fromInjection` as
  // for the keys.
  void ButtonObserved(int button, bool down, bool fromInjection);
  // From the backend, with hands off: the pointer moved by (dx, dy) pixels
  // on a device that carries no injected input, so the person moved it.
  void PointerMoved(int dx, int dy);
  // From the backend, with hands off, where the system reports the person's
  // pointer by its place: a report of no injection put the pointer at
  // `to`, from `from`, where the system had it just before (where the
  // playback may have put it). Such a report may only say where the
  // pointer already is (Wine reports the X pointer's place as one of its
  // windows comes or goes under it, and the X pointer can stay where the
  // person left it while the playback moves Wine's): the person's move is
  // measured from the last place the person's own input left, or from
  // `from`, whichever is nearer, so that a report of either place moves
  // nothing.
  void PointerAt(TPoint to, TPoint from);
  // From the backend's loop: the timer is due. The messages the journal
  // posted go to the message hook first, then the playback's due events.
  // Exceptions from the engine's procedures and notifications pass through.
  void OnTimer();
  // From the backend's loop: a message it retrieved for the program's
  // windows; the message hook sees it now.
  void Retrieved(const TMsg& msg);

  // What the system does on Ctrl+Esc: the journal goes (a playback's keys
  // and buttons are released) and the program's thread is told.
  void SystemCancel();
  // Lets go of everything the playback holds pressed.
  void ReleasePressed();

  static constexpr int kEventsPerSlice = 256;
  // With hands off, the person's pointer moves this far (in pixels, in a
  // straight line from where it began moving) before the playback ends;
  // a move that rests this long (ms) starts over, so a nudged desk never
  // adds up to a cancel.
  static constexpr int kHandsOffDistance = 8;
  static constexpr std::int64_t kHandsOffRest = 500;

 private:
  struct Pressed {
    TEventMsg down;
    std::optional<unsigned> key;  // a key: the backend's code; otherwise a button
    int button = 0;               // 1 left, 2 middle, 3 right, 4 and 5 the extra buttons
  };
  void UpdateCapture();
  void Deliver(const TEventMsg& event);
  void NoteInjected(unsigned key, std::uint8_t virtualKey, bool down);
  void DropPlayer();
  void ArmAtOnce() { backend_.ArmTimerAt(0); }  // the clock's start: always past
  void Post(const TMsg& msg);
  // To the thread's queue where the system keeps one, else as Post().
  void PostToThread(const TMsg& msg);
  void CancelKeyPressed();
  // The person's cancel while a playback is paused: the message hook is told.
  void PausedCancel();
  // The person's own input with hands off: the playback ends as cancelled.
  void HandsOn();
  // Whether an input from a device that carries injected input is the
  // playback's own: the next one it sent (dropped from the sent ones).
  // `virtualKey`: a key's, as the backend reports it (0: a button).
  bool OwnInput(unsigned id, bool down, std::uint8_t virtualKey = 0);
  // The person's key with hands off: whether it is input that ends the
  // playback, by the rules above; keeps the modifiers the person holds.
  bool CountsAsPersons(unsigned key, std::uint8_t virtualKey, bool down);
  // Sends through the backend, telling its own keys from the person's also
  // when the backend reports them while they are being sent.
  template <typename SendFn>
  std::optional<unsigned> Send(const TEventMsg& event, bool releasing, SendFn send);

  IInjector& backend_;
  IClock& clock_;
  IEventSource* events_;
  HookHandle handleBase_;
  std::uint64_t generation_ = 0;
  IJournalProcs* recorder_ = nullptr;
  IJournalProcs* player_ = nullptr;
  HookHandle recordHandle_ = 0, playHandle_ = 0, watchHandle_ = 0;
  IJournalProcs* watcher_ = nullptr;
  std::deque<TMsg> posted_;  // for the message hook, at the loop's next turn
  IInjector::Capture capture_ = IInjector::Capture::None;

  std::vector<Pressed> pressed_;
  // Keys (and, with hands off, buttons) sent, not yet observed back.
  struct Sent {
    unsigned id;
    std::uint8_t virtualKey;  // a key's, as the record has it; 0 for a button
    bool down;
  };
  std::deque<Sent> injected_;
  std::vector<THotkey> chords_;  // the hotkeys that are on
  // The modifiers the person holds: the backend's key code and its modifier
  // (kModShift...); those pressed alone, no other key since.
  struct HeldModifier {
    unsigned key;
    unsigned modifier;
    bool alone;
  };
  std::vector<HeldModifier> heldModifiers_;
  bool stopOnInput_ = false;
  bool pausedWatch_ = false;  // a paused playback: the keys stay watched for a cancel
  bool handsOn_ = false;  // the person's input ended the playback: read as a Ctrl+Break
  int movedX_ = 0, movedY_ = 0;  // the person's pointer, since it began moving
  std::int64_t movedAt_ = 0;
  std::optional<TPoint> personAt_;  // PointerAt: where the person's own input last left the pointer
  bool ctrlDown_ = false;                            // the person's Ctrl
  bool cancelDown_ = false, cancelPressed_ = false;  // the person's Ctrl+Break
  // The keys stay watched until the loop's next turn after a playback ends,
  // so the next playback of the same run starts with what the person holds.
  // That counts on the end's notification starting the next playback before
  // that turn: where the notification runs on another thread (Windows), the
  // backend holds its loop back until the program's thread has run it.
  bool lingering_ = false;
  bool sending_ = false;  // inside the backend's Inject or Release
  int ownSeen_ = 0;       // own keys reported back while sending
};

}  // namespace kestrow
