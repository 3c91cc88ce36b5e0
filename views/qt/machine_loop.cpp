#include "views/qt/machine_loop.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include "base/errors.h"
#include "base/keys.h"
#include "platform/linux/evdev_keys.h"
#include "ui/lost_machine.h"

namespace kestrow::qt {

MachineLoop::MachineLoop(posix::LinuxApp& app, MainWindow& window) : app_(app) {
  posix::IInputSystem& input = app.Input();
  // Errors inside hook procedures are shown once the loop has its turn;
  // the cause of a Record that cannot start goes into its message.
  input.onError = [&window](const std::string& message) {
    if (window.Form().InputSystemError(message)) return;
    QTimer::singleShot(0, &window, [&window, message] { window.Run([&] { throw Exception(message); }); });
  };
  for (int fd : input.FileDescriptors()) {
    notifiers_.push_back(std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read));
    QObject::connect(notifiers_.back().get(), &QSocketNotifier::activated, &window, [&input, &window] {
      input.Process();
      window.Sync();
    });
  }
  // The session ends: the recording is written, the playback lets go.
  app.WatchSessionEnd(EndWithLostMachine, SaveRecordingAtExit);
  notifiers_.push_back(std::make_unique<QSocketNotifier>(app.SessionEndDescriptor(), QSocketNotifier::Read));
  QObject::connect(notifiers_.back().get(), &QSocketNotifier::activated, &window, [this, &window] {
    app_.TakeSessionEnd();
    sessionEnded_ = true;
    window.Run([&] { window.Form().SessionEnding(); });
    // A dialog open now (the association dialog of a first start, a
    // message) runs a loop of its own, which quitting does not end.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible()) EndDialog(dialog);
    QApplication::quit();
  });
  qApp->installEventFilter(this);
}

MachineLoop::~MachineLoop() {
  qApp->removeEventFilter(this);
  app_.Input().onError = nullptr;
}

void MachineLoop::EndDialog(QDialog* dialog) {
  QMetaObject::invokeMethod(dialog, [dialog] { dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
}

bool MachineLoop::eventFilter(QObject* watched, QEvent* event) {
  // Once the session has ended, no dialog waits for the person.
  if (sessionEnded_ && event->type() == QEvent::Show)
    if (auto* dialog = qobject_cast<QDialog*>(watched)) EndDialog(dialog);
  // Once per key: a key event reaches the window first, then its widgets.
  if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    // Ctrl+Pause arrives as Break, Pause or nothing Qt names, by keyboard
    // map; the native code is the XKB key code, evdev's + 8, on X11 and
    // Wayland alike.
    const bool pauseKey = key->key() == Qt::Key_Pause || key->nativeScanCode() == posix::kEvdevPause + 8;
    if (!key->isAutoRepeat() && (key->key() == Qt::Key_Cancel || (ctrl && pauseKey)))
      app_.Input().CtrlBreakOnOwnWindow();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrow::qt
