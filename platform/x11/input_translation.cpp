/*
 * Translates between X11 input events and the Windows-style records of the program. For recording,
 * ParseWireEvent unpacks an event's bytes and RecordOf makes a record of it. For playback,
 * InjectionOf turns a record into a list of XTest actions, and ReleaseOf gives the action that
 * lets a pressed key or button go. Both find their key or button through the same helpers. No
 * state is kept here: the caller holds the wheel remainders between calls and passes in the keysym
 * lookups.
 */
#include "platform/x11/input_translation.h"

#include <X11/X.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/keys.h"
#include "platform/x11/keymap.h"

namespace kestrow::x11 {
namespace {

constexpr unsigned kPauseKeycode = 119 + 8;  // X key code: evdev code + 8

// Copied with memcpy, so p needs no alignment; the bytes are taken in this machine's order.
std::uint16_t Card16(const unsigned char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
std::uint32_t Card32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The X button a mouse record presses or releases; 0 for none. The extra
// buttons are X's 8 and 9 (4 to 7 are the wheels).
unsigned ButtonOf(const TEventMsg& event, bool& down) {
  const int button = MouseButtonOf(event.message, event.hwnd, down);
  // Buttons 4 and 5 become 8 and 9, while 1 to 3 and the 0 for none pass unchanged.
  return static_cast<unsigned>(button >= 4 ? button + 4 : button);
}

// Replay goes by scan code; a record without a usable one by its virtual key.
std::optional<unsigned> KeycodeOf(const TEventMsg& event, const KeycodeOfKeysym& keycodeOf) {
  const ScanCode scan{ScanCodeOfRecord(event.paramL), (event.paramH & kExtendedKeyFlag) != 0};
  if (std::optional<unsigned> keycode = KeycodeOfScanCode(scan)) return keycode;
  const std::uint8_t key = VirtualKeyOfRecord(event.paramL);
  if (key == 0) return std::nullopt;
  const unsigned k = keycodeOf(KeysymOfVirtualKey(key));
  if (k == 0) return std::nullopt;  // a key this display does not have
  return k;
}

}  // namespace

std::optional<DeviceEvent> ParseWireEvent(const unsigned char* x, std::size_t size) {
  if (size < 32) return std::nullopt;
  DeviceEvent event;
  // The top bit only marks an event that another client sent, so it is masked off to leave the
  // type.
  event.type = x[0] & 0x7F;
  event.detail = x[1];
  event.time = Card32(x + 4);
  event.window = Card32(x + 12);
  // Read as signed, so that 0xFFFF is -1 and not 65535.
  event.rootX = static_cast<std::int16_t>(Card16(x + 20));
  event.rootY = static_cast<std::int16_t>(Card16(x + 22));
  event.state = Card16(x + 28);
  return event;
}

bool RecordOf(const DeviceEvent& e, const KeysymOfKeycode& keysymOf, TEventMsg& event) {
  // Starts with the pointer's place in paramL and paramH, which motion and buttons keep. Keys
  // overwrite both, and the wheel and extra buttons overwrite the window. The record is changed
  // even when the result is false.
  event = TEventMsg{0, static_cast<std::uint32_t>(e.rootX), static_cast<std::uint32_t>(e.rootY), e.time, e.window};
  switch (e.type) {
    case KeyPress:
    case KeyRelease: {
      const bool ctrl = (e.state & ControlMask) != 0, alt = (e.state & Mod1Mask) != 0;
      std::optional<ScanCode> scan = ScanCodeOfKeycode(e.detail);
      std::uint8_t key = VirtualKeyOf(keysymOf(e.detail), scan);
      if (e.detail == kPauseKeycode && ctrl) {  // Ctrl+Pause is Break
        key = vk::Cancel;
        scan = ScanCode{0x46, true};
      }
      // Either a virtual key or a scan code is enough; a key with neither could not be replayed.
      if (key == 0 && !scan) return false;
      // X reports the modifiers as they were before the event, so pressing Alt itself shows no
      // Mod1Mask and is tested by its key. Alt+Tab is a system key, Ctrl+Alt+Tab is not, and F10
      // is one in either case.
      const bool sys = (!ctrl && (alt || key == vk::Menu)) || key == vk::F10;
      event.message = e.type == KeyPress ? (sys ? wm::SysKeyDown : wm::KeyDown) : (sys ? wm::SysKeyUp : wm::KeyUp);
      // The virtual key fills the low byte and the scan code the next: 0x41 with 0x1E gives
      // 0x1E41.
      event.paramL = key | (scan ? static_cast<std::uint32_t>(scan->code) << 8 : 0u);
      event.paramH = 1u | (scan && scan->extended ? kExtendedKeyFlag : 0u);
      return true;
    }
    case ButtonPress:
    case ButtonRelease: {
      const bool down = e.type == ButtonPress;
      switch (e.detail) {
        case 1: event.message = down ? wm::LButtonDown : wm::LButtonUp; return true;
        case 2: event.message = down ? wm::MButtonDown : wm::MButtonUp; return true;
        case 3: event.message = down ? wm::RButtonDown : wm::RButtonUp; return true;
        case 4:
        case 5:
        case 6:
        case 7:
          if (!down) return false;  // a wheel notch is one record
          event.message = e.detail <= 5 ? wm::MouseWheel : wm::MouseHWheel;
          // Wheel up and right count as 120, down and left as -120. The negative value survives
          // the unsigned field because InjectionOf casts it back to signed.
          event.hwnd = static_cast<std::uint32_t>((e.detail == 4 || e.detail == 7) ? 120 : -120);
          return true;
        case 8:
        case 9:
          event.message = down ? wm::XButtonDown : wm::XButtonUp;
          // X's buttons 8 and 9 are recorded as 1 and 2.
          event.hwnd = e.detail - 7;
          return true;
        default:
          return false;
      }
    }
    case MotionNotify:
      event.message = wm::MouseMove;
      return true;
    default:
      return false;
  }
}

// False means the record has nothing to inject, and out then holds no actions. The wheel
// remainders in wheel must be kept from one call to the next.
bool InjectionOf(const TEventMsg& event, const KeycodeOfKeysym& keycodeOf, Injection& out, WheelSteps& wheel) {
  out = Injection{};
  using Kind = XTestAction::Kind;
  if (IsKeyMessage(event.message)) {
    out.keycode = KeycodeOf(event, keycodeOf);
    if (!out.keycode) return false;
    out.actions.push_back({Kind::Key, *out.keycode, IsKeyDownMessage(event.message)});
    return true;
  }
  if (!IsMouseMessage(event.message)) return false;  // not input: passed over
  const auto x = static_cast<std::int32_t>(event.paramL), y = static_cast<std::int32_t>(event.paramH);
  const auto extra = static_cast<std::int32_t>(event.hwnd);
  bool down = true;
  unsigned button = ButtonOf(event, down);
  bool click = false;
  int notches = 0;
  if (event.message == wm::MouseWheel || event.message == wm::MouseHWheel) {
    // Fine steps add up; a notch goes for every 120 in all.
    std::int64_t& turned = event.message == wm::MouseWheel ? wheel.vertical : wheel.horizontal;
    // Three steps of 50 make 150: one notch goes out and 30 stay for the next record. Division
    // rounds towards zero, so -150 gives one notch the other way and leaves -30.
    turned += extra;
    const std::int64_t whole = turned / 120;
    turned -= whole * 120;
    // The reverse of RecordOf's wheel buttons. With less than a whole notch a button is still
    // chosen, but the count is 0 and only the motion goes out.
    button = event.message == wm::MouseWheel ? (whole >= 0 ? 4 : 5) : (whole >= 0 ? 7 : 6);
    // A damaged record must not turn into millions of clicks.
    notches = static_cast<int>(std::min<std::int64_t>(std::llabs(whole), kMaxWheelNotches));
    click = true;
  } else if (button == 0 && event.message != wm::MouseMove) {
    return false;  // double clicks and the like are not input
  }
  // The pointer moves first, so that the button or wheel acts at the recorded place.
  out.actions.push_back({Kind::Motion, 0, false, x, y});
  if (click) {
    for (int i = 0; i < notches; ++i) {
      out.actions.push_back({Kind::Button, button, true});
      out.actions.push_back({Kind::Button, button, false});
    }
  } else if (button != 0) {
    out.actions.push_back({Kind::Button, button, down});
  }
  return true;
}

// Adds no motion, so a button is let go wherever the pointer is. Returns false when there is no
// key or button to release.
bool ReleaseOf(const TEventMsg& pressed, const KeycodeOfKeysym& keycodeOf, Injection& out) {
  out = Injection{};
  bool down = false;
  if (IsKeyMessage(pressed.message)) {
    out.keycode = KeycodeOf(pressed, keycodeOf);
    if (out.keycode) out.actions.push_back({XTestAction::Kind::Key, *out.keycode, false});
  } else if (const unsigned button = ButtonOf(pressed, down)) {
    out.actions.push_back({XTestAction::Kind::Button, button, false});
  }
  return !out.actions.empty();
}

}  // namespace kestrow::x11
