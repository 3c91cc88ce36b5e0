// The journal engine as the machine sees it: the calls a recording, a
// playback and the program's message hook receive. Whatever provides input
// (Windows' journal hooks, the emulated journal over low-level hooks or X11,
// the simulated system) drives these with the system's protocol; it never
// sees the engine's state.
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
  // playback is active. Returns true when it was the engine's: it is not
  // passed on to the next hook.
  virtual bool Watch(const TMsg& msg) = 0;
};

}  // namespace kestrow
