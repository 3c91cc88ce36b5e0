/*
 * Keeps a playlist entirely as text in the cells of a grid and turns it into the entries a run
 * plays. Create comes first, as it sets the titles and the rows the other methods write into.
 * FileCount and NextRow are kept beside the cells, so whatever adds or removes entries must update
 * both. SelectCell tidies a Repeat or Time as it is left, but RunEntries and UnreadableTime do not
 * rely on that and parse the cells again.
 */
#include "ui/playlist.h"

#include <algorithm>

#include "base/keys.h"
#include "ui/dialogs.h"
#include "ui/text_conv.h"

namespace kestrow {
namespace {

constexpr TGridOptions kLines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
// SetOptions gets a whole set at each switch, so both modes must carry kLines or the grid would
// lose its lines.
constexpr TGridOptions kRowSelectMode = kLines | goRowSelect;
constexpr TGridOptions kCellEditingMode = kLines | goRangeSelect | goEditing;
constexpr char kTimeSeparator = ':';

// A Time cell's text as the run reads it, "." taken for ":".
std::string TimeText(const std::string& cell) { return ReplaceAll(TrimControl(cell), ".", ":"); }

std::string NoTimeText(const std::string& typed) {
  return "\"" + typed + "\" is no time of day: give hours and minutes as in 14:30 (or with seconds, 14:30:15), " +
         "or leave the Time empty to play at once.";
}

}  // namespace

void TPlaylist::Create() {
  FileCount = 0;
  MinRows = 8;
  NextRow = 1;
  EditMode = 0;
  grid_.SetRowCount(MinRows);
  grid_.SetCells(kColNumber, 0, "#");
  grid_.SetCells(kColFile, 0, "File");
  grid_.SetCells(kColRepeat, 0, "Repeat");
  grid_.SetCells(kColTime, 0, "Time");
}

// The bounds are tested before the cell is read, and row 0 is ruled out because its "#" title
// would pass for an entry's number.
bool TPlaylist::RowHoldsEntry(int row) const {
  return row > 0 && row < grid_.RowCount() && !grid_.Cells(kColNumber, row).empty();
}

void TPlaylist::Append(const std::string& file) {
  grid_.SetCells(kColNumber, NextRow, std::to_string(NextRow));
  grid_.SetCells(kColFile, NextRow, file);
  grid_.SetCells(kColRepeat, NextRow, "1");
  // One more row for each entry appended keeps a row ready for the next: from 8 rows, the first
  // entry fills row 1, the grid has 9 rows and NextRow is 2.
  grid_.SetRowCount(grid_.RowCount() + 1);
  ++NextRow;
  ++FileCount;
}

void TPlaylist::Clear() {
  FileCount = 0;
  for (int row = 1; row < grid_.RowCount(); ++row)
    for (int col = 0; col < 4; ++col) grid_.SetCells(col, row, "");
  grid_.SetRowCount(MinRows);
  NextRow = 1;
}

void TPlaylist::StartWith(const std::string& file) {
  Clear();
  grid_.SetCells(kColNumber, 1, "1");
  grid_.SetCells(kColFile, 1, file);
  grid_.SetCells(kColRepeat, 1, "1");
  FileCount = 1;
  ++NextRow;
}

bool TPlaylist::DeleteRow(int row) {
  if (grid_.Cells(kColFile, row).empty()) return false;
  grid_.DeleteRow(row);
  for (int i = 1; i <= grid_.RowCount() - MinRows; ++i) grid_.SetCells(kColNumber, i, std::to_string(i));
  --FileCount;
  // FileCount is already lowered here, and the selection below depends on that: with row 3 of 3
  // deleted, NextRow is 3 and row 2 is selected. With the only entry gone, row 1 is selected, not
  // the title row.
  NextRow = FileCount + 1;
  grid_.SetOptions(kRowSelectMode);
  // The selection stays where it was, on the entry that moved up; after
  // the last entry, on the one before it.
  grid_.SetRow(std::max(1, std::min(row, FileCount)));
  return true;
}

void TPlaylist::SelectCell(int ACol, int ARow, bool& CanSelect) {
  if (ARow > 0 && grid_.Cells(kColNumber, ARow).empty()) {
    CanSelect = false;
    return;
  }
  // Normalise the cell being left.
  const int col = grid_.Col(), row = grid_.Row();
  if (col == kColRepeat && row > 0) {
    const std::string text = TrimControl(grid_.Cells(col, row));
    std::int32_t value = 0;
    if (!text.empty()) grid_.SetCells(col, row, TryStrToInt(text, value) ? std::to_string(value) : "1");
  }
  if (col == kColTime && row > 0) {
    const std::string text = TimeText(grid_.Cells(col, row));
    TTime time;
    if (!text.empty() && TryStrToTime(text, time, kTimeSeparator)) {
      grid_.SetCells(col, row, FormatTimeOfDay(time, kTimeSeparator));
    } else if (!text.empty()) {
      ui::Dialogs().ShowMessageOk(NoTimeText(TrimControl(grid_.Cells(col, row))), TMsgDlgType::Warning);
      // Only a move to another cell is refused; selecting the same cell again goes on to the
      // choice of options below.
      if (ACol != col || ARow != row) {
        CanSelect = false;  // the cell stays, as typed, for correcting
        return;
      }
    }
  }
  if ((ACol == kColRepeat || ACol == kColTime) && ARow > 0) {
    EditMode = EditMode == 0 ? 1 : 0;
    grid_.SetOptions(EditMode == 1 ? kCellEditingMode : kRowSelectMode);
  } else {
    grid_.SetOptions(kRowSelectMode);
  }
  CanSelect = true;
}

void TPlaylist::EndCellEditing() { grid_.SetOptions(kRowSelectMode); }

bool TPlaylist::ClearTime(std::uint16_t key) {
  if ((key != vk::Delete && key != vk::Back) || EditMode != 1 || grid_.EditorOpen()) return false;
  if (grid_.Col() != kColTime || !RowHoldsEntry(grid_.Row())) return false;
  grid_.SetCells(kColTime, grid_.Row(), "");
  return true;
}

std::string TPlaylist::UnreadableTime() const {
  for (int row = 1; row < grid_.RowCount(); ++row) {
    if (!RowHoldsEntry(row)) continue;
    const std::string text = TimeText(grid_.Cells(kColTime, row));
    TTime time;
    if (!text.empty() && !TryStrToTime(text, time, kTimeSeparator))
      return "Entry " + grid_.Cells(kColNumber, row) + ": " + NoTimeText(TrimControl(grid_.Cells(kColTime, row)));
  }
  return {};
}

std::vector<TRunEntry> TPlaylist::RunEntries() const {
  std::vector<TRunEntry> entries;
  for (int row = 1; row < grid_.RowCount(); ++row) {
    if (!RowHoldsEntry(row)) continue;
    TRunEntry entry;
    entry.file = grid_.Cells(kColFile, row);
    // An entry with 0 plays stays in the list, where TRun::Advance passes over it, so that indexes
    // still match RowOfEntry.
    if (!TryStrToInt(grid_.Cells(kColRepeat, row), entry.plays)) entry.plays = 0;
    TTime time;
    const std::string text = TimeText(grid_.Cells(kColTime, row));
    // 14:30:15 gives 50400 + 1800 + 15 = 52215. An unreadable Time leaves secondOfDay unset just
    // as an empty one does, so the run would not wait for it; UnreadableTime tells the two apart.
    if (!text.empty() && TryStrToTime(text, time, kTimeSeparator))
      entry.secondOfDay = time.hour * 3600 + time.minute * 60 + time.second;
    entries.push_back(entry);
  }
  return entries;
}

// Counts rows by the same test as RunEntries, from 0, so an index holds only while the rows are
// unchanged. `seen` goes up only on rows with an entry; an index past the last one gives 0, the
// title row.
int TPlaylist::RowOfEntry(std::size_t index) const {
  std::size_t seen = 0;
  for (int row = 1; row < grid_.RowCount(); ++row)
    if (RowHoldsEntry(row) && seen++ == index) return row;
  return 0;
}

}  // namespace kestrow
