#include "platform/x11/keymap.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace kestrow::x11 {
namespace {

constexpr unsigned kEvdevOffset = 8;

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
constexpr std::array<std::uint8_t, 0x59> kUsVirtualKeys = {
    0,    0x1B, '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  '0',  0xBD, 0xBB, 0x08, 0x09,  // 0x00
    'Q',  'W',  'E',  'R',  'T',  'Y',  'U',  'I',  'O',  'P',  0xDB, 0xDD, 0x0D, 0x11, 'A',  'S',   // 0x10
    'D',  'F',  'G',  'H',  'J',  'K',  'L',  0xBA, 0xDE, 0xC0, 0x10, 0xDC, 'Z',  'X',  'C',  'V',   // 0x20
    'B',  'N',  'M',  0xBC, 0xBE, 0xBF, 0x10, 0x6A, 0x12, 0x20, 0x14, 0x70, 0x71, 0x72, 0x73, 0x74,  // 0x30
    0x75, 0x76, 0x77, 0x78, 0x79, 0x13, 0x91, 0x24, 0x26, 0x21, 0x6D, 0x25, 0x0C, 0x27, 0x6B, 0x23,  // 0x40
    0x28, 0x22, 0x2D, 0x2E, 0,    0,    0xE2, 0x7A, 0x7B,                                              // 0x50
};

// Extended keys' virtual-key codes.
constexpr std::pair<std::uint8_t, std::uint8_t> kExtendedVirtualKeys[] = {
    {0x1C, 0x0D}, {0x1D, 0x11}, {0x35, 0x6F}, {0x37, 0x2C}, {0x38, 0x12}, {0x45, 0x90}, {0x46, 0x03},
    {0x47, 0x24}, {0x48, 0x26}, {0x49, 0x21}, {0x4B, 0x25}, {0x4D, 0x27}, {0x4F, 0x23}, {0x50, 0x28},
    {0x51, 0x22}, {0x52, 0x2D}, {0x53, 0x2E}, {0x5B, 0x5B}, {0x5C, 0x5C}, {0x5D, 0x5D},
};

constexpr std::pair<unsigned long, std::uint8_t> kKeysymVirtualKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09},      {XK_Return, 0x0D},   {XK_Escape, 0x1B},    {XK_space, 0x20},
    {XK_Shift_L, 0x10},   {XK_Shift_R, 0x10},  {XK_Control_L, 0x11}, {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},     {XK_Meta_L, 0x12},   {XK_ISO_Level3_Shift, 0x12}, {XK_Pause, 0x13}, {XK_Break, 0x03},
    {XK_Caps_Lock, 0x14}, {XK_Prior, 0x21},    {XK_Next, 0x22},     {XK_End, 0x23},       {XK_Home, 0x24},
    {XK_Left, 0x25},      {XK_Up, 0x26},       {XK_Right, 0x27},    {XK_Down, 0x28},      {XK_Print, 0x2C},
    {XK_Insert, 0x2D},    {XK_Delete, 0x2E},   {XK_Super_L, 0x5B},  {XK_Super_R, 0x5C},   {XK_Menu, 0x5D},
    {XK_Num_Lock, 0x90},  {XK_Scroll_Lock, 0x91},
};

}  // namespace

std::optional<ScanCode> ScanCodeOfKeycode(unsigned keycode) {
  if (keycode < kEvdevOffset) return std::nullopt;
  const unsigned evdev = keycode - kEvdevOffset;
  for (const Special& s : kSpecial)
    if (s.evdev == evdev) return s.scan;
  if (evdev >= 1 && evdev <= 0x58 && evdev != 84 && evdev != 85) return ScanCode{static_cast<std::uint8_t>(evdev), false};
  return std::nullopt;
}

std::optional<unsigned> KeycodeOfScanCode(ScanCode scan) {
  if (scan.code == 0x46 && scan.extended) return 119 + kEvdevOffset;  // Ctrl+Break is the Pause key
  for (const Special& s : kSpecial)
    if (s.scan == scan) return s.evdev + kEvdevOffset;
  if (!scan.extended && scan.code >= 1 && scan.code <= 0x58 && scan.code != 84 && scan.code != 85)
    return scan.code + kEvdevOffset;
  return std::nullopt;
}

std::uint8_t VirtualKeyOf(unsigned long keysym, std::optional<ScanCode> scan) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint8_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint8_t>(0x70 + (keysym - XK_F1));
  for (const auto& [sym, vk] : kKeysymVirtualKeys)
    if (sym == keysym) return vk;
  if (!scan) return 0;
  if (scan->extended) {
    for (const auto& [code, vk] : kExtendedVirtualKeys)
      if (code == scan->code) return vk;
    return 0;
  }
  return scan->code < kUsVirtualKeys.size() ? kUsVirtualKeys[scan->code] : 0;
}

unsigned long KeysymOfVirtualKey(std::uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
  for (const auto& [sym, v] : kKeysymVirtualKeys)
    if (v == vk) return sym;
  return 0;  // NoSymbol
}

}  // namespace kestrow::x11
