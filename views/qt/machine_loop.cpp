#include "views/qt/machine_loop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "base/errors.h"
#include "base/keys.h"
#include "platform/linux/evdev_keys.h"
#include "ui/lost_machine.h"

namespace kestrow::qt {

MachineLoop::MachineLoop(posix::LinuxApp& app, MainWindow& window) : app_(app) {
  posix::IInputSystem& input = app.Input();
  // Errors inside hook procedures are shown once the loop has its turn.
  input.onError = [&window](const std::string& message) {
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
    window.Run([&] { window.Form().SessionEnding(); });
    QApplication::quit();
  });
  qApp->installEventFilter(this);
}

MachineLoop::~MachineLoop() {
  qApp->removeEventFilter(this);
  app_.Input().onError = nullptr;
}

bool MachineLoop::eventFilter(QObject* watched, QEvent* event) {
  // Once per key: a key event reaches the window first, then its widgets.
  if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    // Ctrl+Pause arrives as Break, Pause or nothing Qt names, by keyboard
    // map; the native code is the XKB key code, evdev's + 8, on X11 and
    // Wayland alike.
    const bool pauseKey = key->key() == Qt::Key_Pause || key->nativeScanCode() == posix::kEvdevPause + 8;
    if (!key->isAutoRepeat() && (key->key() == Qt::Key_Cancel || (ctrl && pauseKey)))
      app_.Input().Retrieved(TMsg{0, wm::KeyDown, vk::Cancel, 0});
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrow::qt
