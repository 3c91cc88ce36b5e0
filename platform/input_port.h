// What every input system offers the engine, and nothing of any one
// system's own protocol: it observes the desktop's input (each event with
// whether it was injected), sends input, arms a timer for an instant of its
// 64-bit millisecond clock and reads that clock, and beeps. A recording or a
// playback (engine/) is the one sink of what it observes while it lasts.
//
// Every call, into the port and from it into the sink, runs where the
// input work runs (platform/input_thread.h).
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>
#include <optional>

#include "base/macro_event.h"
#include "platform/desktop.h"

namespace kestrow {

// What a recording or a playback takes from the port.
class IInputSink {
 public:
  virtual ~IInputSink() = default;
  // One input event of the desktop, its time the port's clock (Watch::All).
  virtual void Captured(const TEventMsg& event) = 0;
  // A key of the desktop went down or up: `key` is the port's code for it
  // (the one Send returns for a key it sent), `vk` its virtual key;
  // `injected`: it came from a device that carries injected input, so it
  // may be one the sink sent itself.
  virtual void Key(unsigned key, std::uint8_t vk, bool down, bool injected) = 0;
  // A mouse button (1 left, 2 middle, 3 right, 4 and 5 the extra buttons)
  // went down or up (Watch::KeysAndPointer), `injected` as for the keys.
  virtual void Button(int button, bool down, bool injected) = 0;
  // The person moved the pointer by (dx, dy) on a device that carries no
  // injected input (Watch::KeysAndPointer).
  virtual void PointerMoved(int dx, int dy) = 0;
  // The person's pointer is at `to`, where the system had it at `from`
  // (Watch::KeysAndPointer), for a port that reports places, not moves.
  virtual void PointerAt(TPoint to, TPoint from) = 0;
  // The timer armed with ArmTimer is due.
  virtual void Timer() = 0;
  // Where the system itself watches the keys (the journal hooks): the
  // person's Ctrl+Break, and the system's cancel of what it played or
  // recorded (Ctrl+Esc, Ctrl+Alt+Del). Elsewhere the sink tells them from
  // Key() itself.
  virtual void PersonsCancel() = 0;
  virtual void SystemCancelled() = 0;
  // Where the system itself records (the journal hooks): a system-modal
  // dialog opens or closes; the recording takes nothing meanwhile.
  virtual void SystemModal(bool on) = 0;
};

// A playback as a port that plays it itself sees it.
class IPlaybackSource {
 public:
  virtual ~IPlaybackSource() = default;
  struct TDue {
    TEventMsg event;  // its time the low 32 bits of `due`
    std::int64_t due = 0;  // the instant it is due, on the port's clock
    // Nothing but a wait: it goes nowhere (a wait for a window); asked
    // again when it is due.
    bool waitOnly = false;
  };
  // The record to send next and when; nothing once the playback has ended.
  virtual std::optional<TDue> Next() = 0;
  // The record Next() gave went.
  virtual void Sent() = 0;
};

class IInputPort {
 public:
  virtual ~IInputPort() = default;

  enum class Watch {
    None,  // nothing to observe
    Keys,  // the desktop's keys (Key)
    // Also the mouse buttons (Button) and the person's pointer motion
    // (PointerMoved, PointerAt).
    KeysAndPointer,
    All,   // also every input event (Captured), for a recording
  };
  // What the port observes from now on, and for which sink (nullptr with
  // Watch::None); false when the system refuses.
  virtual bool Observe(IInputSink* sink, Watch what) = 0;

  // Sends one record as input; a record that is no input the port knows is
  // passed over. Returns the port's own code of the key it pressed or
  // released (the code Key() reports for it), nothing for other input.
  virtual std::optional<unsigned> Send(const TEventMsg& event) = 0;
  // Lets go of what a key or button down record pressed, without moving
  // the pointer. Returns the key's code as Send does.
  virtual std::optional<unsigned> Release(const TEventMsg& pressed) = 0;

  // The clock: milliseconds, monotonic, never wrapping.
  virtual std::int64_t Now() = 0;
  // The sink's Timer() once the clock reaches `due` (an instant already
  // past: at once); a new arming replaces the last.
  virtual void ArmTimer(std::int64_t due) = 0;
  virtual void DisarmTimer() = 0;

  virtual void Beep(unsigned type) = 0;

  // Hands the sink whatever input the system has reported and the sink has
  // not had yet.
  virtual void Flush() {}

  // Whether a key the port presses while it holds it already is let go of
  // first, so that every recorded press is a press of its own: X takes a
  // press of a key that is down for the server's auto-repeat, which it drops
  // where that is off, and its programs see a repeat as a release and a
  // press anyway. Windows takes such a press as the repeat it was recorded as.
  virtual bool ReleaseBeforePressingAgain() const { return false; }
  // Whether a Ctrl key is down now, as the keyboard has it.
  virtual bool ControlHeld() { return false; }
  // Where the pointer is now, for a port that reports the person's pointer
  // by its place (PointerAt).
  virtual std::optional<TPoint> PointerPlace() { return std::nullopt; }

  // Where the system plays input itself (the journal hooks where a system
  // grants them), the port takes the playback and plays it until it ends or
  // PlayItself(nullptr); false when the system refuses. Such a port neither
  // sends nor times: Send, Release and the timer do nothing there. `watch`
  // is what the playback will watch (KeysAndPointer with hands off, which
  // a port whose system blocks the person's input while it plays cannot
  // see: it plays such a playback through Send and the timer).
  virtual bool PlaysItself(Watch /*watch*/) const { return false; }
  virtual bool PlayItself(IPlaybackSource*) { return false; }
  // Stops playing `source`, when it is the playback the port plays (a
  // playback that ends late never stops the one after it).
  virtual void StopPlaying(IPlaybackSource* /*source*/) {}
};

}  // namespace kestrow
