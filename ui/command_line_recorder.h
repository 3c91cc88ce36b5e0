// `kestrow --record FILE`: records without a window, for scripts. The
// recording runs until the Record/Stop hotkey, Ctrl+Break, the end of the
// session (SIGINT or SIGTERM; on Windows Ctrl+C or the console closing) or
// the capacity limit, then the file is written. Exit 0 when it was written,
// 1 on an error (said on `err`), and 1 when nothing was recorded and a file
// of that name was kept as it was (said too).
//
// The program's loop runs the machine until Done().
#pragma once

#include <string>

#include "component/gestrel.h"
#include "ui/command_line_options.h"
#include "ui/hotkeys.h"
#include "ui/run.h"
#include "ui/settings.h"

namespace kestrow {

class TCommandLineRecorder {
 public:
  static constexpr int kWritten = 0, kError = 1;

  TCommandLineRecorder(const TCommandLine& line, TWriteText err);
  ~TCommandLineRecorder();

  // Takes the hotkeys (a chord another program holds is told on `err`, and
  // the recording goes on without it), then starts the recording.
  void Start(const TSettings& settings);
  // Ends the recording and writes the file (the session ends).
  void Stop();
  // A global hotkey was pressed: Record/Stop ends the recording. No
  // hotkey's chord is saved.
  void HotkeyPressed(THotkeyAction action);
  // An error from the machine's loop ends the run. A recording whose file
  // could not be written is saved to a recovery file, named on `err`.
  void Fail(const std::string& message);

  bool Done() const { return done_; }
  // The component it drives, and through it the session it started last.
  const TGestrel& Gestrel() const { return gestrel_; }
  int ExitCode() const { return exitCode_; }

 private:
  void Finish(int code, const std::string& message = {});

  std::string file_;
  bool followWindows_;
  TWriteText err_;
  TGestrel gestrel_;
  TRun run_{gestrel_};
  bool done_ = false;
  int exitCode_ = kWritten;
};

}  // namespace kestrow
