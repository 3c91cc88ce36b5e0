#include "platform/win32/win32_probe.h"

#include <windows.h>

#include "platform/win32/win32_input.h"

namespace kestrow::win32 {
namespace {

LRESULT CALLBACK PassOn(int code, WPARAM wParam, LPARAM lParam) { return CallNextHookEx(nullptr, code, wParam, lParam); }

// Whether the system lets this program set a hook of `type`; it is removed
// before this thread pumps a message, so it is never called.
bool Granted(int type) {
  HHOOK hook = SetWindowsHookExA(type, PassOn, nullptr, 0);
  // Some systems want a module handle, also for journal hooks.
  if (hook == nullptr) hook = SetWindowsHookExA(type, PassOn, GetModuleHandleA(nullptr), 0);
  if (hook == nullptr) return false;
  UnhookWindowsHookEx(hook);
  return true;
}

}  // namespace

DesktopProbe::DesktopProbe(Win32App::Options options) : app_(Win32App::Mode::Window, std::move(options)) {
  TDesktopFacts& f = facts_;
  f.system = TDesktopFacts::System::Windows;
  f.onWine = RunningOnWine();
  f.journalRecord = Granted(WH_JOURNALRECORD);
  f.journalPlayback = Granted(WH_JOURNALPLAYBACK);
  f.lowLevelKeyboard = Granted(WH_KEYBOARD_LL);
  f.lowLevelMouse = Granted(WH_MOUSE_LL);
  f.hotkeys = TDesktopFacts::Hotkeys::Grabbed;
}

}  // namespace kestrow::win32
