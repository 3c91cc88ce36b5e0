// The X11 input system: the injector, clock and event source of the
// emulated journal, which is its whole hook.
//
// Recording: the X RECORD extension reports the device events of all
// clients on a separate data connection, read on a thread of its own
// (record_reader.h). Playback: XTEST injects each record
// by scan code. The program's event loop watches the connections and the
// playback's timer (FileDescriptors(), Process()), so the engine runs on the
// UI thread, from inside the loop.
//
// The person's keys are watched with XInput 2 raw events; those that came
// from an XTEST device may be the playback's own, which the journal tells.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/macro_event.h"
#include "platform/emulated_journal.h"
#include "platform/input_hooks.h"
#include "platform/linux/input_system.h"
#include "platform/x11/input_translation.h"
#include "platform/x11/record_reader.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_windows.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

class X11Input : public posix::IInputSystem, private IInjector, private IClock, private IEventSource {
 public:
  // Opens the display (nullptr: $DISPLAY). Throws kestrow::Exception with a
  // message a person understands when there is no X display or it lacks
  // RECORD, XTEST or XInput 2.
  explicit X11Input(const char* displayName = nullptr);
  ~X11Input() override;
  X11Input(const X11Input&) = delete;
  X11Input& operator=(const X11Input&) = delete;

  // IInputSystem
  IInputHooks& Hooks() override { return journal_; }
  std::vector<int> FileDescriptors() const override;
  void Process() override;
  void Retrieved(const TMsg& msg) override;
  TPoint VirtualScreenSize() override;
  void SetCursorPos(TPoint position) override;
  bool ThroughX() const override { return true; }
  void OnLost(LostHandler handler) override;
  IGlobalHotkeys* GlobalHotkeys() override { return &*hotkeys_; }
  IDesktopWindows* DesktopWindows() override { return windows_ ? &*windows_ : nullptr; }

  Display* ControlDisplay() const { return control_; }
  bool Owns(const Display* display) const { return display == control_ || display == data_; }
  // The events read from the server and not handed to the journal yet.
  std::vector<TEventMsg> TakeUnread();

 private:
  // IInjector
  bool SetCapture(Capture what) override;
  std::optional<unsigned> Inject(const TEventMsg& event) override;
  std::optional<unsigned> Release(const TEventMsg& pressed) override;
  void ArmTimerAt(std::int64_t due) override;
  void DisarmTimer() override;
  void Beep(unsigned type) override;
  bool ControlHeld() override;
  bool ReleaseBeforePressingAgain() const override { return true; }
  // IClock: CLOCK_MONOTONIC in milliseconds.
  std::int64_t Milliseconds() override;
  // IEventSource: what the server has reported on the RECORD connection
  // until now.
  void Flush() override { TakeRecorded(true); }

  unsigned long KeysymOf(unsigned keycode) const;
  unsigned KeycodeOf(unsigned long keysym) const;
  void Send(const Injection& injection);
  // The server's auto-repeat stays out of a playback: the macro holds the
  // repeats the recording saw. Each key the playback presses has it turned
  // off until the playback is over, then on again.
  void TurnOffAutoRepeat(unsigned keycode);
  void RestoreAutoRepeat();
  void ProcessControlEvents();
  // Hands the journal what the RECORD connection's reader has read; with
  // `drain`, once it has read all the server has written until now.
  void TakeRecorded(bool drain);
  std::vector<TEventMsg> RecordsOf(const std::vector<DeviceEvent>& wire) const;
  void Report(const std::exception& e);
  std::uint32_t ServerTime();
  bool StartRecordContext();
  void StopRecordContext();

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  unsigned long recordContext_ = 0;
  std::optional<RecordReader> reader_;  // while a context is enabled
  int recordedFd_ = -1;                 // the reader tells the loop there
  bool dataLost_ = false;               // the data connection failed under the reader
  int xiOpcode_ = 0;
  std::set<int> xtestDevices_;
  // The person's pointer devices that report absolute positions (tablets,
  // a virtual machine's pointer): their axes' ranges, and the last position
  // each reported, to turn positions into moves.
  struct AbsoluteAxes {
    double min[2] = {0, 0}, max[2] = {0, 0};
    double last[2] = {0, 0};
    bool seen = false;
  };
  std::map<int, AbsoluteAxes> absoluteDevices_;
  bool watchingPointer_ = false;
  WheelSteps wheel_;  // a playback's wheel steps short of a notch
  std::vector<unsigned> repeatOff_;  // keys whose auto-repeat the playback turned off
  void SelectRawEvents(bool pointer);
  void PointerEvent(int type, const void* raw);
  int timerFd_ = -1;
  unsigned long timeWindow_ = 0;
  std::int64_t serverOffset_ = 0;  // our tick count minus the server's time

  std::optional<X11Hotkeys> hotkeys_;  // on the control connection
  std::optional<X11DesktopWindows> windows_;  // on a connection of their own
  EmulatedJournal journal_;
};

}  // namespace kestrow::x11
