// The journal engine's hooks on X11, under the emulated journal.
//
// Recording: the X RECORD extension reports the device events of all
// clients on a separate data connection. Playback: XTEST injects each record
// by scan code. The program's event loop watches the connections, the
// playback's timer and the posted messages (FileDescriptors(), Process()),
// so the engine runs on the UI thread, from inside the loop.
//
// The message hook on the program's thread is the loop's: it sees the
// messages posted to the thread (WM_CANCELJOURNAL) and those the toolkit
// hands over as retrieved (Retrieved(): Ctrl+Break on the program's window).
//
// The person's keys are watched with XInput 2 raw events; those that came
// from an XTEST device may be the playback's own, which the journal tells.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/macro_event.h"
#include "platform/emulated_journal.h"
#include "platform/input_hooks.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

// Called when the connection to the X display is lost, with the input events
// the server had reported and the journal had not been handed yet; it must
// not return (the X library ends the program if it does).
using DisplayLostHandler = void (*)(const std::vector<TEventMsg>& unread);
void SetDisplayLostHandler(DisplayLostHandler handler);

class X11InputHooks : public IInputHooks, private IInjector {
 public:
  // Opens the display (nullptr: $DISPLAY). Throws kestrow::Exception with a
  // message a person understands when there is no X display or it lacks
  // RECORD, XTEST or XInput 2.
  explicit X11InputHooks(const char* displayName = nullptr);
  ~X11InputHooks() override;
  X11InputHooks(const X11InputHooks&) = delete;
  X11InputHooks& operator=(const X11InputHooks&) = delete;

  HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override;
  HookHandle InstallWatcher(IJournalProcs& procs) override;
  bool Remove(HookHandle hook) override;
  std::uint32_t GetTickCount() override;
  std::int16_t CancelKeyState() override { return journal_.CancelKeyState(); }
  void MessageBeep(unsigned type) override;
  void FlushInput() override;

  // For the event loop: watch these for reading and call Process() when
  // any is readable.
  std::vector<int> FileDescriptors() const;
  void Process();
  // A message the toolkit's loop retrieved for the program's windows; the
  // message hook sees it now.
  void Retrieved(const TMsg& msg);
  // Errors raised inside the engine's procedures and notifications go here.
  std::function<void(const std::string&)> onError;

  Display* ControlDisplay() const { return control_; }
  bool Owns(const Display* display) const { return display == control_ || display == data_; }
  // The events read from the server and not handed to the journal yet.
  std::vector<TEventMsg> TakeUnread() { return std::exchange(recorded_, {}); }

  // For the RECORD callback: one intercepted core event, queued for the
  // journal.
  void OnRecorded(const unsigned char* xEvent);
  void OnRecordEnded() { recordEnded_ = true; }

  // The 20-byte record of a core X device event (KeyPress..MotionNotify),
  // with modifier state `state`; false for events that make no record.
  bool Translate(int type, unsigned detail, int rootX, int rootY, unsigned state, std::uint32_t window,
                 TEventMsg& event) const;

 private:
  // IInjector
  bool SetCapture(Capture what) override;
  std::optional<unsigned> Inject(const TEventMsg& event) override;
  std::optional<unsigned> Release(const TEventMsg& pressed) override;
  void ArmTimer(std::int64_t delayMs) override;
  void PostCancelJournal() override;

  std::optional<unsigned> KeycodeOf(const TEventMsg& keyEvent) const;
  void ProcessControlEvents();
  void TakeRecorded();
  void DeliverPosted();
  void Watch(const TMsg& msg);
  void Report(const std::exception& e);
  std::uint32_t ServerTime();
  bool StartRecordContext();
  void StopRecordContext();

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  unsigned long recordContext_ = 0;
  bool recordEnabled_ = false;
  bool recordEnded_ = false;
  int xiOpcode_ = 0;
  std::set<int> xtestDevices_;
  int timerFd_ = -1;
  int postFd_ = -1;
  unsigned long timeWindow_ = 0;
  std::int64_t lastTick_ = 0;      // CLOCK_MONOTONIC ms at the last GetTickCount()
  std::int64_t serverOffset_ = 0;  // our tick count minus the server's time

  EmulatedJournal journal_;
  std::vector<TEventMsg> recorded_;  // read from RECORD, not yet handed to the journal
  IJournalProcs* watcher_ = nullptr;
  std::deque<TMsg> posted_;
};

}  // namespace kestrow::x11
