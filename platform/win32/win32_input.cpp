#include "platform/win32/win32_input.h"

#include <chrono>

#include "platform/win32/message_loop.h"

namespace kestrow::win32 {
namespace {

// Not in every SDK's headers.
constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;
constexpr ULONG kProcessPowerThrottlingCurrentVersion = 1;
constexpr ULONG kProcessPowerThrottlingIgnoreTimerResolution = 0x4;
constexpr int kProcessPowerThrottling = 4;  // PROCESS_INFORMATION_CLASS
struct PowerThrottlingState {
  ULONG Version, ControlMask, StateMask;
};

// Handles of the emulated hooks: a tag bit and a running number.
constexpr HookHandle kEmulatedTag = HookHandle(1) << 62;
constexpr HookHandle kRecordKind = HookHandle(1) << 61;

Win32InputHooks* instance = nullptr;

bool RunningOnWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Hidden windows must still get precise timers while a playlist plays.
void OptOutOfTimerThrottling() {
  using SetInfo = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
  auto set = reinterpret_cast<SetInfo>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetProcessInformation")));
  if (set == nullptr) return;
  PowerThrottlingState state{kProcessPowerThrottlingCurrentVersion, kProcessPowerThrottlingIgnoreTimerResolution, 0};
  set(GetCurrentProcess(), kProcessPowerThrottling, &state, sizeof state);
}

TEventMsg FromSystem(const EVENTMSG& e) {
  return TEventMsg{e.message, e.paramL, e.paramH, e.time,
                   static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(e.hwnd))};
}

bool IsMouseMessage(std::uint32_t m) { return m >= WM_MOUSEFIRST && m <= WM_MOUSEHWHEEL; }

}  // namespace

Win32InputHooks::Win32InputHooks(InputPath path)
    : path_(path), player_([this](std::int64_t delay) { ArmTimer(delay); }, [this](const TEventMsg& e) { Inject(e); }) {
  QueryPerformanceFrequency(&frequency_);
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  OptOutOfTimerThrottling();
  instance = this;
}

Win32InputHooks::~Win32InputHooks() {
  for (HHOOK h : {journalRecord_, journalPlayback_, getMessage_, keyboardLL_, mouseLL_})
    if (h != nullptr) ::UnhookWindowsHookEx(h);
  ReleasePressed();
  if (timer_ != nullptr) CloseHandle(timer_);
  if (instance == this) instance = nullptr;
}

std::uint32_t Win32InputHooks::GetTickCount() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint32_t>(now.QuadPart / frequency_.QuadPart * 1000 +
                                    now.QuadPart % frequency_.QuadPart * 1000 / frequency_.QuadPart);
}

// The system stamps journal events with its own tick count.
std::uint32_t Win32InputHooks::FromSystemTicks(std::uint32_t system) {
  return GetTickCount() - (::GetTickCount() - system);
}
std::uint32_t Win32InputHooks::ToSystemTicks(std::uint32_t precise) {
  return ::GetTickCount() + (precise - GetTickCount());
}

HookHandle Win32InputHooks::SetWindowsHookEx(HookType type, HookProc proc, std::uint32_t threadId) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  switch (type) {
    case HookType::GetMessage:
      getMessageProc_ = proc;
      getMessage_ = ::SetWindowsHookExA(WH_GETMESSAGE, GetMessageTrampoline, nullptr, threadId);
      return reinterpret_cast<HookHandle>(getMessage_);

    case HookType::JournalRecord:
      // Wine calls a journal record hook only for its own process's input.
      if (path_ == InputPath::Journal || (path_ == InputPath::Auto && !RunningOnWine())) {
        journalRecordProc_ = proc;
        journalRecord_ = ::SetWindowsHookExA(WH_JOURNALRECORD, JournalRecordTrampoline, nullptr, 0);
        // Some systems want a module handle even for journal hooks.
        if (journalRecord_ == nullptr)
          journalRecord_ = ::SetWindowsHookExA(WH_JOURNALRECORD, JournalRecordTrampoline, module, 0);
        if (journalRecord_ != nullptr) return reinterpret_cast<HookHandle>(journalRecord_);
        if (path_ == InputPath::Journal) return 0;
      }
      ownerThread_ = ::GetCurrentThreadId();
      recordProc_ = proc;
      EnsureLowLevelHooks(true);
      if (keyboardLL_ == nullptr || mouseLL_ == nullptr) {
        recordProc_ = nullptr;
        DropLowLevelHooksIfIdle();
        return 0;
      }
      return kEmulatedTag | kRecordKind;

    case HookType::JournalPlayback:
      // Wine accepts a playback hook but never calls it.
      if (path_ == InputPath::Journal || (path_ == InputPath::Auto && !RunningOnWine())) {
        journalPlaybackProc_ = proc;
        journalPlayback_ = ::SetWindowsHookExA(WH_JOURNALPLAYBACK, JournalPlaybackTrampoline, nullptr, 0);
        if (journalPlayback_ == nullptr)
          journalPlayback_ = ::SetWindowsHookExA(WH_JOURNALPLAYBACK, JournalPlaybackTrampoline, module, 0);
        if (journalPlayback_ != nullptr) return reinterpret_cast<HookHandle>(journalPlayback_);
        if (path_ == InputPath::Journal) return 0;
      }
      ownerThread_ = ::GetCurrentThreadId();
      // The keyboard hook tells a person's Ctrl+Break and Ctrl+Esc from
      // injected keys; a mouse hook would only slow the playback down.
      EnsureLowLevelHooks(false);
      return player_.Install(proc, kEmulatedTag);
  }
  return 0;
}

std::intptr_t Win32InputHooks::CallNextHookEx(HookHandle hook, int code, std::uintptr_t wParam, std::intptr_t lParam) {
  if ((hook & kEmulatedTag) != 0) return 0;
  return ::CallNextHookEx(reinterpret_cast<HHOOK>(hook), code, wParam, lParam);
}

bool Win32InputHooks::UnhookWindowsHookEx(HookHandle hook) {
  if (hook == 0) return false;
  if ((hook & kEmulatedTag) != 0) {
    if ((hook & kRecordKind) != 0) {
      if (recordProc_ == nullptr) return false;
      recordProc_ = nullptr;
    } else {
      if (!player_.Remove(hook)) return false;
      ReleasePressed();
    }
    DropLowLevelHooksIfIdle();
    return true;
  }
  HHOOK h = reinterpret_cast<HHOOK>(hook);
  if (h == journalRecord_) journalRecord_ = nullptr;
  if (h == journalPlayback_) journalPlayback_ = nullptr;
  if (h == getMessage_) getMessage_ = nullptr;
  return ::UnhookWindowsHookEx(h) != FALSE;
}

std::int16_t Win32InputHooks::GetAsyncKeyState(int virtualKey) {
  const auto system = static_cast<std::uint16_t>(::GetAsyncKeyState(virtualKey));
  if (virtualKey != VK_CANCEL || (keyboardLL_ == nullptr && !cancelPressed_)) return static_cast<std::int16_t>(system);
  // With the low-level hooks in place, only a Ctrl+Break the person pressed
  // counts, never one a playback injected.
  const auto result = static_cast<std::uint16_t>((system & 0x8000u) | (cancelPressed_ ? 1u : 0u));
  cancelPressed_ = false;
  return static_cast<std::int16_t>(result);
}

void Win32InputHooks::EnsureLowLevelHooks(bool mouse) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  if (keyboardLL_ == nullptr) keyboardLL_ = ::SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, module, 0);
  if (mouse && mouseLL_ == nullptr) mouseLL_ = ::SetWindowsHookExA(WH_MOUSE_LL, LowLevelMouseProc, module, 0);
}

void Win32InputHooks::DropLowLevelHooksIfIdle() {
  if (recordProc_ == nullptr && mouseLL_ != nullptr) {
    ::UnhookWindowsHookEx(mouseLL_);
    mouseLL_ = nullptr;
  }
  if (recordProc_ != nullptr || player_.Active()) return;
  if (keyboardLL_ != nullptr) ::UnhookWindowsHookEx(keyboardLL_);
  keyboardLL_ = nullptr;
  ctrlDown_ = false;
}

void Win32InputHooks::ArmTimer(std::int64_t delayMs) {
  if (delayMs < 0) {
    CancelWaitableTimer(timer_);
    return;
  }
  LARGE_INTEGER due;
  due.QuadPart = -(delayMs > 0 ? delayMs * 10000 : 1);  // relative, 100 ns units
  SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
}

void Win32InputHooks::OnWaitHandleSignalled() { player_.OnTimer(); }

bool Win32InputHooks::ToInput(const TEventMsg& event, const RECT& screen, INPUT& input) {
  input = INPUT{};
  switch (event.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = static_cast<WORD>(event.paramL & 0xFF);
      input.ki.wScan = static_cast<WORD>((event.paramL >> 8) & 0xFF);
      input.ki.dwFlags = ((event.message == WM_KEYUP || event.message == WM_SYSKEYUP) ? KEYEVENTF_KEYUP : 0) |
                         ((event.paramH & 0x8000) != 0 ? KEYEVENTF_EXTENDEDKEY : 0);
      return true;
    default:
      break;
  }
  if (!IsMouseMessage(event.message)) return false;
  input.type = INPUT_MOUSE;
  const LONG width = screen.right - screen.left, height = screen.bottom - screen.top;
  const auto x = static_cast<std::int32_t>(event.paramL), y = static_cast<std::int32_t>(event.paramH);
  // The middle of the pixel, in the 0..65535 range over the whole virtual desktop.
  input.mi.dx = static_cast<LONG>(((2LL * (x - screen.left) + 1) * 65536) / (2LL * (width > 0 ? width : 1)));
  input.mi.dy = static_cast<LONG>(((2LL * (y - screen.top) + 1) * 65536) / (2LL * (height > 0 ? height : 1)));
  DWORD flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  const auto extra = static_cast<std::int32_t>(event.hwnd);  // wheel delta or X button, see the file format
  switch (event.message) {
    case WM_LBUTTONDOWN: flags |= MOUSEEVENTF_LEFTDOWN; break;
    case WM_LBUTTONUP: flags |= MOUSEEVENTF_LEFTUP; break;
    case WM_RBUTTONDOWN: flags |= MOUSEEVENTF_RIGHTDOWN; break;
    case WM_RBUTTONUP: flags |= MOUSEEVENTF_RIGHTUP; break;
    case WM_MBUTTONDOWN: flags |= MOUSEEVENTF_MIDDLEDOWN; break;
    case WM_MBUTTONUP: flags |= MOUSEEVENTF_MIDDLEUP; break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
      flags |= event.message == WM_XBUTTONDOWN ? MOUSEEVENTF_XDOWN : MOUSEEVENTF_XUP;
      input.mi.mouseData = extra == 2 ? XBUTTON2 : XBUTTON1;
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      flags |= event.message == WM_MOUSEWHEEL ? MOUSEEVENTF_WHEEL : MOUSEEVENTF_HWHEEL;
      input.mi.mouseData = static_cast<DWORD>(extra);
      break;
    case WM_MOUSEMOVE: break;
    default: return false;  // double clicks and the like are not input
  }
  input.mi.dwFlags = flags;
  return true;
}

void Win32InputHooks::Inject(const TEventMsg& event) {
  const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                    GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  INPUT input;
  if (!ToInput(event, screen, input)) return;  // not input this player knows: passed over
  if (input.type == INPUT_KEYBOARD) {
    if ((input.ki.dwFlags & KEYEVENTF_KEYUP) != 0)
      pressedKeys_.erase(input.ki.wVk);
    else
      pressedKeys_.insert(input.ki.wVk);
  } else {
    const DWORD f = input.mi.dwFlags;
    auto track = [&](DWORD down, DWORD up) {
      if ((f & down) != 0) pressedButtons_.insert(up);
      if ((f & up) != 0) pressedButtons_.erase(up);
    };
    track(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    track(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    track(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP);
  }
  SendInput(1, &input, sizeof input);
}

// Nothing a playback pressed stays down after it.
void Win32InputHooks::ReleasePressed() {
  for (WORD vk : pressedKeys_) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
  }
  for (DWORD up : pressedButtons_) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = up;
    SendInput(1, &input, sizeof input);
  }
  pressedKeys_.clear();
  pressedButtons_.clear();
}

// What the system does on Ctrl+Esc: the journal goes, and the thread that
// installed it is told.
void Win32InputHooks::SystemCancel() {
  if (recordProc_ == nullptr && !player_.Active()) return;
  recordProc_ = nullptr;
  if (player_.Active()) {
    player_.Drop();
    ReleasePressed();
  }
  DropLowLevelHooksIfIdle();
  PostThreadMessageA(ownerThread_, WM_CANCELJOURNAL, 0, 0);
}

TEventMsg Win32InputHooks::KeyboardEvent(WPARAM message, const KBDLLHOOKSTRUCT& k, std::uint32_t time) {
  return TEventMsg{static_cast<std::uint32_t>(message), (k.vkCode & 0xFF) | ((k.scanCode & 0xFF) << 8),
                   1u | ((k.flags & LLKHF_EXTENDED) != 0 ? 0x8000u : 0u), time,
                   static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetForegroundWindow()))};
}

TEventMsg Win32InputHooks::MouseEvent(WPARAM message, const MSLLHOOKSTRUCT& m, std::uint32_t time) {
  std::uint32_t extra = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(WindowFromPoint(m.pt)));
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL)
    extra = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<short>(HIWORD(m.mouseData))));
  if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP) extra = HIWORD(m.mouseData) == XBUTTON2 ? 2u : 1u;
  return TEventMsg{static_cast<std::uint32_t>(message), static_cast<std::uint32_t>(m.pt.x),
                   static_cast<std::uint32_t>(m.pt.y), time, extra};
}

LRESULT CALLBACK Win32InputHooks::LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (code == HC_ACTION && self != nullptr) {
    const auto& k = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const bool injected = (k.flags & LLKHF_INJECTED) != 0;
    if (!injected) {
      if (k.vkCode == VK_CONTROL || k.vkCode == VK_LCONTROL || k.vkCode == VK_RCONTROL) self->ctrlDown_ = down;
      if (k.vkCode == VK_CANCEL && down) self->cancelPressed_ = true;
    }
    if (HookProc proc = self->recordProc_) {
      TEventMsg event = KeyboardEvent(wParam, k, self->GetTickCount());
      Guarded([&] { return proc(hc::Action, 0, reinterpret_cast<std::intptr_t>(&event)); }, std::intptr_t(0));
    }
    if (!injected && down && k.vkCode == VK_ESCAPE && self->ctrlDown_) self->SystemCancel();
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32InputHooks::LowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (code == HC_ACTION && self != nullptr) {
    if (HookProc proc = self->recordProc_) {
      TEventMsg event = MouseEvent(wParam, *reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam), self->GetTickCount());
      Guarded([&] { return proc(hc::Action, 0, reinterpret_cast<std::intptr_t>(&event)); }, std::intptr_t(0));
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK Win32InputHooks::JournalRecordTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (self == nullptr || self->journalRecordProc_ == nullptr) return ::CallNextHookEx(nullptr, code, wParam, lParam);
  TEventMsg event{};
  if (code == HC_ACTION && lParam != 0) {
    event = FromSystem(*reinterpret_cast<const EVENTMSG*>(lParam));
    event.time = self->FromSystemTicks(event.time);
  }
  HookProc proc = self->journalRecordProc_;
  return Guarded([&] { return proc(code, wParam, reinterpret_cast<std::intptr_t>(&event)); }, std::intptr_t(0));
}

LRESULT CALLBACK Win32InputHooks::JournalPlaybackTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (self == nullptr || self->journalPlaybackProc_ == nullptr) return ::CallNextHookEx(nullptr, code, wParam, lParam);
  HookProc proc = self->journalPlaybackProc_;
  TEventMsg event{};
  if (code == HC_GETNEXT && lParam != 0) event = FromSystem(*reinterpret_cast<const EVENTMSG*>(lParam));
  const TEventMsg before = event;
  const auto result =
      Guarded([&] { return proc(code, wParam, reinterpret_cast<std::intptr_t>(&event)); }, std::intptr_t(0));
  // A record the engine did not fill stays as the system gave it.
  if (code == HC_GETNEXT && lParam != 0 && !(event == before)) {
    auto& out = *reinterpret_cast<EVENTMSG*>(lParam);
    out.message = event.message;
    out.paramL = event.paramL;
    out.paramH = event.paramH;
    out.time = self->ToSystemTicks(event.time);
    out.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(event.hwnd));  // zero-extended
  }
  return result;
}

LRESULT CALLBACK Win32InputHooks::GetMessageTrampoline(int code, WPARAM wParam, LPARAM lParam) {
  Win32InputHooks* self = instance;
  if (self == nullptr || self->getMessageProc_ == nullptr || lParam == 0)
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  const auto& m = *reinterpret_cast<const MSG*>(lParam);
  TMsg msg{reinterpret_cast<std::uintptr_t>(m.hwnd), m.message, m.wParam, m.lParam};
  HookProc proc = self->getMessageProc_;
  return Guarded([&] { return proc(code, wParam, reinterpret_cast<std::intptr_t>(&msg)); }, std::intptr_t(0));
}

}  // namespace kestrow::win32
