// The Windows backend against the real system (run under Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/journal.h"
#include "fileass/file_registration.h"
#include "llib/long_path.h"
#include "platform/platform.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_app.h"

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
  void SetUp() override {
    ResetJournalState();
    Install();
  }
  void TearDown() override {
    try {
      ReleaseMacroBuffers();
    } catch (...) {
    }
    ResetJournalState();
    app.reset();
  }
  // Lets the thread retrieve messages (and the hooks run) for a while.
  void Pump(int ms, const std::function<bool()>& until = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !(until && until())) PumpOnce(10);
  }

  std::unique_ptr<Win32App> app;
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
  platform::Files().WriteWholeFile(macro, bytes, sizeof bytes);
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
  FocusedWindow target;
  Pump(100);
  const std::string file = TempDir("kestrow-rec") + "\\rec";
  try {
    StartRecording(file, nullptr, nullptr);
  } catch (const EHookFailed&) {
    GTEST_SKIP() << "this system refuses journal hooks";
  }
  Pump(50);
  SendKey('K', false);
  SendKey('K', true);
  SetCursorPos(120, 130);
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dwFlags = MOUSEEVENTF_MOVE;
  move.mi.dx = 1;
  SendInput(1, &move, sizeof move);
  Pump(500, [] { return EventsRecorded() >= 3; });
  StopRecording();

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

}  // namespace
}  // namespace kestrow::win32
