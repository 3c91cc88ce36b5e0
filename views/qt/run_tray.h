// What the Linux window shows and keeps while it is hidden for a run: the
// Time column's timer, and an icon in the notification area that tells what
// the run does and stops or pauses it. Decides nothing: the form does.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "ui/main_form.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace kestrow::qt {

// The form's timer for the Time column's waits: a single-shot QTimer.
class RunTimer : public IRunTimer {
 public:
  RunTimer();
  void Start(std::uint32_t ms, std::function<void()> due) override;
  void Stop() override { timer_.stop(); }

 private:
  QTimer timer_;
  std::function<void()> due_;
};

class RunTray : public QObject {
 public:
  // `run` runs a handler of the form as the window does.
  RunTray(TForm1& form, std::function<void(const std::function<void()>&)> run);
  ~RunTray() override;
  // Shows, updates or takes away the icon as the form's state asks; the
  // form's change notification calls it. Without a tray on the desktop it
  // does nothing.
  void Sync();

 private:
  TForm1& form_;
  std::function<void(const std::function<void()>&)> run_;
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* pause_ = nullptr;
};

}  // namespace kestrow::qt
