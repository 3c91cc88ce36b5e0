#include "views/qt/loop_counter.h"

#include <QLineEdit>

namespace kestrow::qt {

LoopCounter::LoopCounter(QWidget* parent, TSpinEdit& model, std::function<void(const std::function<void()>&)> run)
    : QAbstractSpinBox(parent), model_(model), run_(std::move(run)) {
  setKeyboardTracking(true);
  connect(lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.SetText(text.toLocal8Bit().toStdString()); });
  Refresh();
}

void LoopCounter::Refresh() {
  const QString text = QString::fromLocal8Bit(model_.Text().c_str());
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void LoopCounter::stepBy(int steps) {
  run_([&] { model_.SetValue(model_.Value() + steps); });
  Refresh();
}

void LoopCounter::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  run_([&] { model_.Exit(); });
  Refresh();
}

}  // namespace kestrow::qt
