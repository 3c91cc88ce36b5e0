// The Windows program's entry: the composition root builds the machine for
// the mode asked; this builds the windows.
#include <windows.h>
#include <commctrl.h>

#include "fileass/file_registration.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_app.h"
#include "platform/win32/win32_probe.h"
#include "platform/win32/win32_session_window.h"
#include "ui/command_line_options.h"
#include "ui/command_line_player.h"
#include "ui/command_line_recorder.h"
#include "ui/copies.h"
#include "ui/doctor.h"
#include "ui/hotkeys.h"
#include "ui/main_form.h"
#include "ui/dialogs.h"
#include "ui/macro_text_commands.h"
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

// kestrow --play: the message loop without a window until the player is
// done.
int Play(const TCommandLine& line) {
  win32::Win32App app(win32::Win32App::Mode::Input);
  TCommandLinePlayer player(line, win32::WriteErr);
  win32::SetErrorBox([&](const std::string& message) { player.Fail(message); });
  playingInput = &app.InputThread();
  SetConsoleCtrlHandler(OnPlayConsoleControl, TRUE);
  player.Start(TSettings::ReadFromPlaces());
  while (!player.Done() && win32::PumpOnce(1000)) {
  }
  const int code = player.Done() ? player.ExitCode() : TCommandLinePlayer::kError;
  SetConsoleCtrlHandler(OnPlayConsoleControl, FALSE);
  playingInput = nullptr;
  win32::SetErrorBox(nullptr);
  return code;
}

// The console's Ctrl+C, Ctrl+Break and close reach the recorder's thread as
// this message; the handler's own thread waits until the file is written,
// since the system ends the process when the handler returns from a close.
constexpr UINT kConsoleStop = WM_APP + 1;
DWORD recorderThread = 0;
HANDLE recordingWritten = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT &&
      type != CTRL_SHUTDOWN_EVENT)
    return FALSE;
  PostThreadMessageA(recorderThread, kConsoleStop, 0, 0);
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) WaitForSingleObject(recordingWritten, 4000);
  return TRUE;
}

// kestrow --record: the message loop without a window until the recording
// is stopped and written.
int Record(const TCommandLine& line) {
  win32::Win32App app(win32::Win32App::Mode::Input);
  TCommandLineRecorder recorder(line, win32::WriteErr);
  win32::SetErrorBox([&](const std::string& message) { recorder.Fail(message); });
  recorderThread = GetCurrentThreadId();
  recordingWritten = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  recorder.Start(TSettings::ReadFromPlaces());
  auto consoleStop = [&](MSG& msg) {
    if (msg.hwnd != nullptr || msg.message != kConsoleStop) return false;
    recorder.Stop();
    return true;
  };
  while (!recorder.Done() && win32::PumpOnce(1000, consoleStop)) {
  }
  if (!recorder.Done()) recorder.Stop();  // WM_QUIT: the session ends
  const int code = recorder.ExitCode();
  SetEvent(recordingWritten);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  win32::SetErrorBox(nullptr);
  return code;
}

// What went to standard output got there (a full disk), or the program
// says so and fails.
int WithOutputWritten(int code) {
  const std::string failure = win32::OutputFailure();
  if (failure.empty()) return code;
  win32::WriteErr(ErrorLine(failure));
  return code == 0 ? 1 : code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The arguments in UTF-8 from the wide command line: names the ANSI code
  // page cannot spell arrive whole.
  const std::vector<std::string> arguments = win32::Win32Environment::ProcessArguments();
  const TStandardStreams streams{win32::WriteOut, win32::WriteErr, win32::WriteOutBytes, win32::ReadIn};
  if (const int code = RunMacroTextCommand(arguments, streams); code != kNotATextCommand) return WithOutputWritten(code);
  const TCommandLine line = ParseCommandLine(arguments);
  TRegistryFileTypes fileTypes;
  win32::Win32App::Options options;
  options.fileTypes = &fileTypes;
  if (line.error.empty() && line.action == TCommandLine::Action::Doctor) {
    const win32::DesktopProbe probe(options);
    return WithOutputWritten(RunDoctor(probe.Facts(), win32::WriteOut));
  }
  if (!line.error.empty() || (line.action != TCommandLine::Action::Window && line.action != TCommandLine::Action::Play &&
                              line.action != TCommandLine::Action::Record)) {
    win32::Win32App app(win32::Win32App::Mode::NoWindow, options);
    return WithOutputWritten(RunWithoutWindow(line, win32::WriteOut, win32::WriteErr));
  }
  if (line.action == TCommandLine::Action::Play) return Play(line);
  if (line.action == TCommandLine::Action::Record) return Record(line);

  // One window per session: a window open already takes this start's
  // files (or just comes forward), and this start ends.
  win32::Win32SessionWindow session;
  if (StartWindow(session, line.files, win32::Win32Environment(std::vector<std::string>{}).CurrentDirectory(), PathStyle::Windows) ==
      TWindowStart::HandedOver)
    return 0;

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  options.files = line.files;
  options.sessionWindow = &session;
  win32::Win32App app(win32::Win32App::Mode::Window, options);
  win32::Win32Dialogs dialogs;
  ui::InstallDialogs(&dialogs);
  win32::SetErrorBox([&](const std::string& message) { dialogs.ShowError(message); });

  int exitCode = 0;
  {
    win32::MainWindow window(app.Desktop(), dialogs);
    window.MeetOtherStarts(session);
    window.Show();
    exitCode = win32::RunMessageLoop([&](MSG& msg) { return window.PreTranslate(msg); });
    session.OnMessage = nullptr;
  }
  win32::SetErrorBox(nullptr);
  ui::InstallDialogs(nullptr);
  return exitCode;
}
