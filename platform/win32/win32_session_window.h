// The session's window on Windows (platform/session_window.h): named
// objects of the person's session ("Local\" names, each with the SID of
// the person's account, made with the process's own default security,
// which admits the person alone):
//
//   Kestrow.Window.<sid>       a mutex the window owns for as long as it
//                              lives; the system gives it up when the
//                              window's process ends, however it ends, and
//                              the next window takes it over
//   Kestrow.Window.<sid>.Info  what the window tells: its process, its
//                              window and what it published
//   Kestrow.Run.<sid>          open while a run from the command line lasts
//
// A message reaches the window as WM_COPYDATA, sent with a time limit so
// that a window that hangs holds up no start.
#pragma once

#include <windows.h>

#include <string>

#include "platform/session_window.h"

namespace kestrow::win32 {

class Win32SessionWindow : public ISessionWindow {
 public:
  // WM_COPYDATA's dwData for a message of ours, and what the window answers
  // when it took it.
  static constexpr ULONG_PTR kCopyData = 0x4B535731;
  static constexpr LRESULT kTaken = 0x4B53;

  Win32SessionWindow();
  ~Win32SessionWindow() override;
  Win32SessionWindow(const Win32SessionWindow&) = delete;
  Win32SessionWindow& operator=(const Win32SessionWindow&) = delete;

  bool Claim() override;
  void Publish(const std::string& status) override;
  bool CommandLineRunGoesOn() override;
  std::optional<TOpenWindow> Find() override;
  bool Send(const std::string& message) override;
  void MarkCommandLineRun() override;

  // The window, once it is made: the other copies send it their messages.
  void SetWindow(HWND window);
  // A WM_COPYDATA the window received: a message of ours goes to
  // OnMessage. Returns what the window answers.
  LRESULT TakeCopyData(const COPYDATASTRUCT& data);

 private:
  struct Info;
  // The window's info as published; false when there is none to read.
  bool ReadInfo(DWORD& process, HWND& window, std::string& status) const;
  void WriteInfo(const std::string* status);

  std::wstring windowName_, infoName_, runName_;
  bool claimed_ = false;
  HANDLE mutex_ = nullptr, mapping_ = nullptr, runMark_ = nullptr;
  Info* info_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace kestrow::win32
