// The loop counter on Linux: a spin box that takes any text as typed and
// leaves reading and correcting it to the model (text that is not a number
// counts as 1; the value is kept within its limits when the field is left).
#pragma once

#include <QAbstractSpinBox>
#include <functional>

#include "ui/main_form.h"

namespace kestrow::qt {

class LoopCounter : public QAbstractSpinBox {
 public:
  // `run` performs a model call and brings the window up to date afterwards.
  LoopCounter(QWidget* parent, TSpinEdit& model, std::function<void(const std::function<void()>&)> run);
  // Shows the model's text.
  void Refresh();

 protected:
  QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
  void fixup(QString&) const override {}
  void stepBy(int steps) override;
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TSpinEdit& model_;
  std::function<void(const std::function<void()>&)> run_;
};

}  // namespace kestrow::qt
