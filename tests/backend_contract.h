// What every input backend must do, written once: a table of scenarios run
// over each backend through a small harness of its own (X11 under Xvfb,
// Windows under Wine, and whatever comes next).
//
// A backend's test program links backend_contract.cpp and defines
// MakeBackendHarness(); the scenarios then run as
// Backend/Contract.Holds/<name>. The harness installs the backend's
// services for one scenario, acts as the person at the desktop (input sent
// through the system by someone other than the playback), watches what
// another program receives, and asks the system what is held down.
//
// What is seen is written the same way on every backend, so one table of
// expectations serves all:
//   "down 1e", "up 4d ext"   a key going down or up: its scan code, and
//                            "ext" for an extended key
//   "down left", "up x2"     a button: left, middle, right, x1, x2
//   "wheel up", "wheel down" one notch of the wheel
// Pointer moves are not reported: where the pointer is, Pointer() tells.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "platform/desktop.h"

namespace kestrow::contract {

// The person's keys the scenarios use.
enum class PersonKey { Control, Shift, Escape, Pause, A, Right };

class BackendHarness {
 public:
  virtual ~BackendHarness() = default;

  // Runs the backend's part of the program's loop (and the watching
  // program's) for `ms` milliseconds, or until `until()` holds.
  virtual void Pump(int ms, const std::function<bool()>& until = {}) = 0;

  // The person: a key, the pointer, the wheel, through the system.
  virtual void PersonKey(PersonKey key, bool down) = 0;
  virtual void PersonMove(int x, int y) = 0;
  virtual void PersonWheel(int notches) = 0;  // up when positive

  // What another program received since the last TakeSeen(), in the form
  // above, in order.
  virtual std::vector<std::string> TakeSeen() = 0;
  // Where the pointer is now, in screen pixels.
  virtual TPoint Pointer() = 0;
  // The keys and buttons the system has down now (in the backend's own
  // words, for messages); empty when nothing is held.
  virtual std::vector<std::string> Held() = 0;

  // A place inside the watching program's window: buttons pressed there
  // are seen.
  virtual TPoint Inside() = 0;
  // A folder for this scenario's files, empty, with the separator at its end.
  virtual std::string Scratch(const std::string& name) = 0;

  // Whether the backend records the person's input here: false skips the
  // recording scenario (a system that refuses the hooks).
  virtual bool CanRecord() { return true; }
};

// One backend's harness, for one scenario. Defined by the backend's test
// program. Where the backend cannot run, it records a skip (GTEST_SKIP, from
// a helper of its own) and returns nullptr.
std::unique_ptr<BackendHarness> MakeBackendHarness();

}  // namespace kestrow::contract
