#include "engine/window_follow.h"

#include <string>
#include <utility>

namespace kestrow {
namespace {

bool Candidate(const TWindowRecord& record, const TDesktopWindow& w) {
  if (w.own || w.popup || WindowIdentity(w.program, w.className) != record.identity) return false;
  // Recordings that know the kind and the role tell a program's windows
  // apart by them; older ones take any window of the program and class.
  if (record.shape && record.shape->Dialog() != w.dialog) return false;
  if (record.role && *record.role != w.role) return false;
  return true;
}

bool SameSize(const TWindowRecord& record, const TDesktopWindow& w) {
  return record.shape && record.shape->width == w.width && record.shape->height == w.height;
}

std::string Place(std::int32_t x, std::int32_t y) { return std::to_string(x) + ", " + std::to_string(y); }

std::string Described(const TDesktopWindow& w) {
  TWindowRecord named;
  named.program = w.program;
  named.className = w.className;
  named.identity = WindowIdentity(w.program, w.className);
  return WindowDescription(named);
}

// A menu or tooltip of the followed window's program takes the press as
// the window would: it was opened from there. One that carries no names
// at all is taken too; it can be no other program's main window.
bool PopupOf(const TDesktopWindow& popup, const TDesktopWindow& window) {
  if (popup.own) return false;
  if (popup.program.empty() && popup.className.empty()) return true;
  return popup.program == window.program || popup.className == window.className;
}

}  // namespace

std::optional<TDesktopWindow> BestWindow(const TWindowRecord& record, const std::vector<TDesktopWindow>& windows) {
  const TDesktopWindow* best = nullptr;
  for (const TDesktopWindow& w : windows) {
    if (!Candidate(record, w)) continue;
    if (SameSize(record, w)) return w;  // the topmost of the recorded size
    if (best == nullptr) best = &w;     // the topmost of the rest
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

TFollowCheck FindFollowed(IDesktopWindows& windows, const TWindowRecord& record) {
  TFollowCheck check;
  check.window = BestWindow(record, windows.VisibleWindows());
  if (!check.window) {
    check.verdict = TFollowVerdict::Missing;
    return check;
  }
  check.verdict = check.window->minimised ? TFollowVerdict::Minimised : TFollowVerdict::Go;
  check.dx = check.window->x - record.x;
  check.dy = check.window->y - record.y;
  return check;
}

TFollowCheck CheckPress(IDesktopWindows& windows, const TWindowRecord& record, std::int32_t x, std::int32_t y) {
  TFollowCheck check = FindFollowed(windows, record);
  if (check.verdict != TFollowVerdict::Go) return check;
  check.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(check.dx));
  check.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(check.dy));
  if (!windows.OnScreen(check.x, check.y)) {
    check.verdict = TFollowVerdict::OffScreen;
    return check;
  }
  const std::optional<TDesktopWindow> there = windows.WindowAt(check.x, check.y);
  if (there && (there->handle == check.window->handle || (there->popup && PopupOf(*there, *check.window))))
    return check;
  // Over the bare desktop, or over a window that lies below the followed
  // one: the place is outside it. Over one above it: covered.
  if (there) {
    for (const TDesktopWindow& w : windows.VisibleWindows()) {
      if (w.handle == check.window->handle) break;
      if (w.handle == there->handle || there->popup) {
        check.verdict = TFollowVerdict::Covered;
        check.cover = there;
        return check;
      }
    }
  }
  check.verdict = TFollowVerdict::Outside;
  return check;
}

TFollowCheck CheckKeys(IDesktopWindows& windows, const TWindowRecord& record) {
  TFollowCheck check = FindFollowed(windows, record);
  if (check.verdict != TFollowVerdict::Go) return check;
  const std::optional<TDesktopWindow> focused = windows.FocusedWindow();
  if (!focused || focused->handle != check.window->handle) check.verdict = TFollowVerdict::NoFocus;
  return check;
}

std::string FollowProblem(const TWindowRecord& record, const TFollowCheck& check, bool key) {
  const std::string window = "The window of " + WindowDescription(record);
  const std::string what = key ? "key" : "click";
  switch (check.verdict) {
    case TFollowVerdict::Go:
      return {};
    case TFollowVerdict::Missing:
      return window + " did not appear";
    case TFollowVerdict::Minimised:
      return window + " is minimised";
    case TFollowVerdict::OffScreen:
      return window + ": the place " + Place(check.x, check.y) + " of its " + what + " lies off the screen";
    case TFollowVerdict::Outside:
      return window + ": the place " + Place(check.x, check.y) + " of its " + what + " lies outside the window";
    case TFollowVerdict::Covered:
      return window + " is covered by " +
             (check.cover && !check.cover->program.empty() ? Described(*check.cover) : std::string("another window")) +
             " at the place " + Place(check.x, check.y) + " of its " + what;
    case TFollowVerdict::NoFocus:
      return window + " does not take the keyboard focus";
  }
  return {};
}

}  // namespace kestrow
