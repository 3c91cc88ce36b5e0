// The application's message loop on Windows.
//
// It waits with MsgWaitForMultipleObjectsEx on the messages and on the input
// backend's timer, so that an emulated playback runs on this thread at the
// precise time. Errors raised inside callbacks of the system (hook
// procedures, window procedures) are handed here and shown in the standard
// error box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kestrow::win32 {

class Win32InputHooks;

// Where the loop shows errors: the application's standard error box, which
// the program's window sets. Unset, errors are dropped.
void SetErrorBox(std::function<void(const std::string&)> show);
// Queues an error's message for the loop to show.
void PostError(const std::string& message);
// Shows every queued error in the standard error box, in order.
void ShowPostedErrors();

// Runs f; an exception becomes a posted error (for callbacks of the system,
// which must never see one). Returns f's result, or `fallback` on an error.
template <typename F, typename R>
R Guarded(F&& f, R fallback) {
  try {
    return f();
  } catch (const std::exception& e) {
    PostError(e.what());
  } catch (...) {
    PostError("Unknown error");
  }
  return fallback;
}

// Runs the loop until WM_QUIT and returns its exit code. `preTranslate` gets
// each message first (dialog navigation); true means it was handled.
int RunMessageLoop(Win32InputHooks& input, const std::function<bool(MSG&)>& preTranslate = {});

// Processes what is pending, or waits at most `timeoutMs` for something,
// then returns; false once WM_QUIT was seen. For tests and modal loops.
bool PumpOnce(Win32InputHooks* input, DWORD timeoutMs, const std::function<bool(MSG&)>& preTranslate = {});

}  // namespace kestrow::win32
