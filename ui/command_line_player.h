// `kestrow --play`: plays macro files without a window, for scripts,
// scheduled tasks and shortcuts. The files play in order, the whole list as
// often as asked, at the speed asked; the exit code tells how it went.
//
// The program's loop runs the machine until Done(); everything else (no
// window, no start counted, no association dialog) follows from not
// creating the main window at all. The run itself is the window's: the same
// TRun decides what the hotkeys, the cancel and hands off do.
#pragma once

#include <string>
#include <vector>

#include "component/gestrel.h"
#include "ui/command_line_options.h"
#include "ui/hotkeys.h"
#include "ui/run.h"
#include "ui/settings.h"

namespace kestrow {

class TCommandLinePlayer {
 public:
  // kWindowMissing: following windows, one did not appear within the wait.
  static constexpr int kFinished = 0, kError = 1, kCancelled = 2, kWindowMissing = 3;

  // Messages go to `err`.
  TCommandLinePlayer(const TCommandLine& line, TWriteText err);
  ~TCommandLinePlayer();

  // Takes the settings' hotkeys (a chord another program holds is told on
  // `err`, and the run goes on without it), minimum hold and longest wait
  // for a window, checks that
  // every file is there, then starts the first playback.
  void Start(const TSettings& settings = {});
  // A global hotkey was pressed: Play/Stop ends the run as cancelled,
  // Pause/Resume pauses or resumes it and says so on `err`; Record/Stop
  // does nothing.
  void HotkeyPressed(THotkeyAction action);
  // An error from the machine's loop ends the run.
  void Fail(const std::string& message);

  bool Done() const { return done_; }
  // The component it drives, and through it the session it started last.
  const TGestrel& Gestrel() const { return gestrel_; }
  int ExitCode() const { return exitCode_; }

 private:
  void Finish(int code, const std::string& message = {});

  std::vector<std::string> files_;
  int repeat_;
  bool stopOnInput_;
  bool followWindows_;
  TWriteText err_;
  TGestrel gestrel_;
  TRun run_{gestrel_};
  bool done_ = false;
  int exitCode_ = kFinished;
};

}  // namespace kestrow
