// The program's one choice among its modes and the loops of --play and
// --record, over a system that tells what it was asked, on the simulated
// machine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/command_line_player.h"
#include "ui/command_line_recorder.h"
#include "ui/copies.h"
#include "ui/doctor.h"
#include "ui/program.h"

namespace kestrow {
namespace {

using Mode = TProgramMode;

// What a program's entry would do, each step told in `steps`; the loop of
// --play and --record is the test's.
class TestProgram : public IProgramSystem {
 public:
  class Machine : public IConsoleMachine {
   public:
    explicit Machine(TestProgram& program) : program_(program) {}
    ~Machine() override { program_.steps.push_back("machine gone"); }
    std::string Failure() override {
      program_.steps.push_back("failure?");
      return program_.failure;
    }
    std::string CannotPlay(const std::function<std::vector<TEventMsg>()>& records) override {
      program_.steps.push_back("can play?");
      program_.records = records();
      return program_.cannot;
    }
    std::string CannotRecord() override {
      program_.steps.push_back("can record?");
      return program_.cannot;
    }
    void OnError(std::function<void(const std::string&)> fail) override {
      program_.steps.push_back(fail ? "errors watched" : "errors let go");
      program_.fail = std::move(fail);
    }
    void WatchSessionEnd(std::function<void()> ended) override {
      program_.steps.push_back(program_.sim.session.marked ? "end watched after the start" : "end watched");
      program_.ended = std::move(ended);
    }
    void RunUntil(const std::function<bool()>& done) override {
      program_.steps.push_back("loop");
      program_.loop(done);
    }
    void RunOver() override { program_.steps.push_back("over"); }

   private:
    TestProgram& program_;
  };

  explicit TestProgram(sim::SimSystem& machine) : sim(machine) {
    // The machine's loop: the playback's events and the program's messages,
    // until the run is done (or the loop gives up, as WM_QUIT ends it).
    loop = [this](const std::function<bool()>& done) {
      for (int round = 0; round < 100 && !done(); ++round) {
        sim.RunPlayback();
        sim.PumpMessages();
      }
    };
  }

  const TStandardStreams& Streams() override { return streams_; }
  std::string OutputFailure() override { return outputFailure; }
  void ModeChosen(Mode mode) override { modes.push_back(mode); }
  int Doctor(const TCommandLine&, const std::function<int(const TDesktopFacts&)>& report) override {
    steps.push_back("doctor");
    return report(facts);
  }
  int WithoutWindow(const std::function<int()>& work) override {
    steps.push_back("without window");
    return work();
  }
  std::unique_ptr<IConsoleMachine> ConsoleMachine(const TCommandLine&, Mode mode) override {
    steps.push_back(mode == Mode::Play ? "machine to play" : "machine to record");
    return std::make_unique<Machine>(*this);
  }
  int PrepareWindow() override {
    steps.push_back("prepare window");
    return noDisplay ? 1 : 0;
  }
  std::vector<std::string> FilesToOpen(const TCommandLine& line) override {
    steps.push_back("files");
    return line.files;
  }
  ISessionWindow& SessionWindow() override { return sim.session; }
  std::string CurrentDirectory() override { return "/w"; }
  PathStyle Style() override { return PathStyle::Posix; }
  int RunWindow(const TCommandLine&, const std::vector<std::string>& files) override {
    steps.push_back("window");
    windowFiles = files;
    return 7;
  }

  sim::SimSystem& sim;
  std::string out, err, outputFailure, failure, cannot;
  bool noDisplay = false;
  TDesktopFacts facts;
  std::vector<std::string> steps, windowFiles;
  std::vector<Mode> modes;
  std::vector<TEventMsg> records;
  std::function<void(const std::string&)> fail;
  std::function<void()> ended;
  std::function<void(const std::function<bool()>&)> loop;

 private:
  TStandardStreams streams_{[this](const std::string& t) { out += t; }, [this](const std::string& t) { err += t; },
                            [this](const std::string& bytes) { out += bytes; }, nullptr};
};

class ProgramTest : public testing::EngineTest {
 protected:
  TestProgram program{sim};
  int Run(const std::vector<std::string>& arguments) { return RunProgram(arguments, program); }
};

using Steps = std::vector<std::string>;

TEST_F(ProgramTest, EachCommandLineTakesItsModeInTheOrderOfTheChecks) {
  WriteEvents(Path("a.mcr"), EventsAt({0}));
  const struct {
    std::vector<std::string> arguments;
    Mode mode;
    Steps steps;
    int exitCode;
    std::string out, err;  // a part of each
  } cases[] = {
      // The text commands first: their lines are wrong lines of the others.
      {{"--dump", Path("a")}, Mode::WithoutWindow, {}, 0, "", ""},
      {{"--dump", Path("none")}, Mode::WithoutWindow, {}, 1, "", "none.mcr"},
      {{"--doctor"}, Mode::Doctor, {"doctor"}, -1, "", ""},
      {{"--help"}, Mode::WithoutWindow, {"without window"}, 0, "--play [--speed X]", ""},
      {{"--version"}, Mode::WithoutWindow, {"without window"}, 0, "Kestrow ", ""},
      {{"--bogus"}, Mode::WithoutWindow, {"without window"}, 1, "", "kestrow: Unknown option: --bogus"},
      {{"--play"}, Mode::WithoutWindow, {"without window"}, 1, "", "needs a macro file"},
      {{"--play", "--doctor"}, Mode::WithoutWindow, {"without window"}, 1, "", "do not go together"},
      {{"--play", Path("a")},
       Mode::Play,
       {"machine to play", "failure?", "can play?", "errors watched", "end watched", "loop", "over", "errors let go",
        "machine gone"},
       0, "", ""},
      {{"--record", Path("rec")},
       Mode::Record,
       {"machine to record", "failure?", "can record?", "errors watched", "end watched", "loop", "over",
        "errors let go", "machine gone"},
       0, "", "recording into"},
      {{}, Mode::Window, {"prepare window", "files", "window"}, 7, "", ""},
      {{Path("a.mcr")}, Mode::Window, {"prepare window", "files", "window"}, 7, "", ""},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const auto& a : c.arguments) args += a + " ";
    SCOPED_TRACE(args);
    program.steps.clear();
    program.modes.clear();
    program.out.clear();
    program.err.clear();
    program.sim.session = {};
    if (c.mode == Mode::Record) program.loop = [&](const std::function<bool()>&) { program.ended(); };
    const int code = Run(c.arguments);
    EXPECT_EQ(program.modes, std::vector<Mode>{c.mode}) << "told once, before anything runs";
    EXPECT_EQ(program.steps, c.steps);
    if (c.exitCode >= 0) {
      EXPECT_EQ(code, c.exitCode) << program.err;
    }
    EXPECT_NE(program.out.find(c.out), std::string::npos) << program.out;
    EXPECT_NE(program.err.find(c.err), std::string::npos) << program.err;
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
  // A text command's own output, and the doctor's report from the facts the
  // system told.
  program.out.clear();
  EXPECT_EQ(Run({"--dump", Path("a")}), 0);
  EXPECT_NE(program.out.find("down"), std::string::npos) << program.out;
  program.out.clear();
  program.facts.backend = "x11";
  program.facts.backendFailure = "the display said no";
  const int doctor = Run({"--doctor"});
  const TDoctorFacts gathered = GatherDoctorFacts(program.facts);
  EXPECT_EQ(program.out, DoctorReport(gathered));
  EXPECT_EQ(doctor, DoctorExitCode(gathered));
  EXPECT_EQ(doctor, 1) << "nothing records where the input system does not start";

  for (const Mode mode : {Mode::Play, Mode::Record, Mode::Window}) EXPECT_TRUE(ProgramModeRuns(mode));
  for (const Mode mode : {Mode::Doctor, Mode::WithoutWindow}) EXPECT_FALSE(ProgramModeRuns(mode));
}

TEST_F(ProgramTest, WhatStandardOutputDidNotTakeFailsTheModesThatWriteThere) {
  WriteEvents(Path("a.mcr"), EventsAt({0}));
  program.outputFailure = "Cannot write standard output: No space left on device (error 28)";
  const std::string said = "kestrow: " + program.outputFailure + "\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    bool said;
  } cases[] = {
      {{"--version"}, 1, true},
      {{"--bogus"}, 1, true},  // a failure keeps its own code
      {{"--dump", Path("a")}, 1, true},
      {{"--doctor"}, 1, true},
      {{"--play", Path("a")}, 0, false},  // a run writes only on standard error
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    program.err.clear();
    EXPECT_EQ(Run(c.arguments), c.exitCode);
    EXPECT_EQ(program.err.find(said) != std::string::npos, c.said) << program.err;
  }
}

TEST_F(ProgramTest, TheWindowHandsItsFilesToTheOneOpenOrOpensItsOwn) {
  // No display: the start ends with the code the system gives, claiming
  // nothing.
  program.noDisplay = true;
  EXPECT_EQ(Run({"a.mcr"}), 1);
  EXPECT_EQ(program.steps, (Steps{"prepare window"}));
  EXPECT_EQ(sim.session.claims, 0);

  program.noDisplay = false;
  program.steps.clear();
  EXPECT_EQ(Run({"a.mcr", "/x/b.mcr"}), 7);
  EXPECT_TRUE(sim.session.claimed);
  EXPECT_EQ(program.windowFiles, (std::vector<std::string>{"a.mcr", "/x/b.mcr"}));

  // A window open in the session takes the files as full names, and this
  // start ends without a window of its own.
  sim.session = {};
  sim.session.otherWindow = ISessionWindow::TOpenWindow{77, ""};
  program.steps.clear();
  EXPECT_EQ(Run({"a.mcr"}), 0);
  EXPECT_EQ(program.steps, (Steps{"prepare window", "files"}));
  ASSERT_EQ(sim.session.sent.size(), 1u);
  EXPECT_EQ(FilesOfOpenMessage(sim.session.sent[0], PathStyle::Posix), std::vector<std::string>{"/w/a.mcr"});
}

TEST_F(ProgramTest, APlaybackThatCannotStartHereSaysWhyAndStartsNothing) {
  WriteEvents(Path("a.mcr"), EventsAt({0, 10}));
  WriteEvents(Path("b.mcr"), EventsAt({0}));
  const struct {
    const char* what;
    std::string failure, cannot;
    std::vector<std::string> arguments;
    Steps steps;
    std::size_t records;  // the records the system was shown
  } cases[] = {
      {"no input system", "No input system works here", "", {"--play", Path("a")}, {"machine to play", "failure?", "machine gone"}, 0},
      {"the records cannot play", "", "These keys cannot be played here", {"--play", Path("a"), Path("none"), Path("b.mcr")},
       {"machine to play", "failure?", "can play?", "machine gone"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program.steps.clear();
    program.err.clear();
    program.failure = c.failure;
    program.cannot = c.cannot;
    program.records.clear();
    sim.session = {};
    EXPECT_EQ(Run(c.arguments), TCommandLinePlayer::kError);
    EXPECT_EQ(program.steps, c.steps);
    EXPECT_EQ(program.err, "kestrow: " + c.failure + c.cannot + "\n");
    EXPECT_EQ(program.records.size(), c.records) << "by the name rule, those that can be read";
    EXPECT_FALSE(sim.session.marked) << "no run started";
    EXPECT_TRUE(sim.Played().empty());
  }
  program.failure.clear();
  program.cannot = "Nothing can be recorded here";
  program.steps.clear();
  program.err.clear();
  EXPECT_EQ(Run({"--record", Path("rec")}), TCommandLineRecorder::kError);
  EXPECT_EQ(program.steps, (Steps{"machine to record", "failure?", "can record?", "machine gone"}));
  EXPECT_EQ(program.err, "kestrow: Nothing can be recorded here\n");
  EXPECT_FALSE(std::filesystem::exists(Path("rec.mcr")));
}

TEST_F(ProgramTest, ThePlayerEndsWithTheSessionTheMachinesErrorOrTheLoop) {
  WriteEvents(Path("a.mcr"), EventsAt({0, 5000}));
  const struct {
    const char* what;
    std::function<void()> during;  // after the first event
    int exitCode;
    std::string err;
  } cases[] = {
      {"the session ends", [&] { program.ended(); }, TCommandLinePlayer::kCancelled, "kestrow: the playback was cancelled\n"},
      {"the machine fails", [&] { program.fail("The display went away"); }, TCommandLinePlayer::kError,
       "kestrow: The display went away\n"},
      {"the loop ends before the player", nullptr, TCommandLinePlayer::kError, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program.err.clear();
    const std::size_t before = sim.Played().size();
    program.loop = [&](const std::function<bool()>& done) {
      sim.RunPlayback(1);
      ASSERT_EQ(sim.Played().size(), before + 1);
      if (!c.during) return;  // WM_QUIT
      c.during();
      for (int round = 0; round < 10 && !done(); ++round) sim.PumpMessages();
    };
    EXPECT_EQ(Run({"--play", Path("a")}), c.exitCode);
    EXPECT_NE(program.err.find(c.err), std::string::npos) << program.err;
    EXPECT_EQ(sim.Played().size(), before + 1) << "the second event never plays";
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
}

TEST_F(ProgramTest, TheRecordingIsWrittenWhenTheSessionOrTheLoopEnds) {
  sim.userSettingsFolder = Path("settings");
  const struct {
    const char* what;
    bool sessionEnds;
    std::string file;
    int exitCode;
    std::string err;  // a part of it
  } cases[] = {
      {"the session ends", true, Path("rec"), TCommandLineRecorder::kWritten, "recording into"},
      {"the loop ends", false, Path("rec"), TCommandLineRecorder::kWritten, "recording into"},
      // The code tells what the stop found: the file went elsewhere.
      {"the loop ends, the file cannot be written", false, Path("no/such/dir/rec"), TCommandLineRecorder::kError,
       "saved to the recovery file " + Path("settings/rec-recovered-")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(Path("rec.mcr"));
    program.err.clear();
    program.loop = [&](const std::function<bool()>& done) {
      sim.Input(wm::KeyDown, 'A', 1);
      sim.Input(wm::KeyUp, 'A', 1);
      if (c.sessionEnds) program.ended();
      EXPECT_EQ(done(), c.sessionEnds);
    };
    EXPECT_EQ(Run({"--record", c.file}), c.exitCode) << program.err;
    EXPECT_NE(program.err.find(c.err), std::string::npos) << program.err;
    if (c.exitCode == TCommandLineRecorder::kWritten) {
      EXPECT_EQ(ReadEvents(Path("rec.mcr")).size(), 2u);
    }
    EXPECT_EQ(sim.InstalledCount(), 0u);
  }
}

}  // namespace
}  // namespace kestrow
