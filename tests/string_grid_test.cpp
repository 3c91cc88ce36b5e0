#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/keys.h"
#include "ui/string_grid.h"

namespace kestrow {
namespace {

TEST(StringGrid, RowsCarryTheirCellsAndSlotsAndDroppedRowsComeBackEmpty) {
  TStringGrid grid(2, 5, 1, goRowSelect);
  for (int row = 1; row < 5; ++row) {
    grid.SetCells(0, row, std::to_string(row));
    grid.SetObjects(row, row * 10);
  }
  grid.DeleteRow(2);
  EXPECT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.Cells(0, 2), "3");
  EXPECT_EQ(grid.Objects(2), 30);
  grid.SetRowCount(3);
  grid.SetRowCount(4);
  EXPECT_EQ(grid.Cells(0, 3), "");
  EXPECT_EQ(grid.Objects(3), 0);
}

TEST(StringGrid, TheHookSeesTheTargetWhileTheCellLeftIsStillCurrentAndMayRefuse) {
  TStringGrid grid(4, 5, 1, goRowSelect);
  std::vector<std::string> calls;
  bool allow = true;
  grid.OnSelectCell = [&](int col, int row, bool& can) {
    calls.push_back(std::to_string(grid.Col()) + "," + std::to_string(grid.Row()) + "->" + std::to_string(col) + "," +
                    std::to_string(row));
    can = allow;
  };
  grid.Click(2, 3);
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(grid.Col(), 0) << "row selection keeps column 0";
  allow = false;
  grid.KeyDown(vk::Down);
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_FALSE(grid.SetRow(1));
  allow = true;
  EXPECT_TRUE(grid.SetRow(3));  // already current: no hook
  grid.SetOptions(goEditing);
  grid.SetOptions(goEditing);   // unchanged: nothing
  grid.SetOptions(goRowSelect);  // switching to row selection confirms the current cell
  EXPECT_EQ(calls, (std::vector<std::string>{"0,1->2,3", "0,3->0,4", "0,3->0,1", "0,3->0,3"}));
}

TEST(StringGrid, TheEditorWritesTheCellAtEveryChangeAndPassesKeysOn) {
  TStringGrid grid(4, 5, 1, goEditing);
  std::vector<std::uint16_t> keys;
  grid.OnKeyDown = [&](std::uint16_t& key) { keys.push_back(key); };
  grid.Click(2, 1);
  grid.Click(2, 1);  // clicking the current cell again opens the editor
  EXPECT_TRUE(grid.EditorOpen());
  grid.EditText("4");
  grid.EditText("42");
  EXPECT_EQ(grid.Cells(2, 1), "42");
  grid.KeyDown(46);
  EXPECT_EQ(keys, std::vector<std::uint16_t>{46});
  grid.SetOptions(goRowSelect);
  EXPECT_FALSE(grid.EditorOpen());
  grid.EditText("x");  // no editing in row selection
  EXPECT_EQ(grid.Cells(2, 1), "42");
}

TEST(StringGrid, ViewsShowTheCurrentEntryHighlightedAndTypingOpensTheEditor) {
  TStringGrid grid(4, 12, 1, goRowSelect);
  for (int row = 1; row <= 3; ++row) grid.SetCells(0, row, std::to_string(row));
  grid.SetRow(2);
  EXPECT_TRUE(grid.Highlighted(0, 2) && grid.Highlighted(3, 2)) << "the whole row in row selection";
  EXPECT_FALSE(grid.Highlighted(0, 1) || grid.Highlighted(0, 0));
  using Focus = TStringGrid::TFocusSpan;
  EXPECT_EQ(grid.FocusSpan(), (Focus{2, 0, 3})) << "the focus goes round the row";
  grid.Type("7");
  EXPECT_FALSE(grid.EditorOpen()) << "no typing in row selection";

  grid.SetOptions(goEditing);
  grid.Click(2, 2);
  EXPECT_TRUE(grid.Highlighted(2, 2));
  EXPECT_FALSE(grid.Highlighted(1, 2)) << "only the current cell while editing";
  EXPECT_EQ(grid.FocusSpan(), (Focus{2, 2, 2})) << "and the focus round it";
  grid.Type("\x7f");
  grid.Type("\b");
  EXPECT_FALSE(grid.EditorOpen()) << "control characters do not open the editor";
  grid.Type("7");
  EXPECT_TRUE(grid.EditorOpen());
  EXPECT_EQ(grid.Cells(2, 2), "7");
  grid.Type("8");  // the open editor takes further typing itself
  EXPECT_EQ(grid.Cells(2, 2), "7");

  // Keys in the editor: the grid takes Enter, Up and Down; the editor keeps
  // the others while it stays open.
  EXPECT_FALSE(grid.EditorKeyDown(vk::Left));
  EXPECT_TRUE(grid.EditorKeyDown(vk::Return));
  EXPECT_TRUE(grid.EditorKeyDown(vk::Down));
  EXPECT_EQ(grid.Row(), 3) << "Down moved on and closed the editor";
  EXPECT_TRUE(grid.EditorKeyDown(vk::Left)) << "a closed editor keeps nothing";

  // No highlight on a row without an entry, even when current; the focus
  // still shows there.
  grid.SetCells(0, 3, "");
  EXPECT_FALSE(grid.Highlighted(grid.Col(), 3));
  EXPECT_EQ(grid.FocusSpan().row, 3);
}

TEST(StringGrid, TheTopRowKeepsTheCurrentRowInViewAndStopsAtTheEnd) {
  TStringGrid grid(4, 20, 1, goRowSelect);
  for (int row = 1; row < 20; ++row) grid.SetCells(0, row, std::to_string(row));
  const struct {
    int current, shownTop, visible, top;
  } cases[] = {
      {1, 1, 7, 1},    // in view
      {9, 1, 7, 3},    // below the view: scrolled so it is the last shown
      {2, 5, 7, 2},    // above the view: it becomes the first
      {19, 1, 7, 13},  // the last row
      {5, 18, 7, 5},   // scrolled past the end
      {5, 1, 40, 1},   // more room than rows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current);
    grid.SetRow(c.current);
    EXPECT_EQ(grid.TopRow(c.shownTop, c.visible), c.top);
  }
  EXPECT_EQ(grid.LastTopRow(7), 13);
  EXPECT_EQ(grid.LastTopRow(40), 1);
}

}  // namespace
}  // namespace kestrow
