// A recording: every input event the port reports, kept in a buffer with
// its time made relative to the start, and written to the macro file in
// one block when the recording ends. The object owns everything the
// recording is: the buffer and its capacity, what it leaves out (see
// engine/recording_filter.h: nothing of the program's own windows, no
// release without its press; and the keys of the chords that start and end
// it), the window records it notes, the person's Ctrl+Break that ends it
// and the system's cancel. Made by StartRecording (engine/journal.h), it
// reports its end once when it ends by itself; destroying it ends it
// without a word, writing what it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "engine/session.h"

namespace kestrow {

// Largest number of events a recording saves; one more slot takes the event
// that triggers the capacity stop.
inline constexpr std::int32_t kMaxRecordedEvents = 100000;

inline constexpr const char* kCapacityWarning =
    "You have reached the maximum recording capacity !\rRecording has stopped.";

struct TRecordingOptions {
  // A window record before each press (base/window_record.h), where the
  // system sees windows.
  bool followWindows = false;
  // How the capacity stop's warning reaches the person (the window's
  // message dialog, the command line's standard error); unset, the stop
  // happens without a message.
  std::function<void(const std::string& text)> warn;
};

class TRecording {
 public:
  class Core;
  explicit TRecording(std::shared_ptr<Core> core);
  // A recording still running is stopped and written first; an error doing
  // so is dropped (the owner stops it first where it can tell the person).
  ~TRecording();
  TRecording(const TRecording&) = delete;
  TRecording& operator=(const TRecording&) = delete;

  // Ends the recording and writes the macro file; tells no notification.
  // Does nothing when it is written already. When the file cannot be
  // written the recording is over but its events are kept (Unsaved), and
  // the next Stop writes them again. A recording without a single event
  // leaves a macro file of that name as it was (EmptyKeptFile), rather
  // than make it one that cannot be played.
  void Stop();
  // Ends a recording whose file could not be written by writing it to
  // another file instead (the name gets the macro extension), as Stop
  // would have. Throws EInOutError; the recording is then still kept.
  void SaveAs(const std::string& FileName);
  // The machine is gone (the display closed under the program): the events,
  // with `unread` (what the machine had reported and the recording had not
  // had yet) after them as far as the buffer holds, are written to its file
  // at once, without a word to the port, which went with the machine.
  // Returns the number of events saved, or -1 when it was written already.
  // Throws EInOutError.
  std::int32_t SaveOfLostMachine(const std::vector<TEventMsg>& unread = {});

  // Takes the last left-button press, and its release, out of the
  // recording when they are the last buttons or keys in it; the pointer
  // moves around them stay. The window calls it when its own Stop button
  // ends a recording: replayed with the window hidden, that click would
  // land on whatever lies beneath. Does nothing unless the recording takes
  // events. True when a press was taken out, or when the last press went
  // to one of the program's own windows: the recording left that out
  // already, and keeps the press before it.
  bool DropStopClick();
  // Takes the keys that ended the recording out of it: from the end, every
  // record of a key among `keys` (left and right Ctrl, Alt or Shift count as
  // the modifier), over the pointer moves between them, up to the first
  // other key, button or wheel. The moves stay. Ctrl+Break ending a
  // recording does this itself; the run does it with a hotkey's keys, or
  // the Space or Enter that worked the Stop button.
  void DropStopKeys(const std::vector<std::uint8_t>& keys);
  // A recording started by a chord (a hotkey) sees the chord's keys let go
  // just after its start: from now on, the releases of `keys` are not saved
  // until another key, button or wheel comes.
  void DropStartKeys(const std::vector<std::uint8_t>& keys);

  const std::string& MacroFile() const;
  // The events it holds.
  std::int32_t EventsRecorded() const;
  // Over, but kept, because its file could not be written.
  bool Unsaved() const;
  // Over and written (or its file kept: nothing was recorded).
  bool Written() const;
  // Nothing was recorded, and a macro file of that name was kept as it was.
  bool EmptyKeptFile() const;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace kestrow
