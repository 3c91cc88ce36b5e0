// The journal engine's hooks on X11.
//
// Recording: the X RECORD extension reports the device events of all
// clients on a separate data connection; its file descriptor is watched by
// the program's event loop, so the engine's record hook runs on the UI
// thread, from inside the loop. Playback: the engine's playback hook is
// driven with the system's protocol (ask for the event, wait what it says on
// a monotonic timer, deliver it through XTEST, advance). The program's
// message hook sees the messages posted to the thread (WM_CANCELJOURNAL,
// WM_KEYDOWN) when the loop retrieves them.
//
// Real input is told from the playback's own by the XInput 2 device of each
// raw key event and the order the playback sent its keys in: Ctrl+Break and
// Ctrl+Esc count only when they did not come from the playback.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/macro_event.h"
#include "platform/input_hooks.h"
#include "platform/playback_driver.h"

typedef struct _XDisplay Display;

namespace kestrow::x11 {

class X11InputHooks : public IInputHooks {
 public:
  // Opens the display (nullptr: $DISPLAY). Throws kestrow::Exception with a
  // message a person understands when there is no X display or it lacks
  // RECORD, XTEST or XInput 2.
  explicit X11InputHooks(const char* displayName = nullptr);
  ~X11InputHooks() override;
  X11InputHooks(const X11InputHooks&) = delete;
  X11InputHooks& operator=(const X11InputHooks&) = delete;

  HookHandle SetWindowsHookEx(HookType type, HookProc proc, std::uint32_t threadId) override;
  std::intptr_t CallNextHookEx(HookHandle, int, std::uintptr_t, std::intptr_t) override { return 0; }
  bool UnhookWindowsHookEx(HookHandle hook) override;
  std::uint32_t GetTickCount() override;
  std::uint32_t GetCurrentThreadId() override { return 1; }
  std::int16_t GetAsyncKeyState(int virtualKey) override;
  void MessageBeep(unsigned type) override;

  // For the event loop: watch these for reading and call Process() when
  // any is readable.
  std::vector<int> FileDescriptors() const;
  void Process();
  // A message for the program's thread; the message hook sees it when the
  // loop retrieves it.
  void PostThreadMessage(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Errors raised inside hook procedures and notifications go here.
  std::function<void(const std::string&)> onError;

  Display* ControlDisplay() const { return control_; }

  // For the RECORD callback: one intercepted core event.
  void OnRecorded(const unsigned char* xEvent);
  void OnRecordEnded() { recordEnded_ = true; }

  // The 20-byte record of a core X device event (KeyPress..MotionNotify),
  // with modifier state `state`; false for events that make no record.
  bool Translate(int type, unsigned detail, int rootX, int rootY, unsigned state, std::uint32_t window,
                 TEventMsg& event) const;

 private:
  void ProcessControlEvents();
  void ArmTimer(std::int64_t delayMs);
  void Inject(const TEventMsg& event);
  void ReleasePressed();
  void SystemCancel();
  void DeliverPosted();
  void Report(const std::exception& e);
  std::uint32_t ServerTime();
  bool StartRecordContext();
  void StopRecordContext();

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  unsigned long recordContext_ = 0;
  bool recordEnabled_ = false;
  bool recordEnded_ = false;
  int xiOpcode_ = 0;
  std::set<int> xtestDevices_;
  int timerFd_ = -1;
  int postFd_ = -1;
  unsigned long timeWindow_ = 0;
  std::int64_t serverOffset_ = 0;  // our tick count minus the server's time

  HookProc recordProc_ = nullptr, getMessageProc_ = nullptr;
  PlaybackDriver player_;
  std::deque<TMsg> posted_;
  bool cancelPressed_ = false, cancelDown_ = false, ctrlDown_ = false;
  std::set<unsigned> pressedKeys_, pressedButtons_;
  std::deque<std::pair<unsigned, bool>> injectedKeys_;  // sent, not yet seen back
};

}  // namespace kestrow::x11
