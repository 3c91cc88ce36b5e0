// The application's message loop on Windows.
//
// The program's thread waits for its messages; the input work runs on a
// thread of its own (win32_input_thread.h) and hands the window what
// concerns it as messages. Errors raised inside callbacks of the system
// (hook procedures, window procedures), on either thread, are handed here
// and shown in the standard error box on the program's thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kestrow::win32 {

// Where the loop shows errors: the application's standard error box, which
// the program's window sets. Unset, errors are dropped.
void SetErrorBox(std::function<void(const std::string&)> show);
// How a queued error wakes the program's thread, from any thread; unset,
// the queuing thread's own loop is woken.
void SetErrorWake(std::function<void()> wakeLoop);
// Queues an error's message for the loop to show; from any thread.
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
int RunMessageLoop(const std::function<bool(MSG&)>& preTranslate = {});

// Processes what is pending, or waits at most `timeoutMs` for something,
// then returns; false once WM_QUIT was seen. For tests and modal loops.
bool PumpOnce(DWORD timeoutMs, const std::function<bool(MSG&)>& preTranslate = {});

}  // namespace kestrow::win32
