// The playlist grid on Linux: draws the grid model and forwards clicks,
// keys and typing to it, with an in-place editor for cell-editing mode.
#pragma once

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <array>
#include <functional>

#include "ui/string_grid.h"

namespace kestrow::qt {

class GridWidget : public QAbstractScrollArea {
 public:
  // `run` performs a model call and brings the window up to date afterwards.
  GridWidget(QWidget* parent, TStringGrid& model, std::function<void(const std::function<void()>&)> run);
  // Reflects the model: cells, current row or cell, scroll bar, editor.
  void Refresh();
  // The columns' widths, as the window's layout gives them.
  void SetColumnWidths(const std::array<int, 4>& widths);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect CellRect(int col, int row) const;
  int ColumnLeft(int col) const;
  int VisibleDataRows() const;

  TStringGrid& model_;
  std::function<void(const std::function<void()>&)> run_;
  QLineEdit* editor_;
  std::array<int, 4> widths_;
  int topRow_ = 1;
  bool syncing_ = false;
};

// The key code the logic uses for a Qt key; 0 for keys it does not know.
std::uint16_t VirtualKeyOfQtKey(int key);

}  // namespace kestrow::qt
