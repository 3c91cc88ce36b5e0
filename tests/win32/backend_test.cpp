// The Windows backend against the real system (run under Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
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
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_system.h"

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
    input = std::make_unique<Win32InputHooks>(path);
    platform::Services s;
    s.hooks = input.get();
    s.dialogs = &dialogs;
    s.desktop = &desktop;
    s.environment = &environment;
    s.profile = &profile;
    s.lookup = &lookup;
    s.registry = &registry;
    s.pathStyle = PathStyle::Windows;
    platform::Install(s);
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
    platform::Install({});
    input.reset();
  }
  // Lets the thread retrieve messages (and the hooks run) for a while.
  void Pump(int ms, const std::function<bool()>& until = {}) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !(until && until())) PumpOnce(input.get(), 10);
  }

  std::unique_ptr<Win32InputHooks> input;
  Win32Dialogs dialogs;
  Win32Desktop desktop;
  Win32Environment environment;
  Win32PrivateProfile profile;
  Win32DirectoryLookup lookup;
  Win32Registry registry;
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
  const std::string program = environment.ProgramFileName();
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

TEST_F(Win32Test, ShortNamesExpandBackToLongNames) {
  const std::string dir = TempDir("Kestrow long directory name");
  const std::string file = dir + "\\Demo macro with blanks.mcr";
  std::ofstream(file) << "x";
  char shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(file.c_str(), shortName, MAX_PATH), 0u);
  char longName[MAX_PATH];
  GetLongPathNameA(file.c_str(), longName, MAX_PATH);
  EXPECT_EQ(GetLongFileName(shortName, lookup, PathStyle::Windows), longName) << "from " << shortName;
  EXPECT_EQ(GetLongFileName(dir + "\\missing.mcr", lookup, PathStyle::Windows).back(), '\\');
}

TEST_F(Win32Test, SettingsFileIsCreatedReadAndRefusedWhereItCannotBeWritten) {
  const std::string file = TempDir("kestrow-ini") + "\\kestrow.ini";
  EXPECT_EQ(profile.ReadString(file, "Stat", "Start"), std::nullopt);
  profile.WriteString(file, "Stat", "Start", "1");
  EXPECT_EQ(profile.ReadString(file, "Stat", "Start"), "1");
  profile.WriteString(file, "Stat", "Start", "0x1F");
  EXPECT_EQ(profile.ReadString(file, "stat", "START"), "0x1F");
  const std::string nowhere = TempDir("kestrow-ini") + "\\missing dir\\kestrow.ini";
  try {
    profile.WriteString(nowhere, "Stat", "Start", "1");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + nowhere);
  }
}

// A focused window that notes the characters it receives.
class TargetWindow {
 public:
  TargetWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrowTestTarget";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "KestrowTestTarget", "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
  }
  ~TargetWindow() { DestroyWindow(hwnd); }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TargetWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg == WM_CHAR) self->typed += static_cast<char>(wParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND hwnd;
  std::string typed;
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

class Win32RecordTest : public Win32Test, public ::testing::WithParamInterface<InputPath> {};

TEST_P(Win32RecordTest, RecordsKeysAndPointerWithTimesFromTheStart) {
  Install(GetParam());
  TargetWindow target;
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
  Pump(500, [] { return JournalState().EventIndex >= 3; });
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

INSTANTIATE_TEST_SUITE_P(Paths, Win32RecordTest, ::testing::Values(InputPath::LowLevel, InputPath::Journal),
                         [](const auto& info) { return info.param == InputPath::LowLevel ? "LowLevel" : "Journal"; });

TEST_F(Win32Test, PlaysAMacroIntoAWindowInOrder) {
  TargetWindow target;
  Pump(100);
  const std::string file = TempDir("kestrow-play") + "\\typed.mcr";
  std::vector<TEventMsg> events;
  std::uint32_t t = 0;
  for (char c : std::string("KESTROW")) {
    const auto scan = MapVirtualKeyA(static_cast<UINT>(c), MAPVK_VK_TO_VSC);
    events.push_back({WM_KEYDOWN, static_cast<std::uint32_t>(c) | (scan << 8), 1, t += 15, 0});
    events.push_back({WM_KEYUP, static_cast<std::uint32_t>(c) | (scan << 8), 1, t += 15, 0});
  }
  events.push_back({0x1234, 0, 0, t += 5, 0});  // not input: passed over
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(events.data()),
                                              static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
  bool ended = false;
  StartPlayback(file, [&] { ended = true; }, nullptr);
  Pump(5000, [&] { return ended; });
  Pump(200);
  EXPECT_TRUE(ended);
  EXPECT_EQ(target.typed, "kestrow");
}

TEST(Win32Translation, MouseRecordsCarryWheelAndXButtonAndInjectBack) {
  MSLLHOOKSTRUCT m{};
  m.pt = {-300, 40};  // a monitor left of the primary
  m.mouseData = static_cast<DWORD>(static_cast<WORD>(-240)) << 16;
  const TEventMsg wheel = Win32InputHooks::MouseEvent(WM_MOUSEWHEEL, m, 77);
  EXPECT_EQ(wheel.message, static_cast<std::uint32_t>(WM_MOUSEWHEEL));
  EXPECT_EQ(static_cast<std::int32_t>(wheel.paramL), -300);
  EXPECT_EQ(static_cast<std::int32_t>(wheel.hwnd), -240);
  const RECT screen{-1024, 0, 1280, 1024};
  INPUT in;
  ASSERT_TRUE(Win32InputHooks::ToInput(wheel, screen, in));
  EXPECT_EQ(in.mi.dwFlags & MOUSEEVENTF_WHEEL, static_cast<DWORD>(MOUSEEVENTF_WHEEL));
  EXPECT_EQ(static_cast<std::int32_t>(in.mi.mouseData), -240);
  // The pixel's middle in normalised coordinates maps back to that pixel.
  EXPECT_EQ((in.mi.dx * 2304LL) / 65536 - 1024, -300);

  m.mouseData = static_cast<DWORD>(XBUTTON2) << 16;
  const TEventMsg x2 = Win32InputHooks::MouseEvent(WM_XBUTTONDOWN, m, 1);
  ASSERT_TRUE(Win32InputHooks::ToInput(x2, screen, in));
  EXPECT_EQ(in.mi.mouseData, static_cast<DWORD>(XBUTTON2));

  KBDLLHOOKSTRUCT k{};
  k.vkCode = VK_RIGHT;
  k.scanCode = 0x4D;
  k.flags = LLKHF_EXTENDED;
  const TEventMsg key = Win32InputHooks::KeyboardEvent(WM_KEYDOWN, k, 5);
  EXPECT_EQ(key.paramL, static_cast<std::uint32_t>(VK_RIGHT | (0x4D << 8)));
  EXPECT_EQ(key.paramH, 0x8001u);
  ASSERT_TRUE(Win32InputHooks::ToInput(key, screen, in));
  EXPECT_EQ(in.ki.dwFlags, static_cast<DWORD>(KEYEVENTF_EXTENDEDKEY));
  EXPECT_FALSE(Win32InputHooks::ToInput(TEventMsg{WM_LBUTTONDBLCLK, 0, 0, 0, 0}, screen, in));
}

}  // namespace
}  // namespace kestrow::win32
