// The journal engine: process-wide recording and playback of desktop input.
//
// Recording stores every input event the system reports to the record hook
// in a fixed buffer, with its time made relative to the start, and writes
// the buffer to the macro file in one block when the recording ends.
// Playback loads a whole macro file and hands its events to the system at
// their recorded times, counted from the start of the playback.
//
// The engine runs where the input work runs (platform/input_thread.h): the
// hook procedures there, and every function below is carried there; the
// notifications and the warning reach the program's thread. Every end
// completes its own state changes before it hands on a notification, so a
// notification may start the next recording or playback at once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/macro_event.h"
#include "base/window_record.h"
#include "engine/recording_filter.h"
#include "platform/journal_procs.h"
#include "platform/input_hooks.h"

namespace kestrow {

// A method bound to an object, no arguments, no result. Empty = unassigned,
// and then it is not called.
using TMacroNotification = std::function<void()>;

enum class JournalSession {
  None,
  Recording,  // from StartRecording until the file is written (pauses included)
  Playback,   // from StartPlayback until the end-of-playback steps
};

// Largest number of events a recording saves; one more slot takes the event
// that triggers the capacity stop.
inline constexpr std::int32_t kMaxRecordedEvents = 100000;

inline constexpr const char* kCapacityWarning =
    "You have reached the maximum recording capacity !\rRecording has stopped.";

// Starts a recording into MacroFileName(FileName). The disk is not touched
// until the recording ends. Throws EOutOfMemory, or EHookFailed when the
// system refuses a hook (everything undone).
void StartRecording(const std::string& FileName, TMacroNotification ended, TMacroNotification cancelled);

// Ends the recording and writes the macro file; calls no notification.
// Does nothing when no recording exists. When the file cannot be written the
// recording is over (hooks removed) but its events are kept, and the next
// StopRecording writes them again. A recording without a single event
// leaves a macro file of that name as it was (EmptyRecordingKeptFile),
// rather than make it one that cannot be played.
void StopRecording();

// Ends a recording whose file could not be written by writing it to
// another file instead (the name gets the macro extension), as StopRecording
// would have; calls no notification. Does nothing when no recording exists.
// Throws EInOutError; the recording is then still kept.
void SaveRecordingAs(const std::string& FileName);

// Takes the last left-button press, and its release, out of the running
// recording when they are the last buttons or keys in it; the pointer moves
// around them stay. The main window calls it when its own Stop button ends a
// recording: replayed with the window hidden, that click would land on
// whatever lies beneath. Does nothing unless a recording is taking events.
// True when a press was taken out, or when the last press went to one of
// the program's own windows: the recording left that out already, and
// keeps the press before it.
bool DropStopClick();

// Takes the keys that ended the running recording out of it: from the end,
// every record of a key among `keys` (left and right Ctrl, Alt or Shift
// count as the modifier), over the
// pointer moves between them, up to the first other key, button or wheel.
// The moves stay. Ctrl+Break ending a recording does this itself; the view
// calls it with a hotkey's keys, or the Space or Enter that worked the Stop
// button. Does nothing unless a recording is taking events.
void DropStopKeys(const std::vector<std::uint8_t>& keys);

// A recording started by a chord (a hotkey) sees the chord's keys let go
// just after its start: from now on, the releases of `keys` are not saved
// until another key, button or wheel comes (left and right modifiers count
// as the modifier). Does nothing unless a recording is running.
void DropStartKeys(const std::vector<std::uint8_t>& keys);

// Ends a running playback as cancelled (the session is ending): its
// cancelled-notification is called, and whatever it holds pressed is let go.
// Does nothing without a playback.
void CancelPlayback();

// The machine is gone (the display closed under the program): the events of
// a running recording, with `unread` (what the machine had reported and the
// hooks had not handed over yet) after them as far as the buffer holds, are
// written to its file at once, without a word to the hooks, which went with
// the machine (none: a file of that name is kept, as StopRecording keeps
// it). Returns the number of events saved, or -1 when no recording was
// running. Throws EInOutError.
std::int32_t SaveRecordingOfLostMachine(const std::vector<TEventMsg>& unread = {});

// Loads the whole macro file and starts playing it, `speed` times as fast
// as it was recorded: the first event at once, every later one at the start
// plus its stored time divided by the speed. Throws ENoSuchMacro ("File not
// found: " + name), EInOutError, EEmptyMacro for a file without events, or
// EHookFailed; nothing changes on failure.
void StartPlayback(const std::string& FileName, TMacroNotification ended, TMacroNotification cancelled,
                   double speed = 1.0);

// A stored time, in milliseconds from the start, as played at `speed` (2:
// twice as fast), the speed exactly as given: rounded to the nearest
// millisecond; a time beyond what the tick count counts (2^32 ms, 49.7
// days) becomes the longest it counts, never a sooner one.
std::uint32_t ScaledTime(std::uint32_t stored, double speed);

// How long a key or mouse button a playback presses is held at least before
// its release, in milliseconds (8 unless set; 0: as scheduled). At high
// speed a press can otherwise become too short for a program to see (30 ms
// at 10 times is 3 ms). A release that comes too early waits aside, and
// everything else keeps its own due time, so the schedule does not drift;
// only what the release affects comes after it: the next press of the same
// key or button, any key or button press after a modifier's release (it
// would change it), and any pointer input after a button's release (it
// would drag).
inline constexpr std::uint32_t kDefaultMinimumHold = 8;
void SetMinimumHold(std::uint32_t ms);

// Follow windows (base/window_record.h). On: a recording notes, before
// each mouse button press and before the first key press after the keyboard
// focus moved, the top-level window it goes to; a playback at such a record
// finds a visible window with that identity (the topmost of several),
// activates it when it is not the active one, and moves the pointer records
// up to the next window record by as far as that window has moved. When
// none is there, the playback waits for one, polling every kWindowPollMs,
// as long as `longestWaitMs` at most; the schedule goes on from a start
// moved on by the wait, as after a pause, and a pause during the wait does
// not count towards it. When the wait runs out, the playback ends as
// cancelled and WindowNotFound() says which window it waited for. Off (and
// where the system sees no windows), window records are passed over. Takes
// effect at the next recording or playback.
inline constexpr std::uint32_t kDefaultWindowWait = 10000;
inline constexpr std::uint32_t kWindowPollMs = 25;
void SetFollowWindows(bool on, std::uint32_t longestWaitMs = kDefaultWindowWait);
// Why the last playback ended, when a window it waited for never came: the
// message to show ("The window of program ... did not appear within 10
// s..."). Empty otherwise; a new playback clears it.
std::string WindowNotFound();
// The window a playback waits for, in words ("program P, class C"), while it
// waits; empty otherwise.
std::string WindowAwaited();

// Pauses a running playback: the playback's journal goes, so whatever it
// holds pressed is let go as at a cancel, and nothing plays. Resume goes on
// with the next event. The schedule stays absolute, counted from a start
// moved on by the time spent paused; the keys the playback held when it was
// paused are pressed again first. Each does nothing when it does not
// apply. Resume throws EHookFailed when the system refuses the journal
// again; the playback then ends as cancelled.
void PausePlayback();
void ResumePlayback();
bool PlaybackPaused();

// Between two playbacks of a run (a wait for an entry's time of day), the
// person's Ctrl+Break or Ctrl+Esc still ends the run: while the watch lasts,
// that cancel calls `cancelled` (once; the watch is then over). A playback or
// recording that starts ends the watch; so does StopWatchingForCancel. Does
// nothing while a recording or playback runs; where the system cannot watch
// the keys, the wait goes on without it.
void WatchForCancel(TMacroNotification cancelled);
void StopWatchingForCancel();

// What the program may know of the engine: which session runs, its macro
// file (the last one, after the end), the events a recording holds, and
// whether a recording is over but kept because its file could not be
// written (Stop, SaveRecordingAs or a recovery file still save it).
JournalSession CurrentSession();
std::string CurrentMacroFile();
std::int32_t EventsRecorded();
bool RecordingUnsaved();
// True when the last recording ended without an event and so left the
// macro file it was meant for as it was; a new recording clears it.
bool EmptyRecordingKeptFile();

// Frees the event buffer. A recording still running is stopped first (and
// its file written); a playback still running is ended without notification,
// its hooks removed before the buffer goes.
void ReleaseMacroBuffers();

// The engine's procedures, as the machine drives them while a recording or
// playback is active.
IJournalProcs& JournalProcs();

// How the capacity stop's warning reaches the person: the main window shows
// it in the standard message dialog (modal, warning type), the command-line
// player prints it. Unset, the stop happens without a message.
using TWarningDialog = std::function<void(const std::string& text)>;
void SetWarningDialog(TWarningDialog show);

// The engine's process-wide state, readable for tests, benchmarks and
// diagnostics; the program itself knows the engine only through the
// functions above.
struct TJournalState {
  bool IsRecording = false;  // also cleared during a system-modal pause
  bool IsPlaying = false;
  bool DelayPending = false;
  std::uint32_t StartTicks = 0;
  double Speed = 1.0;  // the playback's speed: 1 as recorded
  std::unique_ptr<TEventMsg[]> EventBuffer;
  std::int32_t EventIndex = 0;
  std::int32_t EventsLoaded = 0;
  HookHandle JournalHook = 0;
  HookHandle WatchHook = 0;
  // What the playback holds pressed: the press, and the tick it was sent.
  struct Held {
    std::uint32_t what;  // a key (scan code, virtual key, extended flag) or a button
    TEventMsg press;
    std::uint32_t at;
  };
  std::vector<Held> HeldDown;
  // Releases that came too soon after their press, waiting aside for the
  // minimum hold (`earliest`, a tick) while what follows keeps its time;
  // whether the last event handed out was one of them.
  struct DeferredRelease {
    TEventMsg event;
    std::uint32_t earliest;
    std::uint32_t what;
  };
  std::vector<DeferredRelease> Deferred;
  bool HandedDeferred = false;
  bool Paused = false;
  std::uint32_t PausedAt = 0;
  std::vector<TEventMsg> PressAgain;  // on resume, before the next event
  std::string MacroFile;
  std::vector<std::uint8_t> StartKeys;  // released just after the start: not saved
  HookHandle CancelWatchHook = 0;       // a wait between playbacks watches for the cancel
  TMacroNotification WaitCancelledNotify;
  // Follow windows: on for the session running (set at its start).
  bool FollowWindows = false;
  std::uint32_t WindowWaitLimit = kDefaultWindowWait;
  // A recording: what it keeps (nothing that went to the program's own
  // windows, no release without its press), and the window the keys went
  // to when last noted (none after a press on the bare desktop).
  TRecordingFilter Filter;
  bool LastPressOwn = false;  // the last press went to one of the program's own windows
  std::optional<std::uintptr_t> NotedWindow;
  std::int32_t NotedX = 0, NotedY = 0;
  bool NotedDesktop = false;
  // A playback: the window record that governs the pointer records now
  // (none before the first and after a press on the bare desktop), how far
  // its window has moved, whether the first key after it is still to be
  // checked, and a wait for the window (since the tick given) with what
  // the last look found.
  std::optional<TWindowRecord> Followed;
  bool KeysChecked = true;
  std::int32_t OffsetX = 0, OffsetY = 0;
  bool WindowWaiting = false;
  std::uint32_t WindowWaitSince = 0;
  std::uint32_t ActivatedAt = 0;  // the last activation during a check
  bool Activated = false;         // the window was activated for the event waiting
  std::string WindowAwaited;      // while waiting: the window, in words
  std::string WindowMissing;
  TMacroNotification RecordEndedNotify, RecordCancelledNotify;
  TMacroNotification PlayEndedNotify, PlayCancelledNotify;
  JournalSession Session = JournalSession::None;
};

const TJournalState& JournalState();

// Back to the state of a fresh process, without touching hooks or files.
// For tests that must not inherit a previous test's state.
void ResetJournalState();

}  // namespace kestrow
