/*
 * Follows the enter, leave and hide events of the application's windows through a filter on the
 * application object, and remembers the window under the pointer.
 */
#include "views/qt/own_windows.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

namespace kestrow::qt {

OwnWindows::OwnWindows() { QCoreApplication::instance()->installEventFilter(this); }

bool OwnWindows::FocusIsOwn() { return QGuiApplication::focusWindow() != nullptr; }

bool OwnWindows::PointerIsOwn() { return under_ != nullptr || QApplication::activePopupWidget() != nullptr; }

bool OwnWindows::eventFilter(QObject* watched, QEvent* event) {
  if (auto* window = qobject_cast<QWindow*>(watched)) {
    if (event->type() == QEvent::Enter) under_ = window;
    // The next window's Enter may come before this Leave; the comparison keeps the newer window.
    if (event->type() == QEvent::Leave && under_ == window) under_ = nullptr;
    if (event->type() == QEvent::Hide && under_ == window) under_ = nullptr;
  }
  return false;
}

}  // namespace kestrow::qt
