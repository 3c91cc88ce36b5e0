// The Windows backend's harness for the backends' common scenarios: the
// Windows composition root on the real system (Wine in CI); the person is
// SendInput from the test's code, outside the playback's own sending, so
// its keys are the person's; a focused window of the test notes the keys
// and buttons it receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "platform/win32/message_loop.h"
#include "platform/win32/win32_app.h"
#include "tests/backend_contract.h"

namespace kestrow::contract {
namespace {

// A focused window that notes the keys and buttons it receives.
class TargetWindow {
 public:
  TargetWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "KestrowContractTarget";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "KestrowContractTarget", "target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 200, 400, 300,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
  }
  ~TargetWindow() { DestroyWindow(hwnd); }
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;

  TPoint Inside() const {
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT p{(r.right - r.left) / 2, (r.bottom - r.top) / 2};
    ClientToScreen(hwnd, &p);
    return {p.x, p.y};
  }

  HWND hwnd;
  std::vector<std::string> seen;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TargetWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self != nullptr) self->Note(msg, wParam, lParam);
    if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_SYSCHAR) return 0;  // no menu loop
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  void Note(UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool keyDown = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    if (keyDown || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
      if (keyDown && (lParam & (1 << 30)) != 0) return;  // the keyboard's repeat
      char text[32];
      std::snprintf(text, sizeof text, "%s %x%s", keyDown ? "down" : "up", static_cast<unsigned>((lParam >> 16) & 0xFF),
                    (lParam & (1 << 24)) != 0 ? " ext" : "");
      seen.push_back(text);
      return;
    }
    switch (msg) {
      case WM_LBUTTONDOWN: seen.push_back("down left"); break;
      case WM_LBUTTONUP: seen.push_back("up left"); break;
      case WM_MBUTTONDOWN: seen.push_back("down middle"); break;
      case WM_MBUTTONUP: seen.push_back("up middle"); break;
      case WM_RBUTTONDOWN: seen.push_back("down right"); break;
      case WM_RBUTTONUP: seen.push_back("up right"); break;
      case WM_XBUTTONDOWN: seen.push_back(HIWORD(wParam) == XBUTTON2 ? "down x2" : "down x1"); break;
      case WM_XBUTTONUP: seen.push_back(HIWORD(wParam) == XBUTTON2 ? "up x2" : "up x1"); break;
      case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        for (int n = 0; n < std::abs(delta) / WHEEL_DELTA; ++n) seen.push_back(delta > 0 ? "wheel up" : "wheel down");
        break;
      }
      default: break;
    }
  }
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

  std::vector<std::string> TakeSeen() override { return std::exchange(target_.seen, {}); }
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
