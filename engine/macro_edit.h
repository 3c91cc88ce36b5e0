// Edits of a macro: pure functions from records to new records. The input
// is never changed; times are milliseconds from the start of the macro, as
// in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/macro_event.h"

namespace kestrow {

using TMacro = std::vector<TEventMsg>;

// Removes the events from `from` up to, not including, `to` (ms), and moves
// every later event earlier by to - from, so the span is gone. A key or
// button pressed before the span and released inside it is released at the
// cut (its own release record, at time `from`), so nothing is left held; a
// release after the span whose press was cut is dropped with it. The name
// records after a window record go or stay with it (base/window_record.h);
// as the recorder gives a window record the time of the press it comes
// before, the two go or stay together.
TMacro CutSpan(const TMacro& events, std::uint32_t from, std::uint32_t to);

// Every gap longer than `maxPause` ms (the one before the first event
// included) becomes `maxPause`; later events move earlier by what was cut.
TMacro CapPauses(const TMacro& events, std::uint32_t maxPause);

// Drops pointer moves that come less than `interval` ms after the last kept
// move. The last move before a button or wheel event and the last move of
// the macro are always kept, so clicks land where they did and the pointer
// ends where it ended.
TMacro ThinMoves(const TMacro& events, std::uint32_t interval);

// The first event at time 0, everything else as much earlier; and no pause
// at the end: the pointer moves after the last key, button or wheel event
// (the way to the Stop button, say) become the last of them alone, at the
// time of that event. Window records after that event go with them: they
// came before a press that was not recorded.
TMacro Trim(const TMacro& events);

struct TScreenSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const TScreenSize&, const TScreenSize&) = default;
};

// Pointer positions of every mouse record scaled from one screen size to
// another, pixel centre to pixel centre (a corner stays a corner); up to
// the first window record only. After it, a playback that follows windows
// moves the pointer with the windows, which keep their size on any
// desktop; the window records themselves stay as they are too.
TMacro FitToScreen(const TMacro& events, TScreenSize from, TScreenSize to);

// Edits asked for together.
struct TMacroEdits {
  struct Span {
    std::uint32_t from = 0, to = 0;
  };
  std::optional<Span> cut;
  std::optional<std::uint32_t> maxPause;
  std::optional<std::uint32_t> thinMoves;
  bool trim = false;
  std::optional<std::pair<TScreenSize, TScreenSize>> fit;
};

// The edits in their one order: cut (its times are the input's, as a dump
// shows them), cap the pauses, thin the moves, trim, fit.
TMacro ApplyEdits(const TMacro& events, const TMacroEdits& edits);

}  // namespace kestrow
