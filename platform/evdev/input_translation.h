// Kernel input events and macro records, both ways: a key of the person's
// keyboard becomes a record; a record becomes the events Kestrow's own
// virtual keyboard and pointer send. Plain computation over the kernel's
// event codes, with no device: tested on the host.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "platform/desktop.h"

namespace kestrow::evdev {

// One kernel input event: type, code, value (struct input_event without
// its time).
struct InputEvent {
  std::uint16_t type = 0, code = 0;
  std::int32_t value = 0;
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// The modifiers the person holds, as far as a record needs them.
struct Modifiers {
  bool ctrl = false, alt = false;
  bool numLock = false;  // the keypad's keys are digits
};

// The record of a key of the person's keyboard (evdev code), `time` in the
// program's ticks; nothing for a key without a scan code. Ctrl+Pause is
// Break; keys with Alt (not with Ctrl) and F10 are system keys, as on
// Windows; with Num Lock on, the keypad's keys are its digits and point.
std::optional<TEventMsg> KeyRecordOf(unsigned code, bool down, Modifiers held, std::uint32_t time);

// The evdev code a key record plays: by scan code, or by its virtual key on
// a US keyboard when the scan code is unknown; nothing when neither is.
std::optional<unsigned> KeyCodeOfRecord(const TEventMsg& record);

// The keys Kestrow's keyboard has: every key of the evdev table.
std::vector<unsigned> KeyboardKeys();

// The evdev button of a mouse button (1 left, 2 middle, 3 right, 4 and 5
// the extra ones) and the other way round; 0 for none.
unsigned ButtonCodeOf(int button);
int ButtonOfCode(unsigned code);

// What a playback's wheel records have turned and not yet been sent as a
// whole notch (120): fine steps add up.
struct WheelSteps {
  std::int64_t vertical = 0, horizontal = 0;
};

// A wheel record's distance turns into at most this many notches.
inline constexpr int kMaxWheelNotches = 100;

// The events that play one record, each group ending with its sync report.
struct Playing {
  std::vector<InputEvent> keyboard, pointer;
  std::optional<unsigned> key;  // the evdev code of the key pressed or released
};

// The events of a record on a desktop of `extent` pixels (its absolute
// axes span 0 to extent - 1; positions outside are held at its edge);
// false for a record that is no input. A wheel record sends its distance
// as a high-resolution wheel event and the whole notches it completes.
bool PlayingOf(const TEventMsg& record, TPoint extent, WheelSteps& wheel, Playing& out);
// The events that let go of what a key or button down record pressed,
// without moving the pointer; false when it pressed nothing.
bool ReleaseOf(const TEventMsg& pressed, Playing& out);

// Records of the pointer, `at` in desktop pixels.
TEventMsg MoveRecord(TPoint at, std::uint32_t time);
std::optional<TEventMsg> ButtonRecord(unsigned code, bool down, TPoint at, std::uint32_t time);
// A turn of the wheel in Windows' units (120 a notch, positive up or right).
TEventMsg WheelRecord(bool horizontal, std::int32_t distance, TPoint at, std::uint32_t time);

// Whether a macro moves or clicks the pointer (it needs the desktop's extent).
bool UsesPointer(const std::vector<TEventMsg>& events);

// ---- Several outputs

// The output a desktop position is on: the one that holds it, else the
// nearest (a position in a gap between outputs, or past the desktop's
// edge); 0 when there are none.
std::size_t OutputAt(const std::vector<TScreenArea>& outputs, TPoint at);
// The position held within an output's edges.
TPoint OnOutput(const TScreenArea& output, TPoint at);
// Whether an output's name can tie a pointer to it through the udev rule
// (the pointer's phys, which the rule copies into WL_OUTPUT): 1 to 63 of
// letters, digits and "-_.:".
bool TieableOutputName(const std::string& name);

// ---- The compositor's repeat of a held key

// The modifiers and locks (Shift, Ctrl, Alt, Meta, Caps Lock, Num Lock),
// which no usual keymap repeats.
bool IsModifierCode(unsigned code);

// How a Wayland compositor repeats held keys (wl_keyboard.repeat_info):
// after `delayMs`, `rate` times a second; only the keys its keymap repeats
// (the modifiers and locks do not). A rate of 0 repeats nothing.
struct KeyRepeat {
  int delayMs = 0, rate = 0;
  std::bitset<256> keys;  // evdev codes
  bool Repeats(unsigned code) const { return rate > 0 && code < keys.size() && keys.test(code); }
};

// The repeats a compositor's programs type for what the seat holds: the
// key pressed last repeats (if its keymap repeats it) until it is let go
// of or another repeating key is pressed, as Wayland clients repeat. Times
// are the kernel's, in microseconds.
class RepeatSchedule {
 public:
  void Set(const KeyRepeat& repeat) {
    repeat_ = repeat;
    key_.reset();
  }
  const KeyRepeat& Repeat() const { return repeat_; }
  void Press(unsigned code, std::uint64_t usec);
  void Release(unsigned code);
  void Clear() { key_.reset(); }
  // The repeats due before `usec`, in order; they are taken.
  std::vector<std::pair<unsigned, std::uint64_t>> Before(std::uint64_t usec);
  // When the next repeat is due; nothing when none is.
  std::optional<std::uint64_t> Next() const;

 private:
  KeyRepeat repeat_;
  std::optional<unsigned> key_;
  std::uint64_t pressed_ = 0, count_ = 0;  // count_: the repeats taken since the press
};

}  // namespace kestrow::evdev
