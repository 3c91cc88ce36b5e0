// What the kernel-input tests in the virtual machine need around Kestrow,
// through the kernel's own interfaces:
//
//   vm_tool person PLAN     a person at a keyboard and a mouse: two uinput
//                           devices, "Test person keyboard" and "Test person
//                           mouse" (relative, five buttons, both wheels),
//                           doing what PLAN's lines say:
//                             sleep MS | key CODE 0|1 | move DX DY |
//                             key2 CODE 0|1 (on a second keyboard,
//                             "Test second keyboard") |
//                             button CODE 0|1 | wheel N | hwheel N |
//                             wait FILE (until it exists) |
//                             waitname NAME (until such a device is there) |
//                             waitevent NAME (until it sends, or
//                             has sent) |
//                             hold CODE MS DELAY PERIOD (CODE held
//                             MS ms on the first keyboard, which
//                             repeats it itself, as a PS/2
//                             keyboard's typematic does: after DELAY
//                             ms, then every PERIOD ms, on deadlines
//                             from the press; the kernel's own
//                             repeat, whose timer runs late in an
//                             emulated machine, is off meanwhile)
//                           Prints "MS what" for each, MS the monotonic
//                           clock just after it was sent.
//   vm_tool watch PREFIX OUT
//                           reads every input device whose name begins with
//                           PREFIX, also those that appear later, until
//                           SIGTERM (and what they still hold then): first
//                           "watching PREFIX", then one line each event,
//                           "SEC.USEC NAME TYPE CODE VALUE" with the
//                           kernel's time; when a
//                           keyboard goes away, "gone NAME held N": the keys
//                           it had down (EVIOCGKEY) after its last report.
//   vm_tool loop MACRO WxH [AFTER]
//                           the plain loop: a uinput absolute pointer "Plain
//                           loop pointer" over WxH that sleeps until each
//                           move of MACRO is due (absolute deadlines) and
//                           sends it; with AFTER, it starts when the device
//                           of that name first sends (side by side with it).
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

libevdev_uinput* Make(libevdev* dev) {
  libevdev_uinput* ui = nullptr;
  const int rc = libevdev_uinput_create_from_device(dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &ui);
  libevdev_free(dev);
  if (rc != 0) {
    std::fprintf(stderr, "vm_tool: cannot make a uinput device: %s\n", std::strerror(-rc));
    std::exit(1);
  }
  return ui;
}

// Until udev has given a new device its properties (libinput takes no
// device before), and a little more for its readers.
void Settle(libevdev_uinput* ui) {
  struct stat st {};
  const char* node = libevdev_uinput_get_devnode(ui);
  if (node != nullptr && stat(node, &st) == 0 && access("/run/udev/control", F_OK) == 0) {
    char data[64];
    std::snprintf(data, sizeof data, "/run/udev/data/c%u:%u", major(st.st_rdev), minor(st.st_rdev));
    for (int i = 0; i < 1500 && access(data, F_OK) != 0; ++i) usleep(2000);
  }
  usleep(200000);
}

// Whether a device sent anything before it was opened here: a pointer
// away from 0,0 or a key down (a device starts at 0,0 with nothing down).
bool SentBefore(int fd) {
  for (unsigned axis : {ABS_X, ABS_Y}) {
    input_absinfo info{};
    if (ioctl(fd, EVIOCGABS(axis), &info) == 0 && info.value != 0) return true;
  }
  unsigned long keys[(KEY_MAX + 64) / 64] = {};
  if (ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0)
    for (unsigned long word : keys)
      if (word != 0) return true;
  return false;
}

// Until a device of that name is there (the name, or the name and more
// after a space: "Kestrow pointer" is each of Kestrow's pointers), and with
// `sending` until one of them sends (or has sent); false when none comes
// within two minutes.
bool WaitFor(const std::string& wanted, bool sending) {
  std::map<int, int> found;  // event number, its fd
  bool sent = false;
  for (int i = 0; i < 12000 && !sent && (sending || found.empty()); ++i) {
    for (int n = 0; n < 64; ++n) {
      if (found.count(n) != 0) continue;
      const int fd = ::open(("/dev/input/event" + std::to_string(n)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      char name[256] = "";
      ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
      const std::string have = name;
      if (have == wanted || have.rfind(wanted + " ", 0) == 0) {
        found[n] = fd;
        sent = sent || SentBefore(fd);
      } else {
        close(fd);
      }
    }
    if (found.empty() || sent) {
      if (found.empty()) usleep(10000);
      continue;
    }
    std::vector<pollfd> ready;
    for (const auto& [n, fd] : found) ready.push_back({fd, POLLIN, 0});
    sent = poll(ready.data(), ready.size(), 10) > 0;
  }
  for (const auto& [n, fd] : found) close(fd);
  return !found.empty() && (sent || !sending);
}

void Send(libevdev_uinput* ui, unsigned type, unsigned code, int value) {
  libevdev_uinput_write_event(ui, type, code, value);
  libevdev_uinput_write_event(ui, EV_SYN, SYN_REPORT, 0);
}

void SleepUntil(const timespec& start, int ms) {
  timespec due = start;
  due.tv_sec += ms / 1000;
  due.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
  if (due.tv_nsec >= 1000000000) {
    due.tv_sec += 1;
    due.tv_nsec -= 1000000000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}

// A key held `ms` ms and repeated by the keyboard itself. The kernel takes
// a device's EV_REP events as its repeat settings: a period of 0 turns its
// own repeat off, and the defaults (250 and 33 ms) come back after.
void Hold(libevdev_uinput* keyboard, unsigned code, int ms, int delay, int period, const std::string& line) {
  libevdev_uinput_write_event(keyboard, EV_REP, REP_PERIOD, 0);
  libevdev_uinput_write_event(keyboard, EV_SYN, SYN_REPORT, 0);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  Send(keyboard, EV_KEY, code, 1);
  std::printf("%.3f %s: key %u 1\n", NowMs(), line.c_str(), code);
  int repeats = 0;
  for (int at = delay; at < ms; at += period, ++repeats) {
    SleepUntil(start, at);
    Send(keyboard, EV_KEY, code, 2);
  }
  SleepUntil(start, ms);
  Send(keyboard, EV_KEY, code, 0);
  std::printf("%.3f %s: key %u 0 after %d repeats\n", NowMs(), line.c_str(), code, repeats);
  std::fflush(stdout);
  libevdev_uinput_write_event(keyboard, EV_REP, REP_DELAY, 250);
  libevdev_uinput_write_event(keyboard, EV_REP, REP_PERIOD, 33);
  libevdev_uinput_write_event(keyboard, EV_SYN, SYN_REPORT, 0);
}

int Person(const char* plan) {
  libevdev* k = libevdev_new();
  libevdev_set_name(k, "Test person keyboard");
  libevdev_enable_event_type(k, EV_KEY);
  // Every key a keyboard may have, F13 to F24 and the media keys too; the
  // kernel repeats a held key (EV_REP) as it does a real keyboard's.
  for (unsigned code = 1; code < 256; ++code) libevdev_enable_event_code(k, EV_KEY, code, nullptr);
  libevdev_enable_event_type(k, EV_REP);
  libevdev_uinput* keyboard = Make(k);
  libevdev* k2 = libevdev_new();
  libevdev_set_name(k2, "Test second keyboard");
  libevdev_enable_event_type(k2, EV_KEY);
  for (unsigned code = 1; code < 128; ++code) libevdev_enable_event_code(k2, EV_KEY, code, nullptr);
  libevdev_uinput* keyboard2 = Make(k2);
  libevdev* m = libevdev_new();
  libevdev_set_name(m, "Test person mouse");
  libevdev_enable_event_type(m, EV_REL);
  for (unsigned code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
    libevdev_enable_event_code(m, EV_REL, code, nullptr);
  libevdev_enable_event_type(m, EV_KEY);
  for (unsigned code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
    libevdev_enable_event_code(m, EV_KEY, code, nullptr);
  libevdev_uinput* mouse = Make(m);
  Settle(keyboard);
  Settle(keyboard2);
  Settle(mouse);
  std::ifstream in(plan);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    int a = 0, b = 0;
    words >> a >> b;
    if (what == "sleep") {
      usleep(static_cast<useconds_t>(a) * 1000);
      continue;
    }
    if (what == "waitname" || what == "waitevent") {
      const bool sent = WaitFor(line.substr(what.size() + 1), what == "waitevent");
      std::printf("%.3f %s%s\n", NowMs(), line.c_str(), sent ? "" : " (not found)");
      std::fflush(stdout);
      continue;
    }
    if (what == "wait") {
      std::string file = line.substr(5);
      for (int i = 0; i < 3000 && access(file.c_str(), F_OK) != 0; ++i) usleep(10000);
      usleep(300000);  // what made it has started its work
      continue;
    }
    if (what == "key" || what == "key2") {
      Send(what == "key" ? keyboard : keyboard2, EV_KEY, static_cast<unsigned>(a), b);
    } else if (what == "hold") {
      int delay = 0, period = 0;
      words >> delay >> period;
      if (period <= 0) continue;
      Hold(keyboard, static_cast<unsigned>(a), b, delay, period, line);
      continue;
    } else if (what == "button") {
      Send(mouse, EV_KEY, static_cast<unsigned>(a), b);
    } else if (what == "move") {
      libevdev_uinput_write_event(mouse, EV_REL, REL_X, a);
      libevdev_uinput_write_event(mouse, EV_REL, REL_Y, b);
      libevdev_uinput_write_event(mouse, EV_SYN, SYN_REPORT, 0);
    } else if (what == "wheel" || what == "hwheel") {
      const bool v = what == "wheel";
      libevdev_uinput_write_event(mouse, EV_REL, v ? REL_WHEEL : REL_HWHEEL, a);
      libevdev_uinput_write_event(mouse, EV_REL, v ? REL_WHEEL_HI_RES : REL_HWHEEL_HI_RES, a * 120);
      libevdev_uinput_write_event(mouse, EV_SYN, SYN_REPORT, 0);
    } else {
      continue;
    }
    std::printf("%.3f %s\n", NowMs(), line.c_str());
    std::fflush(stdout);
  }
  usleep(200000);
  libevdev_uinput_destroy(keyboard);
  libevdev_uinput_destroy(keyboard2);
  libevdev_uinput_destroy(mouse);
  return 0;
}

volatile std::sig_atomic_t stop = 0;
void OnStop(int) { stop = 1; }

struct Watched {
  std::string name, path;
  int held = 0;
};

int Watch(const char* prefix, const char* out) {
  std::signal(SIGTERM, OnStop);
  std::signal(SIGINT, OnStop);
  FILE* log = std::fopen(out, "w");
  if (log == nullptr) return 1;
  const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  inotify_add_watch(notify, "/dev/input", IN_CREATE | IN_ATTRIB);
  std::map<int, Watched> open;
  std::set<std::string> paths;  // those open
  auto scan = [&] {
    for (int n = 0; n < 64; ++n) {
      const std::string path = "/dev/input/event" + std::to_string(n);
      if (paths.count(path) != 0) continue;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      char name[256] = "";
      ioctl(fd, EVIOCGNAME(sizeof name - 1), name);
      if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) {
        close(fd);
        continue;
      }
      const int clock = CLOCK_MONOTONIC;
      ioctl(fd, EVIOCSCLOCKID, &clock);
      open[fd] = {name, path, 0};
      paths.insert(path);
      std::fprintf(log, "open %s\n", name);
      std::fflush(log);
    }
  };
  scan();
  std::fprintf(log, "watching %s\n", prefix);  // the caller may go on
  std::fflush(log);
  // After SIGTERM, the last turns read what the devices still hold.
  for (bool last = false, read_some = true; !last || read_some;) {
    last = stop != 0;
    read_some = false;
    std::vector<pollfd> fds{{notify, POLLIN, 0}};
    for (auto& [fd, w] : open) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), last ? 0 : 100);
    char buffer[4096];
    if (read(notify, buffer, sizeof buffer) > 0) scan();
    for (std::size_t i = 1; i < fds.size(); ++i) {
      const int fd = fds[i].fd;
      if ((fds[i].revents & (POLLIN | POLLERR | POLLHUP)) == 0) continue;
      Watched& w = open[fd];
      input_event ev[64];
      const ssize_t n = read(fd, ev, sizeof ev);
      if (n < 0 && errno == EAGAIN) continue;
      read_some = true;
      if (n <= 0) {
        std::fprintf(log, "gone %s held %d\n", w.name.c_str(), w.held);
        std::fflush(log);
        paths.erase(w.path);
        close(fd);
        open.erase(fd);
        continue;
      }
      for (ssize_t e = 0; e < n / static_cast<ssize_t>(sizeof(input_event)); ++e) {
        std::fprintf(log, "%ld.%06ld %s %u %u %d\n", static_cast<long>(ev[e].input_event_sec),
                     static_cast<long>(ev[e].input_event_usec), w.name.c_str(), ev[e].type, ev[e].code, ev[e].value);
        unsigned long keys[(KEY_MAX + 64) / 64] = {};
        if (ev[e].type == EV_SYN && ev[e].code == SYN_REPORT && ioctl(fd, EVIOCGKEY(sizeof keys), keys) >= 0) {
          w.held = 0;
          for (unsigned long word : keys) w.held += __builtin_popcountl(word);
        }
      }
      std::fflush(log);
    }
  }
  for (auto& [fd, w] : open) std::fprintf(log, "still %s held %d\n", w.name.c_str(), w.held);
  std::fclose(log);
  return 0;
}

int Loop(const char* macro, const char* size, const char* after) {
  int width = 0, height = 0;
  if (std::sscanf(size, "%dx%d", &width, &height) != 2) return 2;
  libevdev* p = libevdev_new();
  libevdev_set_name(p, "Plain loop pointer");
  libevdev_enable_property(p, INPUT_PROP_POINTER);
  libevdev_enable_event_type(p, EV_KEY);
  libevdev_enable_event_code(p, EV_KEY, BTN_LEFT, nullptr);
  libevdev_enable_event_type(p, EV_ABS);
  input_absinfo x{}, y{};
  x.maximum = width - 1;
  y.maximum = height - 1;
  libevdev_enable_event_code(p, EV_ABS, ABS_X, &x);
  libevdev_enable_event_code(p, EV_ABS, ABS_Y, &y);
  libevdev_uinput* pointer = Make(p);
  Settle(pointer);
  if (after != nullptr) WaitFor(after, true);  // side by side with another player
  std::ifstream in(macro, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
    std::uint32_t r[5];
    std::memcpy(r, bytes.data() + at, 20);
    timespec due = start;
    due.tv_sec += r[3] / 1000;
    due.tv_nsec += static_cast<long>(r[3] % 1000) * 1000000;
    if (due.tv_nsec >= 1000000000) {
      due.tv_sec += 1;
      due.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
    libevdev_uinput_write_event(pointer, EV_ABS, ABS_X, static_cast<int>(r[1]));
    libevdev_uinput_write_event(pointer, EV_ABS, ABS_Y, static_cast<int>(r[2]));
    libevdev_uinput_write_event(pointer, EV_SYN, SYN_REPORT, 0);
  }
  usleep(200000);
  libevdev_uinput_destroy(pointer);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "person" && argc == 3) return Person(argv[2]);
  if (mode == "watch" && argc == 4) return Watch(argv[2], argv[3]);
  if (mode == "loop" && (argc == 4 || argc == 5)) return Loop(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  std::fprintf(stderr, "usage: vm_tool person PLAN | watch PREFIX OUT | loop MACRO WxH [AFTER]\n");
  return 2;
}
