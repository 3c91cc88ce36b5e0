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
#include "engine/macro_file.h"
#include "llib/long_path.h"
#include "platform/platform.h"
#include "platform/linux/linux_app.h"
#include "platform/linux/xdg_file_types.h"
#include "platform/x11/keymap.h"
#include "platform/x11/x11_input.h"
#include "platform/hotkeys.h"
#include "ui/lost_machine.h"

// Last: Xlib's macros (None, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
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

  // Without a previous default the entry goes with the desktop file it
  // names; the rest of the file stays.
  std::ofstream(types.MimeAppsFile(), std::ios::trunc) << "[Default Applications]\ntext/x-c=vim.desktop\n";
  types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  types.RegisterFileType(false, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_EQ(ReadText(types.MimeAppsFile()), "[Default Applications]\ntext/x-c=vim.desktop\n");
  EXPECT_FALSE(fs::exists(types.DesktopFile("mcrFile_Velmor")));

  // Not bound (the first start's box unticked), or bound and then the
  // person chose another default: the person's default stays.
  for (const bool boundBefore : {false, true}) {
    std::ofstream(types.MimeAppsFile(), std::ios::trunc) << "[Default Applications]\n" << mime << "=other.desktop\n";
    if (boundBefore) {
      types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
      std::ofstream(types.MimeAppsFile(), std::ios::trunc) << "[Default Applications]\n" << mime << "=mine.desktop\n";
    }
    types.RegisterFileType(false, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
    EXPECT_EQ(ReadText(types.MimeAppsFile()),
              "[Default Applications]\n" + mime + (boundBefore ? "=mine.desktop\n" : "=other.desktop\n"));
  }
}

// The installed program and a portable copy: one MIME type, an entry each,
// and each takes back only its own, in either order.
TEST(XdgFileTypes, EachCopyBindsUnderAnEntryOfItsOwnAndTakesBackExactlyWhatItDisplaced) {
  const fs::path home = Scratch("xdg-copies");
  const std::string data = (home / "data").string(), config = (home / "config").string();
  posix::XdgFileTypes installed("/usr/bin/kestrow", data, config), portable("/home/ann/k/kestrow", data, config);
  const std::string portableClass = "mcrFile_Velmor.Portable.0A1B2C3D";
  const std::string mime = posix::XdgFileTypes::MimeTypeOf(portableClass);
  EXPECT_EQ(mime, "application/x-mcrfile-velmor") << "one type for every copy";
  auto bind = [&](posix::XdgFileTypes& copy, const std::string& className, bool on) {
    copy.RegisterFileType(on, true, "mcr", className, "Macros", "Macros", 0);
  };
  auto defaultOf = [&] {
    const std::string list = ReadText(installed.MimeAppsFile());
    const auto at = list.find(mime + "=");
    return at == std::string::npos ? std::string() : list.substr(at + mime.size() + 1, list.find('\n', at) - at - mime.size() - 1);
  };
  for (const bool installedGoesFirst : {true, false}) {
    SCOPED_TRACE(installedGoesFirst ? "the installed program goes first" : "the portable copy goes first");
    fs::remove_all(home);
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "mimeapps.list") << "[Default Applications]\n" << mime << "=other.desktop\n";
    bind(installed, "mcrFile_Velmor", true);
    bind(portable, portableClass, true);
    EXPECT_EQ(defaultOf(), "kestrow-" + portableClass + ".desktop");
    EXPECT_NE(ReadText(portable.DesktopFile(portableClass)).find("Exec=/home/ann/k/kestrow %f"), std::string::npos);
    EXPECT_NE(ReadText(installed.DesktopFile("mcrFile_Velmor")).find("Exec=/usr/bin/kestrow %f"), std::string::npos);
    if (installedGoesFirst) {
      bind(installed, "mcrFile_Velmor", false);
      EXPECT_EQ(defaultOf(), "kestrow-" + portableClass + ".desktop") << "the portable copy keeps its binding";
      EXPECT_FALSE(fs::exists(installed.DesktopFile("mcrFile_Velmor")));
      EXPECT_TRUE(fs::exists(portable.DesktopFile(portableClass)));
      bind(portable, portableClass, false);
    } else {
      bind(portable, portableClass, false);
      EXPECT_EQ(defaultOf(), "kestrow-mcrFile_Velmor.desktop") << "the installed program has its binding back";
      bind(installed, "mcrFile_Velmor", false);
    }
    EXPECT_EQ(defaultOf(), "other.desktop") << "exactly what was there before";
    EXPECT_TRUE(fs::is_empty(home / "data" / "kestrow")) << "nothing remembered is left";
  }
}

// With the package installed, the system has the type and a desktop entry
// for this very program: the user gets no copies of their own (those an
// earlier start wrote go), and unbinding leaves none either. Another
// program (a build of its own) still gets its own entry.
TEST(XdgFileTypes, WithThePackageInstalledTheUserGetsNoCopiesOfItsOwn) {
  const fs::path home = Scratch("xdg-package");
  const fs::path system = home / "usr" / "share";
  const fs::path program = home / "usr" / "bin" / "kestrow";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::create_directories(system / "mime" / "packages");
  fs::create_directories(system / "applications");
  const std::string mime = posix::XdgFileTypes::MimeTypeOf("mcrFile_Velmor");
  std::ofstream(system / "mime" / "packages" / "kestrow.xml") << "<mime-type type=\"" << mime << "\">\n";
  std::ofstream(system / "applications" / "kestrow.desktop")
      << "[Desktop Entry]\nExec=" << program.string() << " %F\nMimeType=" << mime << ";\n";
  const std::string dataDirs = "/nonexistent:" + system.string();

  posix::XdgFileTypes types(program.string(), (home / "data").string(), (home / "config").string(), dataDirs);
  EXPECT_EQ(types.SystemDesktopId(mime), "kestrow.desktop");
  // What an earlier start wrote, before the package came.
  fs::create_directories(fs::path(types.DesktopFile("mcrFile_Velmor")).parent_path());
  fs::create_directories(fs::path(types.MimePackageFile("mcrFile_Velmor")).parent_path());
  std::ofstream(types.DesktopFile("mcrFile_Velmor")) << "[Desktop Entry]\n";
  std::ofstream(types.MimePackageFile("mcrFile_Velmor")) << "<mime-info/>\n";
  fs::create_directories(home / "config");
  std::ofstream(types.MimeAppsFile()) << "[Default Applications]\n" << mime << "=other.desktop\n";

  types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_NE(ReadText(types.MimeAppsFile()).find(mime + "=kestrow.desktop\n"), std::string::npos)
      << ReadText(types.MimeAppsFile());
  EXPECT_FALSE(fs::exists(types.DesktopFile("mcrFile_Velmor")));
  EXPECT_FALSE(fs::exists(types.MimePackageFile("mcrFile_Velmor")));
  EXPECT_EQ(ReadText(types.UndoFile("mcr", "kestrow.desktop")), "other.desktop\n");

  types.RegisterFileType(false, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_EQ(ReadText(types.MimeAppsFile()), "[Default Applications]\n" + mime + "=other.desktop\n");
  EXPECT_FALSE(fs::exists(types.DesktopFile("mcrFile_Velmor")));
  EXPECT_FALSE(fs::exists(types.MimePackageFile("mcrFile_Velmor")));
  EXPECT_FALSE(fs::exists(types.UndoFile("mcr", "kestrow.desktop")));

  // A new mimeapps.list is a freedesktop key file: LF line ends.
  fs::remove(types.MimeAppsFile());
  types.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_EQ(ReadText(types.MimeAppsFile()), "[Default Applications]\n" + mime + "=kestrow.desktop\n");
  types.RegisterFileType(false, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);

  // A build of its own beside the package: its own entry, as ever.
  const fs::path build = home / "build" / "kestrow";
  fs::create_directories(build.parent_path());
  std::ofstream(build) << "#!/bin/sh\n";
  fs::permissions(build, fs::perms::owner_all);
  posix::XdgFileTypes own(build.string(), (home / "data").string(), (home / "config").string(), dataDirs);
  EXPECT_EQ(own.SystemDesktopId(mime), "");
  own.RegisterFileType(true, true, "mcr", "mcrFile_Velmor", "Macros", "Macros", 0);
  EXPECT_NE(ReadText(own.MimeAppsFile()).find(mime + "=kestrow-mcrFile_Velmor.desktop"), std::string::npos);
  EXPECT_TRUE(fs::exists(own.DesktopFile("mcrFile_Velmor")));
}

// ---- Against the X server (what every backend does: backend_contract.cpp)

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    app = std::make_unique<posix::LinuxApp>(posix::LinuxApp::Mode::Input);
    ASSERT_TRUE(app->Ready()) << app->Failure();
    input = dynamic_cast<X11Input*>(&app->Input());
    ASSERT_NE(input, nullptr) << "the X11 input system is chosen on an X display";
  }
  // A test's sessions end with it, before the input system goes.
  void TearDown() override { app.reset(); }
  // Runs the backend's part of the event loop for a while.
  void Pump(int ms, const std::function<bool()>& until = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<pollfd> fds;
    for (int fd : input->FileDescriptors()) fds.push_back({fd, POLLIN, 0});
    while (std::chrono::steady_clock::now() < end && !(until && until())) {
      poll(fds.data(), fds.size(), 5);
      input->Process();
    }
  }

  std::unique_ptr<posix::LinuxApp> app;
  X11Input* input = nullptr;
};

TEST_F(X11Test, TheCapacityStopWritesTheFileAndWarnsOutsideTheXLibrary) {
  const fs::path file = Scratch("capacity") / "full";
  std::vector<std::string> warnings;
  TRecordingOptions options;
  options.warn = [&](const std::string& text) { warnings.push_back(text); };
  bool ended = false;
  const auto recording = StartRecording(file.string(), [&] { ended = true; }, nullptr, options);
  Display* sender = XOpenDisplay(nullptr);
  for (int i = 0; i < kMaxRecordedEvents + 50; ++i) {
    XTestFakeMotionEvent(sender, -1, 10 + i % 500, 10 + (i / 500) % 400, CurrentTime);
    if (i % 500 == 0) XFlush(sender);
  }
  XSync(sender, False);
  XCloseDisplay(sender);
  Pump(30000, [&] { return ended; });
  EXPECT_TRUE(ended);
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(fs::file_size(file.string() + ".mcr"), 2000000u);
  EXPECT_TRUE(recording->Written()) << "the recording is over";
}

// A program sends keys and moves as fast as XTEST takes them while the
// loop is busy elsewhere (here: sending them): the server writes each event
// to the RECORD connection on its own, so that connection fills within a
// few hundred events, and whatever the server holds back for a client that
// fell behind it may drop. Every event is recorded, in order.
TEST_F(X11Test, ABurstOfKeysAndMovesIsRecordedWholeWhileTheLoopIsBusy) {
  const fs::path file = Scratch("burst") / "burst.mcr";
  bool ended = false;
  const auto recording = StartRecording(file.string(), [&] { ended = true; }, nullptr);
  Pump(100);
  Display* sender = XOpenDisplay(nullptr);
  const KeyCode shift = XKeysymToKeycode(sender, XK_Shift_L);
  constexpr int kMoves = 4000;  // and a press and a release after each: 12,000 events
  for (int i = 0; i < kMoves; ++i) {
    XTestFakeMotionEvent(sender, -1, 100 + i % 400, 100 + i / 400, CurrentTime);
    XTestFakeKeyEvent(sender, shift, True, CurrentTime);
    XTestFakeKeyEvent(sender, shift, False, CurrentTime);
  }
  XSync(sender, False);
  XCloseDisplay(sender);
  Pump(3000, [&] { return recording->EventsRecorded() >= 3 * kMoves; });
  StopRecording(*recording);
  EXPECT_FALSE(ended);
  const MacroBlock macro = ReadMacroFile(file.string());
  ASSERT_EQ(macro.count, 3 * kMoves) << "events lost on the way";
  int wrong = 0;
  for (int i = 0; i < kMoves; ++i) {
    const TEventMsg* e = &macro.events[3 * i];
    const bool inOrder = e[0].message == wm::MouseMove && e[0].paramL == static_cast<std::uint32_t>(100 + i % 400) &&
                         e[0].paramH == static_cast<std::uint32_t>(100 + i / 400) && e[1].message == wm::KeyDown &&
                         e[2].message == wm::KeyUp;
    if (!inOrder && wrong++ == 0) ADD_FAILURE() << "the events from the " << 3 * i << "th on are out of order";
  }
}

// The X11 input system comes with the desktop's windows, on its display.
TEST_F(X11Test, TheDesktopsWindowsAreThoseOfTheInputsDisplay) {
  IDesktopWindows* windows = platform::DesktopWindows();
  ASSERT_NE(windows, nullptr);
  Display* other = XOpenDisplay(nullptr);
  const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 300, 300, 200, 100, 0, 0, 0);
  char program[] = "kestrow-probe", className[] = "KestrowProbe";
  XClassHint hint{program, className};
  XSetClassHint(other, window, &hint);
  XMapRaised(other, window);
  XSync(other, False);
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i, usleep(10000))
    for (const TDesktopWindow& w : windows->VisibleWindows())
      seen = seen || (w.handle == window && w.program == "kestrow-probe" && w.className == "KestrowProbe");
  EXPECT_TRUE(seen);
  XDestroyWindow(other, window);
  XCloseDisplay(other);
}

// ---- The hotkeys' chords, played and pressed

TEventMsg KeyRecord(bool down, std::uint8_t key, std::uint8_t scan, std::uint32_t time) {
  return TEventMsg{down ? wm::KeyDown : wm::KeyUp, key | static_cast<std::uint32_t>(scan) << 8, 1, time, 0};
}

void WriteMacro(const fs::path& file, const std::vector<TEventMsg>& events) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
}

// Another client's window with the focus: the keys pressed in it, each as
// its modifiers and its keysym ("ctrl+alt+shift+p"); modifiers alone are
// left out.
class FocusedWindow {
 public:
  FocusedWindow() : display_(XOpenDisplay(nullptr)) {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 50, 50, 200, 100, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask);
    XMapRaised(display_, window_);
    for (XEvent e;;) {
      XNextEvent(display_, &e);
      if (e.type == MapNotify) break;
    }
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }
  ~FocusedWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  FocusedWindow(const FocusedWindow&) = delete;
  FocusedWindow& operator=(const FocusedWindow&) = delete;

  std::vector<std::string> Take() {
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type != KeyPress) continue;
      const KeySym sym = XLookupKeysym(&e.xkey, 0);
      if (IsModifierKey(sym)) continue;
      std::string chord;
      if ((e.xkey.state & ControlMask) != 0) chord += "ctrl+";
      if ((e.xkey.state & Mod1Mask) != 0) chord += "alt+";
      if ((e.xkey.state & ShiftMask) != 0) chord += "shift+";
      const char* name = XKeysymToString(sym);
      chord += name != nullptr ? name : "?";
      pressed_.push_back(chord);
    }
    return pressed_;
  }

 private:
  Display* display_;
  Window window_;
  std::vector<std::string> pressed_;
};

// The person at the keyboard: XTEST on a connection of its own.
void PersonChord(Display* person, std::initializer_list<KeySym> keys) {
  for (KeySym k : keys) XTestFakeKeyEvent(person, XKeysymToKeycode(person, k), True, CurrentTime);
  for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
    XTestFakeKeyEvent(person, XKeysymToKeycode(person, *k), False, CurrentTime);
  XSync(person, False);
}

// The program ends while a recording runs and the machine is there (the
// toolkit ends it when its own connection breaks): the recording is saved.
// Once the machine has gone, its end has nothing left to do, and nothing
// left to reach.
TEST_F(X11Test, TheProgramsEndSavesARunningRecordingOnlyWhileTheMachineIsThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own, with connections of its own
  const fs::path file = Scratch("at-exit") / "running.mcr";
  std::unique_ptr<TRecording> recording;  // still running when the program ends
  auto record = [&] {
    app->WatchSessionEnd(EndWithLostMachine, SaveRecordingAtExit);
    recording = StartRecording(file.string(), nullptr, nullptr);
    SetRecordingToSave(recording.get());
    Display* person = XOpenDisplay(nullptr);
    PersonChord(person, {XK_a});
    XCloseDisplay(person);
    Pump(1000, [&] { return recording->EventsRecorded() >= 2; });
  };
  EXPECT_EXIT((record(), std::exit(0)), ::testing::ExitedWithCode(1),
              "the program is ending during a recording.*the 2 events recorded so far were saved to .*running.mcr");
  EXPECT_EXIT((record(), app.reset(), std::fputs("gone\n", stderr), std::exit(0)), ::testing::ExitedWithCode(0),
              "^gone\n$");
}

// Ctrl+Break the toolkit saw on one of the program's own windows ends a
// recording (written, its ended notification told); a playback, whose own
// Ctrl+Break may land there, goes on.
TEST_F(X11Test, CtrlBreakOnTheProgramsOwnWindowEndsARecordingOnly) {
  const fs::path dir = Scratch("own-break");
  bool recordingEnded = false;
  const auto recording = StartRecording((dir / "rec").string(), [&] { recordingEnded = true; }, nullptr);
  Pump(50);
  input->CtrlBreakOnOwnWindow();
  Pump(500, [&] { return recordingEnded; });
  EXPECT_TRUE(recordingEnded);
  EXPECT_TRUE(recording->Written());

  WriteMacro(dir / "long.mcr", {TEventMsg{wm::MouseMove, 100, 100, 0, 0}, TEventMsg{wm::MouseMove, 101, 100, 400, 0}});
  std::string how;
  const auto playback = StartPlayback((dir / "long.mcr").string(), [&] { how = "ended"; }, [&] { how = "cancelled"; });
  Pump(50);
  input->CtrlBreakOnOwnWindow();
  Pump(2000, [&] { return !how.empty(); });
  EXPECT_EQ(how, "ended");
}

// What the server holds down: keys as keycodes, buttons as "button N".
std::vector<std::string> HeldOnTheServer(Display* display) {
  std::vector<std::string> held;
  char keys[32];
  XQueryKeymap(display, keys);
  for (unsigned k = 0; k < 256; ++k)
    if ((keys[k / 8] & (1 << (k % 8))) != 0) held.push_back("keycode " + std::to_string(k));
  int pointer = 0;
  XIGetClientPointer(display, None, &pointer);
  Window root, child;
  double rx, ry, wx, wy;
  XIButtonState buttons{};
  XIModifierState mods{};
  XIGroupState group{};
  if (!XIQueryPointer(display, pointer, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &buttons, &mods,
                      &group))
    return {"no pointer"};
  for (int b = 1; b < buttons.mask_len * 8; ++b)
    if (XIMaskIsSet(buttons.mask, b)) held.push_back("button " + std::to_string(b));
  XFree(buttons.mask);
  return held;
}

// The program goes away in the middle of a playback that holds keys and a
// button: the server, which keeps what XTEST pressed after the connection
// closes, holds none of them.
TEST_F(X11Test, WhatAPlaybackHoldsIsLetGoOfWhenTheProgramGoesAway) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own, with connections of its own
  const fs::path file = Scratch("going-away") / "held.mcr";
  std::vector<TEventMsg> macro = {KeyRecord(true, vk::Shift, 0x2A, 0), KeyRecord(true, 'A', 0x1E, 1),
                                  TEventMsg{wm::XButtonDown, 300, 300, 2, 1}};
  for (std::uint32_t i = 1; i < 100; ++i) macro.push_back(TEventMsg{wm::MouseMove, 300 + i % 20, 300, 10 + i * 50, 0});
  WriteMacro(file, macro);
  Display* observer = XOpenDisplay(nullptr);
  ASSERT_EQ(HeldOnTheServer(observer), std::vector<std::string>{});
  std::unique_ptr<TPlayback> playback;  // still running when the program goes
  auto play = [&] {
    playback = StartPlayback(file.string(), nullptr, nullptr);
    Pump(2000, [&] { return HeldOnTheServer(observer).size() >= 3; });
    if (HeldOnTheServer(observer).size() < 3) std::exit(2);  // nothing held: nothing to check
    app.reset();
    std::exit(0);
  };
  EXPECT_EXIT(play(), ::testing::ExitedWithCode(0), "");
  for (int i = 0; i < 100 && !HeldOnTheServer(observer).empty(); ++i) usleep(10000);
  EXPECT_EQ(HeldOnTheServer(observer), std::vector<std::string>{});
  XCloseDisplay(observer);
}

// Auto-repeat is off for the keys a playback presses while the run lasts,
// and on again once it is over.
TEST_F(X11Test, TheKeysRepeatAgainOnceTheRunIsOver) {
  const fs::path file = Scratch("repeat") / "a.mcr";
  WriteMacro(file, {KeyRecord(true, 'A', 0x1E, 0), KeyRecord(false, 'A', 0x1E, 20)});
  Display* observer = XOpenDisplay(nullptr);
  const KeyCode a = XKeysymToKeycode(observer, XK_a);
  auto repeats = [&] {
    XKeyboardState state{};
    XGetKeyboardControl(observer, &state);
    return (state.auto_repeats[a / 8] & (1 << (a % 8))) != 0;
  };
  ASSERT_TRUE(repeats()) << "the server repeats the key before the run";
  bool ended = false, repeatedDuring = true;
  const auto playback = StartPlayback(file.string(), [&] { ended = true; }, nullptr);
  Pump(2000, [&] {
    if (!ended) repeatedDuring = repeats();
    return ended;
  });
  ASSERT_TRUE(ended);
  EXPECT_FALSE(repeatedDuring) << "the playback turned its key's auto-repeat off";
  Pump(200);
  EXPECT_TRUE(repeats());
  XCloseDisplay(observer);
}

class X11HotkeysTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    hotkeys = input->GlobalHotkeys();
    ASSERT_NE(hotkeys, nullptr);
    hotkeys->OnHotkey = [this](THotkeyAction a) { fired.push_back(a); };
    ASSERT_TRUE(hotkeys->Register(THotkeyAction::PlayStop, play));
    ASSERT_TRUE(hotkeys->Register(THotkeyAction::PauseResume, pause));
    ASSERT_TRUE(hotkeys->Register(THotkeyAction::RecordStop, f9));
    person = XOpenDisplay(nullptr);
  }
  void TearDown() override {
    if (hotkeys != nullptr) {
      hotkeys->UnregisterAll();
      hotkeys->OnHotkey = nullptr;
    }
    if (person != nullptr) XCloseDisplay(person);
    X11Test::TearDown();
  }

  const THotkey play{true, true, true, false, 'P'}, pause{true, true, true, false, vk::Space};
  const THotkey f9{false, false, false, false, static_cast<std::uint8_t>(vk::F1 + 8)};
  // A playback's options, the hotkeys' chords among them, as the run gives them.
  TPlaybackOptions Options(bool handsOff) const {
    TPlaybackOptions options;
    options.stopOnInput = handsOff;
    options.hotkeys = {play, pause, f9};
    return options;
  }
  IGlobalHotkeys* hotkeys = nullptr;
  std::vector<THotkeyAction> fired;
  Display* person = nullptr;
};

// The playback's presses of grabbed keys are the macro's: they reach the
// window with the focus, chord and all, and no hotkey acts on them; the
// person's chord is a hotkey before and after.
TEST_F(X11HotkeysTest, AMacroHoldingTheHotkeysChordsTypesThemIntoTheFocusedWindow) {
  FocusedWindow focused;
  const fs::path file = Scratch("own-chords") / "chords.mcr";
  std::vector<TEventMsg> macro;
  std::uint32_t t = 0;
  auto key = [&](bool down, std::uint8_t vk, std::uint8_t scan) { macro.push_back(KeyRecord(down, vk, scan, t += 20)); };
  key(true, vk::Control, 0x1D);
  key(true, vk::Menu, 0x38);
  key(true, vk::Shift, 0x2A);
  key(true, 'P', 0x19);
  key(false, 'P', 0x19);
  key(true, vk::Space, 0x39);
  key(false, vk::Space, 0x39);
  key(false, vk::Shift, 0x2A);
  key(false, vk::Menu, 0x38);
  key(false, vk::Control, 0x1D);
  key(true, vk::F1 + 8, 0x43);
  key(false, vk::F1 + 8, 0x43);
  key(true, 'A', 0x1E);
  key(false, 'A', 0x1E);
  WriteMacro(file, macro);

  for (const bool handsOff : {false, true}) {
    SCOPED_TRACE(handsOff ? "hands off" : "hands on");
    std::string how;
    const auto playback = StartPlayback(file.string(), [&] { how = "ended"; }, [&] { how = "cancelled"; }, Options(handsOff));
    Pump(5000, [&] { return !how.empty(); });
    Pump(300);
    EXPECT_EQ(how, "ended");
    EXPECT_TRUE(fired.empty()) << "a hotkey acted on the macro's own chord";
    const std::vector<std::string> typed = focused.Take();
    const std::vector<std::string> expected{"ctrl+alt+shift+p", "ctrl+alt+shift+space", "F9", "a"};
    EXPECT_EQ(std::vector<std::string>(typed.end() - std::min(typed.size(), expected.size()), typed.end()), expected);
  }

  PersonChord(person, {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_p});
  Pump(1000, [&] { return !fired.empty(); });
  EXPECT_EQ(fired, std::vector<THotkeyAction>{THotkeyAction::PlayStop}) << "the person's chord is still a hotkey";
  PersonChord(person, {XK_F9});
  Pump(1000, [&] { return fired.size() > 1; });
  EXPECT_EQ(fired.size(), 2u);
  EXPECT_EQ(focused.Take().size(), 8u) << "the person's chords went to the hotkeys, not the window";
}

// Hands off: the person's hotkey chords are no input that ends the
// playback, as the server reports them (the modifiers first, the grabbed
// key also as a raw event); another key is.
TEST_F(X11HotkeysTest, UnderHandsOffTheHotkeysChordsAreNoInputOfThePersons) {
  const fs::path file = Scratch("hands-off-chords") / "long.mcr";
  std::vector<TEventMsg> macro;
  for (std::uint32_t i = 0; i < 40; ++i)
    macro.push_back(TEventMsg{wm::MouseMove, 100 + i % 10, 100, i * 100, 0});
  WriteMacro(file, macro);
  std::string how;
  const auto playback = StartPlayback(file.string(), [&] { how = "ended"; }, [&] { how = "cancelled"; }, Options(true));
  Pump(300);
  PersonChord(person, {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_space});
  Pump(500, [&] { return !fired.empty(); });
  EXPECT_EQ(fired, std::vector<THotkeyAction>{THotkeyAction::PauseResume});
  PersonChord(person, {XK_F9});
  Pump(500, [&] { return fired.size() > 1; });
  EXPECT_EQ(how, "") << "the playback goes on";
  PersonChord(person, {XK_Control_L, XK_c});
  Pump(1000, [&] { return !how.empty(); });
  EXPECT_EQ(how, "cancelled") << "Ctrl+C is the person's input";
}

}  // namespace
}  // namespace kestrow::x11
