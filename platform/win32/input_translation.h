// Windows input and macro records, both ways: what the low-level keyboard
// and mouse hooks report becomes a record; a record becomes the data of one
// SendInput call. Plain computation with the system's structures mirrored
// field for field, so that it builds and is tested on any host; the backend
// copies the real structures into these (their constants are checked
// against the system's headers there).
//
// No operating-system header may be included here.
#pragma once

#include <cstdint>

#include "base/macro_event.h"

namespace kestrow::win32 {

// KBDLLHOOKSTRUCT: the fields the program reads.
struct LowLevelKey {
  std::uint32_t vkCode = 0;
  std::uint32_t scanCode = 0;
  std::uint32_t flags = 0;  // kLlkhfExtended, kLlkhfInjected
};
inline constexpr std::uint32_t kLlkhfExtended = 0x01;
inline constexpr std::uint32_t kLlkhfInjected = 0x10;

// MSLLHOOKSTRUCT: the fields the program reads.
struct LowLevelMouse {
  std::int32_t x = 0, y = 0;     // screen pixels
  std::uint32_t mouseData = 0;   // high word: wheel distance or extra button
};

// One INPUT record for SendInput.
struct InputRecord {
  enum Type : std::uint32_t { Mouse = 0, Keyboard = 1 } type = Mouse;
  struct {
    std::int32_t dx = 0, dy = 0;  // absolute: 0..65535 over the virtual desktop
    std::uint32_t mouseData = 0;
    std::uint32_t dwFlags = 0;
  } mi;
  struct {
    std::uint16_t wVk = 0, wScan = 0;
    std::uint32_t dwFlags = 0;
  } ki;
};

namespace keyeventf {
inline constexpr std::uint32_t ExtendedKey = 0x0001;
inline constexpr std::uint32_t KeyUp = 0x0002;
}  // namespace keyeventf

namespace mouseeventf {
inline constexpr std::uint32_t Move = 0x0001;
inline constexpr std::uint32_t LeftDown = 0x0002;
inline constexpr std::uint32_t LeftUp = 0x0004;
inline constexpr std::uint32_t RightDown = 0x0008;
inline constexpr std::uint32_t RightUp = 0x0010;
inline constexpr std::uint32_t MiddleDown = 0x0020;
inline constexpr std::uint32_t MiddleUp = 0x0040;
inline constexpr std::uint32_t XDown = 0x0080;
inline constexpr std::uint32_t XUp = 0x0100;
inline constexpr std::uint32_t Wheel = 0x0800;
inline constexpr std::uint32_t HWheel = 0x1000;
inline constexpr std::uint32_t VirtualDesk = 0x4000;
inline constexpr std::uint32_t Absolute = 0x8000;
}  // namespace mouseeventf

inline constexpr std::uint32_t kXButton1 = 1, kXButton2 = 2;

// The virtual desktop: all monitors, in screen pixels.
struct VirtualScreen {
  std::int32_t left = 0, top = 0, width = 1, height = 1;
};

// The record of a low-level keyboard event (message: WM_KEYDOWN ...);
// `window` is the foreground window's handle.
TEventMsg KeyboardEvent(std::uint32_t message, const LowLevelKey& key, std::uint32_t time, std::uint32_t window);
// The record of a low-level mouse event; `window` is the window under the
// pointer, kept where the record has no other use for the field.
TEventMsg MouseEvent(std::uint32_t message, const LowLevelMouse& mouse, std::uint32_t time, std::uint32_t window);

// The SendInput record for a macro record; false for a record that is not
// keyboard or mouse input (double clicks and the like included), and for a
// key no PC keyboard has (base/keys.h), which Windows cannot send.
bool ToInput(const TEventMsg& event, const VirtualScreen& screen, InputRecord& input);
// The key code the low-level keyboard hook reports for a key SendInput
// sends: the system names Shift, Ctrl and Alt by their side.
std::uint8_t ReportedKey(const InputRecord& keyInput);
// The key of a low-level keyboard hook's event, with Shift, Ctrl and Alt by
// their side: a system that reports a key sent as Shift, Ctrl or Alt by
// that code (Wine does) names it as ReportedKey does.
std::uint8_t SidedKey(const LowLevelKey& key);

// The SendInput record that lets go of what a key or button down record
// pressed (same key, scan code and extended flag; the button alone,
// without a move); false for other records.
bool ReleaseInput(const TEventMsg& pressed, InputRecord& input);

}  // namespace kestrow::win32
