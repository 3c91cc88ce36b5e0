// Window records: where the clicks and keys of a macro went. A recording
// made with "Follow windows" on notes, just before a mouse button press,
// the top-level window the press goes to, and before the first key press
// after the keyboard focus moved, the window that has the focus. A playback
// that follows windows finds that window again and moves the pointer
// records after it by as much as the window has moved.
//
//   window record   message  wm::Window
//                   paramL   the window's identity (WindowIdentity)
//                   paramH   x of its client area's top-left corner on the
//                            desktop, signed
//                   hwnd     y of that corner, signed
//                   time     the time of the event it comes before
//   name records    message  wm::WindowName, right after the window record
//                   paramL, paramH, hwnd: 12 bytes of the text
//                            "PROGRAM\nCLASS" (UTF-8), the last padded with
//                            zero bytes
//                   time     as the window record's
//
// The names are there so that a playback can say which window it waited for
// in vain; the identity alone decides which window is the one. A player that
// does not know these messages passes over them: they are no input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/macro_event.h"

namespace kestrow {

namespace wm {
// In the range Windows leaves to programs for their own messages (WM_APP
// and up): no system sends them as input.
inline constexpr std::uint32_t Window = 0xA000;
inline constexpr std::uint32_t WindowName = 0xA001;
}  // namespace wm

inline constexpr bool IsWindowMessage(std::uint32_t m) { return m == wm::Window || m == wm::WindowName; }

// The longest "PROGRAM\nCLASS" text a window record carries; longer names
// are cut (at a character's start).
inline constexpr std::size_t kMaxWindowNameBytes = 240;
inline constexpr std::size_t kWindowNameBytesPerRecord = 12;

// A window's identity: the 32-bit FNV-1a hash of its program, a zero byte
// and its class. X11: the two strings of WM_CLASS (instance, class).
// Windows: the program's file name in lower case (notepad.exe) and the
// window's class. Never the title, which changes with the document.
std::uint32_t WindowIdentity(std::string_view program, std::string_view className);

struct TWindowRecord {
  std::uint32_t identity = 0;
  std::int32_t x = 0, y = 0;  // the client area's top-left corner on the desktop
  std::string program, className;  // empty when the records carry none
  std::uint32_t time = 0;
};

// The records of one window: the window record and its name records.
std::vector<TEventMsg> WindowRecords(const TWindowRecord& window);

// Reads the window record at events[i] with the name records after it;
// `next` is set to the index after them. events[i] must be a wm::Window
// record.
TWindowRecord ReadWindowRecord(const TEventMsg* events, std::size_t count, std::size_t i, std::size_t& next);

// How a person reads a window: "program "xcalc", class "XCalc"", or the
// identity in hex where the names are missing.
std::string WindowDescription(const TWindowRecord& window);

}  // namespace kestrow
