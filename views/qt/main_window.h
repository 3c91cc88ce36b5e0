// The main window on Linux: draws TForm1 and forwards what the person does
// to its handlers. Decides nothing.
#pragma once

#include <QMainWindow>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/main_form.h"
#include "ui/main_layout.h"
#include "views/qt/grid_widget.h"
#include "views/qt/loop_counter.h"
#include "views/qt/run_tray.h"

class QAction;
class QProcess;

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
  // Puts the controls where the layout wants them at the client area's size.
  void ApplyLayout();
  // Shows or hides the playlist as the form asks: hidden, the window is the
  // buttons alone, at a fixed size; shown again, it has its size before.
  void ShowPlaylist(bool shown);
  // Moves the window (and makes it smaller where it must) into the work
  // area of its screen.
  void PlaceInWorkArea();
  // Opens a text file in the person's editor: xdg-open, given the file as
  // its one argument; what it ends with is told.
  void OpenInEditor(const std::string& textFile);

  RunTimer runTimer_;  // before the form, which may hold it to the end
  RunTimer watchTimer_;
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<RunTray> tray_;
  QPushButton *record_ = nullptr, *stop_ = nullptr, *play_ = nullptr, *add_ = nullptr, *clear_ = nullptr;
  LoopCounter* spin_ = nullptr;
  GridWidget* grid_ = nullptr;
  QAction* speed_;
  QAction* stopOnInput_;
  QAction* followWindows_;
  QAction* playlist_;
  QWidget* client_;
  layout::GridText gridText_;  // how wide the grid's texts are in its font
  bool playlistShown_ = true;
  QSize shownClientSize_;  // the client area's size while the playlist showed
  std::vector<QProcess*> openers_;  // xdg-open still running
  bool syncing_ = false;
};

}  // namespace kestrow::qt
