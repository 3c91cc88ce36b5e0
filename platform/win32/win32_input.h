// The desktop's input on Windows, as the engine's input port
// (platform/input_port.h), in one of two forms chosen when the program
// starts (ChooseJournalHooks):
//
//   - Where the system grants journal hooks, its own record and playback
//     journals, through thin trampolines (Win32JournalHooks) that convert
//     the system's 24-byte EVENTMSG (pointer-sized hwnd) to and from the
//     20-byte macro record and its hook codes to the journal's procedures;
//     the port over them is the journal port (journal_port.h), with the
//     low-level port beside it for what a journal cannot do
//     (win32_input_thread.h).
//   - Elsewhere (current Windows versions refuse journal hooks to ordinary
//     programs; Wine never calls a playback hook, and calls a record hook
//     only for the program's own input), low-level keyboard and mouse hooks
//     and SendInput, timed by a high-resolution waitable timer that the
//     input thread's loop waits on (Win32Input).
//
// All of it runs on the thread that makes it (the program's input thread,
// win32_input_thread.h). No exception crosses a callback of the system: it
// is handed to the message loop to show.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/input_port.h"
#include "platform/win32/input_translation.h"
#include "platform/win32/journal_hooks.h"

namespace kestrow::win32 {

enum class InputPath {
  Auto,      // journal hooks where granted, low-level hooks and SendInput elsewhere
  Journal,   // journal hooks only (refused hooks fail)
  LowLevel,  // always the low-level hooks and SendInput
};

// Whether the program runs under Wine, whose journal hooks are not the system's.
bool RunningOnWine();

// Whether the port of `path` is the journal port: always for Journal; for
// Auto, where the system grants a journal (asked once, by installing a
// record journal that passes everything on and removing it at once), and
// never under Wine.
bool ChooseJournalHooks(InputPath path);

// The clock both forms share: the performance counter in milliseconds,
// finer than the system's tick count.
class PreciseClock {
 public:
  PreciseClock();
  std::int64_t Milliseconds() const { return Counter(1000); }
  // The counter in the given units per second, without overflow.
  std::int64_t Counter(std::int64_t perSecond) const;

 private:
  LARGE_INTEGER frequency_{};
};

// The system's journal hooks, for the journal port: the trampolines call
// the port's procedures; the tick count is the precise clock's, and the
// journal's event times are converted to and from the system's own.
class Win32JournalHooks final : public IJournalHooks {
 public:
  Win32JournalHooks();
  ~Win32JournalHooks() override;
  Win32JournalHooks(const Win32JournalHooks&) = delete;
  Win32JournalHooks& operator=(const Win32JournalHooks&) = delete;

  HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override;
  HookHandle InstallWatcher(IJournalProcs& procs) override;
  bool Remove(HookHandle hook) override;
  std::uint32_t GetTickCount() override { return static_cast<std::uint32_t>(clock_.Milliseconds()); }
  // The system's own state of Ctrl+Break, less one the playback itself sent.
  std::int16_t CancelKeyState() override;
  void MessageBeep(unsigned type) override { ::MessageBeep(type); }

  // The thread of the program's windows, where it is not this one: the
  // person's Ctrl+Break on one of them reaches the message hook here while
  // the system's own journal records.
  void ForwardCancelFrom(DWORD programThread) { programThread_ = programThread; }

 private:
  static LRESULT CALLBACK JournalRecordTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK JournalPlaybackTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GetMessageTrampoline(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ProgramMessageTrampoline(int code, WPARAM wParam, LPARAM lParam);

  std::uint32_t ToSystemTicks(std::uint32_t precise);
  std::uint32_t FromSystemTicks(std::uint32_t system);

  PreciseClock clock_;
  DWORD ownerThread_ = 0;
  DWORD programThread_ = 0;
  HHOOK journalRecord_ = nullptr, journalPlayback_ = nullptr, getMessage_ = nullptr, programGetMessage_ = nullptr;
  std::atomic<bool> recording_{false};  // read on the program's thread
  IJournalProcs* recordProcs_ = nullptr;
  IJournalProcs* playbackProcs_ = nullptr;
  IJournalProcs* watcherProcs_ = nullptr;
  // A Ctrl+Break the playback itself sent: down now, and pressed since the
  // last query.
  bool playedCancelDown_ = false, playedCancelPressed_ = false;
  TEventMsg lastHandedOut_{};
};

// The low-level hooks, SendInput and the waitable timer, as the port.
//
// The keyboard hook reports every key of the desktop (Key), with whether it
// was injected; the mouse hook, installed only for what needs it (a
// recording, a playback with hands off: it would only slow a playback
// down), reports the buttons and the person's pointer by its place
// (PointerAt). What a recording takes (Captured) goes to it from the hook
// itself, at once; the keys, buttons and moves are only noted there and
// handed on by the loop (DrainObserved): the sink may answer them with
// input of its own (the release at a cancel), and input sent from inside a
// low-level hook procedure is held up behind the hook, reaching the desktop
// late or not at all.
//
// The keys stay watched until the loop's next turn after a playback lets
// go of them, so that the next playback of a run, which the end's
// notification starts on the program's thread, goes on from what the
// person pressed meanwhile (the input thread holds its loop back until that
// notification has run, win32_input_thread.h).
//
// The system reports the port's own input back some time after it was
// sent, so one session's own keys and buttons may come back when the next
// session (the run's next playback) observes: they come back as injected,
// and the run's ledger of what it sent knows them (engine/person_input.h).
//
// What it pressed and has not let go of yet, it lets go of when the program
// goes away (Halt, and its own end).
class Win32Input final : public IInputPort {
 public:
  Win32Input();
  ~Win32Input() override;
  Win32Input(const Win32Input&) = delete;
  Win32Input& operator=(const Win32Input&) = delete;

  // IInputPort
  bool Observe(IInputSink* sink, Watch what) override;
  std::optional<unsigned> Send(const TEventMsg& event) override;
  std::optional<unsigned> Release(const TEventMsg& pressed) override;
  std::int64_t Now() override { return clock_.Milliseconds(); }
  void ArmTimer(std::int64_t due) override;
  void DisarmTimer() override;
  void Beep(unsigned type) override { ::MessageBeep(type); }
  // What the hooks saw and the loop has not handed on yet.
  void Flush() override { DrainObserved(); }
  bool ControlHeld() override { return (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }
  std::optional<TPoint> PointerPlace() override;

  // For the loop: signalled when the timer is due.
  HANDLE WaitHandle() const { return timer_; }
  // The timer is due: the sink's Timer(), or the end of the keys' watch
  // after a playback. May raise what the sink raises.
  void OnWaitHandleSignalled();
  // Hands the sink what the hooks saw of the keys, buttons and pointer
  // since the last call. The loop calls it after each wait and after the
  // messages it took.
  void DrainObserved();
  // Whether a sink observes the desktop now.
  bool Observing() const { return sink_ != nullptr; }
  // The program is going away: nothing more is timed, and what the port
  // pressed is let go of.
  void Halt();

  static VirtualScreen CurrentVirtualScreen();

  // Called from the low-level keyboard hook, before the system takes the
  // key, for every injected key: its virtual key, down or up, and whether
  // this port sends a playback's input (it sent since the keys are
  // watched); key 0 up when the keys are no longer watched.
  std::function<void(unsigned key, bool down, bool playing)> onSentKey;

 private:
  static LRESULT CALLBACK LowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK LowLevelMouseProc(int code, WPARAM wParam, LPARAM lParam);

  bool SetHooks(Watch what);
  void EndLinger();
  std::optional<unsigned> SendRecord(const InputRecord& record);
  void ReleaseAll();

  PreciseClock clock_;
  HANDLE timer_ = nullptr;
  IInputSink* sink_ = nullptr;
  Watch watch_ = Watch::None;
  bool lingering_ = false;  // the keys watched still, after a playback
  bool playing_ = false;    // sent since the keys are watched
  HHOOK keyboardLL_ = nullptr, mouseLL_ = nullptr;
  struct Observed {
    enum class Kind { Key, Button, Move } kind;
    unsigned key = 0;  // Key: the virtual key; Button: 1 to 5
    bool down = false;
    bool injected = false;
    TPoint to, from;  // Move: where the pointer went, and where the system had it
  };
  std::deque<Observed> observed_;
  bool draining_ = false;
  // What the port pressed: the record that lets go of it.
  std::vector<InputRecord> pressed_;
};

}  // namespace kestrow::win32
