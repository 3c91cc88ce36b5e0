// A test program of the build (calc_window.exe, kestrow_target.exe), beside
// the tests' own program, started for a test and ended with it: another
// program's windows, as a recording and a playback meet them.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>

#include "platform/win32/message_loop.h"
#include "platform/win32/wide_text.h"

namespace kestrow::win32 {

class ProgramBeside {
 public:
  // Starts FILE (a name beside this program) with its arguments.
  ProgramBeside(const std::string& file, const std::string& arguments) {
    wchar_t self[MAX_PATH];
    std::wstring program(self, GetModuleFileNameW(nullptr, self, MAX_PATH));
    program = program.substr(0, program.find_last_of(L"\\/") + 1) + Widen(file);
    std::wstring command = L"\"" + program + L"\" " + Widen(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process_))
      CloseHandle(process_.hThread);
    else
      process_ = {};
  }
  ~ProgramBeside() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
  }
  ProgramBeside(const ProgramBeside&) = delete;
  ProgramBeside& operator=(const ProgramBeside&) = delete;

  // Its shown top-level window of `className` owned by `owner` (nullptr:
  // one without an owner), waited for up to 20 s while this thread's
  // messages are handled; nullptr when none came.
  HWND WaitForWindow(const char* className, HWND owner = nullptr) const {
    Search search{process_.dwProcessId, className, owner, nullptr};
    const auto start = std::chrono::steady_clock::now();
    while (process_.hProcess != nullptr && search.found == nullptr &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      PumpOnce(50);
      EnumWindows(Found, reinterpret_cast<LPARAM>(&search));
    }
    return search.found;
  }

 private:
  struct Search {
    DWORD pid;
    std::string className;
    HWND owner, found;
  };
  static BOOL CALLBACK Found(HWND hwnd, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char name[257];
    if (pid == search.pid && IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == search.owner &&
        GetClassNameA(hwnd, name, sizeof name) > 0 && search.className == name)
      search.found = hwnd;
    return search.found == nullptr;
  }
  PROCESS_INFORMATION process_{};
};

}  // namespace kestrow::win32
