// X input both ways. A device event on the wire becomes a record, or none,
// and that record XTEST requests that press or release the very key code or
// button the event named, or move to its position; a wheel notch is one
// click of its wheel button. Any 20 record bytes are refused or give at
// most 201 requests that start with a move to the record's point (mouse) or
// name one key; releasing a pressed record lets go of the same key or
// button it pressed, without a move.
//
// The first byte picks the direction: even for wire events, odd for record
// bytes. The display's keysym lookups are taken from the bytes too. Missing
// bytes read as zero.
#include <X11/X.h>

#include <cstdint>
#include <cstring>

#include "base/keys.h"
#include "fuzz/fuzz_bytes.h"
#include "platform/x11/input_translation.h"
#include "platform/x11/keymap.h"

namespace {

using namespace kestrow;
using kestrow::fuzz::Take;
using namespace kestrow::x11;

void WireToRecord(const std::uint8_t* data, std::size_t size) {
  unsigned char wire[32];
  Take(data, size, wire, sizeof wire);
  std::uint32_t keysym = 0, keycodeOfKeysym = 0;
  Take(data, size, &keysym, sizeof keysym);
  Take(data, size, &keycodeOfKeysym, sizeof keycodeOfKeysym);
  const auto event = ParseWireEvent(wire, sizeof wire);
  CHECK(event && event->type == (wire[0] & 0x7F) && event->detail == wire[1]);
  TEventMsg record;
  if (!RecordOf(*event, [&](unsigned) { return static_cast<unsigned long>(keysym); }, record)) return;
  CHECK(record.time == event->time);
  Injection injection;
  WheelSteps wheel;
  const bool input = InjectionOf(record, [&](unsigned long) { return keycodeOfKeysym; }, injection, wheel);
  switch (event->type) {
    case KeyPress:
    case KeyRelease:
      // A key with a scan code plays back as that very key code.
      if (!ScanCodeOfKeycode(event->detail)) return;
      CHECK(input && injection.actions.size() == 1);
      CHECK(injection.actions[0] == (XTestAction{XTestAction::Kind::Key, event->detail, event->type == KeyPress}));
      CHECK(injection.keycode == event->detail);
      return;
    case ButtonPress:
    case ButtonRelease: {
      CHECK(input && injection.actions.size() >= 2);
      CHECK(injection.actions[0] == (XTestAction{XTestAction::Kind::Motion, 0, false, event->rootX, event->rootY}));
      const bool wheel = event->detail >= 4 && event->detail <= 7;
      if (wheel) {
        CHECK(injection.actions.size() == 3);
        CHECK(injection.actions[1] == (XTestAction{XTestAction::Kind::Button, event->detail, true}));
        CHECK(injection.actions[2] == (XTestAction{XTestAction::Kind::Button, event->detail, false}));
      } else {
        CHECK(injection.actions.size() == 2);
        CHECK(injection.actions[1] == (XTestAction{XTestAction::Kind::Button, event->detail, event->type == ButtonPress}));
      }
      return;
    }
    case MotionNotify:
      CHECK(input && injection.actions.size() == 1);
      CHECK(injection.actions[0] == (XTestAction{XTestAction::Kind::Motion, 0, false, event->rootX, event->rootY}));
      return;
    default:
      CHECK(false);  // no other event makes a record
  }
}

void RecordToRequests(const std::uint8_t* data, std::size_t size) {
  TEventMsg record;
  Take(data, size, &record, sizeof record);
  std::uint32_t keycodeOfKeysym = 0;
  Take(data, size, &keycodeOfKeysym, sizeof keycodeOfKeysym);
  const auto lookup = [&](unsigned long) { return keycodeOfKeysym; };
  Injection injection;
  WheelSteps wheel;
  if (!InjectionOf(record, lookup, injection, wheel)) return;
  CHECK(!injection.actions.empty() && injection.actions.size() <= 1 + 2 * kMaxWheelNotches);
  if (IsKeyMessage(record.message)) {
    CHECK(injection.keycode && *injection.keycode != 0 && injection.actions.size() == 1);
    CHECK(injection.actions[0] == (XTestAction{XTestAction::Kind::Key, *injection.keycode, IsKeyDownMessage(record.message)}));
  } else {
    CHECK(!injection.keycode);
    CHECK(injection.actions[0] == (XTestAction{XTestAction::Kind::Motion, 0, false, static_cast<std::int32_t>(record.paramL),
                                               static_cast<std::int32_t>(record.paramH)}));
    for (std::size_t i = 1; i < injection.actions.size(); ++i) CHECK(injection.actions[i].kind == XTestAction::Kind::Button);
  }
  // What a down record pressed is let go of, and only that.
  Injection release;
  const bool pressed = ReleaseOf(record, lookup, release);
  bool down = false;
  const bool buttonDown = MouseButtonOf(record.message, record.hwnd, down) != 0 && down;
  if (IsKeyMessage(record.message)) {
    CHECK(pressed && release.actions.size() == 1);
    CHECK(release.actions[0] == (XTestAction{XTestAction::Kind::Key, *injection.keycode, false}));
  } else if (buttonDown) {
    CHECK(pressed && release.actions.size() == 1 && injection.actions.size() == 2);
    CHECK(release.actions[0] == (XTestAction{XTestAction::Kind::Button, injection.actions[1].code, false}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    WireToRecord(data + 1, size - 1);
  } else {
    RecordToRequests(data + 1, size - 1);
  }
  return 0;
}
