#include "platform/win32/message_loop.h"

#include <deque>
#include <mutex>

namespace kestrow::win32 {
namespace {
std::mutex postedLock;
std::deque<std::string> posted;
std::function<void()> wake;
std::function<void(const std::string&)> errorBox;
}  // namespace

void SetErrorBox(std::function<void(const std::string&)> show) { errorBox = std::move(show); }

void SetErrorWake(std::function<void()> wakeLoop) {
  const std::lock_guard lock(postedLock);
  wake = std::move(wakeLoop);
}

void PostError(const std::string& message) {
  std::function<void()> wakeLoop;
  {
    const std::lock_guard lock(postedLock);
    posted.push_back(message);
    wakeLoop = wake;
  }
  if (wakeLoop)
    wakeLoop();
  else
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);  // wake the loop
}

void ShowPostedErrors() {
  for (;;) {
    std::string message;
    {
      const std::lock_guard lock(postedLock);
      if (posted.empty()) return;
      message = std::move(posted.front());
      posted.pop_front();
    }
    if (errorBox) errorBox(message);
  }
}

bool PumpOnce(DWORD timeoutMs, const std::function<bool(MSG&)>& preTranslate) {
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's loop
      return false;
    }
    if (preTranslate && preTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ShowPostedErrors();
  return true;
}

int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate) {
  while (PumpOnce(INFINITE, preTranslate)) {
  }
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return static_cast<int>(msg.wParam);
}

}  // namespace kestrow::win32
