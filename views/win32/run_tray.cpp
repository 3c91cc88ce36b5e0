#include "views/win32/run_tray.h"

#include <shellapi.h>

#include <algorithm>

#include "views/win32/modal.h"

namespace kestrow::win32 {
namespace {

constexpr UINT kIconMessage = WM_APP + 0x4B;
constexpr UINT kIconId = 1;
enum : UINT { kIdPause = 1, kIdStop };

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
    : window_(window), form_(form), run_(std::move(run)), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}

RunTray::~RunTray() {
  if (shown_) Notify(NIM_DELETE);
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
  if (!(form_.Running() && !form_.Visible())) {
    if (shown_) Notify(NIM_DELETE);
    shown_ = false;
    return;
  }
  tip_ = Widen("Kestrow: " + form_.RunStatusText());
  // Without a notification area the add fails, and the run goes on unseen.
  if (shown_)
    Notify(NIM_MODIFY);
  else
    shown_ = Notify(NIM_ADD);
}

void RunTray::ShowMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (form_.Waiting() ? MF_GRAYED : 0u), kIdPause, form_.Paused() ? L"Resume" : L"Pause");
  AppendMenuW(menu, MF_STRING, kIdStop, L"Stop");
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the person clicks elsewhere only when its owner
  // is in the foreground.
  SetForegroundWindow(window_);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen == kIdPause) run_([this] { form_.PauseResumeClick(); });
  if (chosen == kIdStop) run_([this] { form_.StopRunClick(); });
}

bool RunTray::Handle(UINT msg, WPARAM, LPARAM lParam) {
  if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
    // Explorer started again: its new notification area has no icons.
    shown_ = false;
    Sync();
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
