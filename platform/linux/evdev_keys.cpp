#include "platform/linux/evdev_keys.h"

#include <array>
#include <utility>

#include "base/keys.h"

namespace kestrow::posix {
namespace {

// evdev codes of the keys whose set-1 scan code differs from the evdev code
// or carries the extended (E0) prefix: the codes a PC keyboard's keys take
// in the kernel's translation of set 1, and those a USB keyboard's keys take
// in Windows' (the language keys, F13 to F24, the media and browser keys).
struct Special {
  unsigned evdev;
  ScanCode scan;
};
constexpr Special kSpecial[] = {
    {69, {0x45, true}},    // Num Lock
    {89, {0x73, false}},   // Ro (Japanese, Brazilian /?)
    {90, {0x78, false}},   // Katakana
    {91, {0x77, false}},   // Hiragana
    {92, {0x79, false}},   // Henkan
    {93, {0x70, false}},   // Katakana/Hiragana
    {94, {0x7B, false}},   // Muhenkan
    {95, {0x5C, false}},   // keypad Japanese comma
    {96, {0x1C, true}},    // keypad Enter
    {97, {0x1D, true}},    // right Ctrl
    {98, {0x35, true}},    // keypad /
    {99, {0x37, true}},    // Print Screen
    {100, {0x38, true}},   // right Alt
    {102, {0x47, true}},   // Home
    {103, {0x48, true}},   // Up
    {104, {0x49, true}},   // Page Up
    {105, {0x4B, true}},   // Left
    {106, {0x4D, true}},   // Right
    {107, {0x4F, true}},   // End
    {108, {0x50, true}},   // Down
    {109, {0x51, true}},   // Page Down
    {110, {0x52, true}},   // Insert
    {111, {0x53, true}},   // Delete
    {113, {0x20, true}},   // Mute
    {114, {0x2E, true}},   // Volume Down
    {115, {0x30, true}},   // Volume Up
    {116, {0x5E, true}},   // Power
    {117, {0x59, false}},  // keypad =
    {119, {0x45, false}},  // Pause
    {121, {0x7E, false}},  // keypad comma (Brazilian keypad .)
    {122, {0x72, false}},  // Hangul
    {123, {0x71, false}},  // Hanja
    {124, {0x7D, false}},  // Yen
    {125, {0x5B, true}},   // left Windows
    {126, {0x5C, true}},   // right Windows
    {127, {0x5D, true}},   // Menu
    {128, {0x68, true}},   // browser Stop
    {140, {0x21, true}},   // Calculator
    {142, {0x5F, true}},   // Sleep
    {143, {0x63, true}},   // Wake
    {155, {0x6C, true}},   // Mail
    {156, {0x66, true}},   // browser Favourites
    {157, {0x6B, true}},   // My Computer
    {158, {0x6A, true}},   // browser Back
    {159, {0x69, true}},   // browser Forward
    {163, {0x19, true}},   // next track
    {164, {0x22, true}},   // play/pause
    {165, {0x10, true}},   // previous track
    {166, {0x24, true}},   // stop
    {172, {0x32, true}},   // browser Home
    {173, {0x67, true}},   // browser Refresh
    {183, {0x64, false}},  // F13
    {184, {0x65, false}},  // F14
    {185, {0x66, false}},  // F15
    {186, {0x67, false}},  // F16
    {187, {0x68, false}},  // F17
    {188, {0x69, false}},  // F18
    {189, {0x6A, false}},  // F19
    {190, {0x6B, false}},  // F20
    {191, {0x6C, false}},  // F21
    {192, {0x6D, false}},  // F22
    {193, {0x6E, false}},  // F23
    {194, {0x76, false}},  // F24
    {217, {0x65, true}},   // browser Search
    {226, {0x6D, true}},   // media select
};

// The keys whose evdev code is their scan code: the main block, the
// function keys to F12, the keypad and the key beside left Shift (86).
bool SameAsScanCode(unsigned code) { return (code >= 1 && code <= 0x53 && code != 69) || (code >= 86 && code <= 88); }

// Virtual-key codes by set-1 scan code on a US keyboard (non-extended keys).
using namespace vk;
constexpr std::uint8_t F13 = F1 + 12, F24 = F1 + 23, Kana = 0x15, Hanja = 0x19, Convert = 0x1C, NonConvert = 0x1D,
                       AbntC1 = 0xC1, AbntC2 = 0xC2;
constexpr std::array<std::uint8_t, 0x80> kUsVirtualKeys = {
    0,   Escape, '1',    '2',       '3',    '4',       '5',    '6',     '7',      '8',  '9',      '0',  OemMinus, OemPlus, Back, Tab,  // 0x00
    'Q', 'W',    'E',    'R',       'T',    'Y',       'U',    'I',     'O',      'P',  Oem4,     Oem6, Return,   Control, 'A', 'S',  // 0x10
    'D', 'F',    'G',    'H',       'J',    'K',       'L',    Oem1,    Oem7,     Oem3, Shift,    Oem5, 'Z',      'X',     'C', 'V',  // 0x20
    'B', 'N',    'M',    OemComma,  OemPeriod, Oem2,   Shift,  Multiply, Menu,    Space, Capital, F1,   F1 + 1,   F1 + 2,  F1 + 3, F1 + 4,  // 0x30
    F1 + 5, F1 + 6, F1 + 7, F1 + 8, F10,    Pause,     Scroll, Home,    Up,       Prior, Subtract, Left, Clear,   Right,   Add, End,  // 0x40
    Down, Next,  Insert, Delete,    0,      0,         Oem102, F11,     F12,      0,    0,        0,    0,        0,       0,   0,    // 0x50
    0,   0,      0,      0,         F13,    F13 + 1,   F13 + 2, F13 + 3, F13 + 4, F13 + 5, F13 + 6, F13 + 7, F13 + 8, F13 + 9, F13 + 10, 0,  // 0x60
    Kana, Hanja, Kana,   AbntC1,    0,      0,         F24,    0,       0,        Convert, 0,     NonConvert, 0,  0,       AbntC2, 0,  // 0x70
};

// Extended keys' virtual-key codes.
constexpr std::pair<std::uint8_t, std::uint8_t> kExtendedVirtualKeys[] = {
    {0x1C, Return}, {0x1D, Control}, {0x35, Divide}, {0x37, Snapshot}, {0x38, Menu},  {0x45, NumLock}, {0x46, Cancel},
    {0x47, Home},   {0x48, Up},      {0x49, Prior},  {0x4B, Left},     {0x4D, Right}, {0x4F, End},     {0x50, Down},
    {0x51, Next},   {0x52, Insert},  {0x53, Delete}, {0x5B, LWin},     {0x5C, RWin},  {0x5D, Apps},    {0x5F, 0x5F},
    // The media, browser and launch keys.
    {0x20, 0xAD},   {0x2E, 0xAE},    {0x30, 0xAF},   {0x19, 0xB0},     {0x10, 0xB1},  {0x24, 0xB2},    {0x22, 0xB3},
    {0x6C, 0xB4},   {0x6D, 0xB5},    {0x6B, 0xB6},   {0x21, 0xB7},     {0x6A, 0xA6},  {0x69, 0xA7},    {0x67, 0xA8},
    {0x68, 0xA9},   {0x65, 0xAA},    {0x66, 0xAB},   {0x32, 0xAC},
};

std::optional<ScanCode> PcScanCodeOf(unsigned evdev) {
  for (const Special& s : kSpecial)
    if (s.evdev == evdev) return s.scan;
  if (SameAsScanCode(evdev)) return ScanCode{static_cast<std::uint8_t>(evdev), false};
  return std::nullopt;
}

// The kernel's key codes that are no key of a PC keyboard: every code
// below 256 without a PC scan code, but 84, which names no key (X's
// layouts put ISO_Level3_Shift there, which keeps a virtual key of its own).
bool BeyondPcKeyboard(unsigned evdev) { return evdev >= 1 && evdev < 256 && evdev != 84 && !PcScanCodeOf(evdev); }

}  // namespace

std::optional<ScanCode> ScanCodeOfEvdev(unsigned evdev) {
  if (std::optional<ScanCode> scan = PcScanCodeOf(evdev)) return scan;
  if (BeyondPcKeyboard(evdev))
    return ScanCode{static_cast<std::uint8_t>(kFirstBeyondPcScanCode | (evdev & 0x7F)), evdev >= 0x80};
  return std::nullopt;
}

std::optional<unsigned> EvdevOfScanCode(ScanCode scan) {
  if (scan.code >= kFirstBeyondPcScanCode) {
    const unsigned evdev = (scan.code & 0x7Fu) | (scan.extended ? 0x80u : 0u);
    if (BeyondPcKeyboard(evdev)) return evdev;
    return std::nullopt;
  }
  if (scan.code == 0x46 && scan.extended) return kEvdevPause;  // Ctrl+Break is the Pause key
  for (const Special& s : kSpecial)
    if (s.scan == scan) return s.evdev;
  if (!scan.extended && SameAsScanCode(scan.code)) return scan.code;
  return std::nullopt;
}

std::uint8_t UsVirtualKeyOf(ScanCode scan) {
  if (scan.code >= kFirstBeyondPcScanCode) return EvdevOfScanCode(scan) ? kNoVirtualKey : 0;
  if (scan.extended) {
    for (const auto& [code, key] : kExtendedVirtualKeys)
      if (code == scan.code) return key;
    return 0;
  }
  return scan.code < kUsVirtualKeys.size() ? kUsVirtualKeys[scan.code] : 0;
}

std::uint8_t NumLockVirtualKeyOf(ScanCode scan) {
  // The keypad's digits and point, from 7 8 9 - 4 5 6 + 1 2 3 0 .
  constexpr std::uint8_t kKeypad[] = {0x67, 0x68, 0x69, 0, 0x64, 0x65, 0x66, 0, 0x61, 0x62, 0x63, 0x60, 0x6E};
  if (!scan.extended && scan.code >= 0x47 && scan.code <= 0x53 && kKeypad[scan.code - 0x47] != 0)
    return kKeypad[scan.code - 0x47];
  return UsVirtualKeyOf(scan);
}

}  // namespace kestrow::posix
