#include "platform/evdev/evdev_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <libinput.h>
#include <libudev.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <poll.h>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "base/errors.h"
#include "base/keys.h"
#include "platform/evdev/compositor_keyboard.h"
#include "platform/linux/evdev_keys.h"

namespace kestrow::evdev {
namespace {


bool TestBit(const unsigned long* bits, unsigned bit) {
  constexpr unsigned kBits = sizeof(unsigned long) * 8;
  return (bits[bit / kBits] >> (bit % kBits)) & 1UL;
}

// Whether a device moves the pointer (a mouse, a touchpad, a trackball, an
// absolute pointer), so that a recording takes it for itself. Touchscreens
// and tablets point directly at the screen and are left alone.
bool IsPointingDevice(int fd) {
  unsigned long rel[(REL_MAX + 64) / 64] = {}, abs[(ABS_MAX + 64) / 64] = {}, key[(KEY_MAX + 64) / 64] = {},
                prop[(INPUT_PROP_MAX + 64) / 64] = {};
  if (ioctl(fd, EVIOCGBIT(EV_REL, sizeof rel), rel) < 0) return false;
  ioctl(fd, EVIOCGBIT(EV_ABS, sizeof abs), abs);
  ioctl(fd, EVIOCGBIT(EV_KEY, sizeof key), key);
  ioctl(fd, EVIOCGPROP(sizeof prop), prop);
  if (TestBit(rel, REL_X) && TestBit(rel, REL_Y)) return true;
  if (TestBit(prop, INPUT_PROP_DIRECT) || TestBit(key, BTN_TOOL_PEN)) return false;
  return TestBit(abs, ABS_X) && TestBit(abs, ABS_Y) && (TestBit(key, BTN_LEFT) || TestBit(key, BTN_TOOL_FINGER));
}

// Whether a press or release changes what the seat holds: the first press
// of a key or button on any device, the last release.
bool SeatChange(bool down, std::uint32_t seatCount) { return down ? seatCount == 1 : seatCount == 0; }

bool IsKestrowName(const char* name) { return std::strncmp(name, kDevicePrefix, std::strlen(kDevicePrefix)) == 0; }

std::int64_t RawMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int OpenRestricted(const char* path, int flags, void* self) {
  return static_cast<EvdevInput*>(self)->OpenDevice(path, flags);
}
void CloseRestricted(int fd, void* self) { static_cast<EvdevInput*>(self)->CloseDevice(fd); }
const libinput_interface kInterface = {OpenRestricted, CloseRestricted};

void QuietLog(libinput*, libinput_log_priority, const char*, va_list) {}

// The event devices of the system.
std::vector<std::string> EventDevices() {
  std::vector<std::string> devices;
  if (DIR* dir = opendir("/dev/input")) {
    while (const dirent* entry = readdir(dir))
      if (std::strncmp(entry->d_name, "event", 5) == 0) devices.push_back(std::string("/dev/input/") + entry->d_name);
    closedir(dir);
  }
  std::sort(devices.begin(), devices.end());
  return devices;
}

std::uint64_t NowUsec() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

// And the compositor's turn to open the devices made; under Wayland also
// its clients' to take the seat's new keyboard or pointer, or the first
// click is lost.
void WaitForCompositor() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  usleep(wayland != nullptr && *wayland != '\0' ? 250000 : 50000);
}

// udev's monitor of the input devices, listening from before a device of
// Kestrow's is made, so that the "add" it hears of that device's node is
// that device's (a node's number is used again, a device's sysfs path
// never): null where no udev runs (a container, a machine without it).
struct UdevMonitor {
  UdevMonitor() {
    if (access("/run/udev/control", F_OK) != 0 || (context = udev_new()) == nullptr) return;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor != nullptr && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) != 0 ||
                               udev_monitor_enable_receiving(monitor) != 0)) {
      udev_monitor_unref(monitor);
      monitor = nullptr;
    }
  }
  ~UdevMonitor() {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    if (context != nullptr) udev_unref(context);
  }
  UdevMonitor(const UdevMonitor&) = delete;
  UdevMonitor& operator=(const UdevMonitor&) = delete;

  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
};

// How long udev may take over a new device: its rules run programs, which
// a busy or emulated machine starts slowly.
constexpr int kUdevLimitMs = 10000;

// The output udev tied a device to (its WL_OUTPUT), or empty.
std::string TiedOutput(udev_device* device) {
  const char* value = udev_device_get_property_value(device, "WL_OUTPUT");
  return value != nullptr ? value : "";
}

// Until udev has taken `device`, made at `madeAt` (its rules applied, and
// the compositor, which takes devices as udev reports them, told of it):
// the output its rules tied it to, or empty. udev's report of the device
// says so at once; its database too, where the report does not reach (a
// container that shares the host's /run/udev), once its record of the node
// is younger than the device (the record of an earlier device of the same
// number goes only when udev has handled that one's removal).
std::string WaitForUdev(UdevMonitor& udev, libevdev_uinput* device, std::uint64_t madeAt) {
  const char* node = libevdev_uinput_get_devnode(device);
  const char* syspath = libevdev_uinput_get_syspath(device);
  struct stat st {};
  if (udev.context == nullptr || node == nullptr || syspath == nullptr || stat(node, &st) != 0) return {};
  const std::string parent = std::string(syspath) + "/";
  const auto ours = [&](udev_device* d) {
    const char* path = udev_device_get_syspath(d);
    return path != nullptr && std::strncmp(path, parent.c_str(), parent.size()) == 0 &&
           udev_device_get_devnum(d) == st.st_rdev;
  };
  const std::uint64_t until = madeAt + kUdevLimitMs * 1000ULL;
  for (std::uint64_t now = NowUsec(); now < until; now = NowUsec()) {
    if (udev.monitor != nullptr) {
      pollfd ready{udev_monitor_get_fd(udev.monitor), POLLIN, 0};
      if (poll(&ready, 1, 20) > 0)
        while (udev_device* added = udev_monitor_receive_device(udev.monitor)) {
          const char* action = udev_device_get_action(added);
          const bool done = action != nullptr && std::strcmp(action, "add") == 0 && ours(added);
          const std::string output = done ? TiedOutput(added) : "";
          udev_device_unref(added);
          if (done) return output;
        }
    } else {
      usleep(5000);
    }
    if (udev_device* recorded = udev_device_new_from_devnum(udev.context, 'c', st.st_rdev)) {
      const bool done = udev_device_get_is_initialized(recorded) > 0 && ours(recorded) &&
                        udev_device_get_usec_since_initialized(recorded) <= NowUsec() - madeAt;
      const std::string output = done ? TiedOutput(recorded) : "";
      udev_device_unref(recorded);
      if (done) return output;
    }
  }
  return {};
}

// A device of Kestrow's as `dev` describes it (freed here), with `phys` as
// its physical path (none: empty), once udev has taken it; nullptr when
// uinput refuses it. `tiedTo` gets the output udev tied it to. libevdev
// does not hand a phys to uinput, and udev reads it when the device
// appears: it is set on the node before the device is made.
libevdev_uinput* CreateDevice(libevdev* dev, const std::string& phys = {}, std::string* tiedTo = nullptr) {
  UdevMonitor udev;
  libevdev_uinput* device = nullptr;
  const int fd = open("/dev/uinput", O_RDWR | O_CLOEXEC);
  int rc = fd >= 0 ? 0 : -errno;
  if (rc == 0 && !phys.empty() && ioctl(fd, UI_SET_PHYS, phys.c_str()) != 0) rc = -errno;
  const std::uint64_t madeAt = NowUsec();
  if (rc == 0) rc = libevdev_uinput_create_from_device(dev, fd, &device);
  libevdev_free(dev);
  if (rc != 0) {
    if (fd >= 0) close(fd);
    errno = -rc;
    return nullptr;
  }
  const std::string output = WaitForUdev(udev, device, madeAt);
  if (tiedTo != nullptr) *tiedTo = output;
  return device;
}

// Ends a device CreateDevice made, and closes its node.
void DestroyDevice(libevdev_uinput* device) {
  if (device == nullptr) return;
  const int fd = libevdev_uinput_get_fd(device);
  libevdev_uinput_destroy(device);
  if (fd >= 0) close(fd);
}

}  // namespace

std::string InstalledUdevRule() {
  // Where udev reads rules: the administrator's, the running system's, the packages'.
  for (const char* folder : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                             "/usr/lib/udev/rules.d", "/lib/udev/rules.d"}) {
    const std::string rule = std::string(folder) + "/" + kUdevRuleName;
    if (access(rule.c_str(), F_OK) == 0) return rule;
  }
  return {};
}

PersonAccess ThisPerson() {
  PersonAccess person;
  person.uid = geteuid();
  const passwd* pw = getpwuid(person.uid);
  person.user = pw != nullptr ? pw->pw_name : "$USER";
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(0, getgroups(0, nullptr))) + 1);
  groups.resize(static_cast<std::size_t>(std::max(0, getgroups(static_cast<int>(groups.size()), groups.data()))));
  person.loginGroups.assign(groups.begin(), groups.end());
  person.loginGroups.push_back(getegid());
  if (pw != nullptr) {
    int count = 64;
    std::vector<gid_t> listed(static_cast<std::size_t>(count));
    if (getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0 && count > 0) {
      listed.resize(static_cast<std::size_t>(count));
      getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count);
    }
    listed.resize(static_cast<std::size_t>(std::max(count, 0)));
    person.listedGroups.assign(listed.begin(), listed.end());
  }
  return person;
}

NodeAccess NodeOf(const std::string& path, int flags) {
  NodeAccess node;
  node.path = path;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    node.exists = false;
    return node;
  }
  node.uid = st.st_uid;
  node.gid = st.st_gid;
  node.mode = st.st_mode & 07777;
  if (const passwd* pw = getpwuid(st.st_uid)) node.owner = pw->pw_name;
  if (const group* gr = getgrgid(st.st_gid)) node.group = gr->gr_name;
  const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  // A node without its driver (uinput's module not loaded) is as good as none.
  if (fd < 0 && (errno == ENODEV || errno == ENXIO)) node.exists = false;
  node.allowed = fd >= 0;
  if (fd >= 0) close(fd);
  return node;
}

std::vector<NodeAccess> InputDeviceNodes() {
  std::vector<NodeAccess> nodes;
  for (const std::string& device : EventDevices()) nodes.push_back(NodeOf(device, O_RDONLY));
  return nodes;
}

std::string PlayAccessProblem() {
  return UinputProblem(NodeOf("/dev/uinput", O_WRONLY), ThisPerson(), !InstalledUdevRule().empty());
}

std::string RecordAccessProblem() {
  if (std::string problem = InputDevicesProblem(InputDeviceNodes(), ThisPerson()); !problem.empty()) return problem;
  return PlayAccessProblem();  // it moves the pointer itself while it records
}

EvdevInput::EvdevInput(TPoint extent) : extent_(extent) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  repeatTimerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  lingerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (epoll_ < 0 || timerFd_ < 0 || repeatTimerFd_ < 0 || lingerFd_ < 0)
    throw Exception(std::string("Kestrow cannot set up its timer: ") + std::strerror(errno));
  for (const int fd : {timerFd_, repeatTimerFd_, lingerFd_}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
  }
  hotkeys_.onChange = [this] { UpdateContext(); };
}

EvdevInput::~EvdevInput() {
  hotkeys_.onChange = nullptr;
  // The program goes away: nothing it pressed stays down.
  try {
    ReleaseSent();
  } catch (const std::exception&) {
  }
  CloseContext();
  DestroyDevices();
  if (timerFd_ >= 0) close(timerFd_);
  if (repeatTimerFd_ >= 0) close(repeatTimerFd_);
  if (lingerFd_ >= 0) close(lingerFd_);
  if (epoll_ >= 0) close(epoll_);
}

void EvdevInput::SetDesktop(TPoint extent, TPoint primaryCentre, const std::vector<TScreenArea>& outputs) {
  extent_ = extent;
  primaryCentre_ = primaryCentre;
  outputs_ = outputs;
}

std::vector<TScreenArea> EvdevInput::Outputs() const {
  if (!outputs_.empty()) return outputs_;
  return {{"", {0, 0}, extent_}};
}

TPoint EvdevInput::Centre() const {
  if (primaryCentre_.x >= 0) return primaryCentre_;
  return {extent_.x / 2, extent_.y / 2};
}

std::string EvdevInput::CannotPlay(const std::vector<TEventMsg>& macro) {
  if (std::string problem = PlayAccessProblem(); !problem.empty()) return problem;
  if ((extent_.x <= 0 || extent_.y <= 0) && UsesPointer(macro))
    return "The macro moves the pointer, and the desktop's size is not known without a display: give it with "
           "--screen WIDTHxHEIGHT.";
  return {};
}

std::string EvdevInput::CannotRecord() {
  if (std::string problem = RecordAccessProblem(); !problem.empty()) return problem;
  if (extent_.x <= 0 || extent_.y <= 0)
    return "Kestrow records pointer positions on the desktop, whose size is not known without a display: give it "
           "with --screen WIDTHxHEIGHT.";
  return {};
}

std::int64_t EvdevInput::Now() { return RawMilliseconds() - paused_; }

// An event of the last pause (the person typing while the devices were
// being made) counts at the pause's end, as if it had waited for it.
std::uint32_t EvdevInput::Ticks(std::uint64_t usec) const {
  const auto raw = static_cast<std::int64_t>(usec / 1000);
  if (raw >= pauseEnd_) return static_cast<std::uint32_t>(raw - paused_);
  if (raw >= pauseStart_) return static_cast<std::uint32_t>(pauseStart_ - pausedBefore_);
  return static_cast<std::uint32_t>(raw - pausedBefore_);
}

// ---- libinput's context and the person's devices

int EvdevInput::OpenDevice(const char* path, int flags) {
  int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -errno;
  char name[256] = "";
  ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
  if (IsKestrowName(name)) {  // Kestrow's own devices are never read
    ++kestrowRefused_;
    close(fd);
    return -ENODEV;
  }
  bool grabbed = false;
  if (grabbing_ && IsPointingDevice(fd)) grabbed = ioctl(fd, EVIOCGRAB, 1) == 0;
  opened_[fd] = grabbed;
  if (grabbed) {
    const char* base = std::strrchr(path, '/');
    grabbedNames_.insert(base != nullptr ? base + 1 : path);
  } else if (!compositorRepeats_) {  // under a compositor, its own repeat is recorded
    OpenRepeats(path, fd);
  }
  return fd;
}

// libinput passes over the kernel's autorepeat of a held key, which a
// recording keeps as the repeated presses Windows and X record: a
// keyboard's events are read a second time, for its repeats alone, on the
// clock of libinput's.
void EvdevInput::OpenRepeats(const char* path, int device) {
  unsigned long types[1] = {};
  if (ioctl(device, EVIOCGBIT(0, sizeof types), types) < 0 || !TestBit(types, EV_REP) || !TestBit(types, EV_KEY)) return;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  int clock = CLOCK_MONOTONIC;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (ioctl(fd, EVIOCSCLOCKID, &clock) != 0 || epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    close(fd);
    return;
  }
  repeats_[device] = fd;
}

void EvdevInput::CloseDevice(int fd) {
  // Closing lets a grab go.
  opened_.erase(fd);
  if (const auto repeat = repeats_.find(fd); repeat != repeats_.end()) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, repeat->second, nullptr);
    close(repeat->second);
    repeats_.erase(repeat);
  }
  close(fd);
}

void EvdevInput::ReadRepeats(std::vector<Input>& inputs) {
  for (const auto& [device, fd] : repeats_) {
    input_event events[64];
    ssize_t got = 0;
    while ((got = read(fd, events, sizeof events)) > 0) {
      for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof(input_event); ++i) {
        const input_event& e = events[i];
        if (e.type != EV_KEY || e.value != 2) continue;
        Input in;
        in.type = LIBINPUT_EVENT_KEYBOARD_KEY;
        in.usec = static_cast<std::uint64_t>(e.input_event_sec) * 1000000 + static_cast<std::uint64_t>(e.input_event_usec);
        in.time = Ticks(in.usec);
        in.code = e.code;
        in.down = in.repeat = true;
        inputs.push_back(in);
      }
    }
  }
}

// Num Lock as the keyboards' lights show it (the desktop sets them).
bool EvdevInput::NumLockOn() const {
  for (const auto& [fd, grabbed] : opened_) {
    unsigned long leds[1] = {};
    if (ioctl(fd, EVIOCGLED(sizeof leds), leds) >= 0 && TestBit(leds, LED_NUML)) return true;
  }
  return false;
}

bool EvdevInput::OpenContext(bool grab) {
  grabbing_ = grab;
  grabbedNames_.clear();
  udev_ = udev_new();
  if (udev_ == nullptr) return false;
  libinput_ = libinput_udev_create_context(&kInterface, this, udev_);
  if (libinput_ == nullptr) {
    udev_unref(udev_);
    udev_ = nullptr;
    return false;
  }
  libinput_log_set_handler(libinput_, QuietLog);
  if (libinput_udev_assign_seat(libinput_, "seat0") != 0) {
    CloseContext();
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = libinput_get_fd(libinput_);
  epoll_ctl(epoll_, EPOLL_CTL_ADD, ev.data.fd, &ev);
  // What the devices reported when they were added is of no use.
  libinput_dispatch(libinput_);
  while (libinput_event* event = libinput_get_event(libinput_)) libinput_event_destroy(event);
  return true;
}

void EvdevInput::CloseContext() {
  if (libinput_ != nullptr) {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, libinput_get_fd(libinput_), nullptr);
    libinput_unref(libinput_);  // closes the devices: the grabs go
    libinput_ = nullptr;
  }
  if (udev_ != nullptr) udev_unref(udev_);
  udev_ = nullptr;
  grabbing_ = false;
  grabbedNames_.clear();
  held_.clear();
  compositorRepeat_.Clear();
  lastAbsolute_ = false;
}

// The keyboards are read while a run watches them or a hotkey waits; the
// pointing devices are held only while recording.
void EvdevInput::UpdateContext() {
  const bool wanted = capture_ != Capture::None || hotkeys_.Any();
  const bool grab = capture_ == Capture::All;
  if (!wanted) {
    CloseContext();
    return;
  }
  if (libinput_ != nullptr && grab == grabbing_) return;
  CloseContext();
  OpenContext(grab);
}

// ---- Kestrow's own devices

bool EvdevInput::CreateDevices() {
  const std::size_t before = (keyboard_ != nullptr) + pointers_.size();
  if (keyboard_ == nullptr) {
    libevdev* dev = libevdev_new();
    libevdev_set_name(dev, kKeyboardName);
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_enable_event_type(dev, EV_KEY);
    for (unsigned code : KeyboardKeys()) libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    keyboard_ = CreateDevice(dev);
    if (keyboard_ == nullptr) return false;
  }
  const bool pointers = CreatePointers();
  if ((keyboard_ != nullptr) + pointers_.size() > before) WaitForCompositor();
  return pointers;
}

libevdev_uinput* EvdevInput::MakePointer(const std::string& name, const std::string& output, TPoint size,
                                         std::string* tiedTo) {
  libevdev* dev = libevdev_new();
  libevdev_set_name(dev, name.c_str());
  libevdev_set_id_bustype(dev, BUS_VIRTUAL);
  libevdev_enable_property(dev, INPUT_PROP_POINTER);
  libevdev_enable_event_type(dev, EV_KEY);
  for (int button = 1; button <= 5; ++button) libevdev_enable_event_code(dev, EV_KEY, ButtonCodeOf(button), nullptr);
  libevdev_enable_event_type(dev, EV_ABS);
  input_absinfo x{}, y{};
  x.maximum = std::max(size.x - 1, 1);
  y.maximum = std::max(size.y - 1, 1);
  libevdev_enable_event_code(dev, EV_ABS, ABS_X, &x);
  libevdev_enable_event_code(dev, EV_ABS, ABS_Y, &y);
  libevdev_enable_event_type(dev, EV_REL);
  for (unsigned code : {REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
    libevdev_enable_event_code(dev, EV_REL, code, nullptr);
  return CreateDevice(dev, output, tiedTo);  // the phys, which the udev rule makes its WL_OUTPUT
}

// A compositor maps an absolute pointer to the output udev ties it to
// (WL_OUTPUT: weston, and the wlroots family), else weston to one output
// and the wlroots family to the whole desktop. On several outputs Kestrow
// has one pointer for each, which its udev rule ties there (from the
// pointer's phys); where the rule does not tie them (not installed), one
// pointer over the whole desktop, as on one output.
bool EvdevInput::CreatePointers() {
  if (!pointers_.empty() || extent_.x <= 0 || extent_.y <= 0) return true;
  const bool tieable = outputs_.size() > 1 && std::all_of(outputs_.begin(), outputs_.end(), [](const TScreenArea& o) {
                         return TieableOutputName(o.name) && o.size.x > 0 && o.size.y > 0;
                       });
  if (tieable && !InstalledUdevRule().empty()) {
    bool tied = true;
    for (const TScreenArea& output : outputs_) {
      std::string tiedTo;
      libevdev_uinput* device =
          MakePointer(std::string(kPointerName) + " " + output.name, output.name, output.size, &tiedTo);
      if (device == nullptr) break;
      pointers_.push_back({device, output, {}});
      if (!(tied = tiedTo == output.name)) break;
    }
    if (tied && pointers_.size() == outputs_.size()) return true;
    for (PointerDevice& p : pointers_) DestroyDevice(p.device);
    pointers_.clear();
  }
  libevdev_uinput* device = MakePointer(kPointerName, "", extent_);
  if (device == nullptr) return false;
  pointers_.push_back({device, {"", {0, 0}, extent_}, {}});
  return true;
}

std::size_t EvdevInput::PointerAt(TPoint at) const {
  std::vector<TScreenArea> areas;
  for (const PointerDevice& p : pointers_) areas.push_back(p.area);
  return OutputAt(areas, at);
}

std::size_t EvdevInput::PointerHolding(unsigned button) const {
  for (std::size_t i = 0; i < pointers_.size(); ++i)
    if (pointers_[i].buttons.count(button) != 0) return i;
  return pointerAt_;
}

void EvdevInput::PointerFrame(TPoint at, const std::vector<InputEvent>& then) {
  if (pointers_.empty()) {
    Write(nullptr, {{EV_SYN, SYN_REPORT, 0}});  // says why nothing can point
    return;
  }
  pointerAt_ = PointerAt(at);
  PointerDevice& p = pointers_[pointerAt_];
  const TPoint on = OnOutput(p.area, at);
  std::vector<InputEvent> frame{{EV_ABS, ABS_X, on.x - p.area.origin.x},
                                {EV_ABS, ABS_Y, on.y - p.area.origin.y},
                                {EV_SYN, SYN_REPORT, 0}};
  // A button goes down through this pointer; one let go of goes up
  // through the pointer that pressed it (a drag from one output to another).
  std::vector<InputEvent> elsewhere;
  for (const InputEvent& e : then) {
    if (e.type == EV_KEY && e.value == 0 && PointerHolding(e.code) != pointerAt_) {
      elsewhere.push_back(e);
      continue;
    }
    if (e.type == EV_KEY) {
      if (e.value != 0)
        p.buttons.insert(e.code);
      else
        p.buttons.erase(e.code);
    }
    frame.push_back(e);
  }
  Write(p.device, frame);
  PointerButtons(elsewhere);
}

void EvdevInput::PointerButtons(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) {
    if (e.type != EV_KEY) continue;
    if (pointers_.empty()) {
      Write(nullptr, {e});
      return;
    }
    const std::size_t i = e.value == 0 ? PointerHolding(e.code) : pointerAt_;
    if (e.value != 0)
      pointers_[i].buttons.insert(e.code);
    else
      pointers_[i].buttons.erase(e.code);
    Write(pointers_[i].device, {e, {EV_SYN, SYN_REPORT, 0}});
  }
}

void EvdevInput::ReleaseSent() {
  if (keyboard_ != nullptr) {
    std::vector<InputEvent> up;
    for (const unsigned key : playedDown_) up.push_back({EV_KEY, static_cast<std::uint16_t>(key), 0});
    if (!up.empty()) {
      up.push_back({EV_SYN, SYN_REPORT, 0});
      Write(keyboard_, up);
    }
  }
  playedDown_.clear();
  for (PointerDevice& p : pointers_) {
    std::vector<InputEvent> up;
    for (const unsigned button : p.buttons) up.push_back({EV_KEY, static_cast<std::uint16_t>(button), 0});
    p.buttons.clear();
    if (up.empty()) continue;
    up.push_back({EV_SYN, SYN_REPORT, 0});
    Write(p.device, up);
  }
}

void EvdevInput::DestroyDevices() {
  // A device's events still unread when it goes are lost to its readers:
  // the last ones (the releases at a playback's end) get a moment.
  if (keyboard_ != nullptr || !pointers_.empty()) {
    const std::int64_t quiet = RawMilliseconds() - lastWrite_;
    if (quiet >= 0 && quiet < kLastReadTime) usleep(static_cast<useconds_t>((kLastReadTime - quiet) * 1000));
  }
  DestroyDevice(keyboard_);
  for (PointerDevice& p : pointers_) DestroyDevice(p.device);
  keyboard_ = nullptr;
  pointers_.clear();
  pointerAt_ = 0;
  playedDown_.clear();
  guardKey_.reset();
}

void EvdevInput::Write(libevdev_uinput* device, const std::vector<InputEvent>& events) {
  if (events.empty()) return;
  if (device == nullptr) {
    if (keyboard_ == nullptr) {
      const std::string problem = PlayAccessProblem();
      throw Exception(problem.empty() ? "Kestrow's virtual devices could not be made." : problem);
    }
    throw Exception("The macro moves the pointer, and the desktop's size is not known: give it with --screen WIDTHxHEIGHT.");
  }
  // One write for the whole frame: the kernel takes it at once, stamped
  // alike, and a playback spends one call on it.
  std::vector<input_event> frame(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    frame[i].type = events[i].type;
    frame[i].code = events[i].code;
    frame[i].value = events[i].value;
  }
  const auto bytes = static_cast<ssize_t>(frame.size() * sizeof(input_event));
  if (write(libevdev_uinput_get_fd(device), frame.data(), static_cast<std::size_t>(bytes)) != bytes)
    throw Exception(std::string("Kestrow's virtual devices refused input: ") + std::strerror(errno));
  lastWrite_ = RawMilliseconds();
}

void EvdevInput::PlacePointer(TPoint at) {
  const std::vector<TScreenArea> outputs = Outputs();
  const TPoint on = OnOutput(outputs[OutputAt(outputs, at)], at);
  x_ = on.x;
  y_ = on.y;
  if (pointers_.empty()) return;
  PointerFrame(on, {});
}

void EvdevInput::SetCursorPos(TPoint position) { PlacePointer(position); }

// ---- IInputPort

bool EvdevInput::Observe(IInputSink* sink, Watch what) {
  if (what == Watch::None) {
    if (sink != sink_) return true;  // another's watch goes on
    sink_ = nullptr;
    // A recording's grab of the person's devices goes at once.
    if (capture_ == Capture::All) return SetCapture(Capture::None);
    // The rest is kept until the loop's next turn (Process).
    lingering_ = true;
    itimerspec at{};
    at.it_value.tv_nsec = 1;
    timerfd_settime(lingerFd_, 0, &at, nullptr);
    return true;
  }
  lingering_ = false;
  // The same watch for the next sink of a run (or a pause's): the devices
  // stay as they are, and so does the clock.
  if (what != capture_ && !SetCapture(what)) return false;
  sink_ = sink;
  return true;
}

// The time spent here, making the devices, waiting for the desktop to take
// them and opening the person's, is not counted by the program's clock: a
// playback that starts here plays its first events when they are due, not
// in a burst once the wait is over.
bool EvdevInput::SetCapture(Capture what) {
  const std::int64_t started = RawMilliseconds();
  const int before = (keyboard_ != nullptr) + static_cast<int>(pointers_.size()), refused = kestrowRefused_;
  if (what != Capture::None && capture_ == Capture::None) LearnCompositorRepeat();
  const bool done = ChangeCapture(what);
  // A playback's first keyboard may be its own: the compositor's seat has
  // one now.
  if (done && what != Capture::None && !compositorRepeats_ && keyboard_ != nullptr) LearnCompositorRepeat();
  // libinput hears of Kestrow's new devices now (and leaves them), not at
  // the playback's first event.
  const int made = (keyboard_ != nullptr) + static_cast<int>(pointers_.size()) - before;
  for (int i = 0; libinput_ != nullptr && i < 100; ++i) {
    libinput_dispatch(libinput_);
    if (kestrowRefused_ - refused >= made) break;
    pollfd ready{libinput_get_fd(libinput_), POLLIN, 0};
    poll(&ready, 1, 5);
  }
  pausedBefore_ = paused_;
  pauseStart_ = started;
  pauseEnd_ = RawMilliseconds();
  paused_ += pauseEnd_ - started;
  firstEventDue_ = made > 0 && (what == Capture::Keys || what == Capture::KeysAndPointer);
  return done;
}

bool EvdevInput::ChangeCapture(Capture what) {
  if (what == Capture::None) {
    capture_ = what;
    wheel_ = {};
    DestroyDevices();
    UpdateContext();
    return true;
  }
  const Capture before = capture_;
  // A recording opens the person's devices before it makes its own (which
  // under Wayland takes half a second): what the person does meanwhile is
  // read then and recorded at the recording's start, not lost.
  if (what == Capture::All) {
    capture_ = what;
    UpdateContext();
    if (libinput_ == nullptr) {
      capture_ = before;
      UpdateContext();
      if (capture_ == Capture::None) DestroyDevices();
      if (onError)
        onError(RecordAccessProblem().empty() ? "Kestrow cannot read the input devices." : RecordAccessProblem());
      return false;
    }
  }
  const bool devices = CreateDevices();
  if (what == Capture::All && (!devices || pointers_.empty())) {
    if (onError) onError(CannotRecord().empty() ? "Kestrow's virtual devices could not be made." : CannotRecord());
    capture_ = before;
    UpdateContext();
    if (capture_ == Capture::None) DestroyDevices();
    return false;
  }
  capture_ = what;
  UpdateContext();
  // A recording starts with the pointer at a known place.
  if (what == Capture::All && before != Capture::All) PlacePointer(Centre());
  return true;
}

std::optional<unsigned> EvdevInput::Send(const TEventMsg& event) {
  if (firstEventDue_) {
    // The playback's first event goes now. What ran since its devices were
    // made (the loop's first turn, the first run of the playback's code,
    // which an emulated machine reading the program over its share takes
    // milliseconds for) is not counted either: the next events keep their
    // distance from this one.
    firstEventDue_ = false;
    const std::int64_t now = RawMilliseconds();
    if (now > pauseEnd_) {
      paused_ += now - pauseEnd_;
      pauseEnd_ = now;
    }
  }
  Playing playing;
  if (!PlayingOf(event, extent_, wheel_, playing)) return std::nullopt;
  Write(keyboard_, playing.keyboard);
  if (playing.key && !playing.keyboard.empty()) {
    const unsigned key = *playing.key;
    if (playing.keyboard.front().value != 0) {
      playedDown_.insert(key);
      // The compositor's programs repeat a key held past its delay on
      // their own: a playback keeps that out (as it keeps the X server's
      // autorepeat out), letting go of the key before then; what the
      // macro repeats it plays as presses of their own.
      if (compositorRepeat_.Repeat().Repeats(key)) {
        guardKey_ = key;
        guardDue_ = RawMilliseconds() + std::max(compositorRepeat_.Repeat().delayMs / 2, 1);
        ArmRepeatTimer();
      }
    } else {
      playedDown_.erase(key);
      if (guardKey_ == key) guardKey_.reset();
    }
  }
  if (playing.pointer.size() >= 3) {  // its move first, then its button or wheel
    const TPoint at{playing.pointer[0].value, playing.pointer[1].value};
    PointerFrame(at, {playing.pointer.begin() + 3, playing.pointer.end()});
    x_ = at.x;
    y_ = at.y;
  }
  return playing.key;
}

std::optional<unsigned> EvdevInput::Release(const TEventMsg& pressed) {
  Playing playing;
  if (!ReleaseOf(pressed, playing)) return std::nullopt;
  if (keyboard_ != nullptr) Write(keyboard_, playing.keyboard);
  if (playing.key) {
    playedDown_.erase(*playing.key);
    if (guardKey_ == playing.key) guardKey_.reset();
  }
  if (!pointers_.empty()) PointerButtons(playing.pointer);
  return playing.key;
}

void EvdevInput::ArmTimer(std::int64_t due) {
  itimerspec at{};
  if (due > 0) {
    due += paused_;
    at.it_value.tv_sec = static_cast<time_t>(due / 1000);
    at.it_value.tv_nsec = static_cast<long>(due % 1000) * 1000000;
  } else {
    at.it_value.tv_nsec = 1;  // long past: at once (0 would disarm)
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &at, nullptr);
}

void EvdevInput::DisarmTimer() {
  itimerspec off{};
  timerfd_settime(timerFd_, 0, &off, nullptr);
}

void EvdevInput::Beep(unsigned) {
  if (isatty(STDERR_FILENO)) [[maybe_unused]] auto written = write(STDERR_FILENO, "\a", 1);
}

bool EvdevInput::ControlHeld() {
  for (const auto& [fd, grabbed] : opened_) {
    unsigned long keys[(KEY_MAX + 64) / 64] = {};
    if (ioctl(fd, EVIOCGKEY(sizeof keys), keys) < 0) continue;
    if (TestBit(keys, KEY_LEFTCTRL) || TestBit(keys, KEY_RIGHTCTRL)) return true;
  }
  return false;
}

void EvdevInput::CtrlBreakOnOwnWindow() {
  try {
    if (sink_ != nullptr && capture_ == Capture::All) sink_->PersonsCancel();
  } catch (const std::exception& e) {
    Report(e);
  }
}

// ---- The person's input

void EvdevInput::Process() {
  try {
    // What is ready, in one call: the person's input first (a Ctrl+Break
    // comes before the events it cancels), then the playback's timer.
    epoll_event ready[8];
    const int count = epoll_wait(epoll_, ready, 8, 0);
    bool input = false, timer = false, repeat = false, linger = false;
    for (int i = 0; i < count; ++i) {
      const int fd = ready[i].data.fd;
      input = input || (fd != timerFd_ && fd != repeatTimerFd_ && fd != lingerFd_);
      timer = timer || fd == timerFd_;
      repeat = repeat || fd == repeatTimerFd_;
      linger = linger || fd == lingerFd_;
    }
    if (input) ReadInput();
    std::uint64_t n = 0;
    if (repeat && read(repeatTimerFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n)) RepeatTimer();
    if (timer && read(timerFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && sink_ != nullptr) sink_->Timer();
    if (linger && read(lingerFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && lingering_) {
      lingering_ = false;  // no sink came: what it observed goes
      SetCapture(Capture::None);
    }
  } catch (const std::exception& e) {
    Report(e);
  }
}

void EvdevInput::Report(const std::exception& e) {
  if (onError) onError(e.what());
}

// The events are taken out of libinput first and handled afterwards: the
// engine may end the recording on one of them (the capacity stop), which
// closes the context they came from.
void EvdevInput::ReadInput() {
  if (libinput_ == nullptr) return;
  // The repeats first: libinput then has every event before them too.
  std::vector<Input> inputs;
  ReadRepeats(inputs);
  const std::size_t repeats = inputs.size();
  if (libinput_dispatch(libinput_) != 0) return;
  while (libinput_event* event = libinput_get_event(libinput_)) {
    Input in;
    in.type = libinput_event_get_type(event);
    libinput_device* device = libinput_event_get_device(event);
    in.grabbed = grabbedNames_.count(libinput_device_get_sysname(device)) != 0;
    bool keep = true;
    switch (libinput_event_get_type(event)) {
      case LIBINPUT_EVENT_KEYBOARD_KEY: {
        libinput_event_keyboard* k = libinput_event_get_keyboard_event(event);
        in.usec = libinput_event_keyboard_get_time_usec(k);
        in.code = libinput_event_keyboard_get_key(k);
        in.down = libinput_event_keyboard_get_key_state(k) == LIBINPUT_KEY_STATE_PRESSED;
        in.seatCount = libinput_event_keyboard_get_seat_key_count(k);
        break;
      }
      case LIBINPUT_EVENT_POINTER_MOTION: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(event);
        in.usec = libinput_event_pointer_get_time_usec(p);
        in.dx = libinput_event_pointer_get_dx(p);
        in.dy = libinput_event_pointer_get_dy(p);
        break;
      }
      case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(event);
        in.usec = libinput_event_pointer_get_time_usec(p);
        in.dx = libinput_event_pointer_get_absolute_x_transformed(p, static_cast<std::uint32_t>(std::max(extent_.x, 1)));
        in.dy = libinput_event_pointer_get_absolute_y_transformed(p, static_cast<std::uint32_t>(std::max(extent_.y, 1)));
        break;
      }
      case LIBINPUT_EVENT_POINTER_BUTTON: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(event);
        in.usec = libinput_event_pointer_get_time_usec(p);
        in.code = libinput_event_pointer_get_button(p);
        in.down = libinput_event_pointer_get_button_state(p) == LIBINPUT_BUTTON_STATE_PRESSED;
        in.seatCount = libinput_event_pointer_get_seat_button_count(p);
        break;
      }
      case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL:
      case LIBINPUT_EVENT_POINTER_SCROLL_FINGER:
      case LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS: {
        libinput_event_pointer* p = libinput_event_get_pointer_event(event);
        in.usec = libinput_event_pointer_get_time_usec(p);
        const bool wheel = in.type == LIBINPUT_EVENT_POINTER_SCROLL_WHEEL;
        // A wheel's steps in 120ths of a notch; a finger's scroll in
        // pixels, a notch about every 15 of them. libinput's vertical axis
        // points down, Windows' up.
        auto distance = [&](libinput_pointer_axis axis) {
          const double value = wheel ? libinput_event_pointer_get_scroll_value_v120(p, axis)
                                     : libinput_event_pointer_get_scroll_value(p, axis) * 8;
          return static_cast<std::int32_t>(std::lround(value));
        };
        if (libinput_event_pointer_has_axis(p, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL)) {
          in.vDistance = -distance(LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL);
          in.vertical = in.vDistance != 0;
        }
        if (libinput_event_pointer_has_axis(p, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL)) {
          in.hDistance = distance(LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL);
          in.horizontal = in.hDistance != 0;
        }
        break;
      }
      default:
        keep = false;
    }
    libinput_event_destroy(event);
    if (!keep) continue;
    in.time = Ticks(in.usec);
    inputs.push_back(in);
  }
  if (repeats != 0)
    std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.usec < b.usec; });
  for (const Input& in : inputs) {
    try {
      // The compositor's repeats of the key held come before what follows
      // them.
      TypeRepeatsBefore(in.usec);
      Handle(in);
    } catch (const std::exception& e) {
      Report(e);
    }
  }
  ArmRepeatTimer();
}

void EvdevInput::TypeRepeatsBefore(std::uint64_t usec) {
  for (const auto& [code, due] : compositorRepeat_.Before(usec)) {
    Input in;
    in.type = LIBINPUT_EVENT_KEYBOARD_KEY;
    in.usec = due;
    in.time = Ticks(due);
    in.code = code;
    in.down = in.repeat = true;
    Handle(in);
  }
}

// The compositor's repeat, read from its seat's keyboard, and whether the
// kernel's autorepeat is read instead (without a compositor).
void EvdevInput::LearnCompositorRepeat() {
  const std::optional<KeyRepeat> repeat = CompositorKeyRepeat();
  const bool before = compositorRepeats_;
  compositorRepeats_ = repeat.has_value();
  compositorRepeat_.Set(repeat.value_or(KeyRepeat{}));
  guardKey_.reset();
  // The person's keyboards are read anew, with the kernel's repeats or without.
  if (before != compositorRepeats_ && libinput_ != nullptr) CloseContext();
}

void EvdevInput::ArmRepeatTimer() {
  std::optional<std::uint64_t> due = compositorRepeat_.Next();
  if (guardKey_) {
    const auto guard = static_cast<std::uint64_t>(guardDue_) * 1000;
    due = due ? std::min(*due, guard) : guard;
  }
  itimerspec at{};
  if (due) {
    at.it_value.tv_sec = static_cast<time_t>(*due / 1000000);
    at.it_value.tv_nsec = static_cast<long>(*due % 1000000) * 1000;
    if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0) at.it_value.tv_nsec = 1;
  }
  timerfd_settime(repeatTimerFd_, TFD_TIMER_ABSTIME, &at, nullptr);
}

void EvdevInput::RepeatTimer() {
  // What the person did up to now first: a key let go of before a repeat
  // was due ends it.
  ReadInput();
  TypeRepeatsBefore(NowUsec() + 1);
  if (guardKey_ && RawMilliseconds() >= guardDue_) {
    const unsigned key = *guardKey_;
    guardKey_.reset();
    if (keyboard_ != nullptr && playedDown_.erase(key) != 0)
      Write(keyboard_, {{EV_KEY, static_cast<std::uint16_t>(key), 0}, {EV_SYN, SYN_REPORT, 0}});
  }
  ArmRepeatTimer();
}

void EvdevInput::Handle(const Input& in) {
  if (in.type == LIBINPUT_EVENT_KEYBOARD_KEY)
    Key(in);
  else
    Pointer(in);
}

// The seat's keys, as a compositor counts them: a key is down while any of
// the person's keyboards holds it, so only the first press and the last
// release count.
void EvdevInput::Key(const Input& in) {
  if (in.repeat) {
    if (held_.count(in.code) == 0) return;  // let go of on another keyboard meanwhile
  } else if (!SeatChange(in.down, in.seatCount)) {
    return;
  }
  if (in.down)
    held_.insert(in.code);
  else
    held_.erase(in.code);
  if (!in.repeat && capture_ == Capture::All) {
    if (in.down)
      compositorRepeat_.Press(in.code, in.usec);
    else
      compositorRepeat_.Release(in.code);
  }
  // A device held for the recording that also has keys: they go on.
  if (in.grabbed && keyboard_ != nullptr)
    Write(keyboard_, {{EV_KEY, static_cast<std::uint16_t>(in.code), in.down ? 1 : 0}, {EV_SYN, SYN_REPORT, 0}});
  const std::optional<posix::ScanCode> scan = posix::ScanCodeOfEvdev(in.code);
  const bool keypad = scan && !scan->extended && scan->code >= 0x47 && scan->code <= 0x53;
  const Modifiers mods{held_.count(KEY_LEFTCTRL) + held_.count(KEY_RIGHTCTRL) != 0,
                       held_.count(KEY_LEFTALT) + held_.count(KEY_RIGHTALT) != 0, keypad && NumLockOn()};
  if (in.repeat) {  // a repeat is no new press of a chord nor of Ctrl+Break
    if (capture_ != Capture::All || sink_ == nullptr) return;
    if (const std::optional<TEventMsg> record = KeyRecordOf(in.code, true, mods, in.time)) sink_->Captured(*record);
    return;
  }
  hotkeys_.Key(in.code, in.down, held_);
  if (capture_ == Capture::None) return;
  const std::optional<TEventMsg> record = KeyRecordOf(in.code, in.down, mods, in.time);
  if (sink_ != nullptr) sink_->Key(in.code, scan ? posix::UsVirtualKeyOf(*scan) : 0, in.down, false);
  if (capture_ == Capture::All && sink_ != nullptr && record) sink_->Captured(*record);
}

void EvdevInput::Pointer(const Input& in) {
  const bool recording = capture_ == Capture::All && sink_ != nullptr;
  const TPoint before{static_cast<int>(std::lround(x_)), static_cast<int>(std::lround(y_))};
  switch (in.type) {
    case LIBINPUT_EVENT_POINTER_MOTION:
    case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE: {
      const bool absolute = in.type == LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE;
      if (capture_ == Capture::KeysAndPointer) {
        double dx = in.dx, dy = in.dy;
        if (absolute) {
          dx = lastAbsolute_ ? in.dx - lastX_ : 0;
          dy = lastAbsolute_ ? in.dy - lastY_ : 0;
          lastAbsolute_ = true;
          lastX_ = in.dx;
          lastY_ = in.dy;
        }
        if ((dx != 0 || dy != 0) && sink_ != nullptr)
          sink_->PointerMoved(static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy)));
        return;
      }
      if (!recording || !in.grabbed) return;  // a pointer the desktop moves itself
      const double x = absolute ? in.dx : x_ + in.dx, y = absolute ? in.dy : y_ + in.dy;
      // Kept on the outputs, as the compositor keeps its pointer: past an
      // edge, or in a gap between outputs, on the nearest one.
      const std::vector<TScreenArea> outputs = Outputs();
      const TScreenArea& on = outputs[OutputAt(outputs, {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))})];
      x_ = std::clamp(x, static_cast<double>(on.origin.x), static_cast<double>(on.origin.x + std::max(on.size.x - 1, 0)));
      y_ = std::clamp(y, static_cast<double>(on.origin.y), static_cast<double>(on.origin.y + std::max(on.size.y - 1, 0)));
      const TPoint at{static_cast<int>(std::lround(x_)), static_cast<int>(std::lround(y_))};
      if (at == before) return;
      PointerFrame(at, {});
      sink_->Captured(MoveRecord(at, in.time));
      return;
    }
    case LIBINPUT_EVENT_POINTER_BUTTON: {
      if (!SeatChange(in.down, in.seatCount)) return;  // held on another device as well
      if (capture_ == Capture::KeysAndPointer) {
        if (const int button = ButtonOfCode(in.code); button != 0 && sink_ != nullptr) sink_->Button(button, in.down, false);
        return;
      }
      if (!recording) return;
      if (in.grabbed) PointerButtons({{EV_KEY, static_cast<std::uint16_t>(in.code), in.down ? 1 : 0}});
      if (const std::optional<TEventMsg> record = ButtonRecord(in.code, in.down, before, in.time)) sink_->Captured(*record);
      return;
    }
    default: {  // the wheels
      if (!recording) return;
      if (in.grabbed) {
        for (const bool horizontal : {false, true}) {
          if (!(horizontal ? in.horizontal : in.vertical)) continue;
          Playing playing;
          PlayingOf(WheelRecord(horizontal, horizontal ? in.hDistance : in.vDistance, before, in.time), extent_, wheel_,
                    playing);
          playing.pointer.erase(playing.pointer.begin(), playing.pointer.begin() + 3);  // no move
          if (!pointers_.empty()) Write(pointers_[pointerAt_].device, playing.pointer);
        }
      }
      if (in.vertical) sink_->Captured(WheelRecord(false, in.vDistance, before, in.time));
      if (in.horizontal && sink_ != nullptr) sink_->Captured(WheelRecord(true, in.hDistance, before, in.time));
      return;
    }
  }
}

}  // namespace kestrow::evdev
