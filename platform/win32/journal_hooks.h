// Windows' journal hooks, as the journal port (journal_port.h) drives them:
// a journal (recording or playback) and a message hook on the program's
// thread that call the procedures below, the tick count, the person's
// Ctrl+Break, the beep. The real ones run where Windows grants them
// (win32_input.h); the simulated system (platform/sim) plays them in tests.
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>

#include "base/macro_event.h"

namespace kestrow {

enum class JournalKind {
  Record,    // every input event of the desktop goes to Record()
  Playback,  // the desktop's input comes from GetNext()/Skip()
};

// A message the program's thread retrieved, as its message hook sees it.
// Only the fields the program looks at.
struct TMsg {
  std::uintptr_t hwnd = 0;
  std::uint32_t message = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

// What the system calls while a journal or the message hook is installed.
class IJournalProcs {
 public:
  virtual ~IJournalProcs() = default;

  // Recording: one input event, with the time (tick count) it happened.
  virtual void Record(const TEventMsg& event) = 0;

  // A system-modal dialog opens (on) or closes. Returns whether the
  // system's notice goes on to the next hook in the chain.
  virtual bool SysModal(bool on) = 0;

  // Playback: the current event, its time the tick count at which it is
  // due. Returns the milliseconds to wait before it is processed; the
  // machine asks again after a wait, and may ask several times, before it
  // processes the event and calls Skip().
  virtual std::uint32_t GetNext(TEventMsg& event) = 0;
  // The current event has been processed: move on.
  virtual void Skip() = 0;

  // A message the program's thread retrieved while a recording or
  // playback is active. Returns true when it was the journal's: it is not
  // passed on to the next hook.
  virtual bool Watch(const TMsg& msg) = 0;
};

// Opaque handle of an installed journal or message hook; 0 means none.
using HookHandle = std::uintptr_t;

class IJournalHooks {
 public:
  virtual ~IJournalHooks() = default;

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
  // (the query clears it).
  virtual std::int16_t CancelKeyState() = 0;
  virtual void MessageBeep(unsigned type) = 0;
};

}  // namespace kestrow
