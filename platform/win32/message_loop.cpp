#include "platform/win32/message_loop.h"

#include <deque>

#include "platform/win32/win32_input.h"

namespace kestrow::win32 {
namespace {
std::deque<std::string> posted;
std::function<void(const std::string&)> errorBox;
}  // namespace

void SetErrorBox(std::function<void(const std::string&)> show) { errorBox = std::move(show); }

void PostError(const std::string& message) {
  posted.push_back(message);
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);  // wake the loop
}

void ShowPostedErrors() {
  while (!posted.empty()) {
    const std::string message = posted.front();
    posted.pop_front();
    if (errorBox) errorBox(message);
  }
}

bool PumpOnce(Win32InputHooks* input, DWORD timeoutMs, const std::function<bool(MSG&)>& preTranslate) {
  HANDLE handles[1] = {input != nullptr ? input->WaitHandle() : nullptr};
  const DWORD count = handles[0] != nullptr ? 1 : 0;
  const DWORD r = MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  // What the hooks saw goes first: a cancel wins over an event falling due.
  if (input != nullptr) Guarded([&] { return input->DrainObserved(), 0; }, 0);
  if (count == 1 && r == WAIT_OBJECT_0) Guarded([&] { return input->OnWaitHandleSignalled(), 0; }, 0);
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
  // The low-level hooks run inside PeekMessage, as the messages sent to the
  // thread.
  if (input != nullptr) Guarded([&] { return input->DrainObserved(), 0; }, 0);
  ShowPostedErrors();
  return true;
}

int RunMessageLoop(Win32InputHooks& input, const std::function<bool(MSG&)>& preTranslate) {
  while (PumpOnce(&input, INFINITE, preTranslate)) {
  }
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return static_cast<int>(msg.wParam);
}

}  // namespace kestrow::win32
