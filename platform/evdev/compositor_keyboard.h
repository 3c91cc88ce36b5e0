// What the Wayland compositor of this session does with a held key: its
// repeat delay and rate (wl_keyboard.repeat_info) and the keys its keymap
// repeats. Under a compositor the programs repeat a held key themselves,
// on this schedule; the kernel's own autorepeat reaches none of them.
#pragma once

#include <optional>

#include "platform/evdev/input_translation.h"

namespace kestrow::evdev {

// Nothing where no compositor answers within `timeoutMs` (no session, or
// WAYLAND_DISPLAY names none), where its seat has no keyboard, or where it
// does not tell its repeat (a wl_seat older than version 4).
std::optional<KeyRepeat> CompositorKeyRepeat(int timeoutMs = 1000);

}  // namespace kestrow::evdev
