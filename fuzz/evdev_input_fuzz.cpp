// Kernel input both ways. A key, button or wheel turn of the person's
// devices becomes a record, and that record plays as the very key code or
// button, at the pointer's place, with the turn's distance. Any 20 record
// bytes are refused or give a few events in groups that each end with a
// sync report, with the pointer's absolute axes inside the desktop and at
// most the notch limit of whole wheel notches; releasing a pressed record
// lets go of the same key or button it pressed, without a move.
//
// The first byte picks the direction: even for the person's events, odd for
// record bytes. The desktop's extent is taken from the bytes too. Missing
// bytes read as zero.
#include <linux/input-event-codes.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/keys.h"
#include "fuzz/fuzz_bytes.h"
#include "platform/evdev/input_translation.h"
#include "platform/linux/evdev_keys.h"

namespace {

using namespace kestrow;
using kestrow::fuzz::Take;
using namespace kestrow::evdev;

// A desktop as a screen gives it: 1 to 65536 pixels each way.
TPoint Extent(const std::uint8_t*& data, std::size_t& size) {
  std::uint16_t wh[2];
  Take(data, size, wh, sizeof wh);
  return {wh[0] + 1, wh[1] + 1};
}

const InputEvent kSync{EV_SYN, SYN_REPORT, 0};

// Every group of events ends with its sync report.
bool Synced(const std::vector<InputEvent>& group) { return group.empty() || group.back() == kSync; }

void CheckPlaying(const Playing& playing, TPoint extent) {
  CHECK(Synced(playing.keyboard) && Synced(playing.pointer));
  CHECK(playing.keyboard.size() + playing.pointer.size() <= 7);
  for (const InputEvent& event : playing.pointer) {
    if (event.type == EV_ABS) {
      const std::int32_t limit = event.code == ABS_X ? extent.x - 1 : extent.y - 1;
      CHECK((event.code == ABS_X || event.code == ABS_Y) && event.value >= 0 && event.value <= limit);
    }
    if (event.type == EV_REL && (event.code == REL_WHEEL || event.code == REL_HWHEEL))
      CHECK(event.value != 0 && std::abs(event.value) <= kMaxWheelNotches);
    if (event.type == EV_KEY) CHECK(ButtonOfCode(event.code) != 0);
  }
  for (const InputEvent& event : playing.keyboard)
    CHECK(event == kSync || (event.type == EV_KEY && playing.key && event.code == *playing.key));
}

void PersonToPlaying(const std::uint8_t* data, std::size_t size) {
  std::uint8_t kind = 0, flags = 0;
  std::uint16_t code = 0;
  std::int32_t at[2], distance = 0;
  std::uint32_t time = 0;
  Take(data, size, &kind, 1);
  Take(data, size, &flags, 1);
  Take(data, size, &code, sizeof code);
  Take(data, size, at, sizeof at);
  Take(data, size, &distance, sizeof distance);
  Take(data, size, &time, sizeof time);
  const TPoint extent = Extent(data, size);
  const bool down = flags & 1;
  WheelSteps wheel;
  Playing playing, release;
  switch (kind % 3) {
    case 0: {  // a key of the person's keyboard
      const Modifiers held{(flags & 2) != 0, (flags & 4) != 0};
      const std::optional<TEventMsg> record = KeyRecordOf(code, down, held, time);
      if (!record) return;
      CHECK(record->time == time && IsKeyMessage(record->message) && IsKeyDownMessage(record->message) == down);
      CHECK(PlayingOf(*record, extent, wheel, playing));
      CheckPlaying(playing, extent);
      // Played back as the very key: Ctrl+Pause is Break, and Break plays
      // as the Pause key.
      CHECK(playing.key == code && playing.pointer.empty());
      CHECK(playing.keyboard.front() == (InputEvent{EV_KEY, code, down ? 1 : 0}));
      CHECK(ReleaseOf(*record, release) && release.keyboard.front() == (InputEvent{EV_KEY, code, 0}));
      return;
    }
    case 1: {  // a button
      const TPoint point{at[0], at[1]};
      const std::optional<TEventMsg> record = ButtonRecord(code, down, point, time);
      if (!record) {
        CHECK(ButtonOfCode(code) == 0);
        return;
      }
      CHECK(PlayingOf(*record, extent, wheel, playing));
      CheckPlaying(playing, extent);
      CHECK(playing.keyboard.empty() && playing.pointer.size() == 5);
      CHECK(playing.pointer[3] == (InputEvent{EV_KEY, code, down ? 1 : 0}));
      if (point.x >= 0 && point.x < extent.x && point.y >= 0 && point.y < extent.y)
        CHECK(playing.pointer[0].value == point.x && playing.pointer[1].value == point.y);
      CHECK(ReleaseOf(*record, release) && release.pointer.size() == 2);
      CHECK(release.pointer[0] == (InputEvent{EV_KEY, code, 0}));
      return;
    }
    default: {  // a turn of a wheel
      const bool horizontal = flags & 2;
      const TEventMsg record = WheelRecord(horizontal, distance, {at[0], at[1]}, time);
      CHECK(PlayingOf(record, extent, wheel, playing));
      CheckPlaying(playing, extent);
      const std::uint16_t fine = horizontal ? REL_HWHEEL_HI_RES : REL_WHEEL_HI_RES;
      CHECK(playing.pointer[3].type == EV_REL && playing.pointer[3].code == fine);
      if (std::abs(static_cast<std::int64_t>(distance)) <= 120 * kMaxWheelNotches) {
        CHECK(playing.pointer[3].value == distance);
        // Whole notches as many as the distance holds, the rest kept.
        const std::int32_t whole = playing.pointer.size() == 6 ? playing.pointer[4].value : 0;
        CHECK(whole == distance / 120);
        CHECK((horizontal ? wheel.horizontal : wheel.vertical) == distance % 120);
      }
      CHECK(!ReleaseOf(record, release));
      return;
    }
  }
}

void RecordToPlaying(const std::uint8_t* data, std::size_t size) {
  TEventMsg record;
  Take(data, size, &record, sizeof record);
  WheelSteps wheel;
  Take(data, size, &wheel.vertical, sizeof wheel.vertical);
  wheel.vertical %= 120;  // what earlier records left: less than a notch
  const TPoint extent = Extent(data, size);
  Playing playing;
  if (!PlayingOf(record, extent, wheel, playing)) {
    CHECK(playing.keyboard.empty() && playing.pointer.empty());
    return;
  }
  CheckPlaying(playing, extent);
  CHECK(std::abs(wheel.vertical) < 120 && std::abs(wheel.horizontal) < 120);
  if (IsKeyMessage(record.message)) {
    CHECK(playing.key && playing.pointer.empty() && playing.keyboard.size() == 2);
    CHECK(posix::ScanCodeOfEvdev(*playing.key));  // a key Kestrow's keyboard has
  } else {
    CHECK(!playing.key && playing.keyboard.empty() && playing.pointer.size() >= 3);
  }
  // What a down record pressed is let go of, and only that.
  Playing release;
  bool down = false;
  const bool buttonDown = MouseButtonOf(record.message, record.hwnd, down) != 0 && down;
  const bool pressed = ReleaseOf(record, release);
  if (IsKeyMessage(record.message)) {
    CHECK(pressed && release.keyboard == (std::vector<InputEvent>{{EV_KEY, static_cast<std::uint16_t>(*playing.key), 0}, kSync}));
  } else if (buttonDown) {
    CHECK(pressed && release.pointer.size() == 2 && release.pointer[0].type == EV_KEY);
    CHECK(release.pointer[0].code == playing.pointer[3].code && release.pointer[0].value == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    PersonToPlaying(data + 1, size - 1);
  } else {
    RecordToPlaying(data + 1, size - 1);
  }
  return 0;
}
