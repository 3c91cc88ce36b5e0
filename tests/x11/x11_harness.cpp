// The X11 backend's harness for the backends' common scenarios: the Linux
// composition root on $DISPLAY; the person is XTEST on a connection of its
// own (not the playback's, so its keys are the person's); another client
// watches the device events with RECORD and keeps a window where the
// buttons land.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/linux_app.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x11_input.h"
#include "tests/backend_contract.h"

// Last: Xlib's macros (None, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace kestrow::contract {
namespace {

// The toolkit switches the X library's locking on before anything else; the
// backend must work that way.
[[maybe_unused]] const Status threadsInitialised = XInitThreads();

// Another client: the display's device events as RECORD reports them, and a
// window that takes the buttons (on the bare root the window manager would
// open its menus).
class Observer {
 public:
  // Two connections are needed because enabling a RECORD context turns its connection over to the
  // record data. data_ carries that stream, while control_ stays free for the window, for creating
  // the context and for disabling it later.
  Observer() : control_(XOpenDisplay(nullptr)), data_(XOpenDisplay(nullptr)) {
    const int screen = DefaultScreen(control_);
    window_ = XCreateSimpleWindow(control_, RootWindow(control_, screen), 400, 300, 300, 200, 1,
                                  BlackPixel(control_, screen), WhitePixel(control_, screen));
    XStoreName(control_, window_, "Kestrow contract target");
    XSizeHints hints{};
    hints.flags = PPosition | USPosition;
    hints.x = 400;
    hints.y = 300;
    XSetWMNormalHints(control_, window_, &hints);
    XSelectInput(control_, window_, ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapWindow(control_, window_);
    // A window manager may place a window its own way when it is mapped, so the position is asked
    // for once more after the map request.
    XMoveWindow(control_, window_, 400, 300);
    XSync(control_, False);

    XRecordRange* range = XRecordAllocRange();
    // The core event codes from KeyPress (2) to MotionNotify (6) take in the keys, the buttons and
    // the motion. Note leaves no entry for motion.
    range->device_events.first = KeyPress;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    // The server handles the two connections independently. Without this round trip, the enable
    // request on data_ could arrive before the context exists.
    XSync(control_, False);
    // The call returns at once. Callback then runs only inside XRecordProcessReplies, so nothing
    // is added to seen until Poll is called.
    XRecordEnableContextAsync(data_, context_, Callback, reinterpret_cast<XPointer>(this));
    XFlush(data_);
  }
  ~Observer() {
    // The disable request goes over control_, and the server answers it on data_ with an
    // end-of-data record, which sets ended_. The loop waits for that record before the context is
    // freed and the connections close, but gives up after 500 rounds of about a millisecond.
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    for (int i = 0; i < 500 && !ended_; ++i) {
      XRecordProcessReplies(data_);
      if (!ended_) usleep(1000);
    }
    XRecordFreeContext(control_, context_);
    XDestroyWindow(control_, window_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
  }
  // The running context holds this object's address as the callback's argument, so the object must
  // stay where it is.
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  void Poll() {
    XRecordProcessReplies(data_);
    // The window's own events are read and dropped to keep the queue empty; the entries in seen
    // come from RECORD alone.
    while (XPending(control_) > 0) {
      XEvent event;
      XNextEvent(control_, &event);
    }
  }
  // The middle of the window, on the screen.
  TPoint Inside() {
    int x = 0, y = 0;
    Window child;
    // The window is 300 by 200, so its middle is 150, 100. The server translates that at each
    // call, so the answer holds wherever the window manager put the window.
    XTranslateCoordinates(control_, window_, DefaultRootWindow(control_), 150, 100, &x, &y, &child);
    return {x, y};
  }

  std::vector<std::string> seen;

 private:
  static void Callback(XPointer self, XRecordInterceptData* d) {
    // The first byte is the event code, whose top bit marks a sent event and is masked off; the
    // second is the keycode or button number.
    if (d->category == XRecordFromServer) reinterpret_cast<Observer*>(self)->Note(d->data[0] & 0x7F, d->data[1]);
    if (d->category == XRecordEndOfData) reinterpret_cast<Observer*>(self)->ended_ = true;
    // The callback owns the data it is handed, so every category is freed here, including those
    // that are otherwise ignored.
    XRecordFreeData(d);
  }
  void Note(int type, unsigned detail) {
    const bool down = type == KeyPress || type == ButtonPress;
    const std::string dir = down ? "down " : "up ";
    if (type == KeyPress || type == KeyRelease) {
      // Keys are noted as hexadecimal scan codes: a press of keycode 38 becomes "down 1e", and
      // keycode 104 becomes "down 1c ext". A keycode without a scan code is noted by its number,
      // as in "down keycode 3".
      const auto scan = x11::ScanCodeOfKeycode(detail);
      char text[32];
      if (scan)
        std::snprintf(text, sizeof text, "%x%s", scan->code, scan->extended ? " ext" : "");
      else
        std::snprintf(text, sizeof text, "keycode %u", detail);
      seen.push_back(dir + text);
    } else if (type == ButtonPress || type == ButtonRelease) {
      // The wheel's notches are buttons 4 and 5 (6 and 7 across), pressed
      // and released at once: one entry each.
      static const char* const buttons[] = {"", "left", "middle", "right", "", "", "", "", "x1", "x2"};
      if (detail == 4 || detail == 5) {
        if (down) seen.push_back(detail == 4 ? "wheel up" : "wheel down");
      } else if (detail == 6 || detail == 7) {
        if (down) seen.push_back(detail == 6 ? "wheel left" : "wheel right");
      } else {
        // The table ends at button 9, so button 8 gives "down x1" while button 10 falls back to
        // its number, "down 10".
        seen.push_back(dir + (detail < 10 ? buttons[detail] : std::to_string(detail)));
      }
    }
  }

  Display* control_;
  Display* data_;
  Window window_;
  XRecordContext context_;
  bool ended_ = false;
};

class X11Harness : public BackendHarness {
 public:
  X11Harness() : app_(posix::LinuxApp::Mode::Input), person_(XOpenDisplay(nullptr)) {}
  ~X11Harness() override {
    observer_.reset();
    if (person_ != nullptr) XCloseDisplay(person_);
  }
  // Must succeed before the other methods are used, since input_ and observer_ are null until
  // then. A failure is reported to the test here, so the caller only has to give up.
  bool Start() {
    if (!app_.Ready()) {
      ADD_FAILURE() << app_.Failure();
      return false;
    }
    input_ = dynamic_cast<x11::X11Input*>(&app_.Input());
    if (input_ == nullptr) {
      ADD_FAILURE() << "the X11 input system is chosen on an X display";
      return false;
    }
    observer_ = std::make_unique<Observer>();
    Pump(300, {});  // the window is mapped and placed
    return true;
  }

  // An empty until means the full time is spent. The observer's connections are not among the
  // polled descriptors, so the 5 ms limit on each wait is what keeps its records coming in, and
  // Process runs even when no descriptor is ready.
  void Pump(int ms, const std::function<bool()>& until) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<pollfd> fds;
    for (int fd : input_->FileDescriptors()) fds.push_back({fd, POLLIN, 0});
    while (std::chrono::steady_clock::now() < end && !(until && until())) {
      poll(fds.data(), fds.size(), 5);
      input_->Process();
      if (observer_) observer_->Poll();
    }
  }

  void PersonKey(contract::PersonKey key, bool down) override {
    KeySym sym = XK_a;
    switch (key) {
      case PersonKey::Control: sym = XK_Control_L; break;
      case PersonKey::Shift: sym = XK_Shift_L; break;
      case PersonKey::Escape: sym = XK_Escape; break;
      case PersonKey::Pause: sym = XK_Pause; break;
      case PersonKey::A: sym = XK_a; break;
      case PersonKey::Right: sym = XK_Right; break;
    }
    XTestFakeKeyEvent(person_, XKeysymToKeycode(person_, sym), down ? True : False, CurrentTime);
    // Waits until the server has handled the request, so the key is already down or up there when
    // the method returns.
    XSync(person_, False);
  }
  void PersonMove(int x, int y) override {
    XTestFakeMotionEvent(person_, -1, x, y, CurrentTime);
    XSync(person_, False);
  }
  void PersonWheel(int notches) override {
    // Each notch is a press and a release: 3 sends button 4 three times, -2 sends button 5 twice,
    // and 0 sends nothing.
    const unsigned button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i) {
      XTestFakeButtonEvent(person_, button, True, CurrentTime);
      XTestFakeButtonEvent(person_, button, False, CurrentTime);
    }
    XSync(person_, False);
  }

  std::vector<std::string> TakeSeen() override {
    observer_->Poll();
    // The list is handed over and left empty, so each call returns only what was noted since the
    // last one. It does not wait for records still on their way.
    return std::exchange(observer_->seen, {});
  }
  TPoint Pointer() override {
    Window root, child;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(person_, DefaultRootWindow(person_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
  }
  std::vector<std::string> Held() override {
    std::vector<std::string> held;
    char keys[32];
    // The server fills one bit per keycode, 256 in 32 bytes: keycode 38 is bit 6 of byte 4.
    XQueryKeymap(person_, keys);
    for (unsigned k = 0; k < 256; ++k)
      if ((keys[k / 8] & (1 << (k % 8))) != 0) held.push_back("keycode " + std::to_string(k));
    // The buttons, the extra ones (8 and 9) included, as XInput 2 has them.
    int pointer = 0;
    XIGetClientPointer(person_, None, &pointer);
    Window root, child;
    double rx, ry, wx, wy;
    XIButtonState buttons{};
    XIModifierState mods{};
    XIGroupState group{};
    // A failed query gives an entry of its own, because an empty list would read as nothing being
    // held.
    if (!XIQueryPointer(person_, pointer, DefaultRootWindow(person_), &root, &child, &rx, &ry, &wx, &wy, &buttons,
                        &mods, &group))
      return {"no pointer"};
    // The mask length is in bytes and bit 0 stands for no button, so a mask of 2 bytes is read
    // from button 1 to button 15.
    for (int b = 1; b < buttons.mask_len * 8; ++b)
      if (XIMaskIsSet(buttons.mask, b)) held.push_back("button " + std::to_string(b));
    XFree(buttons.mask);
    return held;
  }
  TPoint Inside() override { return observer_->Inside(); }
  std::string Scratch(const std::string& name) override {
    namespace fs = std::filesystem;
    // The directory is emptied on every call, so asking twice for the same name discards the first
    // call's files. The slash at the end lets the caller append a file name directly.
    const fs::path dir = fs::temp_directory_path() / "kestrow-x11-contract" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string() + "/";
  }

 private:
  posix::LinuxApp app_;
  Display* person_;
  x11::X11Input* input_ = nullptr;
  std::unique_ptr<Observer> observer_;
};

// GTEST_SKIP returns from the function it stands in without a value, so it needs a void function.
// The caller still has to return by itself.
void SkipWithoutDisplay() { GTEST_SKIP() << "no X display"; }

}  // namespace

// A null result means the test has already been marked as skipped, for want of a display, or as
// failed, by Start.
std::unique_ptr<BackendHarness> MakeBackendHarness() {
  if (std::getenv("DISPLAY") == nullptr) {
    SkipWithoutDisplay();
    return nullptr;
  }
  auto harness = std::make_unique<X11Harness>();
  if (!harness->Start()) return nullptr;
  return harness;
}

}  // namespace kestrow::contract
