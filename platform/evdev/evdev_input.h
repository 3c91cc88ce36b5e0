// The kernel-input system: the injector, clock and event source of the
// emulated journal for any Linux desktop, Wayland compositors included,
// and for none at all.
//
// Playing: two virtual devices that Kestrow makes with /dev/uinput while a
// playback runs, "Kestrow keyboard" (every key of the evdev table) and
// "Kestrow pointer" (absolute axes over the desktop, five buttons, both
// wheels with high-resolution steps). The compositor takes them like any
// keyboard and mouse. Every event is followed by its sync report; moves
// are absolute, so the pointer lands where the record says whatever the
// pointer acceleration.
//
// Recording and watching the person: the keyboards and pointing devices
// through libinput (its udev context on seat0, opened by Kestrow itself),
// so touchpads, tapping and scrolling count as the person meant them. The
// seat's keys and buttons count as a compositor counts them: down while any
// of the person's devices holds them. A held key's autorepeat, which
// libinput passes over, is read from the keyboard itself and recorded as
// the repeated presses Windows and X record; a playback sends a press of a
// key it holds already as a release and a press.
// Devices whose names begin with "Kestrow" are never opened, so the
// playback's own keys never come back as the person's. The kernel reports
// pointer motion only as movement, while a record holds positions: while
// recording, Kestrow grabs the pointing devices (EVIOCGRAB), moves the
// pointer itself through its absolute pointer with the motion libinput
// computed, passes buttons and wheels on, and records the positions it
// set, starting from the centre of the primary screen. Closing a device
// lets it go, so every end (stop, cancel, a signal, the process's death)
// returns the devices to the desktop.
//
// The program's loop watches one descriptor (an epoll set of libinput's
// and the timer's).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "platform/input_port.h"
#include "platform/evdev/device_access.h"
#include "platform/evdev/evdev_hotkeys.h"
#include "platform/evdev/input_translation.h"
#include "platform/linux/input_system.h"

struct libinput;
struct libinput_event;
struct libevdev_uinput;
struct udev;

namespace kestrow::evdev {

// Names of Kestrow's devices; devices whose names begin with kDevicePrefix
// are never read.
inline constexpr const char* kDevicePrefix = "Kestrow";
inline constexpr const char* kKeyboardName = "Kestrow keyboard";
inline constexpr const char* kPointerName = "Kestrow pointer";

// Kestrow's udev rule: it gives the person at the seat /dev/uinput, and
// ties each of Kestrow's pointers for one output to that output.
inline constexpr const char* kUdevRuleName = "70-kestrow-uinput.rules";
// Where it is installed; empty: nowhere.
std::string InstalledUdevRule();

// The nodes and the person, as the system tells them now.
PersonAccess ThisPerson();
NodeAccess NodeOf(const std::string& path, int flags);
std::vector<NodeAccess> InputDeviceNodes();

// What stands in the way of playing (no write access to /dev/uinput) or of
// recording (no read access to the input devices as well), with the exact
// fix; empty when nothing does.
std::string PlayAccessProblem();
std::string RecordAccessProblem();

class EvdevInput : public posix::IInputSystem, private IInputPort {
 public:
  // `extent`: the desktop's size in pixels, {0, 0} when unknown (then
  // nothing that uses the pointer plays or records).
  explicit EvdevInput(TPoint extent);
  ~EvdevInput() override;
  EvdevInput(const EvdevInput&) = delete;
  EvdevInput& operator=(const EvdevInput&) = delete;

  // The desktop as the toolkit knows it: the screens' joint geometry, the
  // primary screen's centre and each output, in logical pixels.
  void SetDesktop(TPoint extent, TPoint primaryCentre, const std::vector<TScreenArea>& outputs) override;

  // IInputSystem
  IInputPort& Port() override { return *this; }
  std::vector<int> FileDescriptors() const override { return {epoll_}; }
  void Process() override;
  void CtrlBreakOnOwnWindow() override;
  TPoint VirtualScreenSize() override { return extent_; }
  void SetCursorPos(TPoint position) override;
  bool ThroughX() const override { return false; }
  void OnLost(LostHandler handler) override { lost_ = handler; }
  IGlobalHotkeys* GlobalHotkeys() override { return &hotkeys_; }
  std::string CannotPlay(const std::vector<TEventMsg>& macro) override;
  std::string CannotRecord() override;

  // For libinput's open and close of a device.
  int OpenDevice(const char* path, int flags);
  void CloseDevice(int fd);

 private:
  using Capture = IInputPort::Watch;
  // IInputPort. Observe: the time spent making the devices, waiting for the
  // desktop to take them and opening the person's, is not counted by the
  // program's clock. What a sink stops observing is kept until the loop's
  // next turn: the next playback of a run, which its predecessor's end
  // starts at once, finds Kestrow's devices made.
  bool Observe(IInputSink* sink, Watch what) override;
  std::optional<unsigned> Send(const TEventMsg& event) override;
  std::optional<unsigned> Release(const TEventMsg& pressed) override;
  void ArmTimer(std::int64_t due) override;
  void DisarmTimer() override;
  void Beep(unsigned type) override;
  bool ControlHeld() override;
  // The kernel takes a press of a key that is down as nothing.
  bool ReleaseBeforePressingAgain() const override { return true; }
  // CLOCK_MONOTONIC in milliseconds, the clock of the kernel's event times,
  // less the time spent making Kestrow's devices.
  std::int64_t Now() override;
  void Flush() override { ReadInput(); }
  bool SetCapture(Capture what);

  // One input event of the person, taken out of libinput.
  struct Input {
    int type = 0;
    std::uint64_t usec = 0;  // the kernel's time
    std::uint32_t time = 0;  // on the program's clock
    bool grabbed = false;  // from a device Kestrow holds for itself
    unsigned code = 0;     // key or button
    bool down = false;
    bool repeat = false;          // the kernel's autorepeat of a held key
    std::uint32_t seatCount = 0;  // how many of the seat's devices hold the key or button now
    double dx = 0, dy = 0;  // motion, or absolute position
    bool vertical = false, horizontal = false;  // the wheel's axes
    std::int32_t vDistance = 0, hDistance = 0;  // in Windows' units, up or right positive
  };
  void ReadInput();
  // The compositor's repeats of the key held, due before `usec`.
  void TypeRepeatsBefore(std::uint64_t usec);
  void ArmRepeatTimer();
  void RepeatTimer();
  void LearnCompositorRepeat();
  void OpenRepeats(const char* path, int device);
  void ReadRepeats(std::vector<Input>& inputs);
  bool NumLockOn() const;
  void Handle(const Input& input);
  void Key(const Input& input);
  void Pointer(const Input& input);
  bool OpenContext(bool grab);
  void CloseContext();
  bool CreateDevices();
  bool CreatePointers();
  // A pointer whose axes span `size`, for `output` (none: empty); `tiedTo`
  // gets the output udev tied it to.
  libevdev_uinput* MakePointer(const std::string& name, const std::string& output, TPoint size,
                               std::string* tiedTo = nullptr);
  // Kestrow's pointer at a desktop position, and the pointer holding a button.
  std::size_t PointerAt(TPoint at) const;
  std::size_t PointerHolding(unsigned button) const;
  // Moves the desktop's pointer to `at` through the pointer of its output,
  // then sends `then` (buttons, wheels) where they belong.
  void PointerFrame(TPoint at, const std::vector<InputEvent>& then);
  void PointerButtons(const std::vector<InputEvent>& events);
  // The outputs the person's pointer moves over while recording.
  std::vector<TScreenArea> Outputs() const;
  bool ChangeCapture(Capture what);
  // A kernel time (microseconds) on the program's clock.
  std::uint32_t Ticks(std::uint64_t usec) const;
  void DestroyDevices();
  // Lets go of every key and button Kestrow's devices hold down.
  void ReleaseSent();
  void Write(libevdev_uinput* device, const std::vector<InputEvent>& events);
  void PlacePointer(TPoint at);
  void UpdateContext();
  void Report(const std::exception& e);
  TPoint Centre() const;

  TPoint extent_;
  TPoint primaryCentre_{-1, -1};
  std::vector<TScreenArea> outputs_;
  int epoll_ = -1, timerFd_ = -1;
  // Under a compositor: its repeat of the key held, which a recording
  // keeps (the kernel's own is not read then), and the release of a key a
  // playback holds, due before the compositor's programs would repeat it
  // on their own (repeatTimerFd_ for both).
  bool compositorRepeats_ = false;
  RepeatSchedule compositorRepeat_;
  int repeatTimerFd_ = -1;
  std::optional<unsigned> guardKey_;
  std::int64_t guardDue_ = 0;  // CLOCK_MONOTONIC ms
  std::set<unsigned> playedDown_;  // the keys a playback holds on Kestrow's keyboard
  udev* udev_ = nullptr;
  libinput* libinput_ = nullptr;
  bool grabbing_ = false;
  std::map<int, bool> opened_;  // the person's devices open for libinput: fd, grabbed
  std::map<int, int> repeats_;  // a keyboard's fd for libinput, and its own for the autorepeat
  std::set<std::string> grabbedNames_;  // their sysnames ("event3"), grabbed ones
  libevdev_uinput* keyboard_ = nullptr;
  // Kestrow's pointers: one over the whole desktop, or, where the desktop
  // has several outputs and the udev rule ties a pointer to one, one for
  // each output, its axes spanning it.
  struct PointerDevice {
    libevdev_uinput* device = nullptr;
    TScreenArea area;
    std::set<unsigned> buttons;  // held down through it
  };
  std::vector<PointerDevice> pointers_;
  std::size_t pointerAt_ = 0;  // the one that moved the pointer last
  Capture capture_ = Capture::None;
  WheelSteps wheel_;
  double x_ = 0, y_ = 0;  // where Kestrow put the pointer
  int kestrowRefused_ = 0;  // Kestrow's devices libinput was kept from
  std::int64_t paused_ = 0;     // ms the clock did not count (making devices)
  std::int64_t pausedBefore_ = 0, pauseStart_ = 0, pauseEnd_ = 0;  // the last pause (CLOCK_MONOTONIC ms)
  bool firstEventDue_ = false;  // a playback's devices were just made: the pause lasts until its first event
  std::int64_t lastWrite_ = 0;  // when Kestrow's devices last sent (CLOCK_MONOTONIC ms)
  static constexpr std::int64_t kLastReadTime = 300;
  std::set<unsigned> held_;  // the seat's keys down, for the modifiers and the repeats
  bool lastAbsolute_ = false;  // hands off: a position came before
  double lastX_ = 0, lastY_ = 0;
  LostHandler lost_ = nullptr;
  EvdevHotkeys hotkeys_;
  IInputSink* sink_ = nullptr;  // the recording or playback observing
  int lingerFd_ = -1;           // the loop's next turn, for what no sink observes any more
  bool lingering_ = false;
};

}  // namespace kestrow::evdev
