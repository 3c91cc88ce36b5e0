// The machine in Qt's loop: the input system's descriptors, the session's
// end and Ctrl+Break on the program's windows, for the main window. Draws
// nothing and decides nothing.
#pragma once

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

 protected:
  // The loop's message hook: Ctrl+Break on one of the program's windows
  // reaches it as a key-down of the Cancel key, as it does on Windows.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  posix::LinuxApp& app_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

}  // namespace kestrow::qt
