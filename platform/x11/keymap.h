// Keys between X11 and the macro file's Windows-style key records.
//
// X key codes are Linux evdev codes + 8 on every current X server; the
// scan codes come from the evdev table. The virtual-key code follows the
// layout for letters and digits, as it does on Windows.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/evdev_keys.h"

namespace kestrow::x11 {

using posix::ScanCode;

// PC scan code of an X key code; nothing for keys without one.
std::optional<ScanCode> ScanCodeOfKeycode(unsigned keycode);
// X key code of a PC scan code; nothing when unknown.
std::optional<unsigned> KeycodeOfScanCode(ScanCode scan);

// Windows virtual-key code for a key: from its unshifted keysym where that
// names one, else from the key's place on a US keyboard. 0 when neither.
std::uint8_t VirtualKeyOf(unsigned long keysym, std::optional<ScanCode> scan);
// A keysym for a virtual-key code, for records without a usable scan code.
unsigned long KeysymOfVirtualKey(std::uint8_t key);

}  // namespace kestrow::x11
