#include "views/qt/run_tray.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace kestrow::qt {

RunTimer::RunTimer() {
  timer_.setSingleShot(true);
  // The run reads the clock again at every slice of a wait; the last slice
  // ends at the entry's time to the millisecond.
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    // The call may start the timer again: it runs on a copy.
    const std::function<void()> due = due_;
    if (due) due();
  });
}

void RunTimer::Start(std::uint32_t ms, std::function<void()> due) {
  due_ = std::move(due);
  // QTimer counts in int milliseconds: a wait of up to a day fits.
  timer_.start(static_cast<int>(std::min<std::uint32_t>(ms, 0x7fffffffu)));
}

RunTray::RunTray(TForm1& form, std::function<void(const std::function<void()>&)> run)
    : form_(form), run_(std::move(run)) {}

RunTray::~RunTray() { delete menu_; }

void RunTray::Sync() {
  const bool wanted = form_.Running() && !form_.Visible();
  if (!wanted) {
    if (icon_ != nullptr) icon_->hide();
    return;
  }
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;  // the run goes on unseen, as it always did
  if (icon_ == nullptr) {
    icon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    menu_ = new QMenu();
    pause_ = menu_->addAction("Pause", [this] { run_([this] { form_.PauseResumeClick(); }); });
    pause_->setCheckable(true);
    menu_->addAction("Stop", [this] { run_([this] { form_.StopRunClick(); }); });
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) run_([this] { form_.StopRunClick(); });
    });
  }
  pause_->setChecked(form_.Paused());
  // Synced at each of the playback's ticks: the line is given anew only when
  // it changed (a wait for a window begins or ends between them).
  const QString tip = QString::fromUtf8(("Kestrow: " + form_.RunStatusText()).c_str());
  if (icon_->toolTip() != tip) icon_->setToolTip(tip);
  icon_->show();
}

}  // namespace kestrow::qt
