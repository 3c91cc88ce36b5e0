// One recorded input event: the 20-byte record of a macro file.
//
// The layout is the Windows journal's EVENTMSG with a 32-bit window handle:
// five unsigned 32-bit fields, no gaps, little-endian. The same bytes are
// used in memory and on disk, on every platform.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kestrow {

struct TEventMsg {
  std::uint32_t message = 0;  // keyboard or mouse message number
  std::uint32_t paramL = 0;   // message-specific
  std::uint32_t paramH = 0;   // message-specific
  std::uint32_t time = 0;     // in a macro: milliseconds from the start of the recording
  std::uint32_t hwnd = 0;     // window handle (low 32 bits) at recording time

  friend bool operator==(const TEventMsg&, const TEventMsg&) = default;
};

inline constexpr std::size_t kEventSize = 20;

static_assert(sizeof(TEventMsg) == kEventSize);
static_assert(offsetof(TEventMsg, message) == 0);
static_assert(offsetof(TEventMsg, paramL) == 4);
static_assert(offsetof(TEventMsg, paramH) == 8);
static_assert(offsetof(TEventMsg, time) == 12);
static_assert(offsetof(TEventMsg, hwnd) == 16);
// Files are read and written as memory images.
static_assert(std::endian::native == std::endian::little, "macro files are little-endian memory images");

}  // namespace kestrow
