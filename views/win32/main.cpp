// The Windows program's entry: what only Windows knows of each mode (the
// machine of each, the message loop, the console's Ctrl+C and close, the
// window), handed to the program's one choice among its modes
// (ui/program.h).
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>

#include "fileass/file_registration.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_app.h"
#include "platform/win32/win32_probe.h"
#include "platform/win32/win32_session_window.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"
#include "ui/program.h"
#include "views/win32/console.h"
#include "views/win32/dialogs.h"
#include "views/win32/main_window.h"

using namespace kestrow;

namespace {

win32::Win32InputThread* playingInput = nullptr;

// The console closing, the session ending, Ctrl+C: the process ends when
// this returns, and whatever the playback holds pressed is let go first.
BOOL WINAPI OnPlayConsoleControl(DWORD) {
  if (playingInput != nullptr) playingInput->Halt();
  return FALSE;  // the system's own end follows
}

// The console's Ctrl+C, Ctrl+Break and close reach the recorder's thread as
// this message; the handler's own thread waits until the file is written,
// since the system ends the process when the handler returns from a close.
constexpr UINT kConsoleStop = WM_APP + 1;
DWORD recorderThread = 0;
HANDLE recordingWritten = nullptr;

BOOL WINAPI OnRecordConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT &&
      type != CTRL_SHUTDOWN_EVENT)
    return FALSE;
  PostThreadMessageA(recorderThread, kConsoleStop, 0, 0);
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) WaitForSingleObject(recordingWritten, 4000);
  return TRUE;
}

// kestrow --play and --record: the machine's input without a window, the
// message loop until the run is done or WM_QUIT comes.
class InputMachine : public IConsoleMachine {
 public:
  explicit InputMachine(TProgramMode mode) : app_(win32::Win32App::Mode::Input), playing_(mode == TProgramMode::Play) {}
  ~InputMachine() override { RunOver(); }

  void OnError(std::function<void(const std::string&)> fail) override { win32::SetErrorBox(std::move(fail)); }

  // A playback: the handler lets go of what it holds, and the system ends
  // the process. A recording: the handler's message stops it in the loop.
  void WatchSessionEnd(std::function<void()> ended) override {
    ended_ = std::move(ended);
    if (playing_) {
      playingInput = &app_.InputThread();
      SetConsoleCtrlHandler(OnPlayConsoleControl, TRUE);
    } else {
      recorderThread = GetCurrentThreadId();
      recordingWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      SetConsoleCtrlHandler(OnRecordConsoleControl, TRUE);
    }
    watching_ = true;
  }

  void RunUntil(const std::function<bool()>& done) override {
    auto consoleStop = [&](MSG& msg) {
      if (playing_ || msg.hwnd != nullptr || msg.message != kConsoleStop) return false;
      if (ended_) ended_();
      return true;
    };
    while (!done() && win32::PumpOnce(1000, consoleStop)) {
    }
  }

  void RunOver() override {
    if (!watching_) return;
    watching_ = false;
    if (playing_) {
      SetConsoleCtrlHandler(OnPlayConsoleControl, FALSE);
      playingInput = nullptr;
    } else {
      SetEvent(recordingWritten);
      SetConsoleCtrlHandler(OnRecordConsoleControl, FALSE);
    }
  }

 private:
  win32::Win32App app_;
  bool playing_;
  bool watching_ = false;
  std::function<void()> ended_;
};

class Win32Program : public IProgramSystem {
 public:
  Win32Program() { options_.fileTypes = &fileTypes_; }

  const TStandardStreams& Streams() override { return streams_; }
  std::string OutputFailure() override { return win32::OutputFailure(); }

  int Doctor(const TCommandLine&, const std::function<int(const TDesktopFacts&)>& report) override {
    const win32::DesktopProbe probe(options_);
    return report(probe.Facts());
  }

  int WithoutWindow(const std::function<int()>& work) override {
    win32::Win32App app(win32::Win32App::Mode::NoWindow, options_);
    return work();
  }

  std::unique_ptr<IConsoleMachine> ConsoleMachine(const TCommandLine&, TProgramMode mode) override {
    return std::make_unique<InputMachine>(mode);
  }

  int PrepareWindow() override {
    session_.emplace();
    return 0;
  }
  ISessionWindow& SessionWindow() override { return *session_; }
  std::string CurrentDirectory() override {
    return win32::Win32Environment(std::vector<std::string>{}).CurrentDirectory();
  }
  PathStyle Style() override { return PathStyle::Windows; }

  int RunWindow(const TCommandLine&, const std::vector<std::string>& files) override {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    options_.files = files;
    options_.sessionWindow = &*session_;
    win32::Win32App app(win32::Win32App::Mode::Window, options_);
    win32::Win32Dialogs dialogs;
    ui::InstallDialogs(&dialogs);
    win32::SetErrorBox([&](const std::string& message) { dialogs.ShowError(message); });

    int exitCode = 0;
    {
      win32::MainWindow window(app.Desktop(), dialogs);
      window.MeetOtherStarts(*session_);
      window.Show();
      exitCode = win32::RunMessageLoop([&](MSG& msg) { return window.PreTranslate(msg); });
      session_->OnMessage = nullptr;
    }
    win32::SetErrorBox(nullptr);
    ui::InstallDialogs(nullptr);
    return exitCode;
  }

 private:
  const TStandardStreams streams_{win32::WriteOut, win32::WriteErr, win32::WriteOutBytes, win32::ReadIn};
  TRegistryFileTypes fileTypes_;
  win32::Win32App::Options options_;
  // One window per session: the session's window this start claimed, for
  // as long as the program lives.
  std::optional<win32::Win32SessionWindow> session_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The arguments in UTF-8 from the wide command line: names the ANSI code
  // page cannot spell arrive whole.
  Win32Program program;
  return RunProgram(win32::Win32Environment::ProcessArguments(), program);
}
