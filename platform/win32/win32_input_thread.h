// The input work of the Windows program on a thread of its own.
//
// The thread owns the input port (win32_input.h: the system's journal hooks
// where it grants them, else the low-level hooks, the playback's waitable
// timer and SendInput), the journal's message hook and the global hotkeys'
// window, and runs a loop of its own that waits on the timer, on
// calls from the program's thread and on its messages (the hooks' calls
// arrive as messages). No modal loop of a window (a menu, a message box, a
// window being moved) holds it up, so a run goes on on time, a cancel acts
// at once, and the system never drops the low-level hooks for answering late.
//
// The program's thread reaches it through Call(), which waits until the
// work is done (answering only the messages other threads send meanwhile);
// what the input thread has for the window (the sessions' notifications,
// the hotkeys' actions, errors to show) goes to a message-only window of the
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
#include "platform/input_port.h"
#include "platform/input_thread.h"
#include "platform/win32/journal_port.h"
#include "platform/win32/win32_hotkeys.h"
#include "platform/win32/win32_input.h"

namespace kestrow::win32 {

class Win32InputThread final : public IInputThread {
 public:
  // Starts the thread, and on it the port of `path` (ChooseJournalHooks)
  // and the hotkeys' window; returns once they are there.
  explicit Win32InputThread(InputPath path);
  // Lets go of whatever a playback holds pressed and ends the thread.
  ~Win32InputThread() override;
  Win32InputThread(const Win32InputThread&) = delete;
  Win32InputThread& operator=(const Win32InputThread&) = delete;

  void Call(const std::function<void()>& work) override;
  void ToWindow(std::function<void()> work) override;

  // The port and the hotkeys for the services: every call runs on the
  // input thread; the hotkeys' OnHotkey is called on the program's thread.
  IInputPort& Port() { return port_; }
  IGlobalHotkeys& Hotkeys() { return hotkeys_; }
  // Whether the port is the system's journal hooks.
  bool Journal() const { return journal_ != nullptr; }

  // The program is going away (the session ends, its console closes): the
  // playback stops where it is and the low-level port lets go of what it
  // pressed, at once (the system's journal lets go of nothing). Calls still
  // run afterwards; the timer's work does not.
  void Halt();

  bool OnInputThread() const { return GetCurrentThreadId() == threadId_; }

  // The port that runs on the thread, for the backend tests (on the thread
  // only).
  IInputPort& Input() { return *input_; }

 private:
  // Every call of the engine and the logic, through Call(); the sink's
  // calls come on the input thread.
  class ThreadPort final : public IInputPort {
   public:
    explicit ThreadPort(Win32InputThread& owner) : owner_(owner) {}
    bool Observe(IInputSink* sink, Watch what) override;
    std::optional<unsigned> Send(const TEventMsg& event) override;
    std::optional<unsigned> Release(const TEventMsg& pressed) override;
    std::int64_t Now() override;
    void ArmTimer(std::int64_t due) override;
    void DisarmTimer() override;
    void Beep(unsigned type) override { ::MessageBeep(type); }
    void Flush() override;
    bool ReleaseBeforePressingAgain() const override;
    bool ControlHeld() override;
    std::optional<TPoint> PointerPlace() override;
    bool PlaysItself(Watch watch) const override;
    bool PlayItself(IPlaybackSource* source) override;
    void StopPlaying(IPlaybackSource* source) override;

   private:
    template <typename F>
    auto On(F&& f) const -> decltype(f(std::declval<IInputPort&>()));
    Win32InputThread& owner_;
  };
  // Where the system grants journal hooks: they record, and play what they
  // can; the low-level port watches the keys of everything else (a paused
  // playback, the watch between two playbacks) and, with `handsOffLowLevel`,
  // plays a playback with hands off, as the person's input, which a playback
  // journal blocks, is what ends it. One clock for both: the journal's.
  class JournalWithLowLevel final : public IInputPort {
   public:
    JournalWithLowLevel(TJournalPort& journal, Win32Input& lowLevel, bool handsOffLowLevel)
        : journal_(journal), lowLevel_(lowLevel), handsOffLowLevel_(handsOffLowLevel) {}
    bool Observe(IInputSink* sink, Watch what) override;
    std::optional<unsigned> Send(const TEventMsg& event) override { return lowLevel_.Send(event); }
    std::optional<unsigned> Release(const TEventMsg& pressed) override { return lowLevel_.Release(pressed); }
    std::int64_t Now() override { return journal_.Now(); }
    void ArmTimer(std::int64_t due) override;
    void DisarmTimer() override { lowLevel_.DisarmTimer(); }
    void Beep(unsigned type) override { ::MessageBeep(type); }
    void Flush() override { lowLevel_.Flush(); }
    bool ControlHeld() override { return lowLevel_.ControlHeld(); }
    std::optional<TPoint> PointerPlace() override { return lowLevel_.PointerPlace(); }
    bool PlaysItself(Watch watch) const override { return !(handsOffLowLevel_ && watch == Watch::KeysAndPointer); }
    bool PlayItself(IPlaybackSource* source) override;
    void StopPlaying(IPlaybackSource* source) override;

   private:
    TJournalPort& journal_;
    Win32Input& lowLevel_;
    bool handsOffLowLevel_;
    // The sink that last asked to watch the keys, and whether the journal
    // plays it (its keys are then the journal's to watch).
    IInputSink* keysSink_ = nullptr;
    Watch keysWatch_ = Watch::None;
    IInputSink* played_ = nullptr;
    IPlaybackSource* playedSource_ = nullptr;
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
  // Whether a recording, a playback or a watch observes the desktop now.
  bool Observing() const;
  // The hooks' observations and the timer's work, unless they wait for the
  // program's thread.
  void Serve();
  void RunCalls();
  void RunForWindow();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  ThreadPort port_{*this};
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

  // On the input thread: the one port, and what it is made of.
  std::unique_ptr<Win32Input> lowLevel_;
  std::unique_ptr<Win32JournalHooks> journalHooks_;
  std::unique_ptr<TJournalPort> journal_;
  std::unique_ptr<JournalWithLowLevel> both_;
  IInputPort* input_ = nullptr;
  std::unique_ptr<Win32Hotkeys> realHotkeys_;
  bool halted_ = false;
  bool timerFired_ = false;  // its work held back until the window's is done
  std::atomic<bool> stop_{false};

  DWORD threadId_ = 0;
  std::thread thread_;
};

}  // namespace kestrow::win32
