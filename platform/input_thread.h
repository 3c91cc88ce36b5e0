// Where the input work runs. On most systems it runs on the program's one
// thread, inside its loop. On Windows it runs on a thread of its own (the
// low-level hooks, the playback's timer, the injection and the journal
// engine's procedures), so that no modal loop of a window (a menu, a message
// box, a window being moved) holds a run up or bunches its events.
//
// The logic still sees one thread: every call into the engine from the
// program's thread runs on the input thread through Call(), and what the
// engine tells the program (a playback's end or cancel, a warning) reaches
// the program's thread through ToWindow().
//
// No operating-system header may be included here.
#pragma once

#include <functional>

namespace kestrow {

class IInputThread {
 public:
  virtual ~IInputThread() = default;
  // Runs `work` on the input thread and returns when it is done; an
  // exception it throws is thrown again here. On the input thread itself it
  // runs `work` at once.
  virtual void Call(const std::function<void()>& work) = 0;
  // Hands `work` to the program's thread. Where the input work runs on that
  // thread already it runs at once; otherwise it runs at the loop's next turn
  // (also inside a modal loop), in the order handed.
  virtual void ToWindow(std::function<void()> work) = 0;
};

// The input work on the program's own thread: both run at once.
class SameThread final : public IInputThread {
 public:
  void Call(const std::function<void()>& work) override { work(); }
  void ToWindow(std::function<void()> work) override { work(); }
};

}  // namespace kestrow
