// The playlist grid on Linux: draws the grid model and forwards clicks,
// keys and typing to it, with an in-place editor for cell-editing mode.
#pragma once

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <functional>

#include "ui/string_grid.h"

namespace kestrow::qt {

class GridWidget : public QAbstractScrollArea {
 public:
  // `run` performs a model call and brings the window up to date afterwards.
  GridWidget(QWidget* parent, TStringGrid& model, std::function<void(const std::function<void()>&)> run);
  // Reflects the model: cells, current row or cell, scroll bar, editor.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QRect CellRect(int col, int row) const;
  int VisibleDataRows() const;

  TStringGrid& model_;
  std::function<void(const std::function<void()>&)> run_;
  QLineEdit* editor_;
  int topRow_ = 1;
  bool syncing_ = false;
};

// The key code the logic uses for a Qt key; 0 for keys it does not know.
std::uint16_t VirtualKeyOfQtKey(int key);

}  // namespace kestrow::qt
