// The journal engine's hooks on Windows.
//
// Where the system grants journal hooks they are used as they are, through
// thin trampolines that convert the system's 24-byte EVENTMSG (pointer-sized
// hwnd) to and from the 20-byte macro record and its hook codes to the
// engine's procedures. Where it refuses them (current Windows versions refuse
// them to ordinary programs), and on Wine (which never calls a playback hook,
// and calls a record hook only for the program's own input), the emulated
// journal provides the same protocol over low-level keyboard and mouse hooks
// and SendInput, driven by a high-resolution waitable timer that the message
// loop waits on. The engine does not know which path runs.
//
// All of it runs on the thread that makes it (the program's input thread,
// win32_input_thread.h), whose loop waits on WaitHandle() and calls
// DrainObserved(). No exception crosses a callback of the system: it is
// handed to the message loop to show.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/emulated_journal.h"
#include "platform/input_hooks.h"
#include "platform/win32/input_translation.h"

namespace kestrow::win32 {

enum class InputPath {
  Auto,      // journal hooks where granted, low-level hooks and SendInput elsewhere
  Journal,   // journal hooks only (refused hooks fail)
  LowLevel,  // always the low-level hooks and SendInput
};

// Whether the program runs under Wine, whose journal hooks are not the system's.
bool RunningOnWine();

class Win32InputHooks : public IInputHooks, private IInjector, private IClock {
 public:
  explicit Win32InputHooks(InputPath path = InputPath::Auto);
  ~Win32InputHooks() override;
  Win32InputHooks(const Win32InputHooks&) = delete;
  Win32InputHooks& operator=(const Win32InputHooks&) = delete;

  HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override;
  HookHandle InstallWatcher(IJournalProcs& procs) override;
  bool Remove(HookHandle hook) override;
  // A millisecond clock finer than the system tick count; journal event
  // times are converted to and from it.
  std::uint32_t GetTickCount() override;
  std::int16_t CancelKeyState() override;
  void MessageBeep(unsigned type) override { ::MessageBeep(type); }
  // The hooks see input before any window gets it: nothing is pending.
  void FlushInput() override {}
  // With hands off a playback takes the low-level path, whose mouse hook
  // tells the person's input from injected input.
  void SetStopOnInput(bool on) override {
    stopOnInput_ = on;
    journal_.SetStopOnInput(on);
  }
  void WatchCancelWhilePaused(bool on) override { journal_.WatchCancelWhilePaused(on); }
  void SetHotkeyChords(const std::vector<THotkey>& chords) override { journal_.SetHotkeyChords(chords); }

  // For the message loop: signalled when the emulated playback has work.
  HANDLE WaitHandle() const { return timer_; }
  // Runs the emulated playback's due events; called when WaitHandle() is
  // signalled. May raise what a notification raises.
  void OnWaitHandleSignalled() { journal_.OnTimer(); }

  // The program is going away (the session ends): whatever a playback
  // holds pressed is let go.
  void ReleasePressed() { journal_.ReleasePressed(); }
  // Whether the emulated journal records or plays.
  bool Running() const { return journal_.Playing() || journal_.Recording(); }
  // The program is going away: the emulated playback sends nothing more,
  // and lets go of what it holds pressed.
  void Halt() {
    DisarmTimer();
    journal_.ReleasePressed();
  }

  // Hands the journal what the low-level hooks saw of the keys, buttons and
  // pointer since the last call. The hook procedures only note it: the
  // journal may answer with input of its own (the release at a cancel),
  // and input sent from inside a low-level hook procedure is held up behind
  // the hook, reaching the desktop late or not at all. The message loop
  // calls this after each wait and after the messages it took.
  void DrainObserved();

  static VirtualScreen CurrentVirtualScreen();

  // Called from the low-level keyboard hook, before the system takes the
  // key, for every key the program sent (SendInput's): its virtual key,
  // down or up, and whether a playback runs; key 0 up when the keys are no
  // longer watched.
  std::function<void(unsigned key, bool down, bool playing)> onSentKey;

  // The thread of the program's windows, where it is not this one: the
  // person's Ctrl+Break on one of them reaches the message hook here while
  // the system's own journal records.
  void ForwardCancelFrom(DWORD programThread) { programThread_ = programThread; }

 private:
  static LRESULT CALLBACK JournalRecordTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK JournalPlaybackTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GetMessageTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ProgramMessageTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam);

  // IInjector
  bool SetCapture(Capture what) override;
  std::optional<unsigned> Inject(const TEventMsg& event) override;
  std::optional<unsigned> Release(const TEventMsg& pressed) override;
  void ArmTimerAt(std::int64_t due) override;
  void DisarmTimer() override;
  void Beep(unsigned type) override { ::MessageBeep(type); }
  bool ControlHeld() override { return (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }
  std::optional<TPoint> PointerPlace() override;
  bool PostToThread(const TMsg& msg) override;
  // IClock: the performance counter in milliseconds.
  std::int64_t Milliseconds() override { return Counter(1000); }

  bool UseJournalHooks() const;
  HHOOK SetJournalHook(int type, HOOKPROC proc);
  std::int64_t Counter(std::int64_t perSecond) const;
  std::uint32_t ToSystemTicks(std::uint32_t precise);
  std::uint32_t FromSystemTicks(std::uint32_t system);

  InputPath path_;
  HANDLE timer_ = nullptr;
  LARGE_INTEGER frequency_{};
  DWORD ownerThread_ = 0;
  DWORD programThread_ = 0;
  HHOOK programGetMessage_ = nullptr;
  std::atomic<bool> nativeRecording_{false};

  // Native hooks and the engine procedures they drive.
  HHOOK journalRecord_ = nullptr, journalPlayback_ = nullptr, getMessage_ = nullptr;
  IJournalProcs* journalProcs_ = nullptr;
  IJournalProcs* watcherProcs_ = nullptr;
  // A Ctrl+Break the native playback itself sent: down now, and pressed
  // since the last query.
  bool playedCancelDown_ = false, playedCancelPressed_ = false;
  TEventMsg lastHandedOut_{};

  // The emulated path: the journal is its whole hook; the native message
  // hook sees what it posts to the thread.
  EmulatedJournal journal_;
  HHOOK keyboardLL_ = nullptr, mouseLL_ = nullptr;
  bool stopOnInput_ = false;
  struct Observed {
    enum class Kind { Key, Button, Move } kind;
    unsigned key = 0;  // Key: the virtual key; Button: 1 to 5
    bool down = false;
    bool injected = false;
    TPoint to, from;  // Move: where the pointer went, and where the system had it
  };
  std::deque<Observed> observed_;
};

}  // namespace kestrow::win32
