#include "platform/x11/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/errors.h"
#include "base/keys.h"
#include "platform/x11/input_translation.h"
#include "platform/x11/keymap.h"
#include "platform/x11/record_reader.h"

namespace kestrow::x11 {
namespace {

constexpr const char* kDisplayLost = "the connection to the X display was lost";

posix::IInputSystem::LostHandler displayLost = nullptr;
std::vector<X11Input*> liveInputs;  // those whose connections are open

int OnIoError(Display* display) {
  // The RECORD connection, read on a thread of its own: that thread stops
  // there and the loop's thread ends the program (Process()).
  if (RecordReader* reader = RecordReader::OnThisThread()) reader->Lose();
  std::vector<TEventMsg> unread;
  for (X11Input* input : liveInputs)
    if (input->Owns(display)) unread = input->TakeUnread();
  if (displayLost != nullptr) displayLost(kDisplayLost, unread);
  std::_Exit(1);
}

}  // namespace

// The X library calls its handler for any connection; the one that was lost
// tells whose events were unread.
void X11Input::OnLost(LostHandler handler) {
  displayLost = handler;
  XSetIOErrorHandler(handler != nullptr ? OnIoError : nullptr);
}

X11Input::X11Input(const char* displayName) {
  // The RECORD connection is read on a thread of its own (the toolkit has
  // switched the locking on already; the command line has not).
  XInitThreads();
  const char* name = displayName != nullptr ? displayName : std::getenv("DISPLAY");
  control_ = XOpenDisplay(displayName);
  if (control_ == nullptr)
    throw Exception(std::string("Cannot open the X display") + (name != nullptr ? " \"" + std::string(name) + "\"" : "") +
                    ". Kestrow records and plays input on X11 (under Wayland it needs XWayland).");
  data_ = XOpenDisplay(displayName);
  int major = 0, minor = 0, event = 0, error = 0;
  if (data_ == nullptr || !XRecordQueryVersion(control_, &major, &minor))
    throw Exception("The X server has no RECORD extension: Kestrow cannot record input on this display.");
  if (!XTestQueryExtension(control_, &event, &error, &major, &minor))
    throw Exception("The X server has no XTEST extension: Kestrow cannot play input on this display.");
  major = 2;
  minor = 0;
  if (!XQueryExtension(control_, "XInputExtension", &xiOpcode_, &event, &error) ||
      XIQueryVersion(control_, &major, &minor) != Success)
    throw Exception("The X server has no XInput 2 extension: Kestrow cannot tell your keys from played ones.");

  // The XTEST devices carry every injected event.
  int count = 0;
  if (XIDeviceInfo* devices = XIQueryDevice(control_, XIAllDevices, &count)) {
    for (int i = 0; i < count; ++i) {
      const XIDeviceInfo& device = devices[i];
      if (std::strstr(device.name, "XTEST") != nullptr) {
        xtestDevices_.insert(device.deviceid);
        continue;
      }
      if (device.use != XISlavePointer) continue;
      AbsoluteAxes axes;
      bool absolute = false;
      for (int c = 0; c < device.num_classes; ++c) {
        if (device.classes[c]->type != XIValuatorClass) continue;
        const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(device.classes[c]);
        if (v->number > 1 || v->mode != XIModeAbsolute || v->max <= v->min) continue;
        axes.min[v->number] = v->min;
        axes.max[v->number] = v->max;
        absolute = true;
      }
      if (absolute) absoluteDevices_[device.deviceid] = axes;
    }
    XIFreeDeviceInfo(devices);
  }
  SelectRawEvents(false);

  timeWindow_ = XCreateSimpleWindow(control_, DefaultRootWindow(control_), 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(control_, timeWindow_, PropertyChangeMask);
  XFlush(control_);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  recordedFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  lingerFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (timerFd_ < 0 || recordedFd_ < 0 || lingerFd_ < 0)
    throw Exception(std::string("Kestrow cannot set up its timer: ") + std::strerror(errno));
  hotkeys_.emplace(control_);
  // The same display as the input's; without that connection nothing
  // follows windows, and the input works as before.
  try {
    windows_.emplace(DisplayString(control_));
  } catch (const Exception&) {
  }
  liveInputs.push_back(this);
}

X11Input::~X11Input() {
  std::erase(liveInputs, this);
  if (control_ != nullptr) {
    // The program goes away: nothing it pressed stays down.
    ReleaseSent();
    RestoreAutoRepeat();
  }
  hotkeys_.reset();
  windows_.reset();
  StopRecordContext();
  if (timerFd_ >= 0) close(timerFd_);
  if (recordedFd_ >= 0) close(recordedFd_);
  if (lingerFd_ >= 0) close(lingerFd_);
  if (data_ != nullptr && !dataLost_) XCloseDisplay(data_);  // a lost one stays held by the reader that lost it
  if (control_ != nullptr) XCloseDisplay(control_);
}

std::int64_t X11Input::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The server's clock, read through a property change on our own window.
std::uint32_t X11Input::ServerTime() {
  const Atom atom = XInternAtom(control_, "KESTROW_TIME", False);
  XChangeProperty(control_, timeWindow_, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent ev;
  XWindowEvent(control_, timeWindow_, PropertyChangeMask, &ev);
  return static_cast<std::uint32_t>(ev.xproperty.time);
}

std::vector<int> X11Input::FileDescriptors() const {
  return {ConnectionNumber(control_), recordedFd_, timerFd_, lingerFd_};
}

bool X11Input::StartRecordContext() {
  XRecordRange* range = XRecordAllocRange();
  if (range == nullptr) return false;
  range->device_events.first = KeyPress;
  range->device_events.last = MotionNotify;
  XRecordClientSpec clients = XRecordAllClients;
  recordContext_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control_, False);
  if (recordContext_ == 0) return false;
  if (recordedFd_ >= 0) {
    reader_.emplace(data_, recordContext_, recordedFd_);
    if (reader_->Enabled()) return true;
    reader_.reset();
  }
  XRecordFreeContext(control_, recordContext_);
  recordContext_ = 0;
  return false;
}

void X11Input::StopRecordContext() {
  if (recordContext_ == 0) return;
  XRecordDisableContext(control_, recordContext_);
  XSync(control_, False);
  // The data connection is free for the next recording once the context's
  // end has come through. What came before it is no longer the recording's.
  if (reader_) {
    reader_->AwaitEnd(std::chrono::seconds(2));
    dataLost_ = reader_->Lost();
  }
  reader_.reset();
  XRecordFreeContext(control_, recordContext_);
  XSync(control_, False);
  recordContext_ = 0;
}

// The keys always; the buttons and the pointer's motion only for a
// playback with hands off.
void X11Input::SelectRawEvents(bool pointer) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  if (pointer) {
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XISetMask(bits, XI_RawMotion);
  }
  XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(control_, DefaultRootWindow(control_), &mask, 1);
  XFlush(control_);
  watchingPointer_ = pointer;
  for (auto& device : absoluteDevices_) device.second.seen = false;
}

// The keys are always watched; only a recording needs RECORD.
bool X11Input::Observe(IInputSink* sink, Watch what) {
  if (what == kNothing) {
    if (sink != sink_) return true;  // another's watch goes on
    sink_ = nullptr;
    if (watch_ == Watch::All) {
      StopWatching();
      return true;
    }
    lingering_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto told = write(lingerFd_, &one, sizeof one);
    return true;
  }
  lingering_ = false;
  // No playback any more: the keys repeat again.
  if (what == Watch::All) RestoreAutoRepeat();
  if ((what == Watch::KeysAndPointer) != watchingPointer_) SelectRawEvents(what == Watch::KeysAndPointer);
  if (what != Watch::All) {
    StopRecordContext();
    sink_ = sink;
    watch_ = what;
    return true;
  }
  if (recordContext_ == 0) {
    serverOffset_ = Now() - static_cast<std::int64_t>(ServerTime());
    if (!StartRecordContext()) {
      StopWatching();
      return false;
    }
  }
  sink_ = sink;
  watch_ = what;
  return true;
}

void X11Input::StopWatching() {
  lingering_ = false;
  sink_ = nullptr;
  watch_ = kNothing;
  // Nothing watched: the run is over, and no wheel step carries on.
  wheel_ = {};
  RestoreAutoRepeat();
  if (watchingPointer_) SelectRawEvents(false);
  StopRecordContext();
}

void X11Input::Beep(unsigned) {
  XBell(control_, 0);
  XFlush(control_);
}

// What the reader has read goes to the recording here, on the loop's
// thread: it may end on any of it (the capacity stop), which stops the
// reader and shows a dialog.
void X11Input::TakeRecorded(bool drain) {
  if (!reader_) return;
  if (reader_->Lost()) {
    // Read until it failed: the recording is saved as far as it came.
    const std::vector<TEventMsg> unread = TakeUnread();
    if (displayLost != nullptr) displayLost(kDisplayLost, unread);
    std::_Exit(1);
  }
  if (drain) reader_->Drain();
  for (const TEventMsg& event : RecordsOf(reader_->Take())) {
    if (sink_ == nullptr || watch_ != Watch::All) break;  // ended on the way: the rest is not its
    try {
      sink_->Captured(event);
    } catch (const std::exception& e) {
      Report(e);
    }
  }
}

std::vector<TEventMsg> X11Input::RecordsOf(const std::vector<DeviceEvent>& wire) const {
  std::vector<TEventMsg> records;
  records.reserve(wire.size());
  for (const DeviceEvent& w : wire) {
    TEventMsg event;
    if (!RecordOf(w, [&](unsigned keycode) { return KeysymOf(keycode); }, event)) continue;
    event.time = static_cast<std::uint32_t>(static_cast<std::int64_t>(event.time) + serverOffset_);
    records.push_back(event);
  }
  return records;
}

std::vector<TEventMsg> X11Input::TakeUnread() { return reader_ ? RecordsOf(reader_->Take()) : std::vector<TEventMsg>{}; }

void X11Input::Report(const std::exception& e) {
  if (onError) onError(e.what());
}

void X11Input::Process() {
  try {
    ProcessControlEvents();
    std::uint64_t n = 0;
    [[maybe_unused]] auto told = read(recordedFd_, &n, sizeof n);
    TakeRecorded(false);
    if (read(timerFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && sink_ != nullptr) sink_->Timer();
    if (read(lingerFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && lingering_)
      StopWatching();  // no sink came: the run is over
  } catch (const std::exception& e) {
    Report(e);
  }
}

void X11Input::CtrlBreakOnOwnWindow() {
  try {
    if (sink_ != nullptr && watch_ == Watch::All) sink_->PersonsCancel();
  } catch (const std::exception& e) {
    Report(e);
  }
}

void X11Input::ProcessControlEvents() {
  while (XPending(control_) > 0) {
    XEvent ev;
    XNextEvent(control_, &ev);
    if (hotkeys_ && hotkeys_->Handle(ev)) continue;
    if (ev.xcookie.type != GenericEvent || ev.xcookie.extension != xiOpcode_ || !XGetEventData(control_, &ev.xcookie))
      continue;
    const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
    const int type = ev.xcookie.evtype;
    try {
      // A master device repeats what its slave devices report: the
      // slave's report is the one that tells where the input came from,
      // and counting both would make every key the playback sent come back
      // once more than it was sent, that time as the person's.
      if (raw->deviceid != raw->sourceid) {
      } else if (type == XI_RawKeyPress || type == XI_RawKeyRelease) {
        const auto keycode = static_cast<unsigned>(raw->detail);
        if (sink_ != nullptr)
          sink_->Key(keycode, VirtualKeyOf(KeysymOf(keycode), ScanCodeOfKeycode(keycode)), type == XI_RawKeyPress,
                     xtestDevices_.count(raw->sourceid) != 0);
      } else if (watchingPointer_) {
        PointerEvent(type, raw);
      }
    } catch (...) {
      XFreeEventData(control_, &ev.xcookie);
      throw;
    }
    XFreeEventData(control_, &ev.xcookie);
  }
}

// Hands off: the buttons (the wheel's are no press), and the moves of the
// person's own devices; XTEST's moves may be the playback's, and XTEST
// reports no more than where they went.
void X11Input::PointerEvent(int type, const void* data) {
  const auto* raw = static_cast<const XIRawEvent*>(data);
  const bool injected = xtestDevices_.count(raw->sourceid) != 0;
  if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
    const int button = raw->detail <= 3 ? raw->detail : raw->detail == 8 ? 4 : raw->detail == 9 ? 5 : 0;
    if (button != 0 && sink_ != nullptr) sink_->Button(button, type == XI_RawButtonPress, injected);
    return;
  }
  if (type != XI_RawMotion || injected) return;
  double value[2] = {0, 0};
  bool has[2] = {false, false};
  const double* values = raw->valuators.values;
  for (int axis = 0; axis < raw->valuators.mask_len * 8; ++axis) {
    if (!XIMaskIsSet(raw->valuators.mask, axis)) continue;
    if (axis < 2) {
      value[axis] = *values;
      has[axis] = true;
    }
    ++values;
  }
  const auto absolute = absoluteDevices_.find(raw->sourceid);
  if (absolute == absoluteDevices_.end()) {
    if (sink_ != nullptr) sink_->PointerMoved(static_cast<int>(value[0]), static_cast<int>(value[1]));
    return;
  }
  // A position on the device: the move from the last one, in pixels.
  AbsoluteAxes& axes = absolute->second;
  const TPoint screen = VirtualScreenSize();
  const int size[2] = {screen.x, screen.y};
  int moved[2] = {0, 0};
  for (int axis = 0; axis < 2; ++axis) {
    if (!has[axis] || axes.max[axis] <= axes.min[axis]) continue;
    if (axes.seen)
      moved[axis] = static_cast<int>((value[axis] - axes.last[axis]) * size[axis] / (axes.max[axis] - axes.min[axis]));
    axes.last[axis] = value[axis];
  }
  const bool first = !axes.seen;
  axes.seen = true;
  if (!first && sink_ != nullptr) sink_->PointerMoved(moved[0], moved[1]);
}

unsigned long X11Input::KeysymOf(unsigned keycode) const {
  return XkbKeycodeToKeysym(control_, static_cast<KeyCode>(keycode), 0, 0);
}

unsigned X11Input::KeycodeOf(unsigned long keysym) const { return XKeysymToKeycode(control_, keysym); }

// The timer is set for the very instant the due tick starts (an absolute
// CLOCK_MONOTONIC deadline, the clock the tick count reads). A relative
// timer would fire late by however far into the current tick it was armed,
// and more if the thread was preempted in between.
void X11Input::ArmTimer(std::int64_t due) {
  itimerspec at{};
  if (due > 0) {
    at.it_value.tv_sec = static_cast<time_t>(due / 1000);
    at.it_value.tv_nsec = static_cast<long>(due % 1000) * 1000000;
  } else {
    at.it_value.tv_nsec = 1;  // long past: at once (0 would disarm)
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &at, nullptr);
}

bool X11Input::ControlHeld() {
  char keys[32];
  XQueryKeymap(control_, keys);
  for (const KeySym sym : {XK_Control_L, XK_Control_R}) {
    const KeyCode code = XKeysymToKeycode(control_, sym);
    if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) return true;
  }
  return false;
}

void X11Input::DisarmTimer() {
  itimerspec off{};
  timerfd_settime(timerFd_, 0, &off, nullptr);
}

TPoint X11Input::VirtualScreenSize() {
  const int screen = DefaultScreen(control_);
  return TPoint{DisplayWidth(control_, screen), DisplayHeight(control_, screen)};
}

void X11Input::SetCursorPos(TPoint position) {
  XWarpPointer(control_, None, DefaultRootWindow(control_), 0, 0, 0, 0, position.x, position.y);
  XFlush(control_);
}

void X11Input::SendActions(const Injection& injection) {
  for (const XTestAction& a : injection.actions) {
    switch (a.kind) {
      case XTestAction::Kind::Key:
        // A press of a hotkey's key would set off its grab: the hotkeys let
        // go of it while it is sent, so it is the macro's, not a hotkey.
        if (a.press && hotkeys_ && hotkeys_->Grabs(a.code)) {
          hotkeys_->ReleasedFor(a.code, [&] { XTestFakeKeyEvent(control_, a.code, True, CurrentTime); });
          break;
        }
        XTestFakeKeyEvent(control_, a.code, a.press ? True : False, CurrentTime);
        break;
      case XTestAction::Kind::Button: XTestFakeButtonEvent(control_, a.code, a.press ? True : False, CurrentTime); break;
      case XTestAction::Kind::Motion: XTestFakeMotionEvent(control_, -1, a.x, a.y, CurrentTime); break;
    }
    if (a.kind == XTestAction::Kind::Motion) continue;
    std::set<unsigned>& down = a.kind == XTestAction::Kind::Key ? keysDown_ : buttonsDown_;
    if (a.press)
      down.insert(a.code);
    else
      down.erase(a.code);
  }
  XFlush(control_);
}

void X11Input::ReleaseSent() {
  for (const unsigned keycode : std::exchange(keysDown_, {})) XTestFakeKeyEvent(control_, keycode, False, CurrentTime);
  for (const unsigned button : std::exchange(buttonsDown_, {})) XTestFakeButtonEvent(control_, button, False, CurrentTime);
  XFlush(control_);
}

void X11Input::TurnOffAutoRepeat(unsigned keycode) {
  if (keycode > 255 || std::find(repeatOff_.begin(), repeatOff_.end(), keycode) != repeatOff_.end()) return;
  XKeyboardState state{};
  XGetKeyboardControl(control_, &state);
  if ((state.auto_repeats[keycode / 8] & (1 << (keycode % 8))) == 0) return;  // off already: nothing to give back
  XKeyboardControl control{};
  control.key = static_cast<int>(keycode);
  control.auto_repeat_mode = AutoRepeatModeOff;
  XChangeKeyboardControl(control_, KBKey | KBAutoRepeatMode, &control);
  repeatOff_.push_back(keycode);
}

void X11Input::RestoreAutoRepeat() {
  if (repeatOff_.empty()) return;
  for (const unsigned keycode : repeatOff_) {
    XKeyboardControl control{};
    control.key = static_cast<int>(keycode);
    control.auto_repeat_mode = AutoRepeatModeOn;
    XChangeKeyboardControl(control_, KBKey | KBAutoRepeatMode, &control);
  }
  repeatOff_.clear();
  XFlush(control_);
}

std::optional<unsigned> X11Input::Send(const TEventMsg& event) {
  Injection injection;
  if (!InjectionOf(event, [&](unsigned long keysym) { return KeycodeOf(keysym); }, injection, wheel_)) return std::nullopt;
  // Before the press: the request is carried out first.
  if (injection.keycode && IsKeyDownMessage(event.message)) TurnOffAutoRepeat(*injection.keycode);
  SendActions(injection);
  return injection.keycode;
}

std::optional<unsigned> X11Input::Release(const TEventMsg& pressed) {
  Injection injection;
  ReleaseOf(pressed, [&](unsigned long keysym) { return KeycodeOf(keysym); }, injection);
  SendActions(injection);
  return injection.keycode;
}

}  // namespace kestrow::x11
