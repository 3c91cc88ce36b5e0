// The Windows backend against the real system (run under Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "engine/journal.h"
#include "engine/macro_file.h"
#include "fileass/file_registration.h"
#include "llib/long_path.h"
#include "base/keys.h"
#include "base/window_record.h"
#include "platform/platform.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_app.h"
#include "platform/win32/win32_session_window.h"
#include "platform/win32/win32_windows.h"
#include "tests/win32/program_beside.h"

namespace kestrow::win32 {
namespace {

std::string TempDir(const std::string& name) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  std::string dir = std::string(base) + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Platform services of the real system, installed for one test.
class Win32Test : public ::testing::Test {
 protected:
  void Install(InputPath path = InputPath::Auto) {
    app.reset();
    Win32App::Options options;
    options.inputPath = path;
    app = std::make_unique<Win32App>(Win32App::Mode::Window, options);
  }
  void SetUp() override { Install(); }
  // The sessions end (a recording is written) before the system goes.
  void TearDown() override {
    recording.reset();
    app.reset();
  }
  // Lets the thread retrieve messages (and the hooks run) for a while.
  void Pump(int ms, const std::function<bool()>& until = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !(until && until())) PumpOnce(10);
  }

  std::unique_ptr<Win32App> app;
  std::unique_ptr<TRecording> recording;
};

std::optional<std::string> RegString(const std::string& key, const std::string& value = "") {
  char data[512];
  DWORD size = sizeof data, type = 0;
  if (RegGetValueA(HKEY_CLASSES_ROOT, key.c_str(), value.empty() ? nullptr : value.c_str(), RRF_RT_REG_SZ, &type, data,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data);
}

TEST_F(Win32Test, RegistryBindingIsWrittenAndTakenBack) {
  HKEY key;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, ".kestrowtest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("OtherClass"), 11);
  RegCloseKey(key);

  RegisterFileType(true, true, "kestrowtest", "kestrowTest_Class", "Macros", "Macros", 0);
  EXPECT_EQ(RegString(".kestrowtest"), "kestrowTest_Class");
  EXPECT_EQ(RegString(".kestrowtest", "Content Type"), "Macros");
  EXPECT_EQ(RegString(".kestrowtest\\UndoClass_Quor"), "OtherClass");
  const std::string program = platform::Environment().ProgramFileName();
  EXPECT_EQ(RegString("kestrowTest_Class\\shell\\Open\\Command"), "\"" + program + "\" \"%1\"");
  EXPECT_EQ(RegString("kestrowTest_Class\\DefaultIcon"), program + ",0");
  EXPECT_EQ(RegString("kestrowTest_Class\\shell"), "Open");

  RegisterFileType(false, true, "kestrowtest", "kestrowTest_Class", "Macros", "Macros", 0);
  EXPECT_EQ(RegString(".kestrowtest"), "OtherClass");
  EXPECT_EQ(RegString(".kestrowtest\\UndoClass_Quor"), std::nullopt);
  HKEY gone;
  EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "kestrowTest_Class", 0, KEY_READ, &gone), ERROR_SUCCESS);
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".kestrowtest");
}

std::optional<std::string> UserClassString(const std::string& key, const std::string& value = "") {
  char data[512];
  DWORD size = sizeof data, type = 0;
  if (RegGetValueA(HKEY_CURRENT_USER, ("Software\\Classes\\" + key).c_str(), value.empty() ? nullptr : value.c_str(),
                   RRF_RT_REG_SZ, &type, data, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data);
}

TEST_F(Win32Test, AStandardUsersBindingGoesToTheUsersClassesAndComesBackOut) {
  // Another program's class machine-wide, which a standard user cannot touch.
  HKEY key;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, ".kestrowuser", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("OtherClass"), 11);
  RegCloseKey(key);
  Win32Registry standardUser(Win32Registry::Access::StandardUser);
  platform::Services s = platform::Current();
  s.registry = &standardUser;
  platform::Install(s);

  RegisterFileType(true, true, "kestrowuser", "kestrowUser_Class", "Macros", "Macros", 0);
  EXPECT_EQ(UserClassString(".kestrowuser"), "kestrowUser_Class");
  EXPECT_EQ(UserClassString(".kestrowuser\\UndoClass_Quor"), "OtherClass");
  EXPECT_EQ(UserClassString("kestrowUser_Class\\shell\\Open\\Command"),
            "\"" + platform::Environment().ProgramFileName() + "\" \"%1\"");
  EXPECT_EQ(RegString(".kestrowuser"), "OtherClass") << "machine-wide: untouched";

  RegisterFileType(false, true, "kestrowuser", "kestrowUser_Class", "Macros", "Macros", 0);
  EXPECT_EQ(UserClassString(".kestrowuser"), "OtherClass") << "the previous class back";
  EXPECT_EQ(UserClassString("kestrowUser_Class"), std::nullopt);
  EXPECT_EQ(UserClassString(".kestrowuser\\UndoClass_Quor"), std::nullopt);
  EXPECT_EQ(RegString(".kestrowuser"), "OtherClass");
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Classes\\.kestrowuser");
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".kestrowuser");
}

// The session's window: a window that lives keeps its place, one whose
// thread ended without letting go (it crashed) leaves it to the next, and
// its messages come as WM_COPYDATA to the window it named.
TEST(Win32SessionWindow, OneWindowPerSessionItsMessagesAndARunBesideIt) {
  Win32SessionWindow self;
  EXPECT_FALSE(self.Find()) << "no window yet";
  std::string taken;
  HWND window = nullptr;
  std::mutex mutex;
  bool done = false;
  // The window's own thread: it claims, tells, and takes messages until done.
  std::thread windowThread([&] {
    // Never freed: the thread ends owning its place, as a crash leaves it.
    auto& session = *new Win32SessionWindow;
    session.OnMessage = [&](const std::string& message) { taken = message; };
    EXPECT_TRUE(session.Claim());
    session.Publish("Play=F9\n");
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      auto* s = reinterpret_cast<Win32SessionWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
      if (msg == WM_COPYDATA && s != nullptr) return s->TakeCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(l));
      return DefWindowProcA(h, msg, w, l);
    };
    wc.lpszClassName = "KestrowSessionTest";
    RegisterClassA(&wc);
    HWND made = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(made, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&session));
    session.SetWindow(made);
    {
      std::lock_guard<std::mutex> lock(mutex);
      window = made;
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (done) break;
      }
      PumpOnce(10);
    }
    DestroyWindow(made);
  });
  for (int i = 0; i < 500; ++i) {
    std::lock_guard<std::mutex> lock(mutex);
    if (window != nullptr) break;
    Sleep(10);
  }
  Win32SessionWindow other;
  EXPECT_FALSE(other.Claim()) << "one window per session";
  const auto open = other.Find();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->process, GetCurrentProcessId());
  EXPECT_EQ(open->status, "Play=F9\n");
  const std::string message("kestrow-open\0C:\\a b.mcr\0", 24);
  EXPECT_TRUE(other.Send(message));
  EXPECT_EQ(taken, message) << "whole, zero bytes and all";

  EXPECT_FALSE(self.CommandLineRunGoesOn());
  {
    Win32SessionWindow run;
    run.MarkCommandLineRun();
    EXPECT_TRUE(self.CommandLineRunGoesOn());
  }
  EXPECT_FALSE(self.CommandLineRunGoesOn()) << "the run is over";

  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  windowThread.join();
  EXPECT_TRUE(other.Claim()) << "the place of a window that ended without letting go is taken over";
}

TEST_F(Win32Test, ShortNamesExpandBackToLongNames) {
  const std::string dir = TempDir("Kestrow long directory name");
  const std::string file = dir + "\\Demo macro with blanks.mcr";
  std::ofstream(file) << "x";
  char shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortName, MAX_PATH), 0u);
  char longName[MAX_PATH];
  GetLongPathNameA(file.c_str(), longName, MAX_PATH);
  EXPECT_EQ(GetLongFileName(shortName, platform::Lookup(), PathStyle::Windows), longName) << "from " << shortName;
  EXPECT_EQ(GetLongFileName(std::string(shortName).substr(0, std::string(shortName).rfind('\\')) + "\\missing.mcr", platform::Lookup(),
                            PathStyle::Windows),
            std::string(longName).substr(0, std::string(longName).rfind('\\')) + "\\missing.mcr")
      << "a file that does not exist yet keeps its name; its folder is expanded";
}

TEST_F(Win32Test, SettingsFileIsCreatedReadAndRefusedWhereItCannotBeWritten) {
  const std::string file = TempDir("kestrow-ini") + "\\kestrow.ini";
  EXPECT_EQ(platform::Profile().ReadString(file, "Stat", "Start"), std::nullopt);
  platform::Profile().WriteString(file, "Stat", "Start", "1");
  EXPECT_EQ(platform::Profile().ReadString(file, "Stat", "Start"), "1");
  platform::Profile().WriteString(file, "Stat", "Start", "0x1F");
  EXPECT_EQ(platform::Profile().ReadString(file, "stat", "START"), "0x1F");
  const std::string nowhere = TempDir("kestrow-ini") + "\\missing dir\\kestrow.ini";
  try {
    platform::Profile().WriteString(nowhere, "Stat", "Start", "1");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + nowhere);
  }
}

TEST_F(Win32Test, MacroFileErrorsCarryTheSystemsOwnCodeAndText) {
  const std::string dir = TempDir("kestrow-errors");
  const struct {
    std::string name;
    DWORD code;
  } cases[] = {
      {dir + "\\no such file.mcr", ERROR_FILE_NOT_FOUND},
      {dir + "\\no such folder\\m.mcr", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      platform::Files().OpenForReading(c.name);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, static_cast<int>(c.code));
      const std::string text = SystemErrorText(c.code) + " (error " + std::to_string(c.code) + ")";
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
  }
  // The system's own words ("Access is denied." on Windows), not the C
  // runtime's ("Permission denied").
  EXPECT_NE(SystemErrorText(ERROR_ACCESS_DENIED).find("ccess"), std::string::npos);
  EXPECT_EQ(SystemErrorText(ERROR_ACCESS_DENIED).find("Permission"), std::string::npos);
  // A read-only file plays: it is opened for reading only.
  const std::string locked = dir + "\\locked.mcr";
  std::ofstream(locked, std::ios::binary) << std::string(40, 'x');
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  auto file = platform::Files().OpenForReading(locked);
  char data[40];
  EXPECT_EQ(file->Size(), 40u);
  file->Read(data, sizeof data);
  file.reset();
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Names the ANSI code page cannot spell reach the system whole, and come back
// from it whole: files, folders, the settings file, registry values, the
// current folder.
TEST_F(Win32Test, NamesBeyondTheCodePageReachTheSystemWhole) {
  const std::string dir = TempDir("kestrow names");
  const std::string sub = dir + "\\d\xC3\xA9j\xC3\xA0 \xE6\x97\xA5\xE6\x9C\xAC";  // "déjà 日本"
  const std::wstring wideSub = Widen(dir) + L"\\d\u00E9j\u00E0 \u65E5\u672C";
  ASSERT_TRUE(platform::Files().CreateFolder(sub + "\\\xE2\x82\xAC"));  // "€"
  EXPECT_NE(GetFileAttributesW((wideSub + L"\\\u20AC").c_str()), INVALID_FILE_ATTRIBUTES) << "the folders as spelt";

  // A macro file: written, found, read, under its very name.
  const std::string macro = sub + "\\d\xC3\xA9mo \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.mcr";  // "démo ü 日本.mcr"
  const char bytes[20] = {1, 1};
  WriteFileWhole(platform::Files(), macro, std::string_view(bytes, sizeof bytes));
  EXPECT_NE(GetFileAttributesW((wideSub + L"\\d\u00E9mo \u00FC \u65E5\u672C.mcr").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(platform::Files().FileExists(macro));
  EXPECT_EQ(platform::Files().OpenForReading(macro)->Size(), 20u);
  try {
    platform::Files().OpenForReading(sub + "\\\xE6\x97\xA5.mcr");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(sub + "\\\xE6\x97\xA5.mcr"), std::string::npos) << "named as spelt";
  }

  // Its short alias, as a command line may give it, comes back long.
  wchar_t shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(Widen(macro).c_str(), shortName, MAX_PATH), 0u);
  EXPECT_EQ(GetLongFileName(Narrow(shortName), platform::Lookup(), PathStyle::Windows), macro) << Narrow(shortName);

  // The settings file.
  const std::string ini = sub + "\\kestrow.ini";
  platform::Profile().WriteString(ini, "Stat", "Start", "3");
  EXPECT_EQ(platform::Profile().ReadString(ini, "Stat", "Start"), "3");
  EXPECT_NE(GetFileAttributesW((wideSub + L"\\kestrow.ini").c_str()), INVALID_FILE_ATTRIBUTES);

  // A registry value, also one holding a surrogate without its partner.
  const std::string value = "\"" + macro + "\" \xED\xA0\x80";
  ASSERT_TRUE(platform::Registry().OpenKeyCreate("kestrowNames_Class\\shell"));
  platform::Registry().WriteString("", value);
  platform::Registry().CloseKey();
  ASSERT_TRUE(platform::Registry().OpenKeyExisting("kestrowNames_Class\\shell"));
  EXPECT_EQ(platform::Registry().ReadString(""), value);
  platform::Registry().CloseKey();
  wchar_t data[512];
  DWORD size = sizeof data;
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L"kestrowNames_Class\\shell", nullptr, RRF_RT_REG_SZ, nullptr, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(data), L"\"" + wideSub + L"\\d\u00E9mo \u00FC \u65E5\u672C.mcr\" " + wchar_t(0xD800));
  platform::Registry().DeleteKeyTree("kestrowNames_Class");

  // The current folder.
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  ASSERT_TRUE(SetCurrentDirectoryW(wideSub.c_str()));
  EXPECT_EQ(platform::Environment().CurrentDirectory(), sub);
  SetCurrentDirectoryW(before);
}

TEST_F(Win32Test, TheInstallersMarkBesideTheProgramMakesItAnInstalledOne) {
  EXPECT_FALSE(platform::Environment().DocumentsFolder().empty());
  const std::string program = platform::Environment().ProgramFileName();
  const std::string marker = program.substr(0, program.rfind('\\') + 1) + Win32Environment::kInstalledMarker;
  DeleteFileW(Widen(marker).c_str());
  EXPECT_FALSE(platform::Environment().InstalledProgram());
  std::ofstream(std::filesystem::path(Widen(marker))) << "installed";
  EXPECT_TRUE(platform::Environment().InstalledProgram());
  DeleteFileW(Widen(marker).c_str());
}

// A focused window: on this system a journal hook records the input of
// the program's own windows only.
class FocusedWindow {
 public:
  FocusedWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrowTestFocus";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "KestrowTestFocus", "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
  }
  ~FocusedWindow() { DestroyWindow(hwnd); }
  HWND hwnd;
};

void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

std::vector<TEventMsg> ReadMacro(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<TEventMsg> events(bytes.size() / sizeof(TEventMsg));
  if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * sizeof(TEventMsg));
  return events;
}

// The system's own journal hooks, where granted (the low-level path runs
// every backend's scenarios, backend_contract.cpp).
TEST_F(Win32Test, JournalHooksRecordKeysAndPointerWithTimesFromTheStart) {
  Install(InputPath::Journal);
  // Wine's journal hook records the input of the program's own windows
  // only, which a recording that sees the desktop's windows leaves out:
  // this one sees none.
  platform::Services services = app->Services();
  services.windows = nullptr;
  platform::Install(services);
  FocusedWindow target;
  Pump(100);
  const std::string file = TempDir("kestrow-rec") + "\\rec";
  try {
    recording = StartRecording(file, nullptr, nullptr);
  } catch (const EHookFailed&) {
    GTEST_SKIP() << "this system refuses journal hooks";
  }
  ASSERT_TRUE(app->InputThread().Journal()) << "the journal port, as asked";
  Pump(50);
  SendKey('K', false);
  SendKey('K', true);
  SetCursorPos(120, 130);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  move.mi.dx = 1;
  SendInput(1, &move, sizeof move);
  Pump(500, [&] { return recording->EventsRecorded() >= 3; });
  StopRecording(*recording);

  const auto events = ReadMacro(file + ".mcr");
  bool keyDown = false, keyUp = false, mouse = false;
  for (const TEventMsg& e : events) {
    EXPECT_LT(e.time, 10000u) << "times count from the start";
    if (e.message == WM_KEYDOWN && (e.paramL & 0xFF) == 'K') {
      keyDown = true;
      EXPECT_EQ((e.paramL >> 8) & 0xFF, MapVirtualKeyA('K', MAPVK_VK_TO_VSC));
    }
    if (e.message == WM_KEYUP && (e.paramL & 0xFF) == 'K') keyUp = true;
    if (e.message == WM_MOUSEMOVE) mouse = true;
  }
  EXPECT_TRUE(keyDown && keyUp && mouse) << events.size() << " events";
}

// A focused window on a thread of its own, so that the test's thread (the
// program's) may sit in a modal loop meanwhile: it notes every key that
// goes down, with the time it came.
class TargetOnItsThread {
 public:
  struct Key {
    unsigned vk;
    std::int64_t ms;
  };
  TargetOnItsThread() {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "KestrowThreadTarget";
      RegisterClassA(&wc);
      hwnd_ = CreateWindowExA(0, wc.lpszClassName, "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 300, 200, nullptr,
                              nullptr, wc.hInstance, nullptr);
      SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      SetForegroundWindow(hwnd_);
      SetFocus(hwnd_);
      threadId_ = GetCurrentThreadId();
      SetEvent(ready);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      DestroyWindow(hwnd_);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~TargetOnItsThread() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  std::vector<Key> Keys() {
    const std::lock_guard lock(lock_);
    return keys_;
  }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TargetOnItsThread*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && (lParam & (1 << 30)) == 0) {
      const std::lock_guard lock(self->lock_);
      self->keys_.push_back({static_cast<unsigned>(wParam),
                             std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count()});
    }
    if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_SYSCHAR) return 0;  // no menu loop
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND hwnd_ = nullptr;
  DWORD threadId_ = 0;
  std::mutex lock_;
  std::vector<Key> keys_;
  std::thread thread_;
};

std::string WriteMacro(const std::string& name, const std::vector<TEventMsg>& events) {
  const std::string file = TempDir("kestrow-thread") + "\\" + name + ".mcr";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  return file;
}

TEventMsg KeyRecord(bool down, unsigned vk, unsigned scan, std::uint32_t time, bool extended = false) {
  const bool alt = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
  const std::uint32_t message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  return TEventMsg{message, vk | scan << 8, 1u | (extended ? 0x8000u : 0u), time, 0};
}

// A playback and its end: which notification, on which thread.
struct Ending {
  bool ended = false, cancelled = false;
  DWORD thread = 0;
  std::unique_ptr<TPlayback> playback;
  void Play(const std::string& file, const TPlaybackOptions& options = {}) {
    playback = StartPlayback(
        file,
        [this] {
          ended = true;
          thread = GetCurrentThreadId();
        },
        [this] {
          cancelled = true;
          thread = GetCurrentThreadId();
        },
        options);
  }
  bool Over() const { return ended || cancelled; }
};

// A modal loop of the program's thread (a menu here; a message box or a
// window being moved alike) holds up neither the playback's timing nor its
// end: the end's notification reaches the thread inside that very loop.
TEST_F(Win32Test, AModalLoopOfTheProgramsThreadHoldsUpNoPlaybackAndGetsItsEnd) {
  TargetOnItsThread target;
  Pump(200);
  std::vector<TEventMsg> events;
  for (std::uint32_t i = 0; i < 6; ++i) {
    events.push_back(KeyRecord(true, 'A' + i, MapVirtualKeyA('A' + i, MAPVK_VK_TO_VSC), 120 * i));
    events.push_back(KeyRecord(false, 'A' + i, MapVirtualKeyA('A' + i, MAPVK_VK_TO_VSC), 30 + 120 * i));
  }
  const std::string file = WriteMacro("modal", events);
  // The menu's owner, which leaves the foreground to the target.
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  bool inMenu = false, endedInMenu = false;
  Ending ending;
  ending.playback = StartPlayback(
      file,
      [&] {
        ending.ended = true;
        ending.thread = GetCurrentThreadId();
        endedInMenu = inMenu;
        EndMenu();
      },
      nullptr);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, "Item");
  // Never for ever, whatever goes wrong.
  const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
  inMenu = true;
  TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, 0, owner, nullptr);
  inMenu = false;
  KillTimer(nullptr, guard);
  DestroyMenu(menu);
  DestroyWindow(owner);
  Pump(300, [&] { return ending.Over(); });

  EXPECT_TRUE(ending.ended);
  EXPECT_TRUE(endedInMenu) << "the end reached the program's thread inside the menu's loop";
  EXPECT_EQ(ending.thread, GetCurrentThreadId());
  const auto keys = target.Keys();
  ASSERT_EQ(keys.size(), 6u);
  for (std::size_t i = 1; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].vk, 'A' + i);
    const auto gap = keys[i].ms - keys[i - 1].ms;
    EXPECT_GE(gap, 70) << "key " << i << ": bunched";
    EXPECT_LE(gap, 220) << "key " << i << ": held up";
  }
}

// With hands off, the playback's own Shift, Ctrl and Alt never end it,
// whichever code names them: the system reports a key sent as Shift by its
// side (Windows) or as sent (Wine).
TEST_F(Win32Test, HandsOffTakesThePlaybacksModifiersAsItsOwnByEveryCode) {
  TargetOnItsThread target;
  Pump(200);
  const struct {
    const char* name;
    unsigned vk, scan;
    bool extended;
  } cases[] = {
      {"Shift", VK_SHIFT, 0x2A, false},   {"right Shift", VK_SHIFT, 0x36, false}, {"Shift, no scan code", VK_SHIFT, 0, false},
      {"Ctrl", VK_CONTROL, 0x1D, false},  {"right Ctrl", VK_CONTROL, 0x1D, true}, {"Alt", VK_MENU, 0x38, false},
      {"right Alt", VK_MENU, 0x38, true}, {"left Shift", VK_LSHIFT, 0x2A, false},
  };
  TPlaybackOptions handsOff;
  handsOff.stopOnInput = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = WriteMacro("handsoff", {KeyRecord(true, c.vk, c.scan, 0, c.extended),
                                                     KeyRecord(true, 'Q', 0x10, 60), KeyRecord(false, 'Q', 0x10, 90),
                                                     KeyRecord(false, c.vk, c.scan, 120, c.extended)});
    Ending ending;
    ending.Play(file, handsOff);
    Pump(2000, [&] { return ending.Over(); });
    EXPECT_TRUE(ending.ended && !ending.cancelled);
    Pump(50);
  }
  const auto keys = target.Keys();
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const auto& k) { return k.vk == 'Q'; }), std::size(cases));
}

// The program going away mid-playback (its console closed, the session
// ending) lets go at once of the key and the button the playback holds, and
// nothing more is played.
TEST_F(Win32Test, HaltLetsGoOfWhatThePlaybackHoldsAndPlaysNothingMore) {
  TargetOnItsThread target;
  Pump(200);
  const unsigned q = MapVirtualKeyA('Q', MAPVK_VK_TO_VSC), w = MapVirtualKeyA('W', MAPVK_VK_TO_VSC);
  Ending ending;
  ending.Play(WriteMacro("halt", {KeyRecord(true, 'Q', q, 0), TEventMsg{wm::RButtonDown, 80, 80, 10, 0},
                                  KeyRecord(true, 'W', w, 1500), KeyRecord(false, 'W', w, 1530),
                                  KeyRecord(false, 'Q', q, 1560), TEventMsg{wm::RButtonUp, 80, 80, 1590, 0}}));
  const auto down = [](int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; };
  Pump(1000, [&] { return down('Q') && down(VK_RBUTTON); });
  ASSERT_TRUE(down('Q') && down(VK_RBUTTON)) << "the playback holds them";
  app->InputThread().Halt();
  EXPECT_FALSE(down('Q')) << "let go of at once";
  EXPECT_FALSE(down(VK_RBUTTON));
  Pump(2000);
  const auto keys = target.Keys();
  EXPECT_FALSE(std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.vk == 'W'; })) << "played on";
  EXPECT_FALSE(ending.Over()) << "no word of an end: the program is going away";
}

// The person's Ctrl+Break between two playbacks of a run, before the first
// one's end has started the next, is not lost: the next one is cancelled by
// it.
TEST_F(Win32Test, ACtrlBreakBetweenTwoPlaybacksCancelsTheNextOne) {
  TargetOnItsThread target;
  Pump(200);
  const unsigned a = MapVirtualKeyA('A', MAPVK_VK_TO_VSC);
  const std::string first = WriteMacro("first", {KeyRecord(true, 'A', a, 0), KeyRecord(false, 'A', a, 30)});
  const std::string second = TempDir("kestrow-second") + "\\second.mcr";
  {
    const std::vector<TEventMsg> events{KeyRecord(true, 'A', a, 0), KeyRecord(false, 'A', a, 30),
                                        KeyRecord(true, 'A', a, 3000), KeyRecord(false, 'A', a, 3030)};
    std::ofstream(second, std::ios::binary)
        .write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  }
  Ending next;
  std::unique_ptr<TPlayback> playback = StartPlayback(
      first,
      [&] {
        // The person, just as the first one ends.
        SendKey(VK_CANCEL, false);
        SendKey(VK_CANCEL, true);
        next.Play(second);
      },
      nullptr);
  Pump(5000, [&] { return next.Over(); });
  EXPECT_TRUE(next.cancelled) << (next.ended ? "played to its end" : "still playing");
  playback.reset();
}

// A macro that holds a hotkey's chord plays it into the target; the chord
// acts as the hotkey only when the person presses it.
TEST_F(Win32Test, APlaybacksOwnChordReachesTheTargetAndNeverActsAsTheHotkey) {
  TargetOnItsThread target;
  IGlobalHotkeys& hotkeys = *platform::GlobalHotkeys();
  int pressed = 0;
  hotkeys.OnHotkey = [&](THotkeyAction action) { pressed += action == THotkeyAction::PlayStop; };
  ASSERT_TRUE(hotkeys.Register(THotkeyAction::PlayStop, THotkey{true, true, true, false, 'P'}));
  Pump(200);
  const unsigned chord[][2] = {{VK_CONTROL, 0x1D}, {VK_MENU, 0x38}, {VK_SHIFT, 0x2A}, {'P', 0x19}};
  std::vector<TEventMsg> events;
  std::uint32_t t = 0;
  for (const auto& k : chord) events.push_back(KeyRecord(true, k[0], k[1], t += 30));
  for (int i = 3; i >= 0; --i) events.push_back(KeyRecord(false, chord[i][0], chord[i][1], t += 30));
  Ending ending;
  ending.Play(WriteMacro("chord", events));
  Pump(2000, [&] { return ending.Over(); });
  Pump(300);
  EXPECT_TRUE(ending.ended);
  EXPECT_EQ(pressed, 0) << "the playback's chord acted as the hotkey";
  const auto keys = target.Keys();
  EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.vk == 'P'; })) << "P never reached the target";

  // The person's chord (sent from here, outside any playback) still does.
  for (const auto& k : chord) SendKey(static_cast<WORD>(k[0]), false);
  for (int i = 3; i >= 0; --i) SendKey(static_cast<WORD>(chord[i][0]), true);
  Pump(1000, [&] { return pressed > 0; });
  EXPECT_EQ(pressed, 1);
  hotkeys.UnregisterAll();
  hotkeys.OnHotkey = nullptr;
}


// Two windows of classes of the test's own on a thread of their own, which
// answers their messages the way another program's thread would, while the
// test asks the desktop about them; each notes where in its client area
// the left button went down.
class TwoWindows {
 public:
  static constexpr const char* kFirstClass = "KestrowFollowTest";
  static constexpr const char* kSecondClass = "KestrowFollowOther";
  struct Press {
    HWND hwnd;
    POINT at;
  };
  TwoWindows() {
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, ready] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      for (const char* name : {kFirstClass, kSecondClass}) {
        wc.lpszClassName = name;
        RegisterClassA(&wc);
      }
      first = CreateWindowExA(0, kFirstClass, "first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 320, 220, nullptr,
                              nullptr, wc.hInstance, nullptr);
      second = CreateWindowExA(0, kSecondClass, "second", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 560, 140, 320, 220, nullptr,
                               nullptr, wc.hInstance, nullptr);
      for (HWND hwnd : {first, second}) SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      threadId_ = GetCurrentThreadId();
      SetEvent(ready);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      DestroyWindow(second);
      DestroyWindow(first);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~TwoWindows() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  TwoWindows(const TwoWindows&) = delete;
  TwoWindows& operator=(const TwoWindows&) = delete;

  static POINT Origin(HWND hwnd) {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    return p;
  }
  static POINT Middle(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT p{r.right / 2, r.bottom / 2};
    ClientToScreen(hwnd, &p);
    return p;
  }
  const char* ClassOf(HWND hwnd) const { return hwnd == first ? kFirstClass : kSecondClass; }
  std::vector<Press> Presses() {
    const std::lock_guard lock(lock_);
    return presses_;
  }

  HWND first = nullptr, second = nullptr;

  // A menu opened from the first window at a place on the desktop, on the
  // windows' thread; it stays open until CloseMenu.
  void OpenMenu(POINT at) {
    closeMenu_ = false;
    PostMessageA(first, kOpenMenu, static_cast<WPARAM>(at.x), static_cast<LPARAM>(at.y));
  }
  void CloseMenu() { closeMenu_ = true; }

 private:
  static constexpr UINT kOpenMenu = WM_APP + 1;
  static constexpr UINT_PTR kMenuTimer = 1;
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TwoWindows*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg == WM_LBUTTONDOWN) {
      const std::lock_guard lock(self->lock_);
      self->presses_.push_back({hwnd, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}});
    }
    if (self != nullptr && msg == kOpenMenu) {
      HMENU menu = CreatePopupMenu();
      AppendMenuA(menu, MF_STRING, 1, "First item");
      AppendMenuA(menu, MF_STRING, 2, "Second item");
      SetTimer(hwnd, kMenuTimer, 20, nullptr);
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, static_cast<int>(wParam), static_cast<int>(lParam), 0, hwnd,
                     nullptr);
      KillTimer(hwnd, kMenuTimer);
      DestroyMenu(menu);
      return 0;
    }
    if (self != nullptr && msg == WM_TIMER && wParam == kMenuTimer && self->closeMenu_) EndMenu();
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  std::atomic<bool> closeMenu_{false};
  DWORD threadId_ = 0;
  std::mutex lock_;
  std::vector<Press> presses_;
  std::thread thread_;
};

// The test program's file name in lower case, as the desktop names the
// program of its windows.
std::string OwnProgram() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  return Narrow(name);
}

HWND HandleOf(const TDesktopWindow& window) { return reinterpret_cast<HWND>(window.handle); }

// Where each of the two windows is in the desktop's list, topmost first;
// -1 when it is missing.
std::pair<int, int> Places(const std::vector<TDesktopWindow>& windows, const TwoWindows& two) {
  int first = -1, second = -1;
  for (int i = 0; i < static_cast<int>(windows.size()); ++i) {
    if (HandleOf(windows[i]) == two.first) first = i;
    if (HandleOf(windows[i]) == two.second) second = i;
  }
  return {first, second};
}

class Win32WindowsTest : public Win32Test {
 protected:
  void SetUp() override {
    Win32Test::SetUp();
    ASSERT_NE(platform::DesktopWindows(), nullptr) << "the program's services have the desktop's windows";
    // The window manager has framed and placed both.
    Pump(300);
  }
  IDesktopWindows& Desktop() { return *platform::DesktopWindows(); }
  // Brings a window forward the way a person's click does, and waits until
  // the system says it is the foreground window.
  bool Forward(HWND hwnd) {
    SetForegroundWindow(hwnd);
    BringWindowToTop(hwnd);
    Pump(2000, [&] { return GetForegroundWindow() == hwnd; });
    return GetForegroundWindow() == hwnd;
  }
  // Activates through the input thread, where the engine calls it.
  bool ActivateOnInputThread(const TDesktopWindow& window) {
    bool activated = false;
    app->InputThread().Call([&] { activated = Desktop().Activate(window); });
    return activated;
  }

  TwoWindows two;
};

TEST_F(Win32WindowsTest, APressFindsTheTopLevelWindowUnderItWithItsProgramClassAndClientCorner) {
  const std::string program = OwnProgram();
  ASSERT_FALSE(program.empty());
  for (HWND hwnd : {two.first, two.second}) {
    const POINT middle = TwoWindows::Middle(hwnd), origin = TwoWindows::Origin(hwnd);
    const auto found = Desktop().WindowAt(middle.x, middle.y);
    ASSERT_TRUE(found.has_value()) << "at " << middle.x << "," << middle.y;
    EXPECT_EQ(HandleOf(*found), hwnd);
    EXPECT_EQ(found->program, program);
    EXPECT_EQ(found->className, two.ClassOf(hwnd));
    EXPECT_EQ(found->x, origin.x);
    EXPECT_EQ(found->y, origin.y);
    EXPECT_TRUE(found->own);
  }
  // A child control over the client area is part of its top-level window.
  HWND child = CreateWindowExA(0, "STATIC", "child", WS_CHILD | WS_VISIBLE, 10, 10, 60, 30, two.first, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  Pump(100);
  POINT inChild{20, 20};
  ClientToScreen(two.first, &inChild);
  ASSERT_EQ(GetAncestor(WindowFromPoint(inChild), GA_ROOT), two.first);
  const auto viaChild = Desktop().WindowAt(inChild.x, inChild.y);
  ASSERT_TRUE(viaChild.has_value());
  EXPECT_EQ(HandleOf(*viaChild), two.first);
  DestroyWindow(child);
  // The bare desktop is no window (the screen's corner is left free).
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const HWND atCorner = WindowFromPoint(POINT{w - 3, h - 3});
  if (atCorner == nullptr || GetAncestor(atCorner, GA_ROOT) == GetDesktopWindow()) {
    EXPECT_FALSE(Desktop().WindowAt(w - 3, h - 3).has_value());
  }
}

TEST_F(Win32WindowsTest, TheVisibleWindowsComeTopmostFirstAndTheForegroundOneIsActive) {
  for (HWND front : {two.second, two.first}) {
    ASSERT_TRUE(Forward(front));
    // The window's thread raises it as it takes the activation, a moment
    // after the system names it the foreground window.
    const auto raised = [&] {
      const auto [first, second] = Places(Desktop().VisibleWindows(), two);
      return front == two.first ? first < second : second < first;
    };
    Pump(2000, raised);
    const auto windows = Desktop().VisibleWindows();
    auto [first, second] = Places(windows, two);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const int frontAt = front == two.first ? first : second, backAt = front == two.first ? second : first;
    EXPECT_LT(frontAt, backAt) << "the one brought forward is above";
    EXPECT_TRUE(windows[frontAt].active);
    EXPECT_FALSE(windows[backAt].active);
    EXPECT_EQ(windows[frontAt].className, two.ClassOf(front));
    EXPECT_EQ(windows[frontAt].program, OwnProgram());
    for (const TDesktopWindow& w : windows) {
      EXPECT_TRUE(IsWindowVisible(HandleOf(w))) << w.className;
      EXPECT_EQ(w.active, HandleOf(w) == front) << w.className;
    }
    const auto focused = Desktop().FocusedWindow();
    ASSERT_TRUE(focused.has_value());
    EXPECT_EQ(HandleOf(*focused), front);
    EXPECT_TRUE(focused->active);
  }
}

TEST_F(Win32WindowsTest, HiddenAndEmptyWindowsAreNotAmongTheVisibleOnes) {
  ShowWindow(two.second, SW_HIDE);
  HWND empty = CreateWindowExA(0, TwoWindows::kFirstClass, "empty", WS_POPUP | WS_VISIBLE, 200, 200, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  Pump(300);
  const auto windows = Desktop().VisibleWindows();
  const auto [first, second] = Places(windows, two);
  EXPECT_GE(first, 0);
  EXPECT_EQ(second, -1) << "a hidden window";
  for (const TDesktopWindow& w : windows) EXPECT_NE(HandleOf(w), empty) << "a window with no area";
  DestroyWindow(empty);
  ShowWindow(two.second, SW_SHOWNA);
}

TEST_F(Win32WindowsTest, AMovedWindowIsFoundAtItsNewClientCorner) {
  const POINT before = TwoWindows::Origin(two.first);
  RECT frame{};
  GetWindowRect(two.first, &frame);
  MoveWindow(two.first, frame.left + 150, frame.top + 90, 420, 300, TRUE);
  Pump(2000, [&] { return TwoWindows::Origin(two.first).x != before.x; });
  const POINT after = TwoWindows::Origin(two.first);
  EXPECT_EQ(after.x - before.x, 150);
  EXPECT_EQ(after.y - before.y, 90);
  const auto windows = Desktop().VisibleWindows();
  const auto [first, second] = Places(windows, two);
  ASSERT_GE(first, 0);
  EXPECT_EQ(windows[first].x, after.x);
  EXPECT_EQ(windows[first].y, after.y);
  const POINT middle = TwoWindows::Middle(two.first);
  const auto found = Desktop().WindowAt(middle.x, middle.y);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(HandleOf(*found), two.first);
  EXPECT_EQ(found->x, after.x);
  EXPECT_EQ(found->y, after.y);
  (void)second;
}

TEST_F(Win32WindowsTest, ActivateFromTheInputThreadMakesTheWindowTheForegroundOne) {
  ASSERT_TRUE(Forward(two.first));
  for (HWND hwnd : {two.second, two.first, two.second}) {
    const auto windows = Desktop().VisibleWindows();
    const auto [first, second] = Places(windows, two);
    ASSERT_GE(hwnd == two.first ? first : second, 0);
    EXPECT_TRUE(ActivateOnInputThread(windows[hwnd == two.first ? first : second]));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    const auto focused = Desktop().FocusedWindow();
    ASSERT_TRUE(focused.has_value());
    EXPECT_EQ(HandleOf(*focused), hwnd);
    const auto [nowFirst, nowSecond] = Places(Desktop().VisibleWindows(), two);
    EXPECT_TRUE(hwnd == two.first ? nowFirst < nowSecond : nowSecond < nowFirst) << "it is raised above the other";
  }
  // A minimised window is still there to be found, at the corner it comes
  // back to, and activating it restores it.
  const POINT restoredAt = TwoWindows::Origin(two.first);
  ShowWindow(two.first, SW_MINIMIZE);
  Pump(2000, [&] { return IsIconic(two.first) != FALSE; });
  ASSERT_TRUE(IsIconic(two.first));
  const auto windows = Desktop().VisibleWindows();
  const auto [first, second] = Places(windows, two);
  ASSERT_GE(first, 0) << "a minimised window";
  EXPECT_EQ(windows[first].x, restoredAt.x);
  EXPECT_EQ(windows[first].y, restoredAt.y);
  EXPECT_TRUE(ActivateOnInputThread(windows[first]));
  Pump(2000, [&] { return !IsIconic(two.first); });
  EXPECT_FALSE(IsIconic(two.first));
  EXPECT_EQ(GetForegroundWindow(), two.first);
  EXPECT_EQ(TwoWindows::Origin(two.first).x, restoredAt.x);
  EXPECT_EQ(TwoWindows::Origin(two.first).y, restoredAt.y);
  (void)second;
}

TEST_F(Win32WindowsTest, AWindowThatIsGoneIsNotActivated) {
  HWND gone = CreateWindowExA(0, TwoWindows::kFirstClass, "gone", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200, 150, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  Pump(200);
  const auto window = DescribeWindow(gone);
  ASSERT_TRUE(window.has_value());
  DestroyWindow(gone);
  EXPECT_FALSE(ActivateOnInputThread(*window));
}

void SendClick(POINT at) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in[3]{};
  for (INPUT& i : in) {
    i.type = INPUT_MOUSE;
    i.mi.dx = MulDiv(at.x, 65535, w - 1);
    i.mi.dy = MulDiv(at.y, 65535, h - 1);
  }
  in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, in, sizeof(INPUT));
}

// The window records of a macro, each with the index of the event after
// its names.
std::vector<std::pair<TWindowRecord, std::size_t>> WindowRecordsOf(const std::vector<TEventMsg>& events) {
  std::vector<std::pair<TWindowRecord, std::size_t>> found;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].message != wm::Window) continue;
    std::size_t next = i + 1;
    found.emplace_back(ReadWindowRecord(events.data(), events.size(), i, next), next);
  }
  return found;
}

// The calculator of the end-to-end tests (calc_window.exe, beside this
// program): another program's windows, with what they note of the clicks
// and keys they got.
class OtherCalc {
 public:
  static constexpr const char* kProgram = "calc_window.exe";
  static constexpr const char* kClass = "KestrowCalc";
  static constexpr int kWidth = 235, kHeight = 240;  // its client area, unless told otherwise
  // Starts it with its options (calc_window.cpp) and waits for its windows.
  explicit OtherCalc(const std::string& options)
      : output_(TempDir("kestrow-calc" + std::to_string(++made_)) + "\\calc.txt"),
        program_(kProgram, "\"" + output_ + "\" " + options) {
    main = program_.WaitForWindow(kClass);
    if (main != nullptr && options.find("--dialog") != std::string::npos) dialog = program_.WaitForWindow(kClass, main);
    // Placed by the window manager.
    const auto placed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - placed < std::chrono::milliseconds(300)) PumpOnce(20);
  }

  // Where the left button went down on a window ("X Y" lines on the desktop).
  std::vector<POINT> Presses(HWND hwnd) const {
    std::vector<POINT> presses;
    std::ifstream in(Output(hwnd) + ".presses");
    for (POINT p{}; in >> p.x >> p.y;) presses.push_back(p);
    return presses;
  }
  // The buttons that acted on a window, a line each ("7", "key 8").
  std::string Log(HWND hwnd) const {
    std::ifstream in(Output(hwnd) + ".log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A button's middle on the desktop (the layout of calc_window.cpp).
  static POINT Button(HWND hwnd, char label) {
    const int i = static_cast<int>(std::string("789/456*123-0C=+").find(label));
    POINT p{10 + (i % 4) * 55 + 25, 55 + (i / 4) * 45 + 20};
    ClientToScreen(hwnd, &p);
    return p;
  }

  HWND main = nullptr, dialog = nullptr;

 private:
  std::string Output(HWND hwnd) const { return hwnd == dialog ? output_ + ".dialog" : output_; }
  static inline int made_ = 0;
  std::string output_;
  ProgramBeside program_;
};

std::optional<TDesktopWindow> Listed(const std::vector<TDesktopWindow>& windows, HWND hwnd) {
  for (const TDesktopWindow& w : windows)
    if (HandleOf(w) == hwnd) return w;
  return std::nullopt;
}

// A visible menu of this program's.
HWND OpenMenu() {
  struct Search {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        char name[16];
        if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && GetClassNameA(hwnd, name, sizeof name) > 0 &&
            std::strcmp(name, "#32768") == 0)
          reinterpret_cast<Search*>(data)->found = hwnd;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Every window the desktop tells of, under a press and in the list alike:
// its program and class, its client area's place and size, whether it is a
// dialog of another window (an owner, the dialog class, a dialog's frame),
// and whether it is this program's own.
TEST_F(Win32WindowsTest, AWindowIsToldByItsProgramClassClientAreaKindAndOwner) {
  OtherCalc calc("--at 920 100 --dialog 920 520");
  ASSERT_NE(calc.main, nullptr) << "calc_window.exe beside the tests";
  ASSERT_NE(calc.dialog, nullptr);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND box = CreateWindowExA(0, "#32770", "box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 600, 240, 140, nullptr,
                             nullptr, instance, nullptr);
  HWND framed = CreateWindowExA(WS_EX_DLGMODALFRAME, TwoWindows::kFirstClass, "framed", WS_POPUP | WS_CAPTION | WS_VISIBLE,
                                400, 600, 240, 140, nullptr, nullptr, instance, nullptr);
  Pump(300);
  const struct {
    const char* what;
    HWND hwnd;
    std::string program, className;
    bool dialog, own;
  } cases[] = {
      {"another program's window", calc.main, OtherCalc::kProgram, OtherCalc::kClass, false, false},
      {"its dialog of the same class, owned by it", calc.dialog, OtherCalc::kProgram, OtherCalc::kClass, true, false},
      {"this program's window", two.first, OwnProgram(), TwoWindows::kFirstClass, false, true},
      {"this program's dialog box, no owner", box, OwnProgram(), "#32770", true, true},
      {"this program's window with a dialog's frame", framed, OwnProgram(), TwoWindows::kFirstClass, true, true},
  };
  const auto listing = Desktop().VisibleWindows();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RECT client{};
    GetClientRect(c.hwnd, &client);
    const POINT origin = TwoWindows::Origin(c.hwnd), middle = TwoWindows::Middle(c.hwnd);
    const auto found = Desktop().WindowAt(middle.x, middle.y);
    const auto listed = Listed(listing, c.hwnd);
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(listed.has_value());
    for (const TDesktopWindow& w : {*found, *listed}) {
      EXPECT_EQ(HandleOf(w), c.hwnd);
      EXPECT_EQ(w.program, c.program);
      EXPECT_EQ(w.className, c.className);
      EXPECT_EQ(w.x, origin.x);
      EXPECT_EQ(w.y, origin.y);
      EXPECT_EQ(w.width, client.right);
      EXPECT_EQ(w.height, client.bottom);
      EXPECT_EQ(w.dialog, c.dialog);
      EXPECT_EQ(w.own, c.own);
      EXPECT_FALSE(w.minimised);
      EXPECT_FALSE(w.popup);
      EXPECT_TRUE(w.role.empty());
    }
  }
  const auto calcFound = Listed(listing, calc.main);
  ASSERT_TRUE(calcFound.has_value());
  EXPECT_EQ(calcFound->width, OtherCalc::kWidth);
  EXPECT_EQ(calcFound->height, OtherCalc::kHeight);
  DestroyWindow(framed);
  DestroyWindow(box);
}

// An open menu is a window of its own: owned by the window it was opened
// from (a dialog of it), named by its program, listed above that window;
// while it is open the keys go to it, and bringing it forward brings that
// window forward and leaves the menu open. Never a popup.
TEST_F(Win32WindowsTest, AnOpenMenuIsAWindowOfItsOwnADialogOfTheWindowItWasOpenedFrom) {
  ASSERT_TRUE(Forward(two.first));
  two.OpenMenu(TwoWindows::Middle(two.first));
  HWND menu = nullptr;
  Pump(3000, [&] { return (menu = OpenMenu()) != nullptr; });
  ASSERT_NE(menu, nullptr);
  Pump(200);
  RECT frame{};
  GetWindowRect(menu, &frame);
  const auto found = Desktop().WindowAt(frame.left + 10, frame.top + 8);  // on its first item
  const auto windows = Desktop().VisibleWindows();
  const auto listed = Listed(windows, menu);
  bool activated = false;
  if (found) activated = ActivateOnInputThread(*found);
  const bool stillOpen = IsWindowVisible(menu) != FALSE;
  two.CloseMenu();
  Pump(2000, [&] { return OpenMenu() == nullptr; });

  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(HandleOf(*found), menu);
  EXPECT_EQ(found->className, "#32768");
  EXPECT_EQ(found->program, OwnProgram());
  EXPECT_TRUE(found->dialog);
  EXPECT_TRUE(found->own);
  EXPECT_FALSE(found->popup);
  EXPECT_TRUE(found->active) << "the keys go to the open menu";
  ASSERT_TRUE(listed.has_value());
  const auto [first, second] = Places(windows, two);
  const auto menuAt = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return HandleOf(w) == menu; });
  EXPECT_LT(menuAt - windows.begin(), first) << "above the window it was opened from";
  EXPECT_TRUE(activated);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(GetForegroundWindow(), two.first);
  (void)second;
}

// A minimised window is listed, minimised (minimised at its start, or
// later); Activate restores it, and it is found shown at its restored
// place, with the focus, by the time Activate returns.
TEST_F(Win32WindowsTest, AMinimisedWindowIsListedWithItsRestoredClientAreaAndActivateShowsItThere) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "minimised at its start" : "minimised later");
    OtherCalc calc(atStart ? "--at 900 100 --minimised" : "--at 900 100");
    ASSERT_NE(calc.main, nullptr);
    if (!atStart) ShowWindow(calc.main, SW_MINIMIZE);
    Pump(3000, [&] { return IsIconic(calc.main) != FALSE; });
    ASSERT_TRUE(IsIconic(calc.main));
    const auto listed = Listed(Desktop().VisibleWindows(), calc.main);
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->minimised);
    EXPECT_TRUE(ActivateOnInputThread(*listed));
    EXPECT_FALSE(IsIconic(calc.main));
    const auto shown = Listed(Desktop().VisibleWindows(), calc.main);
    ASSERT_TRUE(shown.has_value());
    const POINT origin = TwoWindows::Origin(calc.main);
    EXPECT_FALSE(shown->minimised);
    EXPECT_TRUE(shown->active);
    EXPECT_EQ(shown->x, origin.x);
    EXPECT_EQ(shown->y, origin.y);
    EXPECT_EQ(shown->width, OtherCalc::kWidth);
    EXPECT_EQ(shown->height, OtherCalc::kHeight);
    // While minimised: the restored client area where the system keeps it;
    // Wine forgets it (the minimised place, no size), and the place is known
    // only once the window is shown again.
    if (listed->width != 0 || listed->height != 0) {
      EXPECT_EQ(listed->x, origin.x);
      EXPECT_EQ(listed->y, origin.y);
      EXPECT_EQ(listed->width, OtherCalc::kWidth);
      EXPECT_EQ(listed->height, OtherCalc::kHeight);
    } else {
      EXPECT_TRUE(RunningOnWine());
      EXPECT_EQ(listed->x, -32000);
    }
  }
}

// A place is on the screen where it lies on one of the monitors: a place
// beyond them all, or in a gap between them, is off the screen.
TEST_F(Win32WindowsTest, APlaceIsOnTheScreenOnlyOnAMonitor) {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR, HDC, LPRECT r, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(*r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&monitors));
  ASSERT_FALSE(monitors.empty());
  const auto onMonitor = [&](int x, int y) {
    return std::any_of(monitors.begin(), monitors.end(),
                       [&](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
  };
  for (const RECT& r : monitors) {
    for (const POINT p : {POINT{r.left, r.top}, POINT{r.right - 1, r.bottom - 1}, POINT{r.left, r.bottom - 1}})
      EXPECT_TRUE(Desktop().OnScreen(p.x, p.y)) << p.x << "," << p.y;
    for (const POINT p : {POINT{r.right, r.top}, POINT{r.left, r.bottom}, POINT{r.left - 1, r.top}, POINT{r.left, r.top - 1}})
      EXPECT_EQ(Desktop().OnScreen(p.x, p.y), onMonitor(p.x, p.y)) << p.x << "," << p.y;
  }
  // Across the whole virtual screen and around it, gaps included.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  for (int x = left - 40; x < left + width + 40; x += 37)
    for (int y = top - 40; y < top + height + 40; y += 41) EXPECT_EQ(Desktop().OnScreen(x, y), onMonitor(x, y)) << x << "," << y;
  EXPECT_FALSE(Desktop().OnScreen(-32000, -32000));
}

// A recording keeps nothing that went to this program's own windows (a
// press on one with its release, a key while one has the focus), asked of
// the desktop on the hooks' thread at every press, following windows or
// not; what went to another program's window it keeps, following windows
// with a window record that tells its kind and size.
TEST_F(Win32WindowsTest, ARecordingKeepsNothingThatWentToThisProgramsOwnWindows) {
  OtherCalc calc("--at 920 100");
  ASSERT_NE(calc.main, nullptr);
  const POINT origin = TwoWindows::Origin(calc.main);
  for (const bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "following windows" : "not following");
    const std::string before = calc.Log(calc.main);
    TRecordingOptions options;
    options.followWindows = follow;
    const std::string file = TempDir("kestrow-own") + "\\rec";
    recording = StartRecording(file, nullptr, nullptr, options);
    Pump(100);
    SendClick(OtherCalc::Button(calc.main, '7'));
    Pump(1000, [&] { return GetForegroundWindow() == calc.main; });
    SendKey('8', false);
    SendKey('8', true);
    Pump(300);
    SendClick(TwoWindows::Middle(two.first));
    Pump(1000, [&] { return GetForegroundWindow() == two.first; });
    SendKey('K', false);
    SendKey('K', true);
    Pump(300);
    EXPECT_TRUE(Forward(calc.main));
    SendKey('9', false);
    SendKey('9', true);
    Pump(500);
    StopRecording(*recording);

    EXPECT_EQ(calc.Log(calc.main), before + "7\nkey 8\nkey 9\n") << "the calculator got them";
    EXPECT_FALSE(two.Presses().empty()) << "this program's window got its press";
    const auto events = ReadMacro(file + ".mcr");
    std::string kept;
    for (const TEventMsg& e : events) {
      if (e.message == wm::LButtonDown || e.message == wm::LButtonUp) {
        kept += e.message == wm::LButtonDown ? "press " : "release ";
        EXPECT_EQ(Desktop().WindowAt(static_cast<int>(e.paramL), static_cast<int>(e.paramH))->program, OtherCalc::kProgram);
      } else if (e.message == WM_KEYDOWN || e.message == WM_KEYUP) {
        kept += std::string(1, static_cast<char>(e.paramL & 0xFF)) + (e.message == WM_KEYDOWN ? " down " : " up ");
      }
    }
    EXPECT_EQ(kept, "press release 8 down 8 up 9 down 9 up ") << events.size() << " events";
    const auto windows = WindowRecordsOf(events);
    if (!follow) {
      EXPECT_TRUE(windows.empty());
      continue;
    }
    // One before the press; none for the keys after it, which went to the
    // same window (the focus that went to this program's is no move).
    ASSERT_EQ(windows.size(), 1u);
    const auto& [record, next] = windows[0];
    EXPECT_EQ(record.identity, WindowIdentity(OtherCalc::kProgram, OtherCalc::kClass));
    EXPECT_EQ(record.program, OtherCalc::kProgram);
    EXPECT_EQ(record.x, origin.x);
    EXPECT_EQ(record.y, origin.y);
    ASSERT_TRUE(record.shape.has_value());
    EXPECT_EQ(*record.shape, (TWindowShape{0, OtherCalc::kWidth, OtherCalc::kHeight}));
    EXPECT_FALSE(record.role.has_value());
    ASSERT_LT(next, events.size());
    EXPECT_EQ(events[next].message, wm::LButtonDown);
  }
}

// A macro recorded with the calculator 300 px further left: a playback that
// follows windows clicks into the window of the recorded kind where it is
// now (the calculator's main window, or its dialog of the same class, the
// topmost of the two), a minimised one restored and clicked at its restored
// place, and the key after it goes there too; one that does not follow
// clicks where the macro says, into this program's window there.
TEST_F(Win32WindowsTest, APlaybackClicksIntoTheWindowOfTheRecordedKindWhereItIsNow) {
  OtherCalc calc("--at 920 100 --dialog 920 520");
  ASSERT_NE(calc.main, nullptr);
  ASSERT_NE(calc.dialog, nullptr);
  constexpr int kLeft = 300;
  const struct {
    const char* what;
    bool dialog, minimised, follow;
  } cases[] = {
      {"its dialog", true, false, true},
      {"its main window", false, false, true},
      {"its main window, minimised", false, true, true},
      {"not following", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND target = c.dialog ? calc.dialog : calc.main, other = c.dialog ? calc.main : calc.dialog;
    if (IsIconic(calc.main)) ShowWindow(calc.main, SW_RESTORE);
    ASSERT_TRUE(Forward(two.second));
    const POINT origin = TwoWindows::Origin(target), seven = OtherCalc::Button(target, '7');
    if (c.minimised) {
      ShowWindow(calc.main, SW_MINIMIZE);
      Pump(2000, [&] { return IsIconic(calc.main) != FALSE; });
      ASSERT_TRUE(IsIconic(calc.main));
    }
    TWindowRecord record(WindowIdentity(OtherCalc::kProgram, OtherCalc::kClass), origin.x - kLeft, origin.y,
                         OtherCalc::kProgram, OtherCalc::kClass, 50);
    record.shape = TWindowShape{c.dialog ? kWindowIsDialog : 0, OtherCalc::kWidth, OtherCalc::kHeight};
    std::vector<TEventMsg> events = WindowRecords(record);
    const auto x = static_cast<std::uint32_t>(seven.x - kLeft), y = static_cast<std::uint32_t>(seven.y);
    events.push_back(TEventMsg{wm::MouseMove, x, y, 50, 0});
    events.push_back(TEventMsg{wm::LButtonDown, x, y, 60, 0});
    events.push_back(TEventMsg{wm::LButtonUp, x, y, 90, 0});
    events.push_back(KeyRecord(true, '8', MapVirtualKeyA('8', MAPVK_VK_TO_VSC), 150));
    events.push_back(KeyRecord(false, '8', MapVirtualKeyA('8', MAPVK_VK_TO_VSC), 180));
    const std::size_t pressed = calc.Presses(target).size(), otherPressed = calc.Presses(other).size(),
                      ownPressed = two.Presses().size();
    const std::string log = calc.Log(target);
    TPlaybackOptions options;
    options.followWindows = c.follow;
    Ending ending;
    ending.Play(WriteMacro("follow", events), options);
    Pump(5000, [&] { return ending.Over(); });
    Pump(300);
    EXPECT_TRUE(ending.ended);
    const auto presses = calc.Presses(target);
    EXPECT_EQ(calc.Presses(other).size(), otherPressed);
    if (!c.follow) {
      EXPECT_EQ(presses.size(), pressed) << "the click went where it was recorded";
      EXPECT_EQ(two.Presses().size(), ownPressed + 1);
      continue;
    }
    EXPECT_EQ(two.Presses().size(), ownPressed);
    EXPECT_FALSE(IsIconic(calc.main));
    ASSERT_EQ(presses.size(), pressed + 1);
    EXPECT_NEAR(presses.back().x, seven.x, 1);
    EXPECT_NEAR(presses.back().y, seven.y, 1);
    EXPECT_EQ(calc.Log(target), log + "7\nkey 8\n");
  }
}
}  // namespace
}  // namespace kestrow::win32
