// Faults from the real file system: each gives the error the engine
// promises, naming the file, and nothing recorded is lost.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>

#include "component/gestrel.h"
#include "test_support.h"
#include "ui/main_form.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

class FaultTest : public testing::EngineTest {};

// The disk fills up half way through writing the recording over an older
// one: the older one stays whole, and the recording waits for room.
TEST_F(FaultTest, AFullDiskKeepsTheRecordingUntilItCanBeWritten) {
  WriteEvents(Path("full.mcr"), EventsAt({5, 6, 7}));
  recording = StartRecording(Path("full"), nullptr, nullptr);
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::KeyUp, 0x41, 1);
  sim.files.room = 30;  // of 40 bytes
  try {
    StopRecording(*recording);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOSPC);
    EXPECT_NE(std::string(e.what()).find(Path("full.mcr")), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadEvents(Path("full.mcr")), EventsAt({5, 6, 7})) << "the older macro is whole";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary is left";
  EXPECT_TRUE(recording->Unsaved());
  EXPECT_EQ(recording->EventsRecorded(), 2);
  sim.files.room.reset();  // room again
  StopRecording(*recording);
  EXPECT_EQ(ReadEvents(Path("full.mcr")).size(), 2u);
  EXPECT_TRUE(recording->Written());
}

TEST_F(FaultTest, AFileShorterThanItsSizeFailsWithEndOfFile) {
  // A kernel attribute file reports 4096 bytes and holds far fewer.
  const char* attribute = "/sys/kernel/mm/transparent_hugepage/enabled";
  if (!fs::exists(attribute) || fs::file_size(attribute) < 40) GTEST_SKIP() << "no attribute file to read";
  fs::create_symlink(attribute, Path("shrunk.mcr"));
  try {
    playback = StartPlayback(Path("shrunk"), nullptr, nullptr);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, EInOutError::kEndOfFile) << "no errno: end of file has a code of its own";
    EXPECT_EQ(std::string(e.what()), "Cannot read the macro file \"" + Path("shrunk.mcr") + "\": Reached end of file");
  }
  EXPECT_EQ(playback, nullptr) << "nothing half-done";
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

// Run as an ordinary user too (the test command does): root may write to a
// file without write permission.
TEST_F(FaultTest, AReadOnlyMacroFilePlays) {
  WriteEvents(Path("locked.mcr"), EventsAt({0, 10}));
  fs::permissions(Path("locked.mcr"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // An immutable file refuses writing even to root, where the file system
  // has the attribute.
  const bool immutable = std::system(("chattr +i '" + Path("locked.mcr") + "' 2>/dev/null").c_str()) == 0;
  bool ended = false;
  playback = StartPlayback(Path("locked"), [&] { ended = true; }, nullptr);
  EXPECT_EQ(sim.RunPlayback(), 2);
  EXPECT_TRUE(ended);
  if (immutable) {
    EXPECT_EQ(std::system(("chattr -i '" + Path("locked.mcr") + "'").c_str()), 0);
  }
}

TEST_F(FaultTest, ErrorsCarryTheSystemsCodeAndText) {
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {Path("no such folder/m"), ENOENT},
      {Path(std::string(300, 'n')), ENAMETOOLONG},  // not "end of file"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    recording = StartRecording(c.name, nullptr, nullptr);
    try {
      StopRecording(*recording);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
      const std::string text = std::strerror(c.code) + std::string(" (error ") + std::to_string(c.code) + ")";
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
    EXPECT_TRUE(recording->Unsaved());
    recording.reset();  // the recording is kept for another Stop; drop it
  }
}

TEST_F(FaultTest, GarbageRecordsPlayToTheEndInOrder) {
  std::mt19937 engine(7);
  auto random = [&] { return static_cast<std::uint32_t>(engine()); };
  std::vector<TEventMsg> garbage(500);
  for (TEventMsg& e : garbage) e = {random(), random(), random(), random(), random()};
  WriteEvents(Path("garbage.mcr"), garbage);
  bool ended = false;
  playback = StartPlayback(Path("garbage"), [&] { ended = true; }, nullptr);
  sim.RunPlayback();
  EXPECT_TRUE(ended);
  ASSERT_EQ(sim.Played().size(), garbage.size());
  EXPECT_EQ(sim.Played()[499].event.paramL, garbage[499].paramL);
}

TEST_F(FaultTest, ADirectoryThatVanishesBeforeStopLosesNothing) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  fs::create_directory(Path("sub"));
  {
    sim.programFile = Path("kestrow");
    sim.inputAnswers.push_back("sub/demo");
    TForm1 form;
    form.Create();
    form.New1Click();
    form.RecordButtonClick();
    sim.Input(wm::KeyDown, 0x41, 1);
    fs::remove_all(Path("sub"));
    // The person is told, and saves it where they choose once the folder
    // is back.
    fs::create_directory(Path("sub"));
    sim.onDialog = [&](const testing::SimDesk::Dialog&) { fs::create_directory(Path("sub")); };
    fs::remove_all(Path("sub"));
    sim.saveAnswers = {Path("sub/demo.mcr")};
    form.StopButtonClick();
    sim.onDialog = nullptr;
    ASSERT_FALSE(sim.Dialogs().empty());
    EXPECT_NE(sim.Dialogs().front().text.find("sub/demo.mcr"), std::string::npos) << sim.Dialogs().front().text;
    EXPECT_FALSE(form.StopButton.Enabled);
    EXPECT_EQ(ReadEvents(Path("sub/demo.mcr")).size(), 1u);
  }
  fs::current_path(previous);
}

}  // namespace
}  // namespace kestrow
