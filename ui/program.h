// The program's one choice among its modes, and the loops of the modes
// without a window. Both programs' entry points hand in what only their
// toolkit and system know (the machine of each mode, how its loop waits, how
// the session's end reaches it, how the window opens) and call RunProgram.
//
// The order of the checks:
//   1. the text commands (--dump, --compile, --edit), which need no machine;
//   2. --doctor;
//   3. what needs no window and no input: wrong arguments, --help,
//      --version, --unregister;
//   4. --play, 5. --record: the machine's input without a window;
//   6. the window, which hands this start's files to a window open in the
//      session when there is one (and ends with 0), else opens its own.
// Whatever a mode without a window wrote on standard output got there, or
// the program says so on standard error and fails.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/macro_event.h"
#include "platform/desktop_facts.h"
#include "platform/path_style.h"
#include "platform/session_window.h"
#include "ui/command_line_options.h"
#include "ui/macro_text_commands.h"

namespace kestrow {

enum class TProgramMode {
  Doctor,
  WithoutWindow,  // wrong arguments, --help, --version, --unregister, and the text commands' lines
  Play,
  Record,
  Window,
};

// The mode a parsed command line takes. A text command's line is no line
// of the other modes ("--dump comes first"): it takes WithoutWindow here,
// and RunMacroTextCommand tells it first.
TProgramMode ProgramMode(const TCommandLine& line);

// Whether the mode runs until it is ended (the window, --play, --record):
// the session's end ends such a run as it ends the session; the other modes
// end at once.
bool ProgramModeRuns(TProgramMode mode);

// The machine --play and --record run on, as the system builds it, from
// its making until it goes.
class IConsoleMachine {
 public:
  virtual ~IConsoleMachine() = default;
  // Why no input system works here; empty: it is ready.
  virtual std::string Failure() { return {}; }
  // Why the macros cannot play here (`records` reads them, when the system
  // needs to look), or why nothing can be recorded; empty: they can.
  virtual std::string CannotPlay(const std::function<std::vector<TEventMsg>()>& records) {
    (void)records;
    return {};
  }
  virtual std::string CannotRecord() { return {}; }
  // An error of the machine's loop calls `fail`; nullptr: no more.
  virtual void OnError(std::function<void(const std::string&)> fail) = 0;
  // From now on the end of the session (a signal, the console closing, its
  // Ctrl+C) calls `ended` on the program's thread, where the system lets the
  // run end itself; where the system ends the process itself, whatever the
  // machine holds is let go first. The machine going away under the program
  // ends it (ui/lost_machine.h).
  virtual void WatchSessionEnd(std::function<void()> ended) = 0;
  // The machine's loop until `done()`, or until the system ends the loop.
  virtual void RunUntil(const std::function<bool()>& done) = 0;
  // The run is over and its file written: the session's end need wait no
  // longer, and is no more watched.
  virtual void RunOver() {}
};

// What each program's entry hands in.
class IProgramSystem {
 public:
  virtual ~IProgramSystem() = default;
  // The program's standard streams (the text commands' too).
  virtual const TStandardStreams& Streams() = 0;
  // Why standard output did not take all that was written to it; empty:
  // it did.
  virtual std::string OutputFailure() = 0;
  // The mode is chosen, before anything runs.
  virtual void ModeChosen(TProgramMode mode) { (void)mode; }
  // --doctor: `report` with the machine's facts, while the machine that
  // told them is there; returns what `report` returns.
  virtual int Doctor(const TCommandLine& line, const std::function<int(const TDesktopFacts&)>& report) = 0;
  // `work` with the services of a start without window and input (the
  // settings, the files, the binding of .mcr files); returns its code.
  virtual int WithoutWindow(const std::function<int()>& work) = 0;
  // The machine --play (`mode` Play) or --record runs on.
  virtual std::unique_ptr<IConsoleMachine> ConsoleMachine(const TCommandLine& line, TProgramMode mode) = 0;

  // The window. What must be there before it (a display) and the toolkit,
  // made: 0 goes on, anything else ends the start with that code.
  virtual int PrepareWindow() { return 0; }
  // The files this start opens, as the toolkit leaves its arguments.
  virtual std::vector<std::string> FilesToOpen(const TCommandLine& line) { return line.files; }
  // The session's window and what a start hands over: its current folder
  // and its names' style.
  virtual ISessionWindow& SessionWindow() = 0;
  virtual std::string CurrentDirectory() = 0;
  virtual PathStyle Style() { return kNativePathStyle; }
  // This start is the session's window: it opens, with `files`, until it
  // ends; its exit code.
  virtual int RunWindow(const TCommandLine& line, const std::vector<std::string>& files) = 0;
};

// The program: `arguments` without the program's own name.
int RunProgram(const std::vector<std::string>& arguments, IProgramSystem& system);

// kestrow --play and --record on the machine the system builds; the exit
// codes of TCommandLinePlayer and TCommandLineRecorder.
int PlayFromCommandLine(const TCommandLine& line, IProgramSystem& system);
int RecordFromCommandLine(const TCommandLine& line, IProgramSystem& system);

// The records of the macro files named, by the name rule the player uses,
// as far as they can be read (the player tells about those that cannot).
std::vector<TEventMsg> MacroRecords(const std::vector<std::string>& files);

}  // namespace kestrow
