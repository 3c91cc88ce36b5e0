#include "platform/linux/evdev_keys.h"

#include <array>
#include <utility>

#include "base/keys.h"

namespace kestrow::posix {
namespace {

// evdev codes of the keys whose set-1 scan code differs from the evdev code
// or carries the extended (E0) prefix.
struct Special {
  unsigned evdev;
  ScanCode scan;
};
constexpr Special kSpecial[] = {
    {69, {0x45, true}},   // Num Lock
    {96, {0x1C, true}},   // keypad Enter
    {97, {0x1D, true}},   // right Ctrl
    {98, {0x35, true}},   // keypad /
    {99, {0x37, true}},   // Print Screen
    {100, {0x38, true}},  // right Alt
    {102, {0x47, true}},  // Home
    {103, {0x48, true}},  // Up
    {104, {0x49, true}},  // Page Up
    {105, {0x4B, true}},  // Left
    {106, {0x4D, true}},  // Right
    {107, {0x4F, true}},  // End
    {108, {0x50, true}},  // Down
    {109, {0x51, true}},  // Page Down
    {110, {0x52, true}},  // Insert
    {111, {0x53, true}},  // Delete
    {119, {0x45, false}},  // Pause
    {125, {0x5B, true}},  // left Windows
    {126, {0x5C, true}},  // right Windows
    {127, {0x5D, true}},  // Menu
};

// Virtual-key codes by set-1 scan code on a US keyboard (non-extended keys).
using namespace vk;
constexpr std::array<std::uint8_t, 0x59> kUsVirtualKeys = {
    0,   Escape, '1',    '2',       '3',    '4',       '5',    '6',     '7',      '8',  '9',      '0',  OemMinus, OemPlus, Back, Tab,  // 0x00
    'Q', 'W',    'E',    'R',       'T',    'Y',       'U',    'I',     'O',      'P',  Oem4,     Oem6, Return,   Control, 'A', 'S',  // 0x10
    'D', 'F',    'G',    'H',       'J',    'K',       'L',    Oem1,    Oem7,     Oem3, Shift,    Oem5, 'Z',      'X',     'C', 'V',  // 0x20
    'B', 'N',    'M',    OemComma,  OemPeriod, Oem2,   Shift,  Multiply, Menu,    Space, Capital, F1,   F1 + 1,   F1 + 2,  F1 + 3, F1 + 4,  // 0x30
    F1 + 5, F1 + 6, F1 + 7, F1 + 8, F10,    Pause,     Scroll, Home,    Up,       Prior, Subtract, Left, Clear,   Right,   Add, End,  // 0x40
    Down, Next,  Insert, Delete,    0,      0,         Oem102, F11,     F12,                                                          // 0x50
};

// Extended keys' virtual-key codes.
constexpr std::pair<std::uint8_t, std::uint8_t> kExtendedVirtualKeys[] = {
    {0x1C, Return}, {0x1D, Control}, {0x35, Divide}, {0x37, Snapshot}, {0x38, Menu},  {0x45, NumLock}, {0x46, Cancel},
    {0x47, Home},   {0x48, Up},      {0x49, Prior},  {0x4B, Left},     {0x4D, Right}, {0x4F, End},     {0x50, Down},
    {0x51, Next},   {0x52, Insert},  {0x53, Delete}, {0x5B, LWin},     {0x5C, RWin},  {0x5D, Apps},
};

}  // namespace

std::optional<ScanCode> ScanCodeOfEvdev(unsigned evdev) {
  for (const Special& s : kSpecial)
    if (s.evdev == evdev) return s.scan;
  if (evdev >= 1 && evdev <= 0x58 && evdev != 84 && evdev != 85) return ScanCode{static_cast<std::uint8_t>(evdev), false};
  return std::nullopt;
}

std::optional<unsigned> EvdevOfScanCode(ScanCode scan) {
  if (scan.code == 0x46 && scan.extended) return kEvdevPause;  // Ctrl+Break is the Pause key
  for (const Special& s : kSpecial)
    if (s.scan == scan) return s.evdev;
  if (!scan.extended && scan.code >= 1 && scan.code <= 0x58 && scan.code != 84 && scan.code != 85) return scan.code;
  return std::nullopt;
}

std::uint8_t UsVirtualKeyOf(ScanCode scan) {
  if (scan.extended) {
    for (const auto& [code, key] : kExtendedVirtualKeys)
      if (code == scan.code) return key;
    return 0;
  }
  return scan.code < kUsVirtualKeys.size() ? kUsVirtualKeys[scan.code] : 0;
}

}  // namespace kestrow::posix
