// What the journal engine asks of the machine: a journal (recording or
// playback) and a message hook on the program's thread that drive the
// engine's procedures, the tick count, the person's Ctrl+Break, the beep.
//
// Where Windows grants journal hooks the system drives the procedures
// itself; everywhere else the emulated journal does (low-level hooks with
// SendInput, X RECORD with XTEST); in tests the simulated system does.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/journal_procs.h"

namespace kestrow {

// Opaque handle of an installed journal or message hook; 0 means none.
using HookHandle = std::uintptr_t;

class IInputHooks {
 public:
  virtual ~IInputHooks() = default;

  // Installs a system-wide journal that drives `procs`; 0 when the system
  // refuses it.
  virtual HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) = 0;
  // Installs the message hook on the calling thread: every message the
  // thread retrieves goes to procs.Watch(). 0 when refused.
  virtual HookHandle InstallWatcher(IJournalProcs& procs) = 0;
  // Removes a journal or hook. False for a handle that is not (or no
  // longer) installed, as for a journal the system cancelled itself.
  virtual bool Remove(HookHandle hook) = 0;

  // Milliseconds, wrapping modulo 2^32.
  virtual std::uint32_t GetTickCount() = 0;
  // The state of Ctrl+Break as the person works it: bit 15 set while the
  // key is down, bit 0 set when it was pressed since the previous query
  // (the query clears it). A Ctrl+Break the playback sends is not the
  // person's.
  virtual std::int16_t CancelKeyState() = 0;
  virtual void MessageBeep(unsigned type) = 0;
  // Hands the recording whatever input the system has reported and the
  // program not yet taken.
  virtual void FlushInput() = 0;
  // Hands off: while a playback runs, the person's own key, click or
  // pointer move ends it as the person's Ctrl+Break does; the playback's
  // own input never does. Off unless set; a system that cannot tell the
  // person's input from the playback's ignores it.
  virtual void SetStopOnInput(bool) {}
  // The chords of the program's global hotkeys (those that are on). With
  // hands off, the person pressing one of them is not input that ends the
  // playback: the chord does what its hotkey does (pause, stop).
  virtual void SetHotkeyChords(const std::vector<THotkey>&) {}
  // A paused playback has no journal. While this is on, the person's
  // Ctrl+Break or Ctrl+Esc still ends it: WM_CANCELJOURNAL reaches the
  // message hook, as when the system cancels a journal. Off unless set; a
  // system that watches the keys only through the journal ignores it.
  virtual void WatchCancelWhilePaused(bool) {}
};

}  // namespace kestrow
