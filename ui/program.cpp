#include "ui/program.h"

#include "base/errors.h"
#include "engine/macro_file.h"
#include "engine/playback.h"
#include "platform/platform.h"
#include "ui/command_line_player.h"
#include "ui/command_line_recorder.h"
#include "ui/copies.h"
#include "ui/doctor.h"
#include "ui/settings.h"

namespace kestrow {

TProgramMode ProgramMode(const TCommandLine& line) {
  if (!line.error.empty()) return TProgramMode::WithoutWindow;
  switch (line.action) {
    case TCommandLine::Action::Doctor:
      return TProgramMode::Doctor;
    case TCommandLine::Action::Play:
      return TProgramMode::Play;
    case TCommandLine::Action::Record:
      return TProgramMode::Record;
    case TCommandLine::Action::Window:
      return TProgramMode::Window;
    default:
      return TProgramMode::WithoutWindow;
  }
}

bool ProgramModeRuns(TProgramMode mode) {
  return mode == TProgramMode::Window || mode == TProgramMode::Play || mode == TProgramMode::Record;
}

std::vector<TEventMsg> MacroRecords(const std::vector<std::string>& files) {
  std::vector<TEventMsg> events;
  for (const std::string& file : files) {
    try {
      const MacroBlock block = ReadMacroFile(MacroFileName(file, platform::Current().pathStyle));
      events.insert(events.end(), block.events.get(), block.events.get() + block.count);
    } catch (const Exception&) {
    }
  }
  return events;
}

namespace {

// The machine for a run without a window, ready, or nothing after saying
// why not.
std::unique_ptr<IConsoleMachine> ReadyMachine(const TCommandLine& line, TProgramMode mode, IProgramSystem& system) {
  std::unique_ptr<IConsoleMachine> machine = system.ConsoleMachine(line, mode);
  std::string problem = machine->Failure();
  if (problem.empty())
    problem = mode == TProgramMode::Play ? machine->CannotPlay([&] { return MacroRecords(line.files); })
                                         : machine->CannotRecord();
  if (problem.empty()) return machine;
  if (system.Streams().err) system.Streams().err(ErrorLine(problem));
  return nullptr;
}

// What went to standard output got there (a full disk, /dev/full), or the
// program says so and fails.
int WithOutputWritten(IProgramSystem& system, int code) {
  const std::string failure = system.OutputFailure();
  if (failure.empty()) return code;
  if (system.Streams().err) system.Streams().err(ErrorLine(failure));
  return code == 0 ? 1 : code;
}

int OpenWindow(const TCommandLine& line, IProgramSystem& system) {
  if (const int code = system.PrepareWindow(); code != 0) return code;
  // One window per session: a window open already takes this start's files
  // (or just comes forward), and this start ends.
  const std::vector<std::string> files = system.FilesToOpen(line);
  if (StartWindow(system.SessionWindow(), files, system.CurrentDirectory(), system.Style()) == TWindowStart::HandedOver)
    return 0;
  return system.RunWindow(line, files);
}

}  // namespace

// The machine's loop without a window until the player is done. The
// session's end cancels the playback that plays (what it holds pressed is
// let go), and the run ends as cancelled; between two playbacks there is
// none to cancel, and the run goes on.
int PlayFromCommandLine(const TCommandLine& line, IProgramSystem& system) {
  const std::unique_ptr<IConsoleMachine> machine = ReadyMachine(line, TProgramMode::Play, system);
  if (!machine) return TCommandLinePlayer::kError;
  TCommandLinePlayer player(line, system.Streams().err);
  machine->OnError([&](const std::string& message) { player.Fail(message); });
  machine->WatchSessionEnd([&] {
    if (TPlayback* playback = player.Gestrel().Playback()) playback->Cancel();
  });
  player.Start(TSettings::ReadFromPlaces());
  machine->RunUntil([&] { return player.Done(); });
  // The loop ended before the player did: the session ends.
  const int code = player.Done() ? player.ExitCode() : TCommandLinePlayer::kError;
  machine->RunOver();
  machine->OnError(nullptr);
  return code;
}

// The machine's loop without a window until the recording is stopped and
// written. The session's end stops it, and the file is written.
int RecordFromCommandLine(const TCommandLine& line, IProgramSystem& system) {
  const std::unique_ptr<IConsoleMachine> machine = ReadyMachine(line, TProgramMode::Record, system);
  if (!machine) return TCommandLineRecorder::kError;
  TCommandLineRecorder recorder(line, system.Streams().err);
  machine->OnError([&](const std::string& message) { recorder.Fail(message); });
  machine->WatchSessionEnd([&] { recorder.Stop(); });
  recorder.Start(TSettings::ReadFromPlaces());
  machine->RunUntil([&] { return recorder.Done(); });
  if (!recorder.Done()) recorder.Stop();  // the loop ended: the session ends
  const int code = recorder.ExitCode();
  machine->RunOver();
  machine->OnError(nullptr);
  return code;
}

int RunProgram(const std::vector<std::string>& arguments, IProgramSystem& system) {
  const TCommandLine line = ParseCommandLine(arguments);
  const TProgramMode mode = ProgramMode(line);
  system.ModeChosen(mode);
  if (const int code = RunMacroTextCommand(arguments, system.Streams()); code != kNotATextCommand)
    return WithOutputWritten(system, code);
  switch (mode) {
    case TProgramMode::Doctor:
      return WithOutputWritten(system, system.Doctor(line, [&](const TDesktopFacts& facts) {
        return RunDoctor(facts, system.Streams().out);
      }));
    case TProgramMode::WithoutWindow:
      return WithOutputWritten(system, system.WithoutWindow([&] {
        return RunWithoutWindow(line, system.Streams().out, system.Streams().err);
      }));
    case TProgramMode::Play:
      return PlayFromCommandLine(line, system);
    case TProgramMode::Record:
      return RecordFromCommandLine(line, system);
    case TProgramMode::Window:
      break;
  }
  return OpenWindow(line, system);
}

}  // namespace kestrow
