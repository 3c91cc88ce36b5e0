// The Linux backend against a real X server (Xvfb in CI), and its pieces
// that need no display.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "base/keys.h"
#include "engine/journal.h"
#include "llib/long_path.h"
#include "platform/platform.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/xdg_file_types.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x11_input.h"

// Last: Xlib's macros (None, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace kestrow::x11 {
namespace {

// The toolkit switches the X library's locking on before anything else; the
// backend must work that way.
[[maybe_unused]] const Status threadsInitialised = XInitThreads();

namespace fs = std::filesystem;

fs::path Scratch(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / "kestrow-x11-tests" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Keymap, ScanCodesAndKeycodesMapBothWays) {
  const struct {
    unsigned keycode;
    ScanCode scan;
  } cases[] = {{38, {0x1E, false}},  {9, {0x01, false}},  {36, {0x1C, false}}, {104, {0x1C, true}},
               {114, {0x4D, true}},  {105, {0x1D, true}}, {77, {0x45, true}},  {127, {0x45, false}},
               {118, {0x52, true}},  {95, {0x57, false}}, {94, {0x56, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keycode);
    EXPECT_EQ(ScanCodeOfKeycode(c.keycode), c.scan);
    EXPECT_EQ(KeycodeOfScanCode(c.scan), c.keycode);
  }
  EXPECT_EQ(KeycodeOfScanCode({0x46, true}), 127u) << "Ctrl+Break is the Pause key";
  EXPECT_EQ(KeycodeOfScanCode({0x7F, false}), std::nullopt);
  EXPECT_EQ(ScanCodeOfKeycode(3), std::nullopt);
}

TEST(Keymap, VirtualKeysFollowTheLayoutForLettersAndThePlaceOtherwise) {
  EXPECT_EQ(VirtualKeyOf(XK_q, ScanCode{0x1E, false}), 'Q') << "AZERTY: the key in A's place types q";
  EXPECT_EQ(VirtualKeyOf(XK_Return, std::nullopt), 0x0D);
  EXPECT_EQ(VirtualKeyOf(XK_F10, std::nullopt), 0x79);
  EXPECT_EQ(VirtualKeyOf(0, ScanCode{0x0C, false}), 0xBD) << "minus, by place";
  EXPECT_EQ(VirtualKeyOf(0, ScanCode{0x48, true}), 0x26) << "Up";
  EXPECT_EQ(KeysymOfVirtualKey('A'), static_cast<unsigned long>(XK_a));
  EXPECT_EQ(KeysymOfVirtualKey(0x26), static_cast<unsigned long>(XK_Up));
}

TEST(PosixLookup, FindsStoredNamesExactlyOrByWildcard) {
  const fs::path dir = Scratch("lookup");
  for (const char* name : {"Demo.mcr", "demo.mcr", "b[1].mcr", "z.mcr"}) std::ofstream(dir / name) << "x";
  posix::PosixDirectoryLookup lookup;
  auto name = [&](const std::string& p) {
    auto found = lookup.FindFirst(p);
    return found ? found->cFileName : std::string("-");
  };
  EXPECT_EQ(name((dir / "Demo.mcr").string()), "Demo.mcr");
  EXPECT_EQ(name((dir / "DEMO.MCR").string()), "-") << "names are compared exactly";
  EXPECT_EQ(name((dir / "*.mcr").string()), "Demo.mcr") << "the first in name order";
  EXPECT_EQ(name((dir / "b[1].mcr").string()), "b[1].mcr");
  EXPECT_EQ(name((dir / "b[1]*").string()), "b[1].mcr") << "a bracket stands for itself";
  EXPECT_EQ(name(dir.string() + "/"), "-");
  EXPECT_EQ(GetLongFileName((dir / "z.mcr").string(), lookup, PathStyle::Posix), (dir / "z.mcr").string());
  EXPECT_EQ(GetLongFileName((dir / "missing.mcr").string(), lookup, PathStyle::Posix), (dir / "missing.mcr").string())
      << "a file that does not exist yet keeps its name";
}

TEST(XdgFileTypes, BindingRemembersThePreviousDefaultAndUnbindingRestoresIt) {
  const fs::path home = Scratch("xdg");
  const std::string program = "/opt/My \"Apps\"/100% kestrow";
  posix::XdgFileTypes types(program, (home / "data").string(), (home / "config").string());
  const std::string mime = posix::XdgFileTypes::MimeTypeOf("mcrFile_Velmor");
  EXPECT_EQ(mime, "application/x-mcrfile-velmor");
  fs::create_directories(home / "config");
  std::ofstream(home / "config" / "mimeapps.list") << "[Added Associations]\ntext/plain=x.desktop;\n"
                                                   << "[Default Applications]\n" << mime << "=other.desktop\n";

  types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);  // keeps the saved default
  EXPECT_NE(ReadText(types.MimeAppsFile()).find(mime + "=kestrow-mcrFile_Velmor.desktop"), std::string::npos);
  EXPECT_EQ(ReadText(types.UndoFile("mcr")), "other.desktop\n");
  const std::string entry = ReadText(types.DesktopFile("mcrFile_Velmor"));
  EXPECT_NE(entry.find("Exec=\"/opt/My \\\\\"Apps\\\\\"/100%% kestrow\" %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=" + mime + ";"), std::string::npos);
  EXPECT_NE(entry.find("Icon=kestrow\n"), std::string::npos);
  EXPECT_NE(ReadText(types.MimePackageFile("mcrFile_Velmor")).find("<glob pattern=\"*.mcr\"/>"), std::string::npos);

  types.RegisterFileType(false, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_NE(ReadText(types.MimeAppsFile()).find(mime + "=other.desktop"), std::string::npos);
  EXPECT_NE(ReadText(types.MimeAppsFile()).find("[Added Associations]\ntext/plain=x.desktop;\n"), std::string::npos)
      << "other sections survive";
  EXPECT_FALSE(fs::exists(types.DesktopFile("mcrFile_Velmor")));
  EXPECT_FALSE(fs::exists(types.UndoFile("mcr")));
  EXPECT_TRUE(fs::exists(types.MimePackageFile("mcrFile_Velmor"))) << "the type stays, as a content type does";

  // Without a previous default the type keeps naming the program.
  fs::remove(types.MimeAppsFile());
  types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  types.RegisterFileType(false, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_NE(ReadText(types.MimeAppsFile()).find(mime + "=kestrow-mcrFile_Velmor.desktop"), std::string::npos);
}

// ---- Against the X server

// An independent observer of the display's device events.
class Observer {
 public:
  Observer() : control_(XOpenDisplay(nullptr)), data_(XOpenDisplay(nullptr)) {
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    XRecordEnableContextAsync(data_, context_, Callback, reinterpret_cast<XPointer>(this));
    XFlush(data_);
  }
  ~Observer() {
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    for (int i = 0; i < 500 && !ended_; ++i) {
      XRecordProcessReplies(data_);
      if (!ended_) usleep(1000);
    }
    XRecordFreeContext(control_, context_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
  }
  void Poll() { XRecordProcessReplies(data_); }
  struct Seen {
    int type;
    unsigned detail;
    int x, y;
  };
  std::vector<Seen> seen;

 private:
  static void Callback(XPointer self, XRecordInterceptData* d) {
    if (d->category == XRecordFromServer) {
      const unsigned char* x = d->data;
      std::int16_t rx, ry;
      std::memcpy(&rx, x + 20, 2);
      std::memcpy(&ry, x + 22, 2);
      reinterpret_cast<Observer*>(self)->seen.push_back({x[0] & 0x7F, x[1], rx, ry});
    }
    if (d->category == XRecordEndOfData) reinterpret_cast<Observer*>(self)->ended_ = true;
    XRecordFreeData(d);
  }
  Display* control_;
  Display* data_;
  XRecordContext context_;
  bool ended_ = false;
};

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ResetJournalState();
    app = std::make_unique<posix::LinuxApp>(posix::LinuxApp::Mode::Input);
    ASSERT_TRUE(app->Ready()) << app->Failure();
    input = dynamic_cast<X11Input*>(&app->Input());
    ASSERT_NE(input, nullptr) << "the X11 input system is chosen on an X display";
  }
  void TearDown() override {
    try {
      ReleaseMacroBuffers();
    } catch (...) {
    }
    ResetJournalState();
    app.reset();
  }
  // Runs the backend's part of the event loop for a while.
  void Pump(int ms, const std::function<bool()>& until = {}, Observer* observer = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<pollfd> fds;
    for (int fd : input->FileDescriptors()) fds.push_back({fd, POLLIN, 0});
    while (std::chrono::steady_clock::now() < end && !(until && until())) {
      poll(fds.data(), fds.size(), 5);
      input->Process();
      if (observer != nullptr) observer->Poll();
    }
  }
  static void Xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0); }

  std::unique_ptr<posix::LinuxApp> app;
  X11Input* input = nullptr;
};

std::vector<TEventMsg> ReadMacro(const fs::path& file) {
  const std::string bytes = ReadText(file);
  std::vector<TEventMsg> events(bytes.size() / sizeof(TEventMsg));
  if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * sizeof(TEventMsg));
  return events;
}

// The pointer buttons held down, bit b for button b (the extra buttons are 8
// and 9), as the X server has them.
unsigned ButtonsDown(Display* display) {
  int pointer = 0;
  XIGetClientPointer(display, None, &pointer);
  Window root, child;
  double rx, ry, wx, wy;
  XIButtonState buttons{};
  XIModifierState mods{};
  XIGroupState group{};
  if (!XIQueryPointer(display, pointer, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &buttons, &mods,
                      &group))
    return ~0u;
  unsigned down = 0;
  for (int b = 1; b <= 9 && b < buttons.mask_len * 8; ++b)
    if (XIMaskIsSet(buttons.mask, b)) down |= 1u << b;
  XFree(buttons.mask);
  return down;
}

bool KeyDown(Display* display, unsigned keycode) {
  char keys[32];
  XQueryKeymap(display, keys);
  return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

// Nothing of the display's keyboard or pointer is held down.
void ExpectNothingDown(Display* display) {
  char keys[32];
  XQueryKeymap(display, keys);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(keys[i], 0) << "key byte " << i;
  EXPECT_EQ(ButtonsDown(display), 0u);
}

TEST_F(X11Test, RecordsKeysPointerAndWheelWithTimesFromTheStart) {
  const fs::path file = Scratch("record") / "rec";
  const auto started = std::chrono::steady_clock::now();
  StartRecording(file.string(), nullptr, nullptr);
  Xdotool("mousemove 123 234 key a key shift+Right key alt+x click 4");
  Pump(300);
  StopRecording();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);

  std::vector<std::string> seen;
  for (const TEventMsg& e : ReadMacro(file.string() + ".mcr")) {
    EXPECT_LE(e.time, static_cast<std::uint32_t>(elapsed.count()) + 5) << "times count from the start";
    char text[64];
    if (e.message == wm::MouseMove) {
      std::snprintf(text, sizeof text, "move %d,%d", static_cast<int>(e.paramL), static_cast<int>(e.paramH));
    } else if (e.message == wm::MouseWheel) {
      std::snprintf(text, sizeof text, "wheel %d", static_cast<int>(e.hwnd));
    } else {
      std::snprintf(text, sizeof text, "%x %x %x", e.message, e.paramL, e.paramH);
    }
    seen.push_back(text);
  }
  const std::vector<std::string> expected = {
      "move 123,234", "100 1e41 1",  "101 1e41 1",                // a
      "100 2a10 1",   "100 4d27 8001", "101 2a10 1", "101 4d27 8001",  // shift+Right: extended
      "104 3812 1",   "104 2d58 1",  "105 3812 1", "101 2d58 1",  // alt+x: system keys while Alt is down
      "wheel 120"};
  EXPECT_EQ(seen, expected);
}

TEST_F(X11Test, TheCapacityStopWritesTheFileAndWarnsOutsideTheXLibrary) {
  const fs::path file = Scratch("capacity") / "full";
  std::vector<std::string> warnings;
  SetWarningDialog([&](const std::string& text) { warnings.push_back(text); });
  bool ended = false;
  StartRecording(file.string(), [&] { ended = true; }, nullptr);
  Display* sender = XOpenDisplay(nullptr);
  for (int i = 0; i < kMaxRecordedEvents + 50; ++i) {
    XTestFakeMotionEvent(sender, -1, 10 + i % 500, 10 + (i / 500) % 400, CurrentTime);
    if (i % 500 == 0) XFlush(sender);
  }
  XSync(sender, False);
  XCloseDisplay(sender);
  Pump(30000, [&] { return ended; });
  SetWarningDialog(nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(fs::file_size(file.string() + ".mcr"), 2000000u);
  EXPECT_NE(JournalState().Session, JournalSession::Recording);
}

TEST_F(X11Test, PlaybackIsSeenByAnotherClientAsTheSameEventsInOrder) {
  const fs::path file = Scratch("play") / "m.mcr";
  const std::vector<TEventMsg> events = {
      {wm::MouseMove, 300, 400, 0, 0},       {wm::LButtonDown, 300, 400, 10, 0}, {wm::LButtonUp, 300, 400, 20, 0},
      {wm::KeyDown, 'A' | 0x1E << 8, 1, 30, 0}, {wm::KeyUp, 'A' | 0x1E << 8, 1, 40, 0},
      {0x1234, 0, 0, 45, 0},                  // not input: passed over
      {wm::KeyDown, 0x41 | 0x30 << 8 | 0xC00000u, 1, 50, 0},  // key flags above the scan code are ignored
      {wm::KeyUp, 0x41 | 0x30 << 8, 1, 60, 0}, {wm::MouseWheel, 300, 400, 70, static_cast<std::uint32_t>(-240)},
  };
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(events.data()),
                                             static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  Observer observer;
  bool ended = false;
  StartPlayback(file.string(), [&] { ended = true; }, nullptr);
  Pump(3000, [&] { return ended; }, &observer);
  Pump(200, {}, &observer);
  ASSERT_TRUE(ended);
  std::vector<std::string> seen;
  int lastX = -1, lastY = -1;
  for (const auto& s : observer.seen) {
    if (s.type == MotionNotify) {
      if (s.x != lastX || s.y != lastY) seen.push_back("move " + std::to_string(s.x) + "," + std::to_string(s.y));
      lastX = s.x;
      lastY = s.y;
    } else {
      seen.push_back(std::to_string(s.type) + ":" + std::to_string(s.detail));
    }
  }
  // ButtonPress 4, KeyPress 2 ...; 38 is A's key code, 56 is B's (scan 0x30).
  const std::vector<std::string> expected = {"move 300,400", "4:1", "5:1", "2:38", "3:38", "2:56", "3:56",
                                             "4:5", "5:5", "4:5", "5:5"};
  EXPECT_EQ(seen, expected);
}

TEST_F(X11Test, GarbageRecordsPlayToTheEndAndLeaveNoKeyPressed) {
  const fs::path file = Scratch("garbage") / "garbage.mcr";
  std::uint32_t state = 12345;
  auto random = [&] { return state = state * 1103515245u + 12345u; };
  std::vector<TEventMsg> events;
  for (std::uint32_t i = 0; i < 300; ++i) {
    // Keyboard and mouse messages with random parameters, and messages of no kind at all.
    const std::uint32_t kinds[] = {wm::KeyDown, wm::KeyUp, wm::SysKeyDown, wm::MouseMove, wm::LButtonDown,
                                   wm::MouseWheel, wm::XButtonDown, random()};
    events.push_back({kinds[random() % 8], random(), random() % 2000, i, random()});
  }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(events.data()),
                                             static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  bool ended = false;
  StartPlayback(file.string(), [&] { ended = true; }, [&] { ended = true; });
  Pump(5000, [&] { return ended; });
  EXPECT_TRUE(ended);
  Pump(100);
  ExpectNothingDown(input->ControlDisplay());
}

TEST_F(X11Test, CtrlEscFromAnotherClientCancelsAndReleasesWhatThePlaybackPressed) {
  const fs::path file = Scratch("cancel") / "long.mcr";
  // Held: shift, right Ctrl, right Alt, the Right arrow, both extra buttons.
  std::vector<TEventMsg> events = {{wm::KeyDown, 0x10 | 0x2A << 8, 1, 0, 0},
                                   {wm::KeyDown, 0x11 | 0x1D << 8, 0x8001, 1, 0},
                                   {wm::SysKeyDown, 0x12 | 0x38 << 8, 0x8001, 2, 0},
                                   {wm::SysKeyDown, 0x27 | 0x4D << 8, 0x8001, 3, 0},
                                   {wm::XButtonDown, 10, 10, 4, 1},
                                   {wm::XButtonDown, 10, 10, 5, 2}};
  for (std::uint32_t i = 1; i < 100; ++i) events.push_back({wm::MouseMove, 10 + i, 10, i * 30, 0});
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(events.data()),
                                             static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  std::string end;
  StartPlayback(file.string(), [&] { end = "ended"; }, [&] { end = "cancelled"; });
  Pump(200);
  Display* display = input->ControlDisplay();
  EXPECT_TRUE(KeyDown(display, 105) && KeyDown(display, 108) && KeyDown(display, 114)) << "right Ctrl, Alt, Right";
  EXPECT_EQ(ButtonsDown(display), 1u << 8 | 1u << 9) << "both extra buttons are down while it plays";
  Xdotool("key ctrl+Escape");
  Pump(1000, [&] { return !end.empty(); });
  EXPECT_EQ(end, "cancelled");
  Pump(100);
  ExpectNothingDown(input->ControlDisplay());
}

TEST_F(X11Test, CtrlBreakFromAnotherClientCancelsAtTheNextEvent) {
  const fs::path file = Scratch("break") / "long.mcr";
  std::vector<TEventMsg> events;
  for (std::uint32_t i = 0; i < 100; ++i) events.push_back({wm::MouseMove, 10 + i, 10, i * 30, 0});
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(events.data()),
                                             static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  std::string end;
  StartPlayback(file.string(), [&] { end = "ended"; }, [&] { end = "cancelled"; });
  Pump(200);
  Xdotool("key ctrl+Pause");
  Pump(1000, [&] { return !end.empty(); });
  EXPECT_EQ(end, "cancelled");
}

}  // namespace
}  // namespace kestrow::x11
