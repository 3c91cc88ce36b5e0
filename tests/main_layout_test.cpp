#include <gtest/gtest.h>

#include "ui/layout.h"
#include "ui/main_layout.h"

namespace kestrow::layout {

bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << "}";
}

namespace {

TEST(MainLayoutTest, TheFirstSizeIsTheTableOfTheWindow) {
  EXPECT_EQ(MainClientSize(true), (Size{606, 129}));
  const MainLayout l = MainLayoutFor(MainClientSize(true), true);
  EXPECT_EQ(l.record, kRecordButton.rect);
  EXPECT_EQ(l.stop, kStopButton.rect);
  EXPECT_EQ(l.play, kPlayButton.rect);
  EXPECT_EQ(l.add, kAddButton.rect);
  EXPECT_EQ(l.clear, kClearButton.rect);
  EXPECT_EQ(l.spin, kSpinEdit.rect);
  EXPECT_EQ(l.grid, kStringGrid.rect);
  EXPECT_EQ(l.columnWidths, (std::array<int, 4>{17, 411, 46, 34}));
}

TEST(MainLayoutTest, TheGridTakesTheRoomAndTheButtonsKeepToTheRight) {
  const struct {
    Size client;
    int buttonsMoved;  // to the right, from the first size
    Rect grid;
    int fileColumn;
  } cases[] = {
      {{606, 129}, 0, {2, 0, 529, 127}, 411},
      {{906, 329}, 300, {2, 0, 829, 327}, 711},   // wider and taller: more rows, a wider File column
      {{606, 600}, 0, {2, 0, 529, 598}, 411},     // taller only
      {{400, 129}, -206, {2, 0, 323, 127}, 205},  // narrower than at first
      {{295, 129}, -311, {2, 0, 218, 127}, 100},  // the smallest
      {{100, 50}, -311, {2, 0, 218, 127}, 100},   // less is taken as the smallest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.client.width) + "x" + std::to_string(c.client.height));
    const MainLayout l = MainLayoutFor(c.client, true);
    EXPECT_EQ(l.grid, c.grid);
    EXPECT_EQ(l.columnWidths, (std::array<int, 4>{17, c.fileColumn, 46, 34}));
    EXPECT_EQ(l.record.left, 531 + c.buttonsMoved);
    for (const Rect* r : {&l.stop, &l.play, &l.add, &l.clear, &l.spin}) EXPECT_EQ(r->left, 530 + c.buttonsMoved);
    EXPECT_EQ(l.spin.top, 106) << "the loop counter stays under the buttons";
    // Nothing lies outside the client area, and the grid ends before the
    // buttons begin.
    EXPECT_LE(l.record.left + l.record.width, std::max(c.client.width, 295));
    EXPECT_LE(l.grid.left + l.grid.width, l.stop.left + 1);
  }
  EXPECT_EQ(MainMinClientSize(true), (Size{295, 129}));
}

TEST(MainLayoutTest, TheTimeColumnTakesATimeToTheSecondFromTheFileColumn) {
  const struct {
    int timeText;  // "00:00:00" in the grid's font, in pixels
    int fileColumn, timeColumn, leastWidth;
  } cases[] = {
      {0, 411, 34, 295},   // not measured: as laid out
      {28, 411, 34, 295},  // fits with its room
      {29, 410, 35, 296},
      {44, 395, 50, 311},  // a wider font: "20:49:18" is never cut to "20:4..."
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeText);
    const MainLayout l = MainLayoutFor(MainClientSize(true), true, {c.timeText});
    EXPECT_EQ(l.columnWidths, (std::array<int, 4>{17, c.fileColumn, 46, c.timeColumn}));
    EXPECT_GE(l.columnWidths[3], c.timeText + kCellTextLeft) << "the text fits";
    EXPECT_EQ(l.grid, kStringGrid.rect) << "the grid keeps its size";
    EXPECT_EQ(MainMinClientSize(true, {c.timeText}).width, c.leastWidth);
    EXPECT_EQ(MainLayoutFor({100, 50}, true, {c.timeText}).columnWidths[1], kMinFileColumn)
        << "at the smallest, the File column keeps its least";
  }
}

TEST(MainLayoutTest, WithoutThePlaylistTheWindowIsTheButtonsAlone) {
  EXPECT_EQ(MainClientSize(false), (Size{78, 129}));
  EXPECT_EQ(MainMinClientSize(false), MainClientSize(false));
  const MainLayout l = MainLayoutFor(MainClientSize(false), false);
  EXPECT_EQ(l.grid, (Rect{0, 0, 0, 0}));
  EXPECT_EQ(l.record, (Rect{3, 0, 74, 21}));
  EXPECT_EQ(l.stop, (Rect{2, 20, 75, 23}));
  EXPECT_EQ(l.spin, (Rect{2, 106, 75, 22}));
}

TEST(MainLayoutTest, TheWindowIsPlacedInsideTheWorkArea) {
  const Size least{311, 187};
  const struct {
    const char* what;
    Rect frame, workArea, placed;
  } cases[] = {
      {"fits: stays where it opens", {237, 253, 622, 187}, {0, 0, 1920, 1080}, {237, 253, 622, 187}},
      {"800x600: moved left", {237, 253, 622, 187}, {0, 0, 800, 600}, {178, 253, 622, 187}},
      {"640x400: moved left and up", {237, 253, 622, 187}, {0, 0, 640, 400}, {18, 213, 622, 187}},
      {"a task bar on the left", {237, 253, 622, 187}, {100, 0, 700, 600}, {178, 253, 622, 187}},
      {"a tall task bar at the top", {237, 253, 622, 187}, {0, 300, 640, 300}, {18, 300, 622, 187}},
      {"a second screen on the left", {-900, 100, 622, 187}, {-1024, 0, 1024, 768}, {-900, 100, 622, 187}},
      {"narrower than the window: made smaller", {237, 253, 622, 187}, {0, 0, 500, 300}, {0, 113, 500, 187}},
      {"smaller than the smallest: top left kept on screen", {237, 253, 622, 187}, {0, 0, 200, 100}, {0, 0, 311, 187}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceInWorkArea(c.frame, c.workArea, least), c.placed) << c.what;
}

}  // namespace
}  // namespace kestrow::layout
