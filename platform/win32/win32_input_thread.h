// The input work of the Windows program on a thread of its own.
//
// The thread owns the low-level hooks, the playback's waitable timer and
// SendInput (Win32InputHooks), the engine's message hook and the global
// hotkeys' window, and runs a loop of its own that waits on the timer, on
// calls from the program's thread and on its messages (the hooks' calls
// arrive as messages). No modal loop of a window (a menu, a message box, a
// window being moved) holds it up, so a run goes on on time, a cancel acts
// at once, and the system never drops the low-level hooks for answering late.
//
// The program's thread reaches it through Call(), which waits until the
// work is done (answering only the messages other threads send meanwhile);
// what the input thread has for the window (the engine's notifications, the
// hotkeys' actions, errors to show) goes to a message-only window of the
// program's thread, whose procedure runs it: every loop of that thread,
// modal ones included, dispatches it, in the order handed.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/hotkeys.h"
#include "platform/input_hooks.h"
#include "platform/input_thread.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_input.h"

namespace kestrow::win32 {

class Win32InputThread final : public IInputThread {
 public:
  // Starts the thread, and on it the hooks of `path` and the hotkeys'
  // window; returns once they are there.
  explicit Win32InputThread(InputPath path);
  // Lets go of whatever a playback holds pressed and ends the thread.
  ~Win32InputThread() override;
  Win32InputThread(const Win32InputThread&) = delete;
  Win32InputThread& operator=(const Win32InputThread&) = delete;

  void Call(const std::function<void()>& work) override;
  void ToWindow(std::function<void()> work) override;

  // The hooks and the hotkeys for the services: every call runs on the
  // input thread; the hotkeys' OnHotkey is called on the program's thread.
  IInputHooks& Hooks() { return hooks_; }
  IGlobalHotkeys& Hotkeys() { return hotkeys_; }

  // The program is going away (the session ends, its console closes): the
  // playback stops where it is and lets go of what it holds pressed, at
  // once. Calls still run afterwards; the timer's work does not.
  void Halt();

  bool OnInputThread() const { return GetCurrentThreadId() == threadId_; }

  // What runs on the thread, for the backend tests (on the thread only).
  Win32InputHooks& Input() { return *input_; }

 private:
  // Every call of the engine and the logic, through Call().
  class ThreadHooks final : public IInputHooks {
   public:
    explicit ThreadHooks(Win32InputThread& owner) : owner_(owner) {}
    HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override;
    HookHandle InstallWatcher(IJournalProcs& procs) override;
    bool Remove(HookHandle hook) override;
    std::uint32_t GetTickCount() override;
    std::int16_t CancelKeyState() override;
    void MessageBeep(unsigned type) override { ::MessageBeep(type); }
    void FlushInput() override;
    void SetStopOnInput(bool on) override;
    void SetHotkeyChords(const std::vector<THotkey>& chords) override;
    void WatchCancelWhilePaused(bool on) override;

   private:
    template <typename F>
    auto On(F&& f) -> decltype(f(std::declval<Win32InputHooks&>()));
    Win32InputThread& owner_;
  };
  class ThreadHotkeys final : public IGlobalHotkeys {
   public:
    explicit ThreadHotkeys(Win32InputThread& owner) : owner_(owner) {}
    bool Register(THotkeyAction action, const THotkey& hotkey) override;
    void UnregisterAll() override;

   private:
    Win32InputThread& owner_;
  };
  struct Pending {
    const std::function<void()>* work;
    std::exception_ptr failure;
    HANDLE done;
  };

  void Run(InputPath path, HANDLE started);
  // The hooks' observations and the timer's work, unless they wait for the
  // program's thread.
  void Serve();
  void RunCalls();
  void RunForWindow();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  ThreadHooks hooks_{*this};
  ThreadHotkeys hotkeys_{*this};
  DWORD programThread_ = 0;
  HWND window_ = nullptr;  // the program's thread's, for ToWindow
  std::mutex forWindowLock_;
  std::deque<std::function<void()>> forWindow_;
  // Handed to the program's thread and not run yet.
  std::atomic<int> forWindowPending_{0};

  std::mutex callsLock_;
  std::deque<Pending*> calls_;
  HANDLE callEvent_ = nullptr;

  // On the input thread.
  std::unique_ptr<Win32InputHooks> input_;
  std::unique_ptr<Win32Hotkeys> realHotkeys_;
  bool halted_ = false;
  bool timerFired_ = false;  // its work held back until the window's is done
  std::atomic<bool> stop_{false};

  DWORD threadId_ = 0;
  std::thread thread_;
};

}  // namespace kestrow::win32
