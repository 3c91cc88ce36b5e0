/*
 * Turns chords registered with the system into OnHotkey calls, made once the keys are up again.
 * WM_HOTKEY reaches WindowProc, which notes the action as pending; CheckPending then looks at the
 * keys at once and on each timer tick until none is down. Beside this, SentKey unregisters a chord
 * while a playback holds its key and registers it again from the saved key and modifiers. An
 * action with letGo_ set still counts as registered_, though the system holds no hotkey for it.
 */
#include "platform/win32/win32_hotkeys.h"

#include "platform/win32/message_loop.h"

namespace kestrow::win32 {
namespace {

constexpr const char* kClassName = "KestrowHotkeys";
// Hotkey ids of the program's own: the action's number from here on.
constexpr int kFirstId = 1;
constexpr UINT_PTR kReleaseTimer = 1;
constexpr UINT kReleasePollMs = 15;

}  // namespace

Win32Hotkeys::Win32Hotkeys() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);  // fails harmlessly when already registered
  hwnd_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  // Messages sent during the window's creation find no object here and go to DefWindowProcA.
  if (hwnd_ != nullptr) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Hotkeys::~Win32Hotkeys() {
  UnregisterAll();
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

bool Win32Hotkeys::Register(THotkeyAction action, const THotkey& hotkey) {
  const auto index = static_cast<std::size_t>(action);
  const int id = kFirstId + static_cast<int>(index);
  // A chord let go for a playback is already unregistered, so only its flags need clearing.
  if (registered_[index] && !letGo_[index]) UnregisterHotKey(hwnd_, id);
  registered_[index] = letGo_[index] = false;
  if (hotkey.Off()) return true;
  if (hwnd_ == nullptr) return false;
  // A held chord calls once, not at every auto-repeat.
  const UINT modifiers = MOD_NOREPEAT | (hotkey.ctrl ? MOD_CONTROL : 0u) | (hotkey.alt ? MOD_ALT : 0u) |
                         (hotkey.shift ? MOD_SHIFT : 0u) | (hotkey.win ? MOD_WIN : 0u);
  registered_[index] = RegisterHotKey(hwnd_, id, modifiers, hotkey.key) != FALSE;
  keys_[index] = hotkey.key;
  modifiers_[index] = modifiers;
  return registered_[index];
}

void Win32Hotkeys::UnregisterAll() {
  for (std::size_t i = 0; i < registered_.size(); ++i)
    if (registered_[i] && !letGo_[i]) UnregisterHotKey(hwnd_, kFirstId + static_cast<int>(i));
  registered_ = {};
  letGo_ = {};
  pending_ = -1;
  if (hwnd_ != nullptr) KillTimer(hwnd_, kReleaseTimer);
}

void Win32Hotkeys::SentKey(unsigned key, bool down, bool playing) {
  for (std::size_t i = 0; i < registered_.size(); ++i) {
    if (!registered_[i] || (key != 0 && keys_[i] != key)) continue;
    const int id = kFirstId + static_cast<int>(i);
    if (down && playing && !letGo_[i]) {
      // If the system refuses, letGo_ stays false and the key up does not register the chord a
      // second time.
      letGo_[i] = UnregisterHotKey(hwnd_, id) != FALSE;
    } else if (!down && letGo_[i]) {
      letGo_[i] = false;
      // Taken again; another program that took it meanwhile keeps it.
      registered_[i] = RegisterHotKey(hwnd_, id, modifiers_[i], keys_[i]) != FALSE;
    }
  }
}

void Win32Hotkeys::CheckPending() {
  if (pending_ < 0) return;
  // A modifier still down delays the call even when it is not part of the chord.
  for (int key : {VK_CONTROL, VK_MENU, VK_SHIFT, VK_LWIN, VK_RWIN, static_cast<int>(pendingKey_)})
    if ((GetAsyncKeyState(key) & 0x8000) != 0) return;
  KillTimer(hwnd_, kReleaseTimer);
  const auto action = static_cast<THotkeyAction>(pending_);
  // Cleared before the call, so a message loop run inside OnHotkey cannot call the same press
  // again.
  pending_ = -1;
  if (OnHotkey) Guarded([&] { return OnHotkey(action), 0; }, 0);
}

LRESULT CALLBACK Win32Hotkeys::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Hotkeys*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_HOTKEY && self != nullptr) {
    const auto id = static_cast<int>(wParam);
    if (id >= kFirstId && id < kFirstId + kHotkeyActionCount) {
      // Id 3 gives action 2. There is one slot: a second chord pressed before the first is
      // released replaces it.
      self->pending_ = id - kFirstId;
      self->pendingKey_ = self->keys_[static_cast<std::size_t>(id - kFirstId)];
      // Started before the check, which stops it again if the keys are already up.
      SetTimer(hwnd, kReleaseTimer, kReleasePollMs, nullptr);
      self->CheckPending();
    }
    return 0;
  }
  if (msg == WM_TIMER && wParam == kReleaseTimer && self != nullptr) {
    self->CheckPending();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace kestrow::win32
