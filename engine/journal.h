// The journal engine: recording and playing desktop input through the
// machine's input port (platform/input_port.h), one session at a time.
//
// A recording (engine/recording.h) stores every input event the port
// reports in a buffer, with its time made relative to the start, and writes
// the buffer to the macro file in one block when it ends. A playback
// (engine/playback.h) loads a whole macro file and hands its events to the
// port at their recorded times, counted from its start. Each is an object
// that owns its state; these functions make them.
//
// Every session runs where the input work runs (platform/input_thread.h);
// its notifications reach the program's thread. Every end completes its own
// state changes before it hands on a notification, so a notification may
// start the next recording or playback at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/macro_event.h"
#include "engine/playback.h"
#include "engine/recording.h"
#include "engine/session.h"

namespace kestrow {

// Starts a recording into MacroFileName(FileName). The disk is not touched
// until the recording ends. Throws EOutOfMemory, or EHookFailed when the
// port refuses to hand over the desktop's input (everything undone).
// `ended` comes when the recording ends by itself and its file is written
// (the person's Ctrl+Break, the capacity stop), `cancelled` when the
// system cancelled it (Ctrl+Esc); it is written then too.
std::unique_ptr<TRecording> StartRecording(const std::string& FileName, TMacroNotification ended,
                                           TMacroNotification cancelled, const TRecordingOptions& options = {});

// Ends the recording and writes the macro file; calls no notification
// (TRecording::Stop).
void StopRecording(TRecording& recording);

// Loads the whole macro file and starts playing it: the first event at
// once, every later one at the start plus its stored time divided by the
// speed. Throws ENoSuchMacro ("File not found: " + name), EInOutError,
// EEmptyMacro for a file without events; nothing changes on failure.
// `ended` comes after its last event, `cancelled` when it is cancelled (the
// person's Ctrl+Break or Ctrl+Esc, hands off, a window that never came).
std::unique_ptr<TPlayback> StartPlayback(const std::string& FileName, TMacroNotification ended,
                                         TMacroNotification cancelled, const TPlaybackOptions& options = {});

// Between two playbacks of a run (a wait for an entry's time of day), the
// person's Ctrl+Break or Ctrl+Esc still ends the run: while the watch
// lasts, that cancel calls `cancelled` (once). Destroying it ends the
// watch. Where the port cannot watch the keys, the wait goes on without it.
// `sent`: what the run's playbacks sent, whose keys the port may still
// report (engine/person_input.h).
class TCancelWatch {
 public:
  class Core;
  explicit TCancelWatch(std::shared_ptr<Core> core);
  ~TCancelWatch();
  TCancelWatch(const TCancelWatch&) = delete;
  TCancelWatch& operator=(const TCancelWatch&) = delete;

 private:
  std::shared_ptr<Core> core_;
};
std::unique_ptr<TCancelWatch> WatchForCancel(TMacroNotification cancelled,
                                             std::shared_ptr<TSentInput> sent = nullptr);

}  // namespace kestrow
