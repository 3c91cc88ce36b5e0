// The X11 input system: the input port (platform/input_port.h) of an X
// display.
//
// Recording: the X RECORD extension reports the device events of all
// clients on a separate data connection, read on a thread of its own
// (record_reader.h). Playback: XTEST injects each record
// by scan code. The program's event loop watches the connections and the
// playback's timer (FileDescriptors(), Process()), so the engine runs on the
// UI thread, from inside the loop.
//
// The person's keys are watched with XInput 2 raw events; those that came
// from an XTEST device may be the playback's own, which the playback tells.
#pragma once

#include <cstdint>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/macro_event.h"
#include "platform/input_port.h"
#include "platform/linux/input_system.h"
#include "platform/x11/input_translation.h"
#include "platform/x11/record_reader.h"
#include "platform/x11/x11_hotkeys.h"
#include "platform/x11/x11_windows.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

class X11Input : public posix::IInputSystem, private IInputPort {
 public:
  // Opens the display (nullptr: $DISPLAY). Throws kestrow::Exception with a
  // message a person understands when there is no X display or it lacks
  // RECORD, XTEST or XInput 2.
  explicit X11Input(const char* displayName = nullptr);
  ~X11Input() override;
  X11Input(const X11Input&) = delete;
  X11Input& operator=(const X11Input&) = delete;

  // IInputSystem
  IInputPort& Port() override { return *this; }
  std::vector<int> FileDescriptors() const override;
  void Process() override;
  void CtrlBreakOnOwnWindow() override;
  TPoint VirtualScreenSize() override;
  void SetCursorPos(TPoint position) override;
  bool ThroughX() const override { return true; }
  void OnLost(LostHandler handler) override;
  IGlobalHotkeys* GlobalHotkeys() override { return &*hotkeys_; }
  IDesktopWindows* DesktopWindows() override { return windows_ ? &*windows_ : nullptr; }

  Display* ControlDisplay() const { return control_; }
  bool Owns(const Display* display) const { return display == control_ || display == data_; }
  // The events read from the server and not handed to the recording yet.
  std::vector<TEventMsg> TakeUnread();

 private:
  // IInputPort. What a playback stops observing stays watched until the
  // loop's next turn (its keys' auto-repeat off, its wheel steps short of a
  // notch): the next playback of a run, which its predecessor's end starts
  // at once, goes on from there. A recording's RECORD context goes at once.
  bool Observe(IInputSink* sink, Watch what) override;
  std::optional<unsigned> Send(const TEventMsg& event) override;
  std::optional<unsigned> Release(const TEventMsg& pressed) override;
  // CLOCK_MONOTONIC in milliseconds.
  std::int64_t Now() override;
  void ArmTimer(std::int64_t due) override;
  void DisarmTimer() override;
  void Beep(unsigned type) override;
  // What the server has reported on the RECORD connection until now.
  void Flush() override { TakeRecorded(true); }
  bool ControlHeld() override;
  bool ReleaseBeforePressingAgain() const override { return true; }

  unsigned long KeysymOf(unsigned keycode) const;
  unsigned KeycodeOf(unsigned long keysym) const;
  void SendActions(const Injection& injection);
  // Lets go of every key and button this port holds down through XTEST (the
  // server keeps them down after the connection closes).
  void ReleaseSent();
  // What is watched for nobody: as at the start.
  void StopWatching();
  // The server's auto-repeat stays out of a playback: the macro holds the
  // repeats the recording saw. Each key the playback presses has it turned
  // off until the playback is over, then on again.
  void TurnOffAutoRepeat(unsigned keycode);
  void RestoreAutoRepeat();
  void ProcessControlEvents();
  // Hands the recording what the RECORD connection's reader has read; with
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
  // X's None is a macro where the X headers are included.
  static constexpr Watch kNothing = Watch::None;
  IInputSink* sink_ = nullptr;  // the recording or playback observing
  Watch watch_ = kNothing;
  int lingerFd_ = -1;      // the loop's next turn, for what no sink observes any more
  bool lingering_ = false;
  // The keycodes and buttons pressed through XTEST and not let go of yet.
  std::set<unsigned> keysDown_, buttonsDown_;
};

}  // namespace kestrow::x11
