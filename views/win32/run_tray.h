// What the Windows window keeps while it is hidden for a run: the Time
// column's timer (a window timer) and an icon in the notification area that
// tells what the run does and stops or pauses it. Decides nothing about the
// run; the icon is left out where showing it takes the focus from the
// window the run types into.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ui/main_form.h"

namespace kestrow::win32 {

// The form's timer for the Time column's waits: SetTimer on the main window.
class RunTimer : public IRunTimer {
 public:
  // `id` tells the window's timers apart.
  explicit RunTimer(HWND window, UINT_PTR id = kTimerId) : window_(window), id_(id) {}
  ~RunTimer() override { Stop(); }
  void Start(std::uint32_t ms, std::function<void()> due) override;
  void Stop() override;
  // The window's WM_TIMER: true when it was this timer's.
  bool Handle(UINT msg, WPARAM wParam);

 private:
  static constexpr UINT_PTR kTimerId = 0x4B52;
  HWND window_;
  UINT_PTR id_;
  bool armed_ = false;
  std::function<void()> due_;
};

class RunTray {
 public:
  using Runner = std::function<void(const std::function<void()>&)>;
  RunTray(HWND window, TForm1& form, Runner run);
  ~RunTray();
  RunTray(const RunTray&) = delete;
  RunTray& operator=(const RunTray&) = delete;

  // Shows, updates or takes away the icon as the form's state asks.
  void Sync();
  // The icon's own messages and the taskbar's restart: true when handled.
  bool Handle(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  bool Notify(DWORD what);
  // Shows the icon: false when it is not shown, also where showing it
  // opened a window that takes the focus; watches the foreground a while.
  bool Add();
  // Shows the icon for a while and takes it away again, where it cannot be
  // told otherwise whether showing it takes the focus.
  void Probe();
  // Showing the icon took the focus: it goes, and is not shown again.
  void Refuse();
  void WatchFocus();
  // The icon's line, read again while it is shown.
  void RefreshTip();
  void EndWatch();
  static bool IsShellWindow(HWND window);
  void ShowMenu();
  void WatchMenu();

  HWND window_;
  TForm1& form_;
  Runner run_;
  UINT taskbarCreated_;
  bool shown_ = false;
  bool takesFocus_ = false;  // showing the icon takes the focus
  bool probing_ = false;
  bool watching_ = false;    // the foreground, for a while after an add
  DWORD watchUntil_ = 0;
  HWND giveBack_ = nullptr;  // where the foreground goes back if the shell takes it
  std::wstring tip_;
  bool tipTimer_ = false;
  bool menuOpen_ = false;
  bool buttonsDown_ = false;
  HWND target_ = nullptr;  // the window the run types into
};

}  // namespace kestrow::win32
