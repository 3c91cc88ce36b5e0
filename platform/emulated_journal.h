// The journal protocol where the system does not provide it: Windows with
// low-level hooks and SendInput, X11 with RECORD and XTEST.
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
// Ctrl+Break from one the playback itself sent.
//
// A backend only translates and injects: it implements IInjector and feeds
// the journal what it observes.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "base/macro_event.h"
#include "platform/input_hooks.h"

namespace kestrow {

class IInjector {
 public:
  virtual ~IInjector() = default;

  enum class Capture {
    None,  // nothing to observe
    Keys,  // the desktop's keys, for Ctrl+Break and Ctrl+Esc (KeyObserved)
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

  // Arms the playback's timer: a delay in milliseconds (0: at once), or -1
  // to disarm it. When it fires, the backend calls OnTimer() on the
  // program's thread.
  virtual void ArmTimer(std::int64_t delayMs) = 0;
  // Posts WM_CANCELJOURNAL to the program's thread, where its message hook
  // sees it.
  virtual void PostCancelJournal() = 0;
};

class EmulatedJournal {
 public:
  // Handles are `handleBase` plus a running number.
  EmulatedJournal(IInjector& backend, HookHandle handleBase) : backend_(backend), handleBase_(handleBase) {}
  EmulatedJournal(const EmulatedJournal&) = delete;
  EmulatedJournal& operator=(const EmulatedJournal&) = delete;

  // IInputHooks' journal part. A recording is refused when the backend
  // cannot capture; a playback runs even when it cannot watch the keys.
  HookHandle Install(JournalKind kind, IJournalProcs& procs);
  bool Remove(HookHandle hook);
  bool Recording() const { return recorder_ != nullptr; }
  bool Playing() const { return player_ != nullptr; }
  // IInputHooks::CancelKeyState: the person's Ctrl+Break.
  std::int16_t CancelKeyState();

  // From the backend: one input event of the desktop, time included.
  void Captured(const TEventMsg& event);
  // From the backend: a key of the desktop went down or up. `key` is the
  // backend's code for it, `vk` its virtual key; `fromInjection`: it came
  // from a device that carries injected input, so it may be the playback's
  // own (it is, when it is the next one the playback sent).
  void KeyObserved(unsigned key, std::uint8_t vk, bool down, bool fromInjection);
  // From the backend: the timer is due. Exceptions from the engine's
  // notifications pass through.
  void OnTimer();

  // What the system does on Ctrl+Esc: the journal goes (a playback's keys
  // and buttons are released) and the program's thread is told.
  void SystemCancel();
  // Lets go of everything the playback holds pressed.
  void ReleasePressed();

  static constexpr int kEventsPerSlice = 256;

 private:
  struct Pressed {
    TEventMsg down;
    std::optional<unsigned> key;  // a key: the backend's code; otherwise a button
    int button = 0;               // 1 left, 2 middle, 3 right, 4 and 5 the extra buttons
  };
  void UpdateCapture();
  void Deliver(const TEventMsg& event);
  void NoteInjected(unsigned key, bool down);
  void DropPlayer();

  IInjector& backend_;
  HookHandle handleBase_;
  std::uint64_t generation_ = 0;
  IJournalProcs* recorder_ = nullptr;
  IJournalProcs* player_ = nullptr;
  HookHandle recordHandle_ = 0, playHandle_ = 0;
  IInjector::Capture capture_ = IInjector::Capture::None;

  std::vector<Pressed> pressed_;
  std::deque<std::pair<unsigned, bool>> injected_;  // keys sent, not yet observed back
  bool ctrlDown_ = false;                            // the person's Ctrl
  bool cancelDown_ = false, cancelPressed_ = false;  // the person's Ctrl+Break
};

}  // namespace kestrow
