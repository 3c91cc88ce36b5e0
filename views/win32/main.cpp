// The Windows program's entry.
#include <windows.h>
#include <commctrl.h>

#include "fileass/file_registration.h"
#include "platform/platform.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_system.h"
#include "ui/command_line_options.h"
#include "ui/command_line_player.h"
#include "ui/dialogs.h"
#include "ui/macro_text_commands.h"
#include "views/win32/console.h"
#include "views/win32/dialogs.h"
#include "views/win32/main_window.h"

using namespace kestrow;

namespace {

// What needs no window: wrong arguments, --help, --version, --unregister.
int RunWithoutWindow(const TCommandLine& line) {
  win32::Win32Registry registry;
  win32::Win32Environment environment(std::vector<std::string>{});
  TRegistryFileTypes fileTypes;
  platform::Services services;
  services.environment = &environment;
  services.registry = &registry;
  services.fileTypes = &fileTypes;
  services.pathStyle = PathStyle::Windows;
  platform::Install(services);
  const int code = kestrow::RunWithoutWindow(line, win32::WriteOut, win32::WriteErr);
  platform::Install({});
  return code;
}

// kestrow --play: the message loop without a window until the player is
// done.
int Play(const TCommandLine& line) {
  win32::Win32InputHooks input;
  win32::Win32Environment environment(std::vector<std::string>{});
  win32::Win32FileSystem files;
  platform::Services services;
  services.hooks = &input;
  services.environment = &environment;
  services.files = &files;
  services.pathStyle = PathStyle::Windows;
  platform::Install(services);
  int code = 0;
  {
    TCommandLinePlayer player(line, win32::WriteErr);
    win32::SetErrorBox([&](const std::string& message) { player.Fail(message); });
    player.Start();
    while (!player.Done() && win32::PumpOnce(&input, 1000)) {
    }
    code = player.Done() ? player.ExitCode() : TCommandLinePlayer::kError;
    win32::SetErrorBox(nullptr);
  }
  platform::Install({});
  return code;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (const int code = RunMacroTextCommand(win32::Utf8Arguments(), win32::WriteOut, win32::WriteErr); code != kNotATextCommand)
    return code;
  const TCommandLine line = ParseCommandLine(win32::Win32Environment::ProcessArguments());
  if (!line.error.empty() || (line.action != TCommandLine::Action::Window && line.action != TCommandLine::Action::Play))
    return RunWithoutWindow(line);
  if (line.action == TCommandLine::Action::Play) return Play(line);

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  win32::Win32InputHooks input;
  win32::Win32Registry registry;
  win32::Win32DirectoryLookup lookup;
  win32::Win32FileSystem files;
  win32::Win32PrivateProfile profile;
  win32::Win32Environment environment(line.files);
  win32::Win32Desktop desktop;
  TRegistryFileTypes fileTypes;
  win32::Win32Dialogs dialogs;

  platform::Services services;
  services.hooks = &input;
  services.desktop = &desktop;
  services.environment = &environment;
  services.files = &files;
  services.profile = &profile;
  services.lookup = &lookup;
  services.registry = &registry;
  services.fileTypes = &fileTypes;
  services.pathStyle = PathStyle::Windows;
  platform::Install(services);
  ui::InstallDialogs(&dialogs);
  win32::SetErrorBox([&](const std::string& message) { dialogs.ShowError(message); });

  int exitCode = 0;
  {
    win32::MainWindow window(desktop, dialogs);
    window.Show();
    exitCode = win32::RunMessageLoop(input, [&](MSG& msg) { return window.PreTranslate(msg); });
  }
  win32::SetErrorBox(nullptr);
  ui::InstallDialogs(nullptr);
  platform::Install({});
  return exitCode;
}
