/*
 * Holds a grid's cell texts, one integer per row, the current cell and whether its editor is open.
 * Clicks and arrow keys end in MoveTo, which asks OnSelectCell before the current cell changes.
 * Typed text goes through EditText straight into the current cell, so closing the editor has
 * nothing left to store. At least one row stays below the fixed ones, which gives row_ a place to
 * stand.
 */
#include "ui/string_grid.h"

#include <algorithm>
#include <stdexcept>

#include "base/keys.h"

namespace kestrow {

TStringGrid::TStringGrid(int colCount, int rowCount, int fixedRows, TGridOptions options)
    : colCount_(colCount), fixedRows_(fixedRows), row_(fixedRows), options_(options) {
  SetRowCount(rowCount);
}

void TStringGrid::SetRowCount(int count) {
  // With one fixed row, a count of 0 still gives two rows. Rows that remain keep their texts and
  // object; added ones start blank with object 0.
  rows_.resize(static_cast<std::size_t>(count < fixedRows_ + 1 ? fixedRows_ + 1 : count),
               RowData{std::vector<std::string>(static_cast<std::size_t>(colCount_)), 0});
  // The current row is pulled back without asking OnSelectCell.
  if (row_ >= RowCount()) row_ = RowCount() - 1;
}

bool TStringGrid::InRange(int col, int row) const { return col >= 0 && col < colCount_ && row >= 0 && row < RowCount(); }

const std::string& TStringGrid::Cells(int col, int row) const {
  if (!InRange(col, row)) throw std::out_of_range("grid cell out of range");
  return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)];
}

void TStringGrid::SetCells(int col, int row, std::string text) {
  if (!InRange(col, row)) throw std::out_of_range("grid cell out of range");
  rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)] = std::move(text);
}

std::intptr_t TStringGrid::Objects(int row) const {
  if (!InRange(0, row)) throw std::out_of_range("grid row out of range");
  return rows_[static_cast<std::size_t>(row)].object;
}

void TStringGrid::SetObjects(int row, std::intptr_t value) {
  if (!InRange(0, row)) throw std::out_of_range("grid row out of range");
  rows_[static_cast<std::size_t>(row)].object = value;
}

void TStringGrid::DeleteRow(int row) {
  if (!InRange(0, row) || RowCount() <= fixedRows_ + 1) return;
  // Later rows move up with their objects while row_ keeps its number, so deleting the current row
  // selects the one that followed it.
  rows_.erase(rows_.begin() + row);
  if (row_ >= RowCount()) row_ = RowCount() - 1;
}

bool TStringGrid::MoveTo(int col, int row) {
  if (!InRange(col, row) || row < fixedRows_) return false;
  if (col == col_ && row == row_) return true;
  bool canSelect = true;
  // The hook gets the column aimed at, even where row selection then stores 0. A refusal leaves
  // the cell and an open editor as they were.
  if (OnSelectCell) OnSelectCell(col, row, canSelect);
  if (!canSelect) return false;
  editorOpen_ = false;
  row_ = row;
  col_ = (options_ & goRowSelect) != 0 ? 0 : col;
  return true;
}

bool TStringGrid::SetRow(int row) { return MoveTo(col_, row); }

void TStringGrid::SetOptions(TGridOptions options) {
  // Also ends a nested call when the hook below sets the same options again.
  if (options == options_) return;
  options_ = options;
  if ((options & goEditing) == 0) editorOpen_ = false;
  if ((options & goRowSelect) == 0) return;
  bool canSelect = true;  // the confirmation's answer changes nothing
  if (OnSelectCell) OnSelectCell(col_, row_, canSelect);
  // The hook may have switched the options again meanwhile.
  if ((options_ & goRowSelect) != 0) col_ = 0;
}

void TStringGrid::Click(int col, int row) {
  if (!InRange(col, row) || row < fixedRows_) return;
  // Clicking the current cell once more opens the editor. Otherwise the
  // target is the clicked cell itself, also in row-selection mode, so that
  // the hook can tell which column was hit.
  if (col == col_ && row == row_) {
    if ((options_ & goEditing) != 0) editorOpen_ = true;
    return;
  }
  MoveTo(col, row);
}

void TStringGrid::KeyDown(std::uint16_t key) {
  // The hook runs first, so the move starts from the cell and options it leaves behind.
  if (OnKeyDown) OnKeyDown(key);
  switch (key) {
    case vk::Up:
      MoveTo(col_, row_ - 1);
      break;
    case vk::Down:
      MoveTo(col_, row_ + 1);
      break;
    case vk::Left:
    case vk::Right:
      if ((options_ & goRowSelect) == 0 && !editorOpen_) MoveTo(col_ + (key == vk::Left ? -1 : 1), row_);
      break;
    default:
      break;
  }
}

void TStringGrid::Type(const std::string& text) {
  // The cast lets bytes from 0x80 up through, which a signed char would make negative.
  if (!text.empty() && static_cast<unsigned char>(text[0]) >= ' ' && text[0] != '\x7f' && (options_ & goEditing) != 0 && !editorOpen_)
    EditText(text);
}

bool TStringGrid::EditorKeyDown(std::uint16_t key) {
  KeyDown(key);
  // Read after KeyDown, since a move may just have closed the editor.
  return key == vk::Return || key == vk::Up || key == vk::Down || !editorOpen_;
}

bool TStringGrid::Highlighted(int col, int row) const {
  // InRange must come before Cells, which throws outside the grid. A row with an empty first
  // column is not highlighted.
  return row == row_ && row >= fixedRows_ && InRange(col, row) && !Cells(0, row).empty() &&
         ((options_ & goRowSelect) != 0 || col == col_);
}

TStringGrid::TFocusSpan TStringGrid::FocusSpan() const {
  if ((options_ & goRowSelect) != 0) return {row_, 0, colCount_ - 1};
  return {row_, col_, col_};
}

int TStringGrid::TopRow(int shownTop, int visibleRows) const {
  int top = shownTop;
  if (row_ < top) top = row_;
  // With 5 visible rows from row 1 and row_ at 8, top becomes 4, showing rows 4 to 8.
  if (row_ >= top + visibleRows) top = row_ - visibleRows + 1;
  return std::clamp(top, fixedRows_, LastTopRow(visibleRows));
}

// The max keeps the upper bound of TopRow's clamp from falling below fixedRows_ when all rows fit.
int TStringGrid::LastTopRow(int visibleRows) const { return std::max(fixedRows_, RowCount() - visibleRows); }

void TStringGrid::EditText(const std::string& text) {
  if ((options_ & goEditing) == 0 || row_ < fixedRows_) return;
  editorOpen_ = true;
  SetCells(col_, row_, text);
}

}  // namespace kestrow
