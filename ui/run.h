// TRun: one run of Kestrow, from Play or Record to its end, and the one
// place that decides what every input does while it lasts.
//
// States:
//   Idle        nothing runs
//   Recording   a recording takes the desktop's input (also one that is over
//               but kept, because its file could not be written)
//   Waiting     a playlist run waits for an entry's time of day
//   WaitPaused  that wait, paused: when the time comes the entry waits for
//               Resume, and then plays at once
//   Playing     a playlist run plays an entry
//   Paused      that playback, paused
//
// Inputs: the window's Play, Stop and Record; the three hotkeys; the tray's
// click and its Pause and Stop; the person's cancel (Ctrl+Break, Ctrl+Esc)
// and hands off, which the engine reports as a cancelled playback or wait;
// the time of day; the engine's ended and cancelled notifications. What each
// does in each state:
//
//                Idle    Recording        Waiting     WaitPaused  Playing   Paused
//   Play         run     -                -           -           -         -
//   Record       record  -                -           -           -         -
//   Stop         -       stop (*)         end         end         end       end
//   Pause        -       - (*)            WaitPaused  Waiting     Paused    Playing
//   Cancel       -       engine ends it   end         end         end       end
//   Time         -       -                play        (due)       -         -
//   entry ended  -       -                -           -           next      -
//
// (*) a hotkey's chord is taken out of the recording, whatever it does: a
// recording holds none of Kestrow's own chords, neither the chord that
// started it (TRecordingStart::Hotkey) nor the one that ends it. "Play" and
// "Record" in Idle are the owner's to allow (a button that is enabled); the
// Play/Stop and Record/Stop hotkeys in Idle say which of them to start
// (THotkeyVerdict). A playback the run leaves (stopped, cancelled) is
// destroyed at once: its notifications are told no more. A playback that follows windows and waits for one acts on
// these inputs as while playing; when the window never comes the run ends
// (WindowMissing, with the engine's message).
//
// The run holds the entries of the pass (given to Play, read anew at each
// further pass), the plays of the entry playing and the passes left; the
// session running (engine/playback.h, engine/recording.h) is the one its
// component started last (TGestrel::Playback, TGestrel::Recording), and the
// watch for the person's cancel during a wait is its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "component/gestrel.h"
#include "engine/journal.h"
#include "platform/file_system.h"
#include "ui/hotkeys.h"

namespace kestrow {

enum class TRunState { Idle, Recording, Waiting, WaitPaused, Playing, Paused };
const char* RunStateName(TRunState state);

// One entry of a run: its macro file, how often it plays, and the time of
// day it waits for (seconds after midnight), if any.
struct TRunEntry {
  std::string file;
  std::int32_t plays = 1;
  std::optional<std::int32_t> secondOfDay;
};

// How a run ended.
// WindowMissing: a playback that follows windows waited in vain for one
// (the message names it).
// NothingRecorded: a recording ended without a single event, and the macro
// file it was meant for is kept as it was (the message says so).
enum class TRunEnd { Finished, Stopped, Cancelled, Failed, WindowMissing, NothingRecorded };

// Calls back once after a delay, on the program's thread; the view gives
// one with its toolkit's timer. Start replaces a pending call.
class IRunTimer {
 public:
  virtual ~IRunTimer() = default;
  virtual void Start(std::uint32_t ms, std::function<void()> due) = 0;
  virtual void Stop() = 0;
};

// What ends a recording, for what is taken out of it: Kestrow's own Stop
// button (its click, or the Space or Enter that pressed it), the window's
// close box (its click), a hotkey (its chord), or nothing of the person's
// (the session ending, a command that needs the recording stopped).
enum class TRecordingStop { StopButton, CloseBox, Hotkey, Plain };
// What started a recording: the Record button (or a menu, the command line),
// or the Record/Stop hotkey, whose chord's keys are let go just after the
// start and are no part of it.
enum class TRecordingStart { Button, Hotkey };

// What a hotkey does: the run took it (it acted on what runs), or, with
// nothing running, what the owner is to start where its button allows it.
enum class THotkeyVerdict { Taken, Play, Record, None };

class TRun {
 public:
  // The run drives `gestrel`, which it has for its whole life.
  explicit TRun(TGestrel& gestrel);
  ~TRun();
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  TRunState State() const { return state_; }
  bool Running() const { return state_ != TRunState::Idle && state_ != TRunState::Recording; }
  bool Recording() const { return state_ == TRunState::Recording; }

  // ---- What the owner gives

  // The timer for the time-of-day waits; without one, times are not waited for.
  IRunTimer* Timer = nullptr;
  // The local time now, in milliseconds since 1970-01-01 00:00 local time
  // (the wall clock, with the local offset of the moment added); the system's
  // clock unless a test gives another.
  std::function<std::int64_t()> LocalClock;
  // The entries of every pass after the first, read anew as each begins;
  // unset, every pass plays the entries given to Play.
  std::function<std::vector<TRunEntry>()> NextPassEntries;
  // The chords in use: each one is taken out of a recording when pressed.
  THotkeys Hotkeys = DefaultHotkeys();
  // Called after the state or what the run plays changed.
  std::function<void()> OnChange;
  // Called once when a run or a recording is over, after the state is Idle.
  // `message`: what went wrong, for TRunEnd::Failed; what was kept, for
  // TRunEnd::NothingRecorded.
  std::function<void(TRunEnd end, const std::string& message)> OnEnd;

  // ---- Inputs

  // Play: a run of `entries`, the whole list `loops` times. Idle only. An
  // entry that cannot be played ends the run (OnEnd Failed); a failure of the
  // first one also leaves here (thrown), the run ended.
  void Play(std::vector<TRunEntry> entries, std::int32_t loops);
  // Record: a recording into `file`. Idle only; throws when it cannot start,
  // also when another recording (this program's or another copy's) is
  // recording into that very file.
  void Record(const std::string& file, TRecordingStart how = TRecordingStart::Button);
  // Stop (the window's button, the tray's Stop and click, the Play/Stop
  // hotkey while running): a run ends; a recording is stopped and written
  // (throws when its file cannot be written: the recording is kept).
  void Stop(TRecordingStop why = TRecordingStop::StopButton);
  // A recording kept because its file could not be written goes to `file`.
  void SaveRecordingAs(const std::string& file);
  // Pause/Resume (the tray's Pause, the hotkey).
  void PauseResume();
  // A global hotkey: what it does (THotkeyVerdict). Idle, it starts nothing
  // itself: the owner starts what the verdict says where its button allows
  // it (Record with TRecordingStart::Hotkey).
  THotkeyVerdict Hotkey(THotkeyAction action);
  // The session or the program is ending: a playback ends as cancelled, a
  // recording is stopped and written (throws as Stop does).
  void End();

  // ---- What the views show

  // The entry playing or waited for (0-based), the repeat of it (1-based)
  // and the pass (1-based); the run's entries and loops.
  std::size_t EntryIndex() const { return index_; }
  std::int32_t Repeat() const { return repeat_; }
  std::int32_t Pass() const { return pass_; }
  std::int32_t LoopsLeft() const { return loops_ - pass_ + 1; }
  const std::vector<TRunEntry>& Entries() const { return entries_; }
  std::int32_t Loops() const { return loops_; }
  // "hh:nn" (or "hh:nn:ss") of the time waited for.
  std::string WaitUntilText() const;
  // A line for the notification area; empty unless a run goes on.
  std::string StatusText() const;

  // The longest the timer is set for during a wait: the clock is read again
  // each time, so a clock set by the person, a change of daylight saving or
  // a suspended machine is noticed within this.
  static constexpr std::uint32_t kWaitSliceMs = 1000;

 private:
  void SetState(TRunState state);
  void Changed();
  // From the entry at index_ (with repeat_ plays of it behind it): plays
  // the next playback of the run, waits for a time, or ends the run.
  void Advance();
  // The same from an input that no caller waits on: a failure ends the run
  // and is told through OnEnd.
  void AdvanceOrFail();
  void StartWait(std::int32_t secondOfDay);
  void ArmWait();
  void WaitTimer();
  void PlayNow();
  void Finish(TRunEnd end, const std::string& message = {});
  void LeavePlayback();  // the playback running is the run's no more
  // The handlers of the component's events. GestrelPlayEnded, bound to its
  // OnPlayEnded, starts the next playback of the run from inside that event.
  void GestrelPlayEnded();
  void PlayCancelled();
  void RecordEnded();
  std::int64_t Now() const;
  void DropChord(THotkeyAction action);

  TGestrel& gestrel_;
  TRunState state_ = TRunState::Idle;
  std::vector<TRunEntry> entries_;
  std::int32_t loops_ = 1, pass_ = 1;
  std::size_t index_ = 0;
  std::int32_t repeat_ = 0;        // plays of entries_[index_] started in this pass
  bool waited_ = false;            // the time of entries_[index_] has come in this pass
  bool due_ = false;               // WaitPaused: the time came
  std::int64_t waitUntil_ = 0;     // local milliseconds
  std::int32_t waitSecond_ = 0;
  std::unique_ptr<TCancelWatch> cancelWatch_;  // a wait watches for the person's cancel
  std::shared_ptr<TSentInput> sent_;            // what the run's playbacks sent (engine/person_input.h)
  bool ending_ = false;
  std::unique_ptr<INameHold> hold_;  // the name of the file a recording is for
};

}  // namespace kestrow
