// X input and macro records, both ways: a core device event that the RECORD
// extension reports becomes a record; a record becomes the XTEST requests
// that play it. Plain computation, with no connection to a display: what
// needs the display (the keysym of a key code, the key code of a keysym)
// is asked for through the lookups passed in. It is tested and fuzzed on
// the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/macro_event.h"

namespace kestrow::x11 {

// A core device event (KeyPress..MotionNotify) as the wire carries it: the
// fields the program reads.
struct DeviceEvent {
  int type = 0;           // X's event type: KeyPress 2 ... MotionNotify 6
  unsigned detail = 0;    // key code or button
  std::uint32_t time = 0;  // the server's milliseconds
  std::uint32_t window = 0;  // the event window
  int rootX = 0, rootY = 0;
  unsigned state = 0;  // modifier and button mask
};

// The 32 bytes of a core event on the wire; nothing for fewer bytes.
std::optional<DeviceEvent> ParseWireEvent(const unsigned char* bytes, std::size_t size);

// The keysym of a key code in the first group and level; 0 for none.
using KeysymOfKeycode = std::function<unsigned long(unsigned keycode)>;
// The display's key code for a keysym; 0 for none.
using KeycodeOfKeysym = std::function<unsigned(unsigned long keysym)>;

// The 20-byte record of a device event; false for events that make no
// record. The record's time is the server's; the caller moves it to its own
// clock.
bool RecordOf(const DeviceEvent& event, const KeysymOfKeycode& keysymOf, TEventMsg& record);

// One XTEST request.
struct XTestAction {
  enum class Kind { Key, Button, Motion } kind = Kind::Motion;
  unsigned code = 0;  // key code or button
  bool press = false;
  int x = 0, y = 0;  // Motion: the root position
  friend bool operator==(const XTestAction&, const XTestAction&) = default;
};

struct Injection {
  std::vector<XTestAction> actions;
  // The key code of the key pressed or released, as the raw key events
  // report it; nothing for other input.
  std::optional<unsigned> keycode;
};

// A wheel record turns into at most this many clicks, whatever its
// distance says.
inline constexpr int kMaxWheelNotches = 100;

// What a playback's wheel records have turned and X has not yet been sent
// as a notch: steps finer than a notch (120) add up.
struct WheelSteps {
  std::int64_t vertical = 0, horizontal = 0;
};

// The requests that play one record; false for a record that is no input
// (double clicks and the like, a key this display does not have). A wheel
// record adds its distance to `wheel` and clicks once for every whole notch
// it holds then.
bool InjectionOf(const TEventMsg& record, const KeycodeOfKeysym& keycodeOf, Injection& out, WheelSteps& wheel);
// The requests that let go of what a key or button down record pressed,
// without moving the pointer; false when it pressed nothing.
bool ReleaseOf(const TEventMsg& pressed, const KeycodeOfKeysym& keycodeOf, Injection& out);

}  // namespace kestrow::x11
