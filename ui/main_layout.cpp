#include "ui/main_layout.h"

#include <algorithm>

namespace kestrow::layout {
namespace {

// The button column's own width: from the leftmost button's left edge to
// the client area's right edge, and the two pixels of room before it.
constexpr int kColumnLeft = 530;
constexpr int kColumnRoom = kMainClientWidth - kColumnLeft;  // 76
constexpr int kColumnMargin = 2;

Rect Shifted(const Rect& r, int dx) { return Rect{r.left + dx, r.top, r.width, r.height}; }

// How much wider than laid out the Time column is for `text`.
int TimeColumnExtra(GridText text) {
  return std::max(0, text.timeText + kCellTextLeft + kCellTextRoom - kGridColumnWidths[3]);
}

}  // namespace

Size MainClientSize(bool playlist) {
  return playlist ? Size{kMainClientWidth, kMainClientHeight} : Size{kColumnRoom + kColumnMargin, kMainClientHeight};
}

Size MainMinClientSize(bool playlist, GridText text) {
  if (!playlist) return MainClientSize(false);
  return Size{kMainClientWidth - (kGridColumnWidths[1] - kMinFileColumn) + TimeColumnExtra(text), kMainClientHeight};
}

MainLayout MainLayoutFor(Size client, bool playlist, GridText text) {
  const Size least = MainMinClientSize(playlist, text);
  client.width = std::max(client.width, least.width);
  client.height = std::max(client.height, least.height);
  // The buttons keep their distance from the right edge.
  const int dx = client.width - kMainClientWidth;
  MainLayout l{Shifted(kRecordButton.rect, dx), Shifted(kStopButton.rect, dx), Shifted(kPlayButton.rect, dx),
               Shifted(kAddButton.rect, dx),    Shifted(kClearButton.rect, dx), Shifted(kSpinEdit.rect, dx),
               Rect{0, 0, 0, 0},               {kGridColumnWidths[0], kGridColumnWidths[1], kGridColumnWidths[2],
                                                kGridColumnWidths[3]}};
  if (playlist) {
    // The grid takes what the window gained, the File column all of its
    // width.
    const Rect& g = kStringGrid.rect;
    l.grid = Rect{g.left, g.top, g.width + dx, g.height + client.height - kMainClientHeight};
    const int extra = TimeColumnExtra(text);
    l.columnWidths[1] += dx - extra;
    l.columnWidths[3] += extra;
  }
  return l;
}

Rect PlaceInWorkArea(const Rect& frame, const Rect& workArea, Size minimum) {
  Rect r = frame;
  if (r.width > workArea.width) r.width = std::max(workArea.width, minimum.width);
  if (r.height > workArea.height) r.height = std::max(workArea.height, minimum.height);
  // Moved in from the right and the bottom first, so that a window larger
  // than the work area keeps its top left corner (the caption, the menu)
  // on the screen.
  r.left = std::min(r.left, workArea.left + workArea.width - r.width);
  r.top = std::min(r.top, workArea.top + workArea.height - r.height);
  r.left = std::max(r.left, workArea.left);
  r.top = std::max(r.top, workArea.top);
  return r;
}

}  // namespace kestrow::layout
