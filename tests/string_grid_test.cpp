#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  grid.KeyDown(gridkey::Down);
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

}  // namespace
}  // namespace kestrow
