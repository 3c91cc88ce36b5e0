// The playlist: the entries of the grid (a number, a macro file, a repeat
// count and a time of day a row), kept in the grid's cells, which the person
// edits in place. A row holds an entry exactly when its number cell is not
// empty. TPlaylist makes every change of the rows and reads what they mean;
// the grid draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/run.h"
#include "ui/string_grid.h"

namespace kestrow {

class TPlaylist {
 public:
  static constexpr int kColNumber = 0, kColFile = 1, kColRepeat = 2, kColTime = 3;

  explicit TPlaylist(TStringGrid& grid) : grid_(grid) {}

  // The title row and MinRows rows in all.
  void Create();

  std::int32_t MinRows = 8;
  std::int32_t NextRow = 1;    // the row the next entry goes to
  std::int32_t FileCount = 0;  // the number of entries
  // 1 while a Repeat or Time cell is being edited.
  std::int32_t EditMode = 0;

  bool RowHoldsEntry(int row) const;
  const std::string& File(int row) const { return grid_.Cells(kColFile, row); }

  // A new entry after the last one, played once.
  void Append(const std::string& file);
  // Empties every row; MinRows rows remain.
  void Clear();
  // The list of one entry.
  void StartWith(const std::string& file);
  // The Delete key on a row outside cell editing: the entry goes, the ones
  // below move up and are numbered anew. False when the row holds no file.
  bool DeleteRow(int row);

  // The grid's hook before the current cell moves to (ACol, ARow): rows
  // without an entry are refused, the cell left is normalised (a Repeat that
  // is no number becomes 1, a Time becomes "hh:nn", or "hh:nn:ss" with
  // seconds), and a Repeat or Time cell is edited in place. A Time that is
  // no time of day is kept as typed and said, and the cell stays for
  // correcting.
  void SelectCell(int ACol, int ARow, bool& CanSelect);
  // Enter ends the cell editing.
  void EndCellEditing();
  // Delete or Backspace on a Time cell in cell editing, its editor closed:
  // the time is cleared. False when the key is not for that.
  bool ClearTime(std::uint16_t key);

  // What is wrong with a Time that cannot be read, for the person; empty
  // when every entry's Time is empty or a time of day.
  std::string UnreadableTime() const;

  // What a run plays: every entry in order, with its repeat count as typed
  // (a count that is no number plays the entry no time) and its time, if one
  // is given.
  std::vector<TRunEntry> RunEntries() const;
  // The row of the run's entry `index`.
  int RowOfEntry(std::size_t index) const;

 private:
  TStringGrid& grid_;
};

}  // namespace kestrow
