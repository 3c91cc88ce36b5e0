// The Windows backend's harness for the backends' common scenarios: the
// Windows composition root on the real system (Wine in CI); the person is
// SendInput from the test's code, outside the playback's own sending, so
// its keys are the person's; the focused window of another program notes
// the keys and buttons it receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <utility>

#include "platform/win32/message_loop.h"
#include "platform/win32/win32_app.h"
#include "tests/win32/program_beside.h"
#include "tests/backend_contract.h"

namespace kestrow::contract {
namespace {

// The focused window of another program (kestrow_target.exe, beside the
// tests), as a recording's input goes to: a recording leaves out what went
// to the program's own windows. It notes the keys and buttons it receives
// in a file, a line each.
class TargetWindow {
 public:
  TargetWindow() : typed_(Typed()), program_("kestrow_target.exe", typed_) {
    hwnd = program_.WaitForWindow("KestrowTarget");
    if (hwnd == nullptr) return;
    SetForegroundWindow(hwnd);
    for (int waited = 0; waited < 2000 && GetForegroundWindow() != hwnd; waited += 20) win32::PumpOnce(20);
  }

  TPoint Inside() const {
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
    ClientToScreen(hwnd, &p);
    return {p.x, p.y};
  }
  // What it noted since the last call.
  std::vector<std::string> TakeSeen() {
    std::ifstream in(typed_ + ".notes");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (lines.size() < taken_) taken_ = 0;
    std::vector<std::string> seen(lines.begin() + static_cast<std::ptrdiff_t>(taken_), lines.end());
    taken_ = lines.size();
    return seen;
  }

  HWND hwnd = nullptr;

 private:
  // The file the target notes into, in a folder of its own.
  static std::string Typed() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const std::string dir = std::string(base) + "kestrow-contract-target";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir + "\\typed.txt";
  }
  std::string typed_;
  std::size_t taken_ = 0;
  win32::ProgramBeside program_;
};

class Win32Harness : public BackendHarness {
 public:
  Win32Harness() : app_(win32::Win32App::Mode::Window) { Pump(200, {}); }

  void Pump(int ms, const std::function<bool()>& until) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !(until && until())) win32::PumpOnce(10);
  }

  void PersonKey(contract::PersonKey key, bool down) override {
    WORD vk = 'A';
    DWORD flags = 0;
    switch (key) {
      case PersonKey::Control: vk = VK_CONTROL; break;
      case PersonKey::Shift: vk = VK_SHIFT; break;
      case PersonKey::Escape: vk = VK_ESCAPE; break;
      case PersonKey::Pause: vk = VK_PAUSE; break;
      case PersonKey::A: vk = 'A'; break;
      case PersonKey::Right: vk = VK_RIGHT, flags = KEYEVENTF_EXTENDEDKEY; break;
    }
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = flags | (down ? 0 : KEYEVENTF_KEYUP);
    SendInput(1, &in, sizeof in);
  }
  void PersonMove(int x, int y) override {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(x, 65535, w - 1);
    in.mi.dy = MulDiv(y, 65535, h - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
  }
  void PersonWheel(int notches) override {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    SendInput(1, &in, sizeof in);
  }

  std::vector<std::string> TakeSeen() override { return target_.TakeSeen(); }
  TPoint Pointer() override {
    POINT p{};
    GetCursorPos(&p);
    return {p.x, p.y};
  }
  std::vector<std::string> Held() override {
    std::vector<std::string> held;
    for (int vk = 1; vk < 255; ++vk) {
      if ((GetAsyncKeyState(vk) & 0x8000) == 0) continue;
      char text[16];
      std::snprintf(text, sizeof text, "vk %x", static_cast<unsigned>(vk));
      held.push_back(text);
    }
    return held;
  }
  TPoint Inside() override { return target_.Inside(); }
  std::string Scratch(const std::string& name) override {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    const std::string dir = std::string(base) + "kestrow-contract\\" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir + "\\";
  }

 private:
  win32::Win32App app_;
  TargetWindow target_;
};

}  // namespace

std::unique_ptr<BackendHarness> MakeBackendHarness() { return std::make_unique<Win32Harness>(); }

}  // namespace kestrow::contract
