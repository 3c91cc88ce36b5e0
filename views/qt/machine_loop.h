// The machine in Qt's loop: the input system's descriptors, the session's
// end and Ctrl+Break on the program's windows, for the main window. Draws
// nothing and decides nothing.
#pragma once

#include <QDialog>
#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <vector>

#include "platform/linux/linux_app.h"
#include "views/qt/main_window.h"

namespace kestrow::qt {

class MachineLoop : public QObject {
 public:
  MachineLoop(posix::LinuxApp& app, MainWindow& window);
  ~MachineLoop() override;
  // The session ended (SIGTERM, SIGINT, SIGHUP), also inside a dialog's own
  // loop at start-up, where quitting ends that loop only: the program's
  // loop must then not begin.
  bool SessionEnded() const { return sessionEnded_; }

 protected:
  // The loop's message hook: Ctrl+Break on one of the program's windows
  // reaches it as a key-down of the Cancel key, as it does on Windows.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static void EndDialog(QDialog* dialog);

  posix::LinuxApp& app_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
  bool sessionEnded_ = false;
};

}  // namespace kestrow::qt
