// A writer of a macro file that dies part way, for real: a child process
// writing over the real file system is killed at a step of its write, and
// the old macro must be whole afterwards, with nothing beside it that could
// be taken for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "engine/macro_file.h"
#include "test_support.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;
using Step = sim::FaultyFiles::Step;

class MacroFileCrashTest : public testing::EngineTest {};

TEST_F(MacroFileCrashTest, AWriterKilledPartWayLeavesTheOldMacroWhole) {
  const std::vector<TEventMsg> old = EventsAt({10, 20, 30});
  std::vector<TEventMsg> fresh(5000);
  for (std::size_t i = 0; i < fresh.size(); ++i) fresh[i] = {0x100, static_cast<std::uint32_t>(i), 7, static_cast<std::uint32_t>(i), 0};
  const std::string target = Path("login.mcr");

  for (const Step step : {Step::HalfWritten, Step::Committed}) {
    SCOPED_TRACE(step == Step::HalfWritten ? "half written" : "on the disk, not yet renamed");
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteEvents(target, old);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sim.files.onStep = [step](Step at, const std::string&) {
        if (at == step) std::raise(SIGKILL);
      };
      try {
        WriteMacroFile(target, fresh.data(), fresh.size());
      } catch (...) {
        _exit(2);
      }
      _exit(3);  // the hook never came
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    EXPECT_EQ(ReadEvents(MacroFileName(Path("login"))), old) << "the old macro, every byte";
    EXPECT_EQ(fs::file_size(target), old.size() * kEventSize);

    // What the dead writer left: its temporary, named for the macro and not
    // ending in ".mcr", so no name of a macro leads to it.
    std::vector<fs::path> leftovers;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != target) leftovers.push_back(entry.path());
    ASSERT_EQ(leftovers.size(), 1u);
    const std::string name = leftovers[0].filename().string();
    EXPECT_EQ(name.rfind("login.mcr.kestrow-", 0), 0u) << name;
    EXPECT_NE(leftovers[0].extension(), ".mcr");
    EXPECT_NE(MacroFileName(leftovers[0].string()), target);
    const std::uintmax_t written = fs::file_size(leftovers[0]);
    if (step == Step::HalfWritten) {
      EXPECT_EQ(written, fresh.size() * kEventSize / 2) << "killed in the middle of the write";
    } else {
      EXPECT_EQ(written, fresh.size() * kEventSize);
    }

    // The next write goes through beside the leftover.
    WriteMacroFile(target, fresh.data(), fresh.size());
    EXPECT_EQ(ReadEvents(target), fresh);
    EXPECT_TRUE(fs::exists(leftovers[0]));
  }
}

}  // namespace
}  // namespace kestrow
