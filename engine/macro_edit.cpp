#include "engine/macro_edit.h"

#include <algorithm>
#include <array>

#include "base/keys.h"
#include "base/window_record.h"

namespace kestrow {
namespace {

std::uint32_t ClampTime(std::int64_t time) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(time, 0, 0xFFFFFFFFll));
}

bool IsMove(const TEventMsg& e) { return e.message == wm::MouseMove; }
// A button or wheel event: a mouse record that is not a move.
bool IsPointerAction(const TEventMsg& e) { return IsMouseMessage(e.message) && !IsMove(e); }

// What a record presses or releases: keys by virtual key (0-255), buttons
// after them (256 + 1..5). -1 for neither.
int PressedThing(const TEventMsg& e, bool& down) {
  if (IsKeyMessage(e.message)) {
    down = IsKeyDownMessage(e.message);
    return VirtualKeyOfRecord(e.paramL);
  }
  const int button = MouseButtonOf(e.message, e.hwnd, down);
  return button > 0 ? 256 + button : -1;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// A pixel's centre on one axis of `from` pixels, carried to an axis of `to`.
std::uint32_t Scale(std::uint32_t coordinate, std::uint32_t from, std::uint32_t to) {
  if (from == 0 || to == 0) return coordinate;
  const std::int64_t x = static_cast<std::int32_t>(coordinate);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(FloorDiv((2 * x + 1) * to, 2 * static_cast<std::int64_t>(from))));
}

}  // namespace

TMacro CutSpan(const TMacro& events, std::uint32_t from, std::uint32_t to) {
  if (from >= to) return events;
  enum class State : std::uint8_t { Up, HeldFromBefore, HeldFromCut };
  std::array<State, 256 + 6> state{};
  const std::uint32_t length = to - from;
  TMacro result;
  result.reserve(events.size());
  // The shape and name records after a window record go or stay with it,
  // at its time.
  bool afterWindow = false, windowKept = false;
  std::uint32_t windowTime = 0;
  for (TEventMsg e : events) {
    if ((e.message == wm::WindowName || e.message == wm::WindowShape) && afterWindow) {
      e.time = windowTime;
      if (windowKept) result.push_back(e);
      continue;
    }
    const bool inCut = e.time >= from && e.time < to;
    afterWindow = e.message == wm::Window;
    windowKept = !inCut;
    windowTime = e.time >= to ? e.time - length : e.time;
    bool down = false;
    const int thing = PressedThing(e, down);
    if (thing >= 0) {
      State& held = state[static_cast<std::size_t>(thing)];
      if (down) {
        // A repeat inside the span of a key held from before changes nothing.
        if (inCut && held == State::Up) held = State::HeldFromCut;
        if (!inCut) held = State::HeldFromBefore;
      } else {
        const State was = held;
        held = State::Up;
        if (inCut && was == State::HeldFromBefore) {
          e.time = from;  // let go at the cut
          result.push_back(e);
          continue;
        }
        if (!inCut && was == State::HeldFromCut) continue;  // its press is gone
      }
    }
    if (inCut) continue;
    if (e.time >= to) e.time -= length;
    result.push_back(e);
  }
  return result;
}

TMacro CapPauses(const TMacro& events, std::uint32_t maxPause) {
  TMacro result = events;
  std::int64_t previousWas = 0, previousIs = 0;
  for (TEventMsg& e : result) {
    const std::int64_t gap = static_cast<std::int64_t>(e.time) - previousWas;
    previousWas = e.time;
    e.time = ClampTime(previousIs + std::min<std::int64_t>(gap, maxPause));
    previousIs = e.time;
  }
  return result;
}

TMacro ThinMoves(const TMacro& events, std::uint32_t interval) {
  std::vector<bool> keep(events.size(), false);
  std::optional<std::size_t> lastMove;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (IsMove(events[i])) lastMove = i;
    if (IsPointerAction(events[i]) && lastMove) keep[*lastMove] = true;
  }
  if (lastMove) keep[*lastMove] = true;

  TMacro result;
  result.reserve(events.size());
  std::optional<std::int64_t> lastKept;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const TEventMsg& e = events[i];
    if (IsMove(e)) {
      if (!keep[i] && lastKept && e.time - *lastKept < interval) continue;
      lastKept = e.time;
    }
    result.push_back(e);
  }
  return result;
}

TMacro Trim(const TMacro& events) {
  if (events.empty()) return events;
  TMacro result = events;
  const std::uint32_t start = events.front().time;
  for (TEventMsg& e : result) e.time = ClampTime(static_cast<std::int64_t>(e.time) - start);
  // A window record is no action: one after the last action came before a
  // press that was not recorded, the click on Stop, and goes with the way
  // there.
  const auto lastAction = std::find_if(result.rbegin(), result.rend(),
                                       [](const TEventMsg& e) { return !IsMove(e) && !IsWindowMessage(e.message); });
  if (lastAction != result.rend()) {
    // Only moves (and window records) follow the last action: keep where
    // the pointer ends up.
    const auto lastMove = std::find_if(result.rbegin(), lastAction, IsMove);
    std::optional<TEventMsg> finalMove;
    if (lastMove != lastAction) {
      finalMove = *lastMove;
      finalMove->time = lastAction->time;
    }
    result.erase(lastAction.base(), result.end());
    if (finalMove) result.push_back(*finalMove);
  }
  return result;
}

TMacro FitToScreen(const TMacro& events, TScreenSize from, TScreenSize to) {
  TMacro result = events;
  // After a window record, a playback that follows windows moves the
  // pointer with the window: its positions are a window's pixels, whatever
  // the size of the desktop around it. Before the first, and after a press
  // on the bare desktop, they are the desktop's.
  bool desktops = true;
  for (TEventMsg& e : result) {
    if (e.message == wm::Window) desktops = false;
    if (e.message == wm::Desktop) desktops = true;
    if (!desktops || !IsMouseMessage(e.message)) continue;
    e.paramL = Scale(e.paramL, from.width, to.width);
    e.paramH = Scale(e.paramH, from.height, to.height);
  }
  return result;
}

TMacro ApplyEdits(const TMacro& events, const TMacroEdits& edits) {
  TMacro result = events;
  if (edits.cut) result = CutSpan(result, edits.cut->from, edits.cut->to);
  if (edits.maxPause) result = CapPauses(result, *edits.maxPause);
  if (edits.thinMoves) result = ThinMoves(result, *edits.thinMoves);
  if (edits.trim) result = Trim(result);
  if (edits.fit) result = FitToScreen(result, edits.fit->first, edits.fit->second);
  return result;
}

}  // namespace kestrow
