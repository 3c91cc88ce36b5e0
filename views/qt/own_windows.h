// What the window knows of its own windows, for a recording through an
// input system that sees no windows (the kernel's devices): whether one of
// them has the keyboard focus, and whether the pointer is over one or a
// menu of theirs is open (a click then goes to it, wherever it is).
#pragma once

#include <QObject>

#include "platform/desktop_windows.h"

class QWindow;

namespace kestrow::qt {

class OwnWindows final : public QObject, public IOwnWindows {
 public:
  OwnWindows();  // watches the application's windows from now on
  bool FocusIsOwn() override;
  bool PointerIsOwn() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWindow* under_ = nullptr;  // the window the pointer entered last, until it leaves
};

}  // namespace kestrow::qt
