// What the command line asks for.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/command_line_options.h"

namespace kestrow {
namespace {

using Action = TCommandLine::Action;

TEST(CommandLine, OptionsStandBeforeTheFilesAndEverythingElseIsAFile) {
  const struct {
    std::vector<std::string> arguments;
    Action action;
    double speed;
    int repeat;
    std::vector<std::string> files;
    std::string error;  // a part of it
  } cases[] = {
      {{}, Action::Window, 1, 1, {}, ""},
      {{"a.mcr", "/x/b c.mcr"}, Action::Window, 1, 1, {"a.mcr", "/x/b c.mcr"}, ""},  // the shell's "%1"
      {{"-x.mcr"}, Action::Window, 1, 1, {"-x.mcr"}, ""},
      {{"--play", "a.mcr", "b.mcr"}, Action::Play, 1, 1, {"a.mcr", "b.mcr"}, ""},
      {{"--play", "--speed", "2", "--repeat", "3", "a"}, Action::Play, 2, 3, {"a"}, ""},
      {{"--speed", "0.5", "--play", "a"}, Action::Play, 0.5, 1, {"a"}, ""},
      {{"--play", "--", "--odd.mcr"}, Action::Play, 1, 1, {"--odd.mcr"}, ""},
      {{"--", "--odd.mcr", "x"}, Action::Window, 1, 1, {"--odd.mcr", "x"}, ""},
      {{"--help", "--nonsense"}, Action::Help, 1, 1, {}, ""},
      {{"--version"}, Action::Version, 1, 1, {}, ""},
      {{"--unregister"}, Action::Unregister, 1, 1, {}, ""},
      {{"--play"}, Action::Play, 1, 1, {}, "needs a macro file"},
      {{"--play", "a", "--repeat", "3"}, Action::Play, 1, 1, {"a"}, "Options stand before the files"},
      {{"--bogus"}, Action::Window, 1, 1, {}, "Unknown option: --bogus"},
      {{"--play", "--speed"}, Action::Play, 1, 1, {}, "--speed needs a value"},
      {{"--play", "--speed", "11", "a"}, Action::Play, 1, 1, {}, "from 0.1 to 10"},
      {{"--play", "--speed", "fast", "a"}, Action::Play, 1, 1, {}, "from 0.1 to 10"},
      {{"--play", "--repeat", "0", "a"}, Action::Play, 1, 1, {}, "1 or more"},
      {{"--play", "--repeat", "2.5", "a"}, Action::Play, 1, 1, {}, "1 or more"},
      {{"--repeat", "2", "a"}, Action::Window, 1, 2, {"a"}, "--repeat is for --play"},
      {{"--unregister", "a"}, Action::Unregister, 1, 1, {"a"}, "takes no files"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (const auto& a : c.arguments) args += a + " ";
    SCOPED_TRACE(args);
    const TCommandLine line = ParseCommandLine(c.arguments);
    if (!c.error.empty()) {
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
      continue;
    }
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.action, c.action);
    EXPECT_DOUBLE_EQ(line.speed, c.speed);
    EXPECT_EQ(line.repeat, c.repeat);
    EXPECT_EQ(line.files, c.files);
  }
}

TEST(CommandLine, SpeedsAsPeopleTypeThem) {
  const struct {
    const char* text;
    bool ok;
    double speed;
  } cases[] = {{"2", true, 2},      {"0.25", true, 0.25}, {"0,5", true, 0.5}, {" 4x ", true, 4},
               {"8\xC3\x97", true, 8}, {"0.1", true, 0.1},   {"10", true, 10},   {"0.09", false, 0},
               {"10.5", false, 0},  {"", false, 0},       {"x", false, 0},    {"nan", false, 0},
               {"1e1", true, 10},   {"-2", false, 0}};
  for (const auto& c : cases) {
    double speed = 0;
    EXPECT_EQ(TryReadSpeed(c.text, speed), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(speed, c.speed) << c.text;
    }
  }
}

class CommandLineRunTest : public testing::EngineTest {};

TEST_F(CommandLineRunTest, HelpVersionUnregisterAndErrorsNeedNoWindow) {
  std::string out, err;
  auto toOut = [&](const std::string& t) { out += t; };
  auto toErr = [&](const std::string& t) { err += t; };
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--help"}), toOut, toErr), 0);
  EXPECT_NE(out.find("--play [--speed X] [--repeat N] FILE..."), std::string::npos);
  out.clear();
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--version"}), toOut, toErr), 0);
  EXPECT_EQ(out, "Kestrow 1.00\n");
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--bogus"}), toOut, toErr), 1);
  EXPECT_EQ(err, "kestrow: Unknown option: --bogus (kestrow --help lists them)\n");

  // Unbinding gives the previous class back, as unchecking the dialog does.
  sim.registry.SetString(".mcr", "", "OtherApp.mcr");
  RegisterMacroFileType(true);
  EXPECT_EQ(sim.registry.GetString(".mcr", ""), "mcrFile_Velmor");
  EXPECT_EQ(RunWithoutWindow(ParseCommandLine({"--unregister"}), toOut, toErr), 0);
  EXPECT_EQ(sim.registry.GetString(".mcr", ""), "OtherApp.mcr");
  EXPECT_FALSE(sim.registry.KeyExists("mcrFile_Velmor"));
}

}  // namespace
}  // namespace kestrow
