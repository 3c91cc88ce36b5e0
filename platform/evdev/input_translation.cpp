/*
 * Translates between journal records and kernel input events, and does the arithmetic for wheels,
 * outputs and key repeat. For playing, PlayingOf and ReleaseOf turn a record into event lists for
 * the keyboard or the pointer; for recording, KeyRecordOf, ButtonRecord, WheelRecord and
 * MoveRecord build records from what a device reported. The functions keep no state of their own:
 * wheel remainders live in the caller's WheelSteps, and RepeatSchedule holds the key now
 * repeating.
 */
#include "platform/evdev/input_translation.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>

#include "base/keys.h"
#include "platform/linux/evdev_keys.h"

namespace kestrow::evdev {
namespace {

constexpr InputEvent kSync{EV_SYN, SYN_REPORT, 0};

posix::ScanCode ScanOf(const TEventMsg& record) {
  return {ScanCodeOfRecord(record.paramL), (record.paramH & kExtendedKeyFlag) != 0};
}

}  // namespace

std::optional<TEventMsg> KeyRecordOf(unsigned code, bool down, Modifiers held, std::uint32_t time) {
  std::optional<posix::ScanCode> scan = posix::ScanCodeOfEvdev(code);
  if (!scan) return std::nullopt;
  std::uint8_t key = held.numLock ? posix::NumLockVirtualKeyOf(*scan) : posix::UsVirtualKeyOf(*scan);
  if (code == posix::kEvdevPause && held.ctrl) {  // Ctrl+Pause is Break
    key = vk::Cancel;
    scan = posix::ScanCode{0x46, true};
  }
  // Alt without Ctrl makes a system key message, as does Alt itself; F10 does so even with Ctrl
  // held.
  const bool sys = (!held.ctrl && (held.alt || key == vk::Menu)) || key == vk::F10;
  TEventMsg record{};
  record.message = down ? (sys ? wm::SysKeyDown : wm::KeyDown) : (sys ? wm::SysKeyUp : wm::KeyUp);
  // The virtual key takes the low byte and the scan code the next: key 0x41 with scan code 0x1E
  // gives 0x1E41.
  record.paramL = key | static_cast<std::uint32_t>(scan->code) << 8;
  record.paramH = 1u | (scan->extended ? kExtendedKeyFlag : 0u);
  record.time = time;
  return record;
}

std::optional<unsigned> KeyCodeOfRecord(const TEventMsg& record) {
  // The scan code wins over the virtual key, so a record plays the same physical key whatever the
  // layout made of it.
  if (std::optional<unsigned> code = posix::EvdevOfScanCode(ScanOf(record))) return code;
  const std::uint8_t key = VirtualKeyOfRecord(record.paramL);
  if (key == 0) return std::nullopt;
  // The key at that virtual key's place on a US keyboard.
  for (const bool extended : {false, true})
    for (unsigned scan = 1; scan < 0x80; ++scan) {
      // Plain scan codes are tried before extended ones, so a virtual key found at both places
      // resolves to the plain key.
      const posix::ScanCode at{static_cast<std::uint8_t>(scan), extended};
      if (posix::UsVirtualKeyOf(at) == key)
        if (std::optional<unsigned> code = posix::EvdevOfScanCode(at)) return code;
    }
  return std::nullopt;
}

std::vector<unsigned> KeyboardKeys() {
  std::vector<unsigned> keys;
  for (unsigned code = 1; code < 256; ++code)
    if (posix::ScanCodeOfEvdev(code)) keys.push_back(code);
  return keys;
}

unsigned ButtonCodeOf(int button) {
  switch (button) {
    case 1: return BTN_LEFT;
    case 2: return BTN_MIDDLE;
    case 3: return BTN_RIGHT;
    case 4: return BTN_SIDE;
    case 5: return BTN_EXTRA;
    default: return 0;
  }
}

// Searches ButtonCodeOf, so the two cannot disagree; 0 means a code outside the five buttons.
int ButtonOfCode(unsigned code) {
  for (int button = 1; button <= 5; ++button)
    if (ButtonCodeOf(button) == code) return button;
  return 0;
}

// Returns false when the record gives nothing to send. The same `wheel` must be passed from record
// to record, since it carries the part of a notch not yet sent.
bool PlayingOf(const TEventMsg& record, TPoint extent, WheelSteps& wheel, Playing& out) {
  out = Playing{};
  if (IsKeyMessage(record.message)) {
    out.key = KeyCodeOfRecord(record);
    if (!out.key) return false;
    out.keyboard = {{EV_KEY, static_cast<std::uint16_t>(*out.key), IsKeyDownMessage(record.message) ? 1 : 0}, kSync};
    return true;
  }
  if (!IsMouseMessage(record.message)) return false;  // not input: passed over
  bool down = false;
  const int button = MouseButtonOf(record.message, record.hwnd, down);
  const bool vertical = record.message == wm::MouseWheel, horizontal = record.message == wm::MouseHWheel;
  if (button == 0 && !vertical && !horizontal && record.message != wm::MouseMove) return false;  // double clicks
  // Read as signed, so a position left of or above the desktop clamps to 0 instead of becoming
  // huge. With a width of 1920, x = 2000 becomes 1919.
  const auto x = static_cast<std::int32_t>(record.paramL), y = static_cast<std::int32_t>(record.paramH);
  // The move has its own sync report, so a button or wheel event appended below comes after the
  // pointer has moved.
  out.pointer = {{EV_ABS, ABS_X, std::clamp(x, 0, std::max(extent.x - 1, 0))},
                 {EV_ABS, ABS_Y, std::clamp(y, 0, std::max(extent.y - 1, 0))},
                 kSync};
  if (button != 0) {
    out.pointer.push_back({EV_KEY, static_cast<std::uint16_t>(ButtonCodeOf(button)), down ? 1 : 0});
    out.pointer.push_back(kSync);
  } else if (vertical || horizontal) {
    const auto distance = static_cast<std::int32_t>(record.hwnd);
    std::int64_t& turned = vertical ? wheel.vertical : wheel.horizontal;
    // Three distances of 50 add up to 150: one whole notch goes out with the third and 30 stays.
    // Division truncates towards zero, so -150 gives -1 and leaves -30.
    turned += distance;
    std::int64_t whole = turned / 120;
    turned -= whole * 120;
    // A damaged record must not turn into millions of notches.
    whole = std::clamp<std::int64_t>(whole, -kMaxWheelNotches, kMaxWheelNotches);
    const std::int32_t fine = std::clamp(distance, -120 * kMaxWheelNotches, 120 * kMaxWheelNotches);
    out.pointer.push_back({EV_REL, static_cast<std::uint16_t>(vertical ? REL_WHEEL_HI_RES : REL_HWHEEL_HI_RES), fine});
    // The fine distance above is sent even when no whole notch has built up.
    if (whole != 0)
      out.pointer.push_back({EV_REL, static_cast<std::uint16_t>(vertical ? REL_WHEEL : REL_HWHEEL),
                             static_cast<std::int32_t>(whole)});
    out.pointer.push_back(kSync);
  }
  return true;
}

// Builds the release whether `pressed` was a press or not, and without a position, so a button is
// let go where the pointer stands. Returns false for a record with neither a known key nor a
// button.
bool ReleaseOf(const TEventMsg& pressed, Playing& out) {
  out = Playing{};
  if (IsKeyMessage(pressed.message)) {
    out.key = KeyCodeOfRecord(pressed);
    if (!out.key) return false;
    out.keyboard = {{EV_KEY, static_cast<std::uint16_t>(*out.key), 0}, kSync};
    return true;
  }
  bool down = false;
  const int button = MouseButtonOf(pressed.message, pressed.hwnd, down);
  if (button == 0) return false;
  out.pointer = {{EV_KEY, static_cast<std::uint16_t>(ButtonCodeOf(button)), 0}, kSync};
  return true;
}

// Negative coordinates survive the unsigned fields, because PlayingOf casts them back to signed.
TEventMsg MoveRecord(TPoint at, std::uint32_t time) {
  return {wm::MouseMove, static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y), time, 0};
}

std::optional<TEventMsg> ButtonRecord(unsigned code, bool down, TPoint at, std::uint32_t time) {
  TEventMsg record = MoveRecord(at, time);
  switch (ButtonOfCode(code)) {
    case 1: record.message = down ? wm::LButtonDown : wm::LButtonUp; break;
    case 2: record.message = down ? wm::MButtonDown : wm::MButtonUp; break;
    case 3: record.message = down ? wm::RButtonDown : wm::RButtonUp; break;
    case 4:
    case 5:
      record.message = down ? wm::XButtonDown : wm::XButtonUp;
      // Buttons 4 and 5 share one message and are told apart here, as 1 and 2.
      record.hwnd = static_cast<std::uint32_t>(ButtonOfCode(code) - 3);
      break;
    default: return std::nullopt;
  }
  return record;
}

TEventMsg WheelRecord(bool horizontal, std::int32_t distance, TPoint at, std::uint32_t time) {
  TEventMsg record = MoveRecord(at, time);
  record.message = horizontal ? wm::MouseHWheel : wm::MouseWheel;
  record.hwnd = static_cast<std::uint32_t>(distance);
  return record;
}

bool UsesPointer(const std::vector<TEventMsg>& events) {
  return std::any_of(events.begin(), events.end(), [](const TEventMsg& e) { return IsMouseMessage(e.message); });
}

// The last pixel is origin + size - 1: an output at 1920, 1280 wide, ends at 3199. An empty size
// yields the origin rather than reversed clamp bounds.
TPoint OnOutput(const TScreenArea& output, TPoint at) {
  return {std::clamp(at.x, output.origin.x, output.origin.x + std::max(output.size.x - 1, 0)),
          std::clamp(at.y, output.origin.y, output.origin.y + std::max(output.size.y - 1, 0))};
}

// A point inside an output has distance 0; one in a gap goes to the nearest. Ties keep the earlier
// output. An empty list also returns 0, so the caller must check before indexing.
std::size_t OutputAt(const std::vector<TScreenArea>& outputs, TPoint at) {
  std::size_t best = 0;
  std::int64_t nearest = -1;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const TPoint held = OnOutput(outputs[i], at);
    const std::int64_t dx = held.x - at.x, dy = held.y - at.y, distance = dx * dx + dy * dy;
    if (nearest < 0 || distance < nearest) {
      nearest = distance;
      best = i;
    }
  }
  return best;
}

bool TieableOutputName(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  // Explicit ranges accept the same ASCII characters in any locale.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  });
}

bool IsModifierCode(unsigned code) {
  switch (code) {
    case KEY_LEFTSHIFT: case KEY_RIGHTSHIFT: case KEY_LEFTCTRL: case KEY_RIGHTCTRL: case KEY_LEFTALT:
    case KEY_RIGHTALT: case KEY_LEFTMETA: case KEY_RIGHTMETA: case KEY_CAPSLOCK: case KEY_NUMLOCK:
      return true;
    default:
      return false;
  }
}

// A new repeating key replaces the former one and starts its count afresh.
void RepeatSchedule::Press(unsigned code, std::uint64_t usec) {
  if (!repeat_.Repeats(code)) return;  // a modifier: what repeats goes on repeating
  key_ = code;
  pressed_ = usec;
  count_ = 0;
}

// Letting go of another key changes nothing, and a key that was replaced does not resume.
void RepeatSchedule::Release(unsigned code) {
  if (key_ == code) key_.reset();
}

// Counted from the press instead of adding rounded intervals, so errors don't build up: at 30 per
// second the repeats follow the first by 33333, 66666 and 100000 microseconds. A rate of 0 or less
// means no repeats and avoids dividing by zero.
std::optional<std::uint64_t> RepeatSchedule::Next() const {
  if (!key_ || repeat_.rate <= 0) return std::nullopt;
  return pressed_ + static_cast<std::uint64_t>(repeat_.delayMs) * 1000 +
         count_ * 1000000 / static_cast<std::uint64_t>(repeat_.rate);
}

// Hands out the due repeats and advances the count, so a second call does not return them again.
// One due exactly at `usec` waits. With a 600 ms delay and 25 per second, a press at 0 asked
// before 690000 gives 600000, 640000 and 680000.
std::vector<std::pair<unsigned, std::uint64_t>> RepeatSchedule::Before(std::uint64_t usec) {
  std::vector<std::pair<unsigned, std::uint64_t>> due;
  for (std::optional<std::uint64_t> next = Next(); next && *next < usec; next = Next()) {
    due.emplace_back(*key_, *next);
    ++count_;
  }
  return due;
}

}  // namespace kestrow::evdev
