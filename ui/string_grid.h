// The playlist's grid: a string grid model with the behaviours the playlist
// relies on. Views draw it and feed it clicks, arrow keys and typing; the
// model decides everything.
//
//  1. Cells and a per-row integer slot belong to rows 0..RowCount-1; raising
//     the row count adds empty rows, lowering it drops rows with contents.
//  2. DeleteRow moves the following rows (with their slots) up by one.
//  3. Before the current cell changes (click, arrow key, the program setting
//     the row) OnSelectCell is called with the target; the current cell is
//     still the one being left, and the hook may refuse.
//  4. Switching to options with goRowSelect confirms the current cell: the
//     hook runs once more with the current cell as target. In row-selection
//     mode the current column is 0 after every move.
//  5. In cell-editing mode typing, or clicking the current cell again, opens
//     an in-place editor that writes the cell at every change; keys reach
//     OnKeyDown.
//  6. A vertical scroll bar shows only when ScrollBars asks for one.
//
// What the views draw and how they scroll is decided here too: which cells
// show highlighted, which row comes first when the current one must stay in
// view, and which keys the in-place editor leaves to the grid.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrow {

using TGridOptions = unsigned;
inline constexpr TGridOptions goFixedVertLine = 1u << 0;
inline constexpr TGridOptions goFixedHorzLine = 1u << 1;
inline constexpr TGridOptions goVertLine = 1u << 2;
inline constexpr TGridOptions goHorzLine = 1u << 3;
inline constexpr TGridOptions goRangeSelect = 1u << 4;
inline constexpr TGridOptions goRowSelect = 1u << 5;
inline constexpr TGridOptions goEditing = 1u << 6;

enum class TScrollStyle { ssNone, ssVertical };

class TStringGrid {
 public:
  TStringGrid(int colCount, int rowCount, int fixedRows, TGridOptions options);

  int ColCount() const { return colCount_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  void SetRowCount(int count);

  const std::string& Cells(int col, int row) const;
  void SetCells(int col, int row, std::string text);
  // The per-row integer slot (the number cell's object).
  std::intptr_t Objects(int row) const;
  void SetObjects(int row, std::intptr_t value);
  void DeleteRow(int row);

  int Col() const { return col_; }
  int Row() const { return row_; }
  // The program sets the current row (the column stays): the hook runs
  // unless the row is current already. Returns whether the row is current.
  bool SetRow(int row);

  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions options);

  TScrollStyle ScrollBars = TScrollStyle::ssNone;

  // What a person does.
  void Click(int col, int row);
  void KeyDown(std::uint16_t key);
  // Printable text typed on the grid itself: in cell-editing mode it opens
  // the editor with what was typed.
  void Type(const std::string& text);
  // The in-place editor's text changed.
  void EditText(const std::string& text);
  bool EditorOpen() const { return editorOpen_; }
  // A key pressed in the editor reaches the grid as well. True when the
  // editor must not handle it itself (Enter, Up and Down, or a key that
  // closed the editor).
  bool EditorKeyDown(std::uint16_t key);

  // How a view shows the grid. Only an entry shows as selected: the whole
  // current row in row-selection mode, else the current cell.
  bool Highlighted(int col, int row) const;
  // Where a view draws the keyboard's focus while the grid has it: around
  // the current row in row-selection mode, else around the current cell;
  // also on a row without an entry, so that the focus always shows.
  struct TFocusSpan {
    int row, firstCol, lastCol;
    friend bool operator==(const TFocusSpan&, const TFocusSpan&) = default;
  };
  TFocusSpan FocusSpan() const;
  // The first data row to show in `visibleRows`, given the one shown so
  // far: the current row stays in view, and the list stops at its end.
  int TopRow(int shownTop, int visibleRows) const;
  // The furthest a view can scroll: the top row that shows the last rows.
  int LastTopRow(int visibleRows) const;

  std::function<void(int ACol, int ARow, bool& CanSelect)> OnSelectCell;
  std::function<void(std::uint16_t& Key)> OnKeyDown;

 private:
  struct RowData {
    std::vector<std::string> cells;
    std::intptr_t object = 0;
  };
  bool MoveTo(int col, int row);
  bool InRange(int col, int row) const;

  int colCount_;
  int fixedRows_;
  std::vector<RowData> rows_;
  int col_ = 0;
  int row_;
  TGridOptions options_;
  bool editorOpen_ = false;
};

}  // namespace kestrow
