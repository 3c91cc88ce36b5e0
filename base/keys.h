// The words every part of the program shares for input: the message
// numbers of a macro record and the virtual-key codes of its keys. Macro
// files keep them in the Windows numbering on every platform, so these are
// the one table of them; backends translate their own codes to and from it.
#pragma once

#include <cstdint>

namespace kestrow {

// Message numbers: what a record or a retrieved message is.
namespace wm {
inline constexpr std::uint32_t CancelJournal = 0x004B;  // the system cancelled the journal
inline constexpr std::uint32_t KeyDown = 0x0100;
inline constexpr std::uint32_t KeyUp = 0x0101;
inline constexpr std::uint32_t SysKeyDown = 0x0104;  // with Alt, or F10
inline constexpr std::uint32_t SysKeyUp = 0x0105;
inline constexpr std::uint32_t MouseMove = 0x0200;
inline constexpr std::uint32_t LButtonDown = 0x0201;
inline constexpr std::uint32_t LButtonUp = 0x0202;
inline constexpr std::uint32_t LButtonDblClk = 0x0203;
inline constexpr std::uint32_t RButtonDown = 0x0204;
inline constexpr std::uint32_t RButtonUp = 0x0205;
inline constexpr std::uint32_t MButtonDown = 0x0207;
inline constexpr std::uint32_t MButtonUp = 0x0208;
inline constexpr std::uint32_t MouseWheel = 0x020A;   // hwnd field: signed distance, 120 a notch
inline constexpr std::uint32_t XButtonDown = 0x020B;  // hwnd field: 1 or 2, the extra button
inline constexpr std::uint32_t XButtonUp = 0x020C;
inline constexpr std::uint32_t MouseHWheel = 0x020E;
inline constexpr std::uint32_t MouseFirst = MouseMove;
inline constexpr std::uint32_t MouseLast = MouseHWheel;
}  // namespace wm

inline constexpr bool IsKeyMessage(std::uint32_t m) {
  return m == wm::KeyDown || m == wm::KeyUp || m == wm::SysKeyDown || m == wm::SysKeyUp;
}
inline constexpr bool IsKeyDownMessage(std::uint32_t m) { return m == wm::KeyDown || m == wm::SysKeyDown; }
inline constexpr bool IsMouseMessage(std::uint32_t m) { return m >= wm::MouseFirst && m <= wm::MouseLast; }

// The mouse button a record of `message` presses or releases: 1 left,
// 2 middle, 3 right, 4 and 5 the first and second extra button (`extra`, the
// record's hwnd field: 1 or 2); 0 for other records. `down` tells which.
inline constexpr int MouseButtonOf(std::uint32_t message, std::uint32_t extra, bool& down) {
  down = true;
  switch (message) {
    case wm::LButtonUp: down = false; [[fallthrough]];
    case wm::LButtonDown: return 1;
    case wm::MButtonUp: down = false; [[fallthrough]];
    case wm::MButtonDown: return 2;
    case wm::RButtonUp: down = false; [[fallthrough]];
    case wm::RButtonDown: return 3;
    case wm::XButtonUp: down = false; [[fallthrough]];
    case wm::XButtonDown: return extra == 2 ? 5 : 4;
    default: return 0;
  }
}

// In a key record: paramL holds the virtual key in bits 0-7 and the scan
// code in bits 8-15; paramH holds the repeat count and, in bit 15, the
// extended-key flag.
inline constexpr std::uint32_t kExtendedKeyFlag = 0x8000;
inline constexpr std::uint8_t VirtualKeyOfRecord(std::uint32_t paramL) { return static_cast<std::uint8_t>(paramL & 0xFF); }
inline constexpr std::uint8_t ScanCodeOfRecord(std::uint32_t paramL) {
  return static_cast<std::uint8_t>((paramL >> 8) & 0xFF);
}

// A key no PC keyboard has (the kernel's Linefeed, Macro, keypad plus-minus
// and Scale keys, the brightness keys and other vendors' keys) is kept by a
// scan code no PC keyboard sends, from 0x80 on (set 1's make codes have
// seven bits; the eighth marks a release), with no virtual key (0xFF, what
// Windows' keyboard layouts give a key without one). The kernel's table
// (platform/linux/evdev_keys.h) gives each such key its code; Windows has
// none of them and passes them over. A key with a virtual key is no such
// key, whatever its scan code.
inline constexpr std::uint8_t kNoVirtualKey = 0xFF;
inline constexpr std::uint8_t kFirstBeyondPcScanCode = 0x80;
inline constexpr bool IsBeyondPcKeyboard(std::uint32_t paramL) {
  return VirtualKeyOfRecord(paramL) == kNoVirtualKey && ScanCodeOfRecord(paramL) >= kFirstBeyondPcScanCode;
}

// Virtual-key codes.
namespace vk {
inline constexpr std::uint8_t Cancel = 0x03;  // Ctrl+Break
inline constexpr std::uint8_t Back = 0x08;
inline constexpr std::uint8_t Tab = 0x09;
inline constexpr std::uint8_t Clear = 0x0C;
inline constexpr std::uint8_t Return = 0x0D;
inline constexpr std::uint8_t Shift = 0x10;
inline constexpr std::uint8_t Control = 0x11;
inline constexpr std::uint8_t Menu = 0x12;  // Alt
inline constexpr std::uint8_t Pause = 0x13;
inline constexpr std::uint8_t Capital = 0x14;
inline constexpr std::uint8_t Escape = 0x1B;
inline constexpr std::uint8_t Space = 0x20;
inline constexpr std::uint8_t Prior = 0x21;  // Page Up
inline constexpr std::uint8_t Next = 0x22;   // Page Down
inline constexpr std::uint8_t End = 0x23;
inline constexpr std::uint8_t Home = 0x24;
inline constexpr std::uint8_t Left = 0x25;
inline constexpr std::uint8_t Up = 0x26;
inline constexpr std::uint8_t Right = 0x27;
inline constexpr std::uint8_t Down = 0x28;
inline constexpr std::uint8_t Snapshot = 0x2C;  // Print Screen
inline constexpr std::uint8_t Insert = 0x2D;
inline constexpr std::uint8_t Delete = 0x2E;
inline constexpr std::uint8_t LWin = 0x5B;
inline constexpr std::uint8_t RWin = 0x5C;
inline constexpr std::uint8_t Apps = 0x5D;
inline constexpr std::uint8_t Multiply = 0x6A;
inline constexpr std::uint8_t Add = 0x6B;
inline constexpr std::uint8_t Subtract = 0x6D;
inline constexpr std::uint8_t Divide = 0x6F;
inline constexpr std::uint8_t F1 = 0x70;  // F1..F24 follow
inline constexpr std::uint8_t F10 = 0x79;
inline constexpr std::uint8_t F11 = 0x7A;
inline constexpr std::uint8_t F12 = 0x7B;
inline constexpr std::uint8_t NumLock = 0x90;
inline constexpr std::uint8_t Scroll = 0x91;
inline constexpr std::uint8_t LShift = 0xA0;
inline constexpr std::uint8_t RShift = 0xA1;
inline constexpr std::uint8_t LControl = 0xA2;
inline constexpr std::uint8_t RControl = 0xA3;
inline constexpr std::uint8_t LMenu = 0xA4;
inline constexpr std::uint8_t RMenu = 0xA5;
inline constexpr std::uint8_t Oem1 = 0xBA;       // ;:
inline constexpr std::uint8_t OemPlus = 0xBB;    // =+
inline constexpr std::uint8_t OemComma = 0xBC;   // ,<
inline constexpr std::uint8_t OemMinus = 0xBD;   // -_
inline constexpr std::uint8_t OemPeriod = 0xBE;  // .>
inline constexpr std::uint8_t Oem2 = 0xBF;       // /?
inline constexpr std::uint8_t Oem3 = 0xC0;       // `~
inline constexpr std::uint8_t Oem4 = 0xDB;       // [{
inline constexpr std::uint8_t Oem5 = 0xDC;       // \|
inline constexpr std::uint8_t Oem6 = 0xDD;       // ]}
inline constexpr std::uint8_t Oem7 = 0xDE;       // '"
inline constexpr std::uint8_t Oem102 = 0xE2;     // the extra key beside left Shift
}  // namespace vk

inline constexpr bool IsControlKey(std::uint8_t key) {
  return key == vk::Control || key == vk::LControl || key == vk::RControl;
}

}  // namespace kestrow
