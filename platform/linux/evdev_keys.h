// Linux input's key codes (evdev) and the macro file's PC scan codes.
//
// A record keeps the Windows virtual-key code and the PC (set 1) scan code
// with its extended flag. evdev codes stand in a fixed relation to PC scan
// codes, so replay goes by scan code and does not depend on the keyboard
// layout. Every input system on Linux names keys by evdev code (X key codes
// are evdev codes + 8).
#pragma once

#include <cstdint>
#include <optional>

namespace kestrow::posix {

struct ScanCode {
  std::uint8_t code = 0;
  bool extended = false;
  friend bool operator==(const ScanCode&, const ScanCode&) = default;
};

// PC scan code of an evdev key code; nothing for codes from 256 on (and 0
// and 84, which name no key). A key no PC keyboard has (KEY_LINEFEED,
// KEY_MACRO, KEY_KPPLUSMINUS, KEY_SCALE, the brightness keys...) gets one
// no PC keyboard sends (base/keys.h): 0x80 + the code's low seven bits,
// extended for the codes from 128 on.
std::optional<ScanCode> ScanCodeOfEvdev(unsigned evdev);
// evdev key code of a PC scan code; nothing when unknown. Ctrl+Break is the
// Pause key.
std::optional<unsigned> EvdevOfScanCode(ScanCode scan);

// The virtual-key code of the key at a scan code's place on a US keyboard;
// 0 when there is none, kNoVirtualKey for a key no PC keyboard has.
std::uint8_t UsVirtualKeyOf(ScanCode scan);
// The same with Num Lock on: the keypad's keys are its digits and point.
std::uint8_t NumLockVirtualKeyOf(ScanCode scan);

inline constexpr unsigned kEvdevPause = 119;

}  // namespace kestrow::posix
