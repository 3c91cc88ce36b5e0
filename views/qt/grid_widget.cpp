#include "views/qt/grid_widget.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "base/keys.h"
#include "ui/layout.h"

namespace kestrow::qt {
namespace {
constexpr int kLine = 1;
}  // namespace

int GridWidget::ColumnLeft(int col) const {
  int x = 0;
  for (int c = 0; c < col; ++c) x += widths_[static_cast<std::size_t>(c)] + kLine;
  return x;
}

void GridWidget::SetColumnWidths(const std::array<int, 4>& widths) {
  if (widths == widths_) return;
  widths_ = widths;
  Refresh();
}

void GridWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Refresh();  // more rows or fewer: the current row stays in view
}

std::uint16_t VirtualKeyOfQtKey(int key) {
  switch (key) {
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Tab: return vk::Tab;
    case Qt::Key_Space: return vk::Space;
    default:
      // Qt numbers digits and letters as their virtual keys are numbered.
      if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<std::uint16_t>(key);
      return 0;
  }
}

GridWidget::GridWidget(QWidget* parent, TStringGrid& model, std::function<void(const std::function<void()>&)> run)
    : QAbstractScrollArea(parent),
      model_(model),
      run_(std::move(run)),
      editor_(new QLineEdit(viewport())),
      widths_{layout::kGridColumnWidths[0], layout::kGridColumnWidths[1], layout::kGridColumnWidths[2],
              layout::kGridColumnWidths[3]} {
  // The sunken two-pixel border the layout's sizes count with.
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  editor_->setFrame(false);
  editor_->hide();
  editor_->installEventFilter(this);
  connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!syncing_) run_([&] { model_.EditText(text.toStdString()); });
  });
}

QRect GridWidget::CellRect(int col, int row) const {
  const int h = layout::kGridRowHeight + kLine;
  const int y = row == 0 ? 0 : h * (row - topRow_ + 1);
  return QRect(ColumnLeft(col), y, widths_[static_cast<std::size_t>(col)], layout::kGridRowHeight);
}

int GridWidget::VisibleDataRows() const {
  return std::max(1, viewport()->height() / (layout::kGridRowHeight + kLine) - 1);
}

void GridWidget::Refresh() {
  syncing_ = true;
  topRow_ = model_.TopRow(topRow_, VisibleDataRows());
  const bool scroll = model_.ScrollBars == TScrollStyle::ssVertical;
  setVerticalScrollBarPolicy(scroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setRange(1, model_.LastTopRow(VisibleDataRows()));
  verticalScrollBar()->setPageStep(VisibleDataRows());
  verticalScrollBar()->setValue(topRow_);
  if (model_.EditorOpen()) {
    editor_->setGeometry(CellRect(model_.Col(), model_.Row()).adjusted(1, 1, 0, 0));
    const QString text = QString::fromStdString(model_.Cells(model_.Col(), model_.Row()));
    if (editor_->text() != text) editor_->setText(text);
    if (!editor_->isVisible()) {
      editor_->show();
      editor_->setFocus();
      editor_->end(false);
    }
  } else if (editor_->isVisible()) {
    const bool hadFocus = editor_->hasFocus();
    editor_->hide();
    if (hadFocus) setFocus();
  }
  syncing_ = false;
  viewport()->update();
}

void GridWidget::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void GridWidget::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

void GridWidget::scrollContentsBy(int, int) {
  topRow_ = verticalScrollBar()->value();
  viewport()->update();
}

void GridWidget::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().base());
  p.setFont(font());
  const int last = std::min(model_.RowCount() - 1, topRow_ + VisibleDataRows());
  auto drawRow = [&](int row) {
    for (int col = 0; col < model_.ColCount(); ++col) {
      const QRect r = CellRect(col, row);
      const bool current = model_.Highlighted(col, row);
      if (row == 0) p.fillRect(r, palette().button());
      if (current) p.fillRect(r, palette().highlight());
      p.setPen(current ? palette().highlightedText().color() : palette().text().color());
      p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                 QString::fromStdString(model_.Cells(col, row)));
      p.setPen(palette().mid().color());
      p.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
      p.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
    }
  };
  drawRow(0);
  for (int row = topRow_; row <= last; ++row) drawRow(row);
  // The keyboard's focus, dotted round the current row or cell.
  const TStringGrid::TFocusSpan focus = model_.FocusSpan();
  if (hasFocus() && focus.row >= topRow_ && focus.row <= last) {
    const QRect r = CellRect(focus.firstCol, focus.row).united(CellRect(focus.lastCol, focus.row)).adjusted(1, 1, -1, -1);
    const bool highlighted = model_.Highlighted(focus.firstCol, focus.row);
    p.setPen(QPen(highlighted ? palette().highlightedText().color() : palette().text().color(), 1, Qt::DotLine));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // A grid taller than its rows goes on with empty ones.
  p.setPen(palette().mid().color());
  for (int row = last + 1; row <= topRow_ + VisibleDataRows(); ++row)
    for (int col = 0; col < model_.ColCount(); ++col) {
      const QRect r = CellRect(col, row);
      p.drawLine(r.right() + 1, r.top(), r.right() + 1, r.bottom() + 1);
      p.drawLine(r.left(), r.bottom() + 1, r.right() + 1, r.bottom() + 1);
    }
}

void GridWidget::mousePressEvent(QMouseEvent* event) {
  setFocus();
  const int h = layout::kGridRowHeight + kLine;
  const QPoint pos = event->position().toPoint();
  const int row = pos.y() / h == 0 ? 0 : topRow_ + pos.y() / h - 1;
  for (int col = 0; col < model_.ColCount(); ++col) {
    if (pos.x() < ColumnLeft(col + 1)) {
      if (row < model_.RowCount()) run_([&] { model_.Click(col, row); });
      return;
    }
  }
}

void GridWidget::keyPressEvent(QKeyEvent* event) {
  if (const std::uint16_t key = VirtualKeyOfQtKey(event->key())) run_([&] { model_.KeyDown(key); });
  const std::string text = event->text().toStdString();
  run_([&] { model_.Type(text); });
}

bool GridWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    // Keys in the editor reach the grid's handler as well.
    if (const std::uint16_t key = VirtualKeyOfQtKey(static_cast<QKeyEvent*>(event)->key())) {
      bool grids = false;
      run_([&] { grids = model_.EditorKeyDown(key); });
      if (grids) return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace kestrow::qt
