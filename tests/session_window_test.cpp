// The Linux session's window on the real file system: the copies are
// endpoints of their own (the locks are those of open files, so two in one
// process meet as two processes do); a crashed window is a child process
// that ends without letting go.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/linux/session_window.h"

namespace kestrow::posix {
namespace {

// Every test gets a folder of its own, named by the process id so that two runs of the tests at
// once do not meet. Windows from Copy() share display and folder, so they contend for the same
// files; a test that needs strangers changes one of the two.
class SessionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("kestrow-session-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // What create_directories makes depends on the umask and is usually open to others for
    // reading. A window refuses to meet in such a folder, so without this line the tests of
    // meeting would fail.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  PosixSessionWindow Copy() { return PosixSessionWindow(":9", folder.string()); }
  // A missing file gives 0, so comparing with 0600 also proves that the file exists.
  static unsigned Mode(const std::filesystem::path& file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }
  std::filesystem::path folder;
};

TEST_F(SessionWindowTest, OneWindowTakesTheOthersMessagesAndTellsWhoItIs) {
  PosixSessionWindow window = Copy();
  std::vector<std::string> taken;
  window.OnMessage = [&](const std::string& message) { taken.push_back(message); };
  ASSERT_TRUE(window.Claim());
  window.Publish("Play=F9\n");
  // The display becomes part of the file name with its colon replaced: ":9" gives "_9".
  EXPECT_EQ(Mode(folder / "kestrow-_9.socket"), 0600u) << "the person's alone";
  EXPECT_EQ(Mode(folder / "kestrow-_9.lock"), 0600u);
  EXPECT_EQ(Mode(folder / "kestrow-_9.status"), 0600u);
  EXPECT_FALSE(window.Find()) << "the window asks of no other";

  PosixSessionWindow second = Copy();
  EXPECT_FALSE(second.Claim()) << "one window per session";
  const auto open = second.Find();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->process, static_cast<std::uint32_t>(getpid()));
  EXPECT_EQ(open->status, "Play=F9\n");
  // The length is needed: built from the literal alone, the string would end at the first zero
  // byte, after 12 characters. Here 12 letters, a zero, the 8 of the path and a last zero make 22.
  const std::string message("kestrow-open\0/a b.mcr\0", 22);
  const std::string large(ISessionWindow::kMaxMessage, 'x');
  EXPECT_TRUE(second.Send(message));
  EXPECT_FALSE(second.Send(large + "x")) << "longer than a message may be";
  // Send has already reported success although the handler runs only in here; until then the
  // message waits. The oversized one must leave no trace in what is taken.
  window.Accept();
  EXPECT_EQ(taken, std::vector<std::string>{message}) << "whole, zero bytes and all";

  // Another display is another session.
  PosixSessionWindow elsewhere(":10", folder.string());
  EXPECT_FALSE(elsewhere.Find());
  EXPECT_TRUE(elsewhere.Claim());
}

TEST_F(SessionWindowTest, AWindowThatCrashedLeavesItsPlaceToTheNext) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The window claims, tells, and ends without letting go of anything.
    auto* window = new PosixSessionWindow(":9", folder.string());
    // Results are not checked here, since a failed expectation in the child would not reach the
    // parent's report. The parent looks for the socket file instead.
    window->Claim();
    window->Publish("Play=F9\n");
    // _exit runs no destructors, so the files stay, while the kernel closes the descriptors and
    // with them drops the locks.
    _exit(0);
  }
  int status = 0;
  // Waiting first makes sure the child's locks are gone before the next window looks.
  waitpid(child, &status, 0);
  ASSERT_TRUE(std::filesystem::exists(folder / "kestrow-_9.socket")) << "its socket is left behind";

  PosixSessionWindow next = Copy();
  EXPECT_FALSE(next.Find()) << "a window that is gone is found by no one";
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(next.Send("kestrow-open\0"));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1)) << "no wait for a window that is gone";
  // The leftover socket file must not count as a living window; the claim has to succeed in spite
  // of it.
  ASSERT_TRUE(next.Claim()) << "the place is taken over";
  std::vector<std::string> taken;
  next.OnMessage = [&](const std::string& message) { taken.push_back(message); };
  PosixSessionWindow third = Copy();
  EXPECT_TRUE(third.Send(std::string("kestrow-open\0", 13)));
  next.Accept();
  // Exactly one: the message refused before the claim must not turn up late.
  EXPECT_EQ(taken.size(), 1u);
}

TEST_F(SessionWindowTest, ARunFromTheCommandLineIsSeenWhileItLasts) {
  PosixSessionWindow window = Copy();
  ASSERT_TRUE(window.Claim());
  EXPECT_FALSE(window.CommandLineRunGoesOn());
  {
    // Two marks must be able to stand side by side, and each ends with its object, so the closing
    // brace ends both runs.
    PosixSessionWindow run = Copy(), another = Copy();
    run.MarkCommandLineRun();
    another.MarkCommandLineRun();
    EXPECT_TRUE(window.CommandLineRunGoesOn());
  }
  EXPECT_FALSE(window.CommandLineRunGoesOn()) << "both runs are over";
}

TEST_F(SessionWindowTest, AFolderOthersMayEnterIsNoPlaceToMeet) {
  std::filesystem::permissions(folder, std::filesystem::perms::all);  // 0777
  PosixSessionWindow window = Copy(), other = Copy();
  // Claim succeeds though nothing is shared: the window works alone, and the checks below show
  // that no other copy can find it or send to it.
  EXPECT_TRUE(window.Claim()) << "a window of its own";
  EXPECT_FALSE(other.Find());
  EXPECT_FALSE(other.Send("kestrow-open"));
  EXPECT_FALSE(std::filesystem::exists(folder / "kestrow-_9.socket"));

  // Another user's folder, closed to others as it may be, is no place
  // either (root can give it away to show it).
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  // Only root can give a folder away, so for other users this part is skipped. The mode is closed
  // again beforehand, which leaves the owner as the only reason to refuse.
  if (getuid() == 0 && chown(folder.c_str(), 65534, 65534) == 0) {
    PosixSessionWindow theirs = Copy();
    EXPECT_TRUE(theirs.Claim());
    EXPECT_FALSE(theirs.Find());
    EXPECT_FALSE(std::filesystem::exists(folder / "kestrow-_9.lock"));
    // Handed back, so that in the next step the open mode alone rules the folder out.
    chown(folder.c_str(), 0, 0);
  }

  // Where the session's runtime folder is open to others, the person's own
  // one in /tmp is taken instead.
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  const std::string own = "/tmp/kestrow-" + std::to_string(getuid());
  // The person running the tests may really have this folder; it is removed at the end only if it
  // was not there before.
  const bool ownBefore = std::filesystem::exists(own);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string before = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  PosixSessionWindow fallback(":9");
  if (saved != nullptr)
    setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(fallback.Folder(), own);
  EXPECT_FALSE(fallback.Find());
  EXPECT_EQ(std::filesystem::exists(own), ownBefore) << "looking makes nothing";
  EXPECT_TRUE(fallback.Claim());
  EXPECT_EQ(Mode(own), 0700u) << "made for the window, the person's alone";
  EXPECT_TRUE(std::filesystem::exists(own + "/kestrow-_9.socket"));
  if (!ownBefore) std::filesystem::remove_all(own);
}

}  // namespace
}  // namespace kestrow::posix
