#include "views/win32/run_tray.h"

#include <shellapi.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "views/win32/modal.h"

namespace kestrow::win32 {
namespace {

constexpr UINT kIconMessage = WM_APP + 0x4B;
constexpr UINT kIconId = 1;
enum : UINT { kIdPause = 1, kIdStop };
constexpr UINT_PTR kMenuWatchTimer = 0x4B54;
constexpr UINT kMenuWatchMs = 25;
constexpr UINT_PTR kFocusWatchTimer = 0x4B55;
constexpr UINT kFocusWatchMs = 10;
constexpr DWORD kFocusWatchFor = 1000;
// The playback runs on its own thread, which tells the window nothing when a
// wait for a window begins or ends: the icon's line is read again this often.
constexpr UINT_PTR kTipTimer = 0x4B56;
constexpr UINT kTipMs = 500;

// The notification area's own windows, which take the foreground for a
// click on an icon; never where a run types.
bool IsShellTray(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return std::wstring_view(name) == L"Shell_TrayWnd" || std::wstring_view(name) == L"NotifyIconOverflowWindow";
}

// The shell's own tray window (the taskbar) is on the screen: the
// notification area is its part, and showing an icon opens no window.
bool ShellTrayShown() {
  const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  return tray != nullptr && IsWindowVisible(tray);
}

// The process that holds the shell's tray window, or 0.
DWORD ShellProcess() {
  DWORD process = 0;
  const HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (tray != nullptr) GetWindowThreadProcessId(tray, &process);
  return process;
}

// The windows on the screen of the process that holds the shell's tray
// window.
std::vector<HWND> ShellWindowsShown() {
  struct Found {
    DWORD process = 0;
    std::vector<HWND> windows;
  } found;
  found.process = ShellProcess();
  if (found.process == 0) return {};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        Found& f = *reinterpret_cast<Found*>(param);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == f.process && IsWindowVisible(window)) f.windows.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.windows;
}

// A window with a title bar that does not refuse activation: one that a
// window manager frames and gives the focus.
bool TakesFocus(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
  return (style & WS_CAPTION) == WS_CAPTION && (ex & WS_EX_NOACTIVATE) == 0;
}

bool OverMenu(POINT at) {
  wchar_t name[16] = {};
  GetClassNameW(WindowFromPoint(at), name, 16);
  return std::wstring_view(name) == L"#32768";
}

}  // namespace

void RunTimer::Start(std::uint32_t ms, std::function<void()> due) {
  due_ = std::move(due);
  armed_ = SetTimer(window_, id_, std::min<std::uint32_t>(ms, USER_TIMER_MAXIMUM), nullptr) != 0;
}

void RunTimer::Stop() {
  if (armed_) KillTimer(window_, id_);
  armed_ = false;
}

bool RunTimer::Handle(UINT msg, WPARAM wParam) {
  if (msg != WM_TIMER || wParam != id_) return false;
  Stop();  // once
  const std::function<void()> due = due_;  // the call may start it again
  if (due) due();
  return true;
}

RunTray::RunTray(HWND window, TForm1& form, Runner run)
    : window_(window), form_(form), run_(std::move(run)), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {
  Probe();
}

void RunTray::Probe() {
  // Where the shell's tray window is not on the screen (Wine on an X
  // desktop), showing an icon may take the focus: the shell may open a
  // window for it (Wine's stand-in for a notification area the desktop
  // lacks, which a window manager gives the focus), or the icon's window,
  // put into the desktop's own tray, may take the foreground. Were that at
  // a run's start, the run's keys would go there. The icon is shown now,
  // before any run and before the window shows, for a while, to learn that;
  // the window manager gives the focus back when the stand-in goes.
  probing_ = !ShellTrayShown() && Add();
}

bool RunTray::Add() {
  // A notification area that is part of the taskbar on the screen opens no
  // window and never takes the focus.
  if (ShellTrayShown()) return Notify(NIM_ADD);
  if (takesFocus_) return false;
  const std::vector<HWND> before = ShellWindowsShown();
  const HWND foreground = GetForegroundWindow();
  if (!Notify(NIM_ADD)) return false;
  // The shell shows what it opens for the icon before the add returns.
  const std::vector<HWND> after = ShellWindowsShown();
  if (std::any_of(after.begin(), after.end(), [&](HWND w) {
        return std::find(before.begin(), before.end(), w) == before.end() && TakesFocus(w);
      })) {
    // Taken away at once, the window goes with it.
    Refuse();
    return false;
  }
  // Where the foreground goes to the shell shortly after, it comes back to
  // the window that had it last.
  giveBack_ = foreground != nullptr && !IsShellWindow(foreground) ? foreground : nullptr;
  watchUntil_ = GetTickCount() + kFocusWatchFor;
  watching_ = SetTimer(window_, kFocusWatchTimer, kFocusWatchMs, nullptr) != 0;
  return true;
}

bool RunTray::IsShellWindow(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process != 0 && process == ShellProcess();
}

void RunTray::Refuse() {
  // No icon is shown from then on.
  Notify(NIM_DELETE);
  shown_ = false;
  takesFocus_ = true;
  EndWatch();
}

void RunTray::EndWatch() {
  if (watching_) KillTimer(window_, kFocusWatchTimer);
  watching_ = false;
  if (!probing_) return;
  probing_ = false;
  if (!takesFocus_) Notify(NIM_DELETE);
  Sync();
}

void RunTray::WatchFocus() {
  const HWND foreground = GetForegroundWindow();
  if (foreground != nullptr && IsShellWindow(foreground)) {
    const HWND back = giveBack_;
    Refuse();
    if (back != nullptr && IsWindow(back)) SetForegroundWindow(back);
    return;
  }
  if (foreground != nullptr) giveBack_ = foreground;
  if (static_cast<LONG>(GetTickCount() - watchUntil_) >= 0) EndWatch();
}

RunTray::~RunTray() {
  if (watching_) KillTimer(window_, kFocusWatchTimer);
  if (tipTimer_) KillTimer(window_, kTipTimer);
  if (shown_ || probing_) Notify(NIM_DELETE);
}

bool RunTray::Notify(DWORD what) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  const std::size_t n = std::min(tip_.size(), std::size(data.szTip) - 1);
  std::copy_n(tip_.c_str(), n, data.szTip);
  return Shell_NotifyIconW(what, &data) != FALSE;
}

void RunTray::Sync() {
  if (probing_) return;  // the probe's end comes here again
  if (!(form_.Running() && !form_.Visible())) {
    if (shown_) Notify(NIM_DELETE);
    shown_ = false;
    if (tipTimer_) KillTimer(window_, kTipTimer);
    tipTimer_ = false;
    return;
  }
  tip_ = Widen("Kestrow: " + form_.RunStatusText());
  // Without a notification area the add fails, and the run goes on unseen.
  if (shown_)
    Notify(NIM_MODIFY);
  else
    shown_ = Add();
  if (shown_ && !tipTimer_) tipTimer_ = SetTimer(window_, kTipTimer, kTipMs, nullptr) != 0;
}

void RunTray::RefreshTip() {
  if (!shown_ || probing_) return;
  std::wstring tip = Widen("Kestrow: " + form_.RunStatusText());
  if (tip == tip_) return;
  tip_ = std::move(tip);
  Notify(NIM_MODIFY);
}

void RunTray::ShowMenu() {
  if (menuOpen_) return;
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kIdPause, form_.Paused() ? L"Resume" : L"Pause");
  AppendMenuW(menu, MF_STRING, kIdStop, L"Stop");
  POINT at{};
  GetCursorPos(&at);
  // The run types into the window that has the focus, also while the menu
  // is open: the menu never takes the foreground (a menu in the foreground
  // would take the run's keys). It closes when the person clicks anywhere
  // off it, which the system does only for a menu in the foreground: the
  // window's timer watches the buttons meanwhile.
  const HWND foreground = GetForegroundWindow();
  if (foreground != nullptr && foreground != window_ && !IsShellTray(foreground)) target_ = foreground;
  menuOpen_ = true;
  buttonsDown_ = false;
  SetTimer(window_, kMenuWatchTimer, kMenuWatchMs, nullptr);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  KillTimer(window_, kMenuWatchTimer);
  menuOpen_ = false;
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  // Wherever the click on the icon put the foreground, it goes back to
  // the window that had it before the run goes on.
  if (target_ != nullptr && IsWindow(target_) && GetForegroundWindow() != target_) SetForegroundWindow(target_);
  if (chosen == kIdPause) run_([this] { form_.PauseResumeClick(); });
  if (chosen == kIdStop) run_([this] { form_.StopRunClick(); });
}

void RunTray::WatchMenu() {
  // A button that goes down off the menu closes it; one held since the
  // menu opened (the click that opened it) must come up first.
  bool down = false;
  for (int button : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON})
    if ((GetAsyncKeyState(button) & 0x8000) != 0) down = true;
  POINT at{};
  GetCursorPos(&at);
  if (down && !buttonsDown_ && !OverMenu(at)) EndMenu();
  buttonsDown_ = down;
}

bool RunTray::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    // Explorer started again: its new notification area has no icons.
    shown_ = false;
    takesFocus_ = false;
    EndWatch();
    if (!(form_.Running() && !form_.Visible())) Probe();
    Sync();
    return true;
  }
  if (msg == WM_TIMER && wParam == kFocusWatchTimer) {
    if (watching_) WatchFocus();
    return true;
  }
  if (msg == WM_TIMER && wParam == kMenuWatchTimer) {
    if (menuOpen_) WatchMenu();
    return true;
  }
  if (msg == WM_TIMER && wParam == kTipTimer) {
    RefreshTip();
    return true;
  }
  if (msg != kIconMessage) return false;
  switch (LOWORD(lParam)) {
    case WM_LBUTTONUP: run_([this] { form_.StopRunClick(); }); break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: ShowMenu(); break;
    default: break;
  }
  return true;
}

}  // namespace kestrow::win32
