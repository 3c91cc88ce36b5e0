// The journal engine's hooks on Windows.
//
// Where the system grants journal hooks they are used as they are, through
// thin trampolines that convert the system's 24-byte EVENTMSG (pointer-sized
// hwnd) to and from the 20-byte macro event. Where it refuses them (current
// Windows versions refuse them to ordinary programs), and on Wine (which never
// calls a playback hook, and calls a record hook only for the program's own
// input), the same protocol is provided here: recording through low-level
// keyboard and mouse hooks,
// playback through SendInput driven by a high-resolution waitable timer that
// the message loop waits on. The engine does not know which path runs.
//
// All of it runs on the thread that installs the hooks. No exception crosses
// a callback of the system: it is handed to the message loop to show.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/macro_event.h"
#include "platform/input_hooks.h"
#include "platform/playback_driver.h"

namespace kestrow::win32 {

enum class InputPath {
  Auto,      // journal hooks where granted, low-level hooks and SendInput elsewhere
  Journal,   // journal hooks only (refused hooks fail)
  LowLevel,  // always the low-level hooks and SendInput
};

class Win32InputHooks : public IInputHooks {
 public:
  explicit Win32InputHooks(InputPath path = InputPath::Auto);
  ~Win32InputHooks() override;
  Win32InputHooks(const Win32InputHooks&) = delete;
  Win32InputHooks& operator=(const Win32InputHooks&) = delete;

  HookHandle SetWindowsHookEx(HookType type, HookProc proc, std::uint32_t threadId) override;
  std::intptr_t CallNextHookEx(HookHandle hook, int code, std::uintptr_t wParam, std::intptr_t lParam) override;
  bool UnhookWindowsHookEx(HookHandle hook) override;
  // A millisecond clock finer than the system tick count; journal event
  // times are converted to and from it.
  std::uint32_t GetTickCount() override;
  std::uint32_t GetCurrentThreadId() override { return ::GetCurrentThreadId(); }
  std::int16_t GetAsyncKeyState(int virtualKey) override;
  void MessageBeep(unsigned type) override { ::MessageBeep(type); }

  // For the message loop: signalled when the emulated playback has work.
  HANDLE WaitHandle() const { return timer_; }
  // Runs the emulated playback's due events; called when WaitHandle() is
  // signalled. May raise what a notification raises.
  void OnWaitHandleSignalled();

  // The 20-byte event for a low-level keyboard or mouse event.
  static TEventMsg KeyboardEvent(WPARAM message, const KBDLLHOOKSTRUCT& k, std::uint32_t time);
  static TEventMsg MouseEvent(WPARAM message, const MSLLHOOKSTRUCT& m, std::uint32_t time);
  // The SendInput record for a macro event; false for a message that is not
  // keyboard or mouse input.
  static bool ToInput(const TEventMsg& event, const RECT& virtualScreen, INPUT& input);

 private:
  static LRESULT CALLBACK JournalRecordTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK JournalPlaybackTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GetMessageTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam);

  void EnsureLowLevelHooks(bool mouse);
  void DropLowLevelHooksIfIdle();
  void ArmTimer(std::int64_t delayMs);
  void Inject(const TEventMsg& event);
  void ReleasePressed();
  void SystemCancel();
  std::uint32_t ToSystemTicks(std::uint32_t precise);
  std::uint32_t FromSystemTicks(std::uint32_t system);

  InputPath path_;
  HANDLE timer_ = nullptr;
  LARGE_INTEGER frequency_{};

  // Native hooks, by handle, and the engine procedures they call.
  HHOOK journalRecord_ = nullptr, journalPlayback_ = nullptr, getMessage_ = nullptr;
  HookProc journalRecordProc_ = nullptr, journalPlaybackProc_ = nullptr, getMessageProc_ = nullptr;

  // The emulated paths.
  HHOOK keyboardLL_ = nullptr, mouseLL_ = nullptr;
  HookProc recordProc_ = nullptr;
  PlaybackDriver player_;
  DWORD ownerThread_ = 0;
  bool cancelPressed_ = false;  // a real Ctrl+Break since the last query
  bool ctrlDown_ = false;       // a real Ctrl key is down
  std::set<WORD> pressedKeys_;
  std::set<DWORD> pressedButtons_;  // the up flag for each button still down
};

}  // namespace kestrow::win32
