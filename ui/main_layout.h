// Where the main window's controls stand at any size of its client area,
// and where the window goes on the screen. The window opens at the size of
// ui/layout.h; made larger, the playlist grid takes the room (more rows, a
// wider File column) and the buttons keep to the right edge. With the
// playlist hidden, the window is the column of buttons alone.
#pragma once

#include <array>

#include "ui/layout.h"

namespace kestrow::layout {

struct Size {
  int width, height;
  friend bool operator==(const Size&, const Size&) = default;
};

struct MainLayout {
  Rect record, stop, play, add, clear, spin;
  Rect grid;                        // empty (0 x 0) while the playlist is hidden
  std::array<int, 4> columnWidths;  // the grid's columns
};

// The client area the window opens with: the grid and the buttons, or the
// buttons alone.
Size MainClientSize(bool playlist);
// The smallest client area the person can make: the File column keeps
// kMinFileColumn pixels, and the buttons their height. Without the
// playlist, the size is fixed.
inline constexpr int kMinFileColumn = 100;

// The grid's columns take their text: `timeText` is how wide the widest
// time of day ("00:00:00") is in the grid's font, in pixels (0: as laid
// out). A Time column too narrow for it is made wider, the File column
// giving up the room; a view measures it with its own font.
struct GridText {
  int timeText = 0;
};
// A cell's text starts this far in and keeps this much room after it.
inline constexpr int kCellTextLeft = 2, kCellTextRoom = 4;

Size MainMinClientSize(bool playlist, GridText text = {});

// The controls for a client area of `client` (taken as at least the
// smallest size).
MainLayout MainLayoutFor(Size client, bool playlist, GridText text = {});

// Where a window goes whose frame would be at `frame`: moved left and up
// until it lies inside `workArea` (the screen less the task bars), and made
// smaller when it is larger than the work area, down to `minimum`. A window
// that fits stays where it is.
Rect PlaceInWorkArea(const Rect& frame, const Rect& workArea, Size minimum);

}  // namespace kestrow::layout
