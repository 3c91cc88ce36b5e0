// The Windows program's entry: the composition root builds the machine for
// the mode asked; this builds the windows.
#include <windows.h>
#include <commctrl.h>

#include "fileass/file_registration.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_app.h"
#include "ui/command_line_options.h"
#include "ui/command_line_player.h"
#include "ui/dialogs.h"
#include "ui/macro_text_commands.h"
#include "views/win32/console.h"
#include "views/win32/dialogs.h"
#include "views/win32/main_window.h"

using namespace kestrow;

namespace {

// kestrow --play: the message loop without a window until the player is
// done.
int Play(const TCommandLine& line) {
  win32::Win32App app(win32::Win32App::Mode::Input);
  TCommandLinePlayer player(line, win32::WriteErr);
  win32::SetErrorBox([&](const std::string& message) { player.Fail(message); });
  player.Start();
  while (!player.Done() && win32::PumpOnce(&app.Input(), 1000)) {
  }
  const int code = player.Done() ? player.ExitCode() : TCommandLinePlayer::kError;
  win32::SetErrorBox(nullptr);
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (const int code = RunMacroTextCommand(win32::Utf8Arguments(), win32::WriteOut, win32::WriteErr); code != kNotATextCommand)
    return code;
  const TCommandLine line = ParseCommandLine(win32::Win32Environment::ProcessArguments());
  TRegistryFileTypes fileTypes;
  win32::Win32App::Options options;
  options.fileTypes = &fileTypes;
  if (!line.error.empty() || (line.action != TCommandLine::Action::Window && line.action != TCommandLine::Action::Play)) {
    win32::Win32App app(win32::Win32App::Mode::NoWindow, options);
    return RunWithoutWindow(line, win32::WriteOut, win32::WriteErr);
  }
  if (line.action == TCommandLine::Action::Play) return Play(line);

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  options.files = line.files;
  win32::Win32App app(win32::Win32App::Mode::Window, options);
  win32::Win32Dialogs dialogs;
  ui::InstallDialogs(&dialogs);
  win32::SetErrorBox([&](const std::string& message) { dialogs.ShowError(message); });

  int exitCode = 0;
  {
    win32::MainWindow window(app.Desktop(), dialogs);
    window.Show();
    exitCode = win32::RunMessageLoop(app.Input(), [&](MSG& msg) { return window.PreTranslate(msg); });
  }
  win32::SetErrorBox(nullptr);
  ui::InstallDialogs(nullptr);
  return exitCode;
}
