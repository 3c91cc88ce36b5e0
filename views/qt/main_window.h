// The main window on Linux: draws TForm1 and forwards what the person does
// to its handlers. Decides nothing.
#pragma once

#include <QMainWindow>
#include <QPushButton>
#include <functional>
#include <memory>

#include "ui/main_form.h"
#include "views/qt/grid_widget.h"
#include "views/qt/loop_counter.h"
#include "views/qt/run_tray.h"

class QAction;

namespace kestrow::qt {

class MainWindow : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  // Runs the form's creation, then shows the window.
  void Start();
  TForm1& Form() { return *form_; }
  // Runs a handler; an error goes to the error box. Then reflects the form.
  void Run(const std::function<void()>& handler);
  void Sync();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  RunTimer runTimer_;  // before the form, which may hold it to the end
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<RunTray> tray_;
  QPushButton *record_, *stop_, *play_, *add_, *clear_;
  LoopCounter* spin_;
  GridWidget* grid_;
  QAction* speed_;
  QAction* stopOnInput_;
  bool syncing_ = false;
};

}  // namespace kestrow::qt
