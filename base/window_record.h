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
//   shape record    message  wm::WindowShape, right after the window record
//                            (recordings since it came; older ones have none)
//                   paramL   kind: bit 0 set for a dialog of another window
//                            (X11: WM_TRANSIENT_FOR or a dialog's
//                            _NET_WM_WINDOW_TYPE; Windows: an owner window or
//                            a dialog's frame)
//                   paramH   the client area's width
//                   hwnd     its height
//                   time     as the window record's
//   name records    message  wm::WindowName, after those
//                   paramL, paramH, hwnd: 12 bytes of the text
//                            "PROGRAM\nCLASS" (UTF-8), or "PROGRAM\nCLASS\nROLE"
//                            where the program names the window's role
//                            (X11 WM_WINDOW_ROLE), the last padded with zero
//                            bytes
//                   time     as the window record's
//   desktop record  message  wm::Desktop, paramL, paramH, hwnd 0: a button
//                            press on the bare desktop, no window's; the
//                            pointer records up to the next window record
//                            are the desktop's and never move
//                   time     the time of the press
//
// The identity says which program's window it is; the kind, the role and
// the size tell that program's windows apart (its main window from a dialog
// of the same class); the names also let a playback say which window it
// waited for in vain. A player that does not know these messages passes
// over them: they are no input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/macro_event.h"

namespace kestrow {

namespace wm {
// In the range Windows leaves to programs for their own messages (WM_APP
// and up): no system sends them as input.
inline constexpr std::uint32_t Window = 0xA000;
inline constexpr std::uint32_t WindowName = 0xA001;
inline constexpr std::uint32_t WindowShape = 0xA002;
inline constexpr std::uint32_t Desktop = 0xA003;
}  // namespace wm

inline constexpr bool IsWindowMessage(std::uint32_t m) { return m >= wm::Window && m <= wm::Desktop; }

// The kind bits of a shape record.
inline constexpr std::uint32_t kWindowIsDialog = 1;

// The longest "PROGRAM\nCLASS" text a window record carries; longer names
// are cut (at a character's start). A role that does not fit as well is
// left out whole.
inline constexpr std::size_t kMaxWindowNameBytes = 240;
inline constexpr std::size_t kWindowNameBytesPerRecord = 12;

// A window's identity: the 32-bit FNV-1a hash of its program, a zero byte
// and its class. X11: the two strings of WM_CLASS (instance, class).
// Windows: the program's file name in lower case (notepad.exe) and the
// window's class. Never the title, which changes with the document.
std::uint32_t WindowIdentity(std::string_view program, std::string_view className);

struct TWindowShape {
  std::uint32_t kind = 0;  // kWindowIsDialog, as the record holds it
  std::int32_t width = 0, height = 0;  // the client area's
  bool Dialog() const { return (kind & kWindowIsDialog) != 0; }
  friend bool operator==(const TWindowShape&, const TWindowShape&) = default;
};

struct TWindowRecord {
  TWindowRecord() = default;
  TWindowRecord(std::uint32_t identity, std::int32_t x, std::int32_t y, std::string program, std::string className,
                std::uint32_t time)
      : identity(identity), x(x), y(y), program(std::move(program)), className(std::move(className)), time(time) {}
  std::uint32_t identity = 0;
  std::int32_t x = 0, y = 0;  // the client area's top-left corner on the desktop
  std::string program, className;  // empty when the records carry none
  std::uint32_t time = 0;
  std::optional<TWindowShape> shape;  // none in records older than the shape record
  std::optional<std::string> role;    // where the names carry one
};

// The records of one window: the window record, its shape record and its
// name records.
std::vector<TEventMsg> WindowRecords(const TWindowRecord& window);

// The record of a press on the bare desktop.
TEventMsg DesktopRecord(std::uint32_t time);

// Reads the window record at events[i] with the shape and name records
// after it; `next` is set to the index after them. events[i] must be a
// wm::Window record.
TWindowRecord ReadWindowRecord(const TEventMsg* events, std::size_t count, std::size_t i, std::size_t& next);

// How a person reads a window: "program "xcalc", class "XCalc"", or the
// identity in hex where the names are missing.
std::string WindowDescription(const TWindowRecord& window);

}  // namespace kestrow
