#include "platform/x11/keymap.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

#include "base/keys.h"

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

constexpr std::pair<unsigned long, std::uint8_t> kKeysymVirtualKeys[] = {
    {XK_BackSpace, Back},    {XK_Tab, Tab},         {XK_Return, Return},      {XK_Escape, Escape},
    {XK_space, Space},       {XK_Shift_L, Shift},   {XK_Shift_R, Shift},      {XK_Control_L, Control},
    {XK_Control_R, Control}, {XK_Alt_L, Menu},      {XK_Alt_R, Menu},         {XK_Meta_L, Menu},
    {XK_ISO_Level3_Shift, Menu}, {XK_Pause, Pause}, {XK_Break, Cancel},       {XK_Caps_Lock, Capital},
    {XK_Prior, Prior},       {XK_Next, Next},       {XK_End, End},            {XK_Home, Home},
    {XK_Left, Left},         {XK_Up, Up},           {XK_Right, Right},        {XK_Down, Down},
    {XK_Print, Snapshot},    {XK_Insert, Insert},   {XK_Delete, Delete},      {XK_Super_L, LWin},
    {XK_Super_R, RWin},      {XK_Menu, Apps},       {XK_Num_Lock, NumLock},   {XK_Scroll_Lock, Scroll},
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
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint8_t>(vk::F1 + (keysym - XK_F1));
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

unsigned long KeysymOfVirtualKey(std::uint8_t key) {
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= '0' && key <= '9') return key;
  if (key >= vk::F1 && key <= vk::F1 + 23) return XK_F1 + (key - vk::F1);
  for (const auto& [sym, v] : kKeysymVirtualKeys)
    if (v == key) return sym;
  return 0;  // NoSymbol
}

}  // namespace kestrow::x11
