// The kernel-input backend's harness for the backends' common scenarios,
// run as root in the virtual machine (tests/vm), where /dev/uinput is: the
// Linux composition root with the evdev input system on a 1024x768
// desktop; the person is a uinput keyboard and an absolute pointer of its
// own (so its positions are exact); another reader watches what Kestrow's
// own devices and the person's keyboard send, as a compositor would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/evdev/evdev_input.h"
#include "platform/evdev/input_translation.h"
#include "platform/linux/evdev_keys.h"
#include "platform/linux/linux_app.h"
#include "tests/backend_contract.h"

namespace kestrow::contract {
namespace {

// Stands in for the person with two uinput devices, runs Kestrow's input in this process, and
// reads the results back from the device nodes. MakeBackendHarness builds the harness and Start
// makes the person's devices; the Person methods write kernel events, and Pump lets the app's
// input handle them on the calling thread. Meanwhile the Observer's thread turns what the watched
// devices send into words, held keys and a pointer position. TakeSeen, Pointer and Held fetch
// these under the Observer's mutex, after a short sleep that lets its thread catch up.
constexpr TPoint kScreen{1024, 768};

// A uinput device, once udev has given it its properties (libinput takes
// no device before).
libevdev_uinput* MakeDevice(libevdev* dev) {
  libevdev_uinput* ui = nullptr;
  if (libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &ui) != 0) ui = nullptr;
  libevdev_free(dev);
  struct stat st {};
  const char* node = ui != nullptr ? libevdev_uinput_get_devnode(ui) : nullptr;
  if (node != nullptr && stat(node, &st) == 0) {
    char data[64];
    std::snprintf(data, sizeof data, "/run/udev/data/c%u:%u", major(st.st_rdev), minor(st.st_rdev));
    for (int i = 0; i < 1500 && access(data, F_OK) != 0; ++i) usleep(2000);
  }
  return ui;
}

// Reads the devices a compositor would: Kestrow's and the person's keyboard.
// Another program: it reads on a thread of its own, as a compositor would
// in its own process.
class Observer {
 public:
  // The watch is set before the first scan, so a node created between the two still gives a
  // notification. The thread starts last, so that first scan has no other thread to lock out.
  Observer() {
    notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(notify_, "/dev/input", IN_CREATE | IN_ATTRIB);
    Scan();
    thread_ = std::thread([this] {
      while (!stop_) {
        std::vector<pollfd> fds{{notify_, POLLIN, 0}};
        // Once the thread runs, it alone changes devices_, so the list can be built here without
        // the mutex.
        for (int fd : Fds()) fds.push_back({fd, POLLIN, 0});
        // The 2 ms limit lets the loop notice stop_ and rescan even when no device sends. The
        // result is not needed, since the reads below do not block.
        poll(fds.data(), fds.size(), 2);
        std::lock_guard<std::mutex> lock(mutex);
        Scan();
        Read();
      }
    });
  }
  ~Observer() {
    stop_ = true;
    // The thread polls and reads these descriptors, so it must have ended before they are closed.
    thread_.join();
    for (auto& [fd, d] : devices_) close(fd);
    close(notify_);
  }
  std::mutex mutex;  // over everything below
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  int NotifyFd() const { return notify_; }
  std::vector<int> Fds() const {
    std::vector<int> fds;
    for (auto& [fd, d] : devices_) fds.push_back(fd);
    return fds;
  }

  void Scan() {
    char buffer[4096];
    // The notifications serve to wake poll; their content is dropped, because the loop below tries
    // the nodes itself. Left unread, they would make poll return at once every time.
    while (read(notify_, buffer, sizeof buffer) > 0) {
    }
    for (int n = 0; n < 64; ++n) {
      const std::string path = "/dev/input/event" + std::to_string(n);
      if (paths_.count(path) != 0) continue;
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      // A node that is absent or cannot be opened yet is not noted in paths_, so the next scan
      // tries it again.
      if (fd < 0) continue;
      char name[256] = "";
      ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
      // The person's tablet matches neither name, so the wheel notches and positions noted come
      // from Kestrow's devices, not from PersonMove or PersonWheel.
      if (std::strncmp(name, "Kestrow", 7) != 0 && std::strcmp(name, "Test person keyboard") != 0) {
        close(fd);
        continue;
      }
      devices_[fd] = {name, path};
      paths_.insert(path);
    }
  }

  // Each device's events in the order the kernel stamped them, all
  // devices' taken together.
  void Read() {
    std::vector<std::pair<std::int64_t, std::pair<std::string, input_event>>> batch;
    for (auto it = devices_.begin(); it != devices_.end();) {
      bool gone = false;
      for (;;) {
        input_event ev[64];
        const ssize_t n = read(it->first, ev, sizeof ev);
        // EAGAIN means this device is drained for now. Another error or an end of file is taken as
        // the device having gone.
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) {
          gone = true;
          break;
        }
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i)
          batch.push_back({static_cast<std::int64_t>(ev[i].input_event_sec) * 1000000 + ev[i].input_event_usec,
                           {it->second.name, ev[i]}});
      }
      if (gone) {  // what it had down stays noted as held
        // Forgetting the path lets a later device that gets the same node be opened by Scan.
        paths_.erase(it->second.path);
        close(it->first);
        it = devices_.erase(it);
        continue;
      }
      ++it;
    }
    // Events of one report can carry the same stamp; the stable sort keeps them in the order they
    // were read.
    std::stable_sort(batch.begin(), batch.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [time, event] : batch) Note(event.first, event.second);
    // Where the kernel dropped events (a reader too slow for a burst), the
    // keys are read as they are now, as libinput does.
    for (auto& [fd, device] : devices_) {
      const bool dropped = std::any_of(batch.begin(), batch.end(), [&](const auto& b) {
        return b.second.first == device.name && b.second.second.type == EV_SYN && b.second.second.code == SYN_DROPPED;
      });
      // One bit for each code, in 64-bit words: BTN_LEFT, 272, is bit 16 of word 4. This refreshes
      // the held state alone; the lost events are not added to seen.
      unsigned long keys[(KEY_MAX + 64) / 64] = {};
      if (!dropped || ioctl(fd, EVIOCGKEY(sizeof keys), keys) < 0) continue;
      for (unsigned code = 1; code < KEY_MAX; ++code)
        if (!Describe(code).empty())
          down[device.name + " " + Describe(code)] = (keys[code / 64] >> (code % 64)) & 1UL ? 1 : 0;
    }
  }

  // Filled by Note and emptied by TakeSeen, with entries such as "down 1e" or "wheel up".
  std::vector<std::string> seen;
  std::map<std::string, int> down;  // key or button: 1 when its last event was a press
  // Stays at -1, -1 until a watched device reports a position.
  TPoint pointer{-1, -1};

 private:
  struct Device {
    std::string name, path;
  };
  void Note(const std::string& device, const input_event& e) {
    if (e.type == EV_ABS && e.code == ABS_X) pointer.x = e.value;
    if (e.type == EV_ABS && e.code == ABS_Y) pointer.y = e.value;
    if (e.type == EV_REL && e.code == REL_WHEEL)
      for (int i = 0; i < std::abs(e.value); ++i) seen.push_back(e.value > 0 ? "wheel up" : "wheel down");
    // The value 2 is the kernel's own repeat of a held key, neither a press nor a release.
    if (e.type != EV_KEY || e.value == 2) return;
    const std::string dir = e.value != 0 ? "down " : "up ";
    std::string what = Describe(e.code);
    if (what.empty()) what = "code " + std::to_string(e.code);
    seen.push_back(dir + what);
    // The device's name is part of the key, so the same key held on two devices has two entries
    // and letting go of one leaves the other.
    down[device + " " + what] = e.value != 0 ? 1 : 0;
  }
  // A key or button in the scenarios' words; empty for other codes.
  static std::string Describe(unsigned code) {
    if (const int button = evdev::ButtonOfCode(code)) {
      static const char* const names[] = {"", "left", "middle", "right", "x1", "x2"};
      return names[button];
    }
    if (const auto scan = posix::ScanCodeOfEvdev(code)) {
      char text[32];
      std::snprintf(text, sizeof text, "%x%s", scan->code, scan->extended ? " ext" : "");
      return text;
    }
    return "";
  }

  int notify_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::map<int, Device> devices_;
  // The paths of the devices in devices_, kept in step with it so that Scan does not open a node
  // twice.
  std::set<std::string> paths_;
};

class EvdevHarness : public BackendHarness {
 public:
  EvdevHarness() : app_(posix::LinuxApp::Mode::Input, posix::InputOptions{"evdev", kScreen}) {}
  // The person's devices go first; the members follow in reverse order, so the Observer's thread
  // is joined before app_ is destroyed. After a failed Start either pointer may still be null.
  ~EvdevHarness() override {
    if (keyboard_ != nullptr) libevdev_uinput_destroy(keyboard_);
    if (tablet_ != nullptr) libevdev_uinput_destroy(tablet_);
  }

  bool Start() {
    if (!app_.Ready()) {
      ADD_FAILURE() << app_.Failure();
      return false;
    }
    libevdev* k = libevdev_new();
    libevdev_set_name(k, "Test person keyboard");
    libevdev_enable_event_type(k, EV_KEY);
    for (unsigned code = 1; code < 128; ++code) libevdev_enable_event_code(k, EV_KEY, code, nullptr);
    keyboard_ = MakeDevice(k);
    libevdev* t = libevdev_new();
    libevdev_set_name(t, "Test person tablet");
    libevdev_enable_property(t, INPUT_PROP_POINTER);
    libevdev_enable_event_type(t, EV_ABS);
    input_absinfo x{}, y{};
    // The axes run from 0 to 1023 and 0 to 767, so a value written by PersonMove is a desktop
    // pixel with no scaling.
    x.maximum = kScreen.x - 1;
    y.maximum = kScreen.y - 1;
    libevdev_enable_event_code(t, EV_ABS, ABS_X, &x);
    libevdev_enable_event_code(t, EV_ABS, ABS_Y, &y);
    libevdev_enable_event_type(t, EV_KEY);
    libevdev_enable_event_code(t, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_type(t, EV_REL);
    libevdev_enable_event_code(t, EV_REL, REL_WHEEL, nullptr);
    libevdev_enable_event_code(t, EV_REL, REL_WHEEL_HI_RES, nullptr);
    tablet_ = MakeDevice(t);
    if (keyboard_ == nullptr || tablet_ == nullptr) {
      ADD_FAILURE() << "the person's devices could not be made";
      return false;
    }
    usleep(100000);
    return true;
  }

  // The condition is tested before each round, so one that already holds returns without
  // processing anything; an empty one means the full time is waited.
  void Pump(int ms, const std::function<bool()>& until) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !(until && until())) {
      std::vector<pollfd> fds;
      for (int fd : app_.Input().FileDescriptors()) fds.push_back({fd, POLLIN, 0});
      // Waits at most 5 ms, so Process and the condition get their turn even when no descriptor
      // has input.
      poll(fds.data(), fds.size(), 5);
      app_.Input().Process();
    }
  }

  void PersonKey(contract::PersonKey key, bool down) override {
    unsigned code = KEY_A;
    switch (key) {
      case PersonKey::Control: code = KEY_LEFTCTRL; break;
      case PersonKey::Shift: code = KEY_LEFTSHIFT; break;
      case PersonKey::Escape: code = KEY_ESC; break;
      case PersonKey::Pause: code = KEY_PAUSE; break;
      case PersonKey::A: code = KEY_A; break;
      case PersonKey::Right: code = KEY_RIGHT; break;
    }
    libevdev_uinput_write_event(keyboard_, EV_KEY, code, down ? 1 : 0);
    // The report ends the frame; readers get the key event once it is written.
    libevdev_uinput_write_event(keyboard_, EV_SYN, SYN_REPORT, 0);
  }
  void PersonMove(int x, int y) override {
    libevdev_uinput_write_event(tablet_, EV_ABS, ABS_X, x);
    libevdev_uinput_write_event(tablet_, EV_ABS, ABS_Y, y);
    libevdev_uinput_write_event(tablet_, EV_SYN, SYN_REPORT, 0);
  }
  void PersonWheel(int notches) override {
    libevdev_uinput_write_event(tablet_, EV_REL, REL_WHEEL, notches);
    // A notch is 120 fine units, so -2 notches go out as -240 beside the plain step, as a real
    // wheel with fine steps reports both.
    libevdev_uinput_write_event(tablet_, EV_REL, REL_WHEEL_HI_RES, notches * 120);
    libevdev_uinput_write_event(tablet_, EV_SYN, SYN_REPORT, 0);
  }

  std::vector<std::string> TakeSeen() override {
    // The sleep comes before the lock; the Observer needs the mutex to note events, so sleeping
    // with it held would keep them out.
    usleep(20000);  // what was just sent has been read
    std::lock_guard<std::mutex> lock(observer_.mutex);
    return std::exchange(observer_.seen, {});
  }
  TPoint Pointer() override {
    usleep(20000);
    std::lock_guard<std::mutex> lock(observer_.mutex);
    return observer_.pointer;
  }
  std::vector<std::string> Held() override {
    usleep(20000);
    std::lock_guard<std::mutex> lock(observer_.mutex);
    std::vector<std::string> held;
    for (const auto& [what, down] : observer_.down)
      if (down != 0) held.push_back(what);
    return held;
  }
  TPoint Inside() override { return {kScreen.x / 2, kScreen.y / 2}; }
  std::string Scratch(const std::string& name) override {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "kestrow-evdev-contract" / name;
    // Starts from an empty folder, deleting what an earlier run left under this name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string() + "/";
  }

 private:
  posix::LinuxApp app_;
  libevdev_uinput* keyboard_ = nullptr;
  libevdev_uinput* tablet_ = nullptr;
  // Declared after app_, so it is built once app_ exists and is gone before app_ is.
  Observer observer_;
};

// GTEST_SKIP returns from the function it stands in without a value, so it needs a void function
// of its own; MakeBackendHarness has a pointer to return.
void SkipWithoutUinput() { GTEST_SKIP() << "no /dev/uinput here (the tests run in the virtual machine)"; }

}  // namespace

// Null means that the test has already been marked as skipped or failed, so the caller has just to
// stop.
std::unique_ptr<BackendHarness> MakeBackendHarness() {
  if (access("/dev/uinput", W_OK) != 0) {
    SkipWithoutUinput();
    return nullptr;
  }
  auto harness = std::make_unique<EvdevHarness>();
  if (!harness->Start()) return nullptr;
  return harness;
}

}  // namespace kestrow::contract
