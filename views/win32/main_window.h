// The main window on Windows: draws TForm1 and forwards what the person
// does to its handlers. Decides nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ui/main_form.h"
#include "ui/main_layout.h"
#include "views/win32/grid_control.h"
#include "views/win32/run_tray.h"

namespace kestrow::win32 {

class Win32Desktop;
class Win32Dialogs;
class Win32SessionWindow;

class MainWindow {
 public:
  MainWindow(Win32Desktop& desktop, Win32Dialogs& dialogs);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Other starts of the program in this session reach the window through
  // `session`: their files join the playlist.
  void MeetOtherStarts(Win32SessionWindow& session);
  // Runs the form's creation, then shows the window.
  void Show();
  HWND Handle() const { return hwnd_; }
  TForm1& Form() { return *form_; }
  // Dialog-style keyboard navigation between the controls.
  bool PreTranslate(MSG& msg);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Puts the controls where the layout wants them at the client area's size.
  void ApplyLayout();
  // Shows or hides the playlist as the form asks: hidden, the window is the
  // buttons alone, at a fixed size; shown again, it has its size before.
  void ShowPlaylist(bool shown);
  // Moves the window (and makes it smaller where it must) into the work
  // area of its monitor.
  void PlaceInWorkArea();
  // The smallest window for the client area the layout allows.
  SIZE MinimumWindowSize() const;
  // Runs a handler; an error goes to the error box. Then reflects the form.
  void Run(const std::function<void()>& handler);
  void Sync();

  Win32Desktop& desktop_;
  Win32Dialogs& dialogs_;
  Win32SessionWindow* session_ = nullptr;
  std::unique_ptr<RunTimer> runTimer_;  // before the form, which holds it to its end
  std::unique_ptr<RunTimer> watchTimer_;
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<RunTray> tray_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HWND record_ = nullptr, stop_ = nullptr, play_ = nullptr, add_ = nullptr, clear_ = nullptr;
  HWND spinEdit_ = nullptr, spinArrows_ = nullptr, tooltip_ = nullptr;
  layout::GridText gridText_;  // how wide the grid's texts are in its font
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  std::unique_ptr<GridControl> grid_;
  bool syncing_ = false;
  std::string speedCaption_;
  bool playlistShown_ = true;
  SIZE shownWindowSize_{};  // the window's size while the playlist showed
};

}  // namespace kestrow::win32
