// X's device events and XTEST requests against macro records, with no
// display: the keysym lookups are a US keyboard's.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/keys.h"
#include "platform/x11/input_translation.h"

namespace kestrow::x11 {
namespace {

// A US keyboard's unshifted keysyms for the key codes the cases use.
unsigned long UsKeysym(unsigned keycode) {
  // These are X key codes, which are the kernel's codes plus 8: the A key is 30 to the kernel and
  // 38 here. A code outside the table gives 0, "no keysym", and the cases with such codes rely on
  // that.
  switch (keycode) {
    case 38: return XK_a;
    case 37: return XK_Control_L;
    case 105: return XK_Control_R;
    case 64: return XK_Alt_L;
    case 127: return XK_Pause;
    case 76: return XK_F10;
    case 92: return XK_ISO_Level3_Shift;  // a key with no PC scan code
    case 108: return XK_Alt_R;
    default: return 0;
  }
}
// Finds no key code for any keysym. The wheel tests pass it because their records turn into button
// clicks, which need no key lookup.
unsigned NoKeycode(unsigned long) { return 0; }

// Each row gives an event as type, key code or button, time, window, x, y and modifier state, and
// the record it must become. The record's last field depends on its kind: the window for keys and
// moves, the button's number for the extra buttons (X's 9 is 2), the distance for the wheel (120 a
// notch, negative for down).
TEST(X11InputTranslation, DeviceEventsBecomeRecords) {
  using E = DeviceEvent;
  // An extended key differs from a plain one only by this flag. Right Ctrl has left Ctrl's scan
  // code, 0x1D, so without the flag the two could not be told apart.
  const std::uint32_t kExt = 1u | kExtendedKeyFlag;
  const struct {
    const char* what;
    DeviceEvent event;
    bool made;
    TEventMsg record;
  } cases[] = {
      {"a key with its scan code", E{KeyPress, 38, 500, 7, 10, 20, 0}, true, {wm::KeyDown, 'A' | 0x1E << 8, 1, 500, 7}},
      {"right Ctrl is extended", E{KeyRelease, 105, 1, 7, 0, 0, 0}, true, {wm::KeyUp, vk::Control | 0x1D << 8, kExt, 1, 7}},
      {"Alt makes system keys", E{KeyPress, 38, 1, 7, 0, 0, Mod1Mask}, true, {wm::SysKeyDown, 'A' | 0x1E << 8, 1, 1, 7}},
      {"F10 is a system key", E{KeyPress, 76, 1, 7, 0, 0, 0}, true, {wm::SysKeyDown, vk::F10 | 0x44 << 8, 1, 1, 7}},
      {"Ctrl+Pause is Break", E{KeyPress, 127, 1, 7, 0, 0, ControlMask}, true,
       {wm::KeyDown, vk::Cancel | 0x46 << 8, kExt, 1, 7}},
      {"a key of no known kind", E{KeyPress, 3, 1, 7, 0, 0, 0}, false, {}},
      {"the extra buttons", E{ButtonPress, 9, 1, 7, -5, 6, 0}, true,
       {wm::XButtonDown, static_cast<std::uint32_t>(-5), 6, 1, 2}},
      {"a wheel notch down", E{ButtonPress, 5, 1, 7, 1, 2, 0}, true,
       {wm::MouseWheel, 1, 2, 1, static_cast<std::uint32_t>(-120)}},
      {"a horizontal notch", E{ButtonPress, 7, 1, 7, 1, 2, 0}, true, {wm::MouseHWheel, 1, 2, 1, 120}},
      {"a wheel's release makes no record", E{ButtonRelease, 4, 1, 7, 1, 2, 0}, false, {}},
      {"an unknown button", E{ButtonPress, 12, 1, 7, 1, 2, 0}, false, {}},
      {"a move", E{MotionNotify, 0, 9, 7, 640, 480, 0}, true, {wm::MouseMove, 640, 480, 9, 7}},
      {"not a device event", E{Expose, 0, 1, 7, 0, 0, 0}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TEventMsg record{};
    ASSERT_EQ(RecordOf(c.event, UsKeysym, record), c.made);
    // The record is compared only where one is expected. For a refused event its content is left
    // open.
    if (c.made) {
      EXPECT_EQ(record, c.record);
    }
  }
}

// Fills a 32-byte core event by hand: type at byte 0, detail at 1, time at 4, event window at 12,
// root position at 20 and 22, state at 28. The values are copied in this machine's own byte order,
// so the parser has to read them the same way.
TEST(X11InputTranslation, TheWireEventIsReadAsTheServerSendsIt) {
  unsigned char wire[32] = {};
  wire[0] = ButtonPress | 0x80;  // sent by another client
  wire[1] = 8;
  const std::uint32_t time = 123456, window = 0x400007;
  const std::int16_t x = -3, y = 700;
  const std::uint16_t state = ControlMask;
  std::memcpy(wire + 4, &time, 4);
  std::memcpy(wire + 12, &window, 4);
  std::memcpy(wire + 20, &x, 2);
  std::memcpy(wire + 22, &y, 2);
  std::memcpy(wire + 28, &state, 2);
  const auto event = ParseWireEvent(wire, sizeof wire);
  ASSERT_TRUE(event);
  // The top bit set above must be gone, or the type would match no event constant.
  EXPECT_EQ(event->type, ButtonPress);
  EXPECT_EQ(event->detail, 8u);
  EXPECT_EQ(event->time, time);
  EXPECT_EQ(event->window, window);
  EXPECT_EQ(event->rootX, -3);
  EXPECT_EQ(event->rootY, 700);
  EXPECT_EQ(event->state, unsigned{ControlMask});
  // One byte short of a whole event is refused.
  EXPECT_FALSE(ParseWireEvent(wire, 31));
}

// Each record is checked twice: for what plays it, and for what lets go of the key or button it
// names. The scan code leads to the key code by way of the kernel's code plus 8: 0x1E is 30, so
// key 38. Extended 0xF8 stands for 248, and 256 is past 255, the last key code X has, so nothing
// is played.
TEST(X11InputTranslation, RecordsBecomeXTestRequestsAndReleasesLetGoOfTheSameKeyOrButton) {
  using K = XTestAction::Kind;
  // Only A exists on this keyboard, so the record for B, which has no scan code either, finds no
  // key.
  const auto keysymToA = [](unsigned long keysym) { return keysym == XK_a ? 38u : 0u; };
  const struct {
    const char* what;
    TEventMsg record;
    bool input;
    std::vector<XTestAction> actions, release;
  } cases[] = {
      {"a key goes by scan code, whatever the virtual key", {wm::KeyDown, 'Q' | 0x1E << 8, 1, 0, 0}, true,
       {{K::Key, 38, true}}, {{K::Key, 38, false}}},
      {"right Ctrl by its extended flag", {wm::KeyDown, vk::Control | 0x1D << 8, 1u | kExtendedKeyFlag, 0, 0}, true,
       {{K::Key, 105, true}}, {{K::Key, 105, false}}},
      {"no scan code: the virtual key's keysym", {wm::KeyUp, 'A', 1, 0, 0}, true, {{K::Key, 38, false}},
       {{K::Key, 38, false}}},
      {"a key this display does not have", {wm::KeyDown, 'B', 1, 0, 0}, false, {}, {}},
      {"a key no PC keyboard has: by its kernel code, KEY_MACRO", {wm::KeyDown, kNoVirtualKey | 0xF0 << 8, 1, 0, 0},
       true, {{K::Key, 112 + 8, true}}, {{K::Key, 112 + 8, false}}},
      {"... past X's key codes (KEY_MICMUTE, 248)", {wm::KeyDown, kNoVirtualKey | 0xF8 << 8, 1u | kExtendedKeyFlag, 0, 0},
       false, {}, {}},
      {"a click moves first", {wm::RButtonDown, 5, 6, 0, 0}, true, {{K::Motion, 0, false, 5, 6}, {K::Button, 3, true}},
       {{K::Button, 3, false}}},
      {"X button 1 is X's 8", {wm::XButtonUp, 5, 6, 0, 1}, true, {{K::Motion, 0, false, 5, 6}, {K::Button, 8, false}},
       {{K::Button, 8, false}}},
      {"two notches back", {wm::MouseWheel, 1, 1, 0, static_cast<std::uint32_t>(-240)}, true,
       {{K::Motion, 0, false, 1, 1}, {K::Button, 5, true}, {K::Button, 5, false}, {K::Button, 5, true},
        {K::Button, 5, false}},
       {}},
      {"a double click is no input", {wm::LButtonDblClk, 1, 1, 0, 0}, false, {}, {}},
      {"nor is a stray message", {0x1234, 1, 1, 0, 0}, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh WheelSteps for each case, so that no part of a notch carries over from the case
    // before.
    Injection injection;
    WheelSteps wheel;
    ASSERT_EQ(InjectionOf(c.record, keysymToA, injection, wheel), c.input);
    EXPECT_EQ(injection.actions, c.actions);
    Injection release;
    // An empty release list in the table also means that ReleaseOf must return false, as for the
    // wheel, whose clicks already contain their own releases.
    EXPECT_EQ(ReleaseOf(c.record, keysymToA, release), !c.release.empty());
    EXPECT_EQ(release.actions, c.release);
  }
}

// Recorded and played back, a key stays the key it was: also one with no
// PC scan code, which is played by its virtual key alone, and the kernel's
// keys no PC keyboard has (Linefeed, Macro, keypad plus-minus, Scale), by
// the scan codes they are kept by.
TEST(X11InputTranslation, AKeyWithoutAScanCodeComesBackAsItself) {
  // The inverse of UsKeysym, searched from 8, X's lowest key code. Without the test for 0, an
  // unknown keysym would match the first key code the table lacks.
  const auto keycodeOf = [](unsigned long keysym) -> unsigned {
    for (unsigned keycode = 8; keycode < 256; ++keycode)
      if (UsKeysym(keycode) == keysym && keysym != 0) return keycode;
    return 0;
  };
  // The sums are the kernel's codes plus 8. UsKeysym knows none of them, so they can come back
  // only by scan code, while 92 can come back only by its keysym.
  for (const unsigned keycode : {92u, 64u, 108u, 105u, 38u, 101u + 8, 112u + 8, 118u + 8, 120u + 8}) {
    SCOPED_TRACE(keycode);
    TEventMsg record{};
    ASSERT_TRUE(RecordOf(DeviceEvent{KeyPress, keycode, 1, 7, 0, 0, 0}, UsKeysym, record));
    Injection injection;
    WheelSteps wheel;
    ASSERT_TRUE(InjectionOf(record, keycodeOf, injection, wheel));
    EXPECT_EQ(injection.actions, (std::vector<XTestAction>{{XTestAction::Kind::Key, keycode, true}}));
  }
}

TEST(X11InputTranslation, FineWheelStepsAddUpToANotchForEvery120) {
  const struct {
    const char* what;
    std::vector<std::int32_t> steps;  // wheel records' distances, in order
    int up, down;                     // the clicks of X's buttons 4 and 5
  } cases[] = {
      {"eight steps of +30 are two notches", {30, 30, 30, 30, 30, 30, 30, 30}, 2, 0},
      {"whole notches as before", {120, -240}, 1, 2},
      {"back and forth turns nothing", {60, -60, 60, -60}, 0, 0},
      {"what is left carries on", {90, 90, 90, 90}, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One WheelSteps serves all steps of a case, since it carries what is left of a notch from
    // record to record: four steps of 90 make 360, which is three notches.
    WheelSteps wheel;
    int up = 0, down = 0;
    for (const std::int32_t step : c.steps) {
      Injection injection;
      // A step too small to click still counts as input, so the call must return true even when no
      // button is pressed.
      ASSERT_TRUE(InjectionOf(TEventMsg{wm::MouseWheel, 1, 1, 0, static_cast<std::uint32_t>(step)}, NoKeycode, injection, wheel));
      for (const XTestAction& a : injection.actions) {
        // Only presses are counted, as each click also has a release. The pointer's move is
        // skipped by its kind.
        if (a.kind == XTestAction::Kind::Button && a.press) (a.code == 4 ? up : down) += 1;
      }
    }
    EXPECT_EQ(up, c.up);
    EXPECT_EQ(down, c.down);
  }
}

// 0x80000000 read as a signed distance is -2147483648, which would be over 17 million notches. The
// limit keeps one bad record from flooding the server.
TEST(X11InputTranslation, ADamagedWheelRecordClicksAtMostAHundredTimes) {
  Injection injection;
  WheelSteps wheel;
  ASSERT_TRUE(InjectionOf(TEventMsg{wm::MouseHWheel, 0, 0, 0, 0x80000000u}, NoKeycode, injection, wheel));
  // One move of the pointer, then a press and a release for each notch.
  EXPECT_EQ(injection.actions.size(), 1u + 2u * kMaxWheelNotches);
  // Action 0 is the move, so the first click is at 1. A negative horizontal distance goes to
  // button 6, as a positive one belongs to 7.
  EXPECT_EQ(injection.actions[1], (XTestAction{XTestAction::Kind::Button, 6, true}));
}

}  // namespace
}  // namespace kestrow::x11
