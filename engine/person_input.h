// What of the desktop's input is the person's, while a playback sends its
// own: the one place that tells them apart.
//
// The playback's own input comes back from the port in the order it was
// sent and is the playback's, never the person's; a key the port reports
// while it is being sent is the playback's too. A Shift, Ctrl, Alt or Win
// sent by its general code (the record's Shift) is known as the playback's
// own also when the port reports it back by its left or right code, and
// the other way round.
//
// The person's Ctrl+Break (Ctrl+Pause is Break) cancels, at once and however
// long it is held; the person's Ctrl+Esc is the system's cancel, as the
// system makes it where it plays a journal. The Ctrl the person holds is
// known from the start (asked of the port).
//
// Hands off (stopOnInput) ends a playback at the person's own input. The
// person's hotkeys are no input: the keys of a chord come one at a time, so
//   - a modifier going down never counts on its own;
//   - a key going down while the person holds exactly a chord's modifiers,
//     that chord's key, never counts (the hotkey acts on it);
//   - a modifier let go of counts when the person pressed it during the
//     playback and pressed no other key while it was down (a modifier
//     tapped alone);
//   - any other key going down counts;
//   - a button going down counts; one held from before may come up;
//   - the pointer moved by more than kHandsOffDistance pixels in a straight
//     line from where it began moving counts; a move that rests
//     kHandsOffRest ms starts over, so a nudged desk never adds up to a
//     cancel. Where the port reports the person's pointer by its place
//     (PointerAt), a report may only say where the pointer already is (Wine
//     reports the X pointer's place as one of its windows comes or goes under
//     it, and the X pointer can stay where the person left it while the
//     playback moves Wine's): the move is measured from the last place the
//     person's own input left, or from where the system had it, whichever
//     is nearer, so that a report of either place moves nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "base/macro_event.h"
#include "platform/hotkeys.h"
#include "platform/input_port.h"

namespace kestrow {

// What playbacks sent and the port has not reported back yet (keys, and
// with hands off buttons), and the modifiers the person holds. It may
// outlive a playback: a run's next pass starts at once, before the port has
// reported the last keys of the pass before, which are no more the
// person's than the rest, and a modifier the person pressed alone in one
// pass and lets go in the next is still a modifier tapped alone. A run
// hands one to each of its playbacks and to its watch between them
// (TPlaybackOptions, WatchForCancel); a session given none keeps its own.
class TSentInput {
 public:
  struct Sent {
    unsigned id;
    std::uint8_t virtualKey;  // a key's, as the record has it; 0 for a button
    bool down;
  };
  std::deque<Sent> pending;
  // The modifiers the person holds: the port's key code and its modifier;
  // those pressed alone, no other key since.
  struct HeldModifier {
    unsigned key;
    unsigned modifier;
    bool alone;
  };
  std::vector<HeldModifier> heldModifiers;
};

class TPersonInput {
 public:
  enum class TMeaning {
    Nothing,
    Cancel,        // the person's Ctrl+Break
    SystemCancel,  // the person's Ctrl+Esc
    HandsOn,       // the person's own input, with hands off
  };

  TPersonInput(IInputPort& port, bool stopOnInput, std::vector<THotkey> chords,
               std::shared_ptr<TSentInput> sent = nullptr);
  // The port observes now: what the person holds and where the pointer is
  // are asked of it (a port may know them only once it observes).
  void Begin();

  // Sends through the port (`releasing`: lets go of the press `event`),
  // noting what comes back as the playback's own. Returns the key's code.
  std::optional<unsigned> Send(const TEventMsg& event, bool releasing = false);
  // A meaning the port reported while a send was under way, kept for the
  // sender to act on once the send is over; Nothing when there is none.
  TMeaning TakeDuringSend();

  TMeaning Key(unsigned key, std::uint8_t vk, bool down, bool injected);
  TMeaning Button(int button, bool down, bool injected);
  TMeaning PointerMoved(int dx, int dy);
  TMeaning PointerAt(TPoint to, TPoint from);

  bool StopOnInput() const { return stopOnInput_; }
  // The person holds Ctrl+Break down now.
  bool CancelDown() const { return cancelDown_; }

  static constexpr int kHandsOffDistance = 8;
  static constexpr std::int64_t kHandsOffRest = 500;

 private:
  bool OwnInput(unsigned id, bool down, std::uint8_t virtualKey = 0);
  bool CountsAsPersons(unsigned key, std::uint8_t virtualKey, bool down);
  TMeaning During(TMeaning meaning);

  IInputPort& port_;
  bool stopOnInput_;
  std::vector<THotkey> chords_;  // the hotkeys that are on
  // Keys (and, with hands off, buttons) sent, not yet observed back.
  using Sent = TSentInput::Sent;
  std::shared_ptr<TSentInput> sent_;
  std::deque<Sent>& injected_;
  using HeldModifier = TSentInput::HeldModifier;
  std::vector<HeldModifier>& heldModifiers_;
  int movedX_ = 0, movedY_ = 0;  // the person's pointer, since it began moving
  std::int64_t movedAt_ = 0;
  std::optional<TPoint> personAt_;  // PointerAt: where the person's own input last left the pointer
  bool ctrlDown_ = false;           // the person's Ctrl
  bool cancelDown_ = false;         // the person's Ctrl+Break
  bool sending_ = false;            // inside the port's Send or Release
  int ownSeen_ = 0;                 // own keys reported back while sending
  TMeaning duringSend_ = TMeaning::Nothing;
};

}  // namespace kestrow
