/*
 * Checks how the files of a new start reach a window that is already open. OpenMessage joins the
 * names to the sender's folder and packs them into one message, StartWindow either claims the
 * window's place or sends that message, and FilesOfOpenMessage unpacks it on the other side. The
 * first two tests work on plain strings; those on the fixture read what a start left in
 * sim.session.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/command_line_player.h"
#include "ui/command_line_recorder.h"
#include "ui/copies.h"

namespace kestrow {
namespace {

using namespace std::string_literals;

TEST(Copies, AStartHandsItsFilesOverAsFullNamesAndTheWindowTakesOnlyFullNames) {
  const struct {
    const char* what;
    PathStyle style;
    std::string cwd;
    std::vector<std::string> files;
    std::vector<std::string> taken;
  } cases[] = {
      {"Linux: bare, relative and full names", PathStyle::Posix, "/home/ann/work",
       {"a.mcr", "sub/b.mcr", "/tmp/c.mcr", "../d.mcr"},
       {"/home/ann/work/a.mcr", "/home/ann/work/sub/b.mcr", "/tmp/c.mcr", "/home/ann/work/../d.mcr"}},
      {"Linux: any byte but zero comes through, a newline too", PathStyle::Posix, "/w",
       {"line\nbreak.mcr", "\x1b[31m.mcr", "blank name.mcr", "d\xC3\xA9j\xC3\xA0.mcr"},
       {"/w/line\nbreak.mcr", "/w/\x1b[31m.mcr", "/w/blank name.mcr", "/w/d\xC3\xA9j\xC3\xA0.mcr"}},
      {"Windows: drive, root of the drive, network and relative names", PathStyle::Windows, R"(C:\Work)",
       {"a.mcr", R"(D:\m\b.mcr)", R"(\top.mcr)", R"(\\server\share\c.mcr)", R"(sub\e.mcr)", "D:/x/f.mcr"},
       {R"(C:\Work\a.mcr)", R"(D:\m\b.mcr)", R"(C:\top.mcr)", R"(\\server\share\c.mcr)", R"(C:\Work\sub\e.mcr)",
        "D:/x/f.mcr"}},
      {"no files: the window just comes forward", PathStyle::Posix, "/w", {}, {}},
  };
  // Both ends run in each case, so the format may change only on both sides together. Names are
  // joined, not resolved: "../d.mcr" from /home/ann/work arrives as /home/ann/work/../d.mcr.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = OpenMessage(c.files, c.cwd, c.style);
    EXPECT_EQ(FilesOfOpenMessage(message, c.style), c.taken);
  }
}

TEST(Copies, TheWindowPassesOverWhatIsNoOpenMessageOfOursAndNamesThatAreNotFull) {
  // The s suffix keeps the zero byte at the end; a plain literal would turn into a string that
  // stops before it.
  const std::string kind = "kestrow-open\0"s;
  const struct {
    const char* what;
    std::string message;
    std::optional<std::vector<std::string>> files;
  } cases[] = {
      {"empty", "", std::nullopt},
      {"another kind", "kestrow-play\0/a.mcr\0"s, std::nullopt},
      {"the kind without its zero", "kestrow-open", std::nullopt},
      {"cut short", kind + "/a.mcr\0/b.m"s, std::nullopt},
      {"longer than a message may be", kind + std::string(ISessionWindow::kMaxMessage, 'a') + '\0', std::nullopt},
      {"relative names and empty ones are passed over", kind + "a.mcr\0\0/b.mcr\0--play\0"s,
       std::vector<std::string>{"/b.mcr"}},
      {"an option is just a name: a run is never started", kind + "/--play\0"s, std::vector<std::string>{"/--play"}},
  };
  // A message that is refused gives nullopt, not an empty list. In the case cut short, the last
  // name has no closing zero, so /a.mcr is refused along with it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FilesOfOpenMessage(c.message, PathStyle::Posix), c.files);
  }
  EXPECT_FALSE(IsFullName(R"(C:relative.mcr)", PathStyle::Windows)) << "a drive's own current folder is the sender's";
  EXPECT_FALSE(IsFullName(R"(\\)", PathStyle::Windows));
  EXPECT_TRUE(IsFullName("/", PathStyle::Posix));
}

class CopiesTest : public testing::EngineTest {};

TEST_F(CopiesTest, AStartClaimsTheWindowOrHandsItsFilesToTheOpenOne) {
  // A reference to the simulator's own session: each `session = {}` below wipes what the start
  // before it left there.
  sim::SimSessionWindow& session = sim.session;
  EXPECT_EQ(StartWindow(session, {"a.mcr"}, "/w", PathStyle::Posix), TWindowStart::OwnWindow);
  EXPECT_TRUE(session.claimed);
  EXPECT_TRUE(session.sent.empty());

  session = {};
  session.otherWindow = ISessionWindow::TOpenWindow{77, ""};
  EXPECT_EQ(StartWindow(session, {"a.mcr"}, "/w", PathStyle::Posix), TWindowStart::HandedOver);
  ASSERT_EQ(session.sent.size(), 1u);
  EXPECT_EQ(FilesOfOpenMessage(session.sent[0], PathStyle::Posix), std::vector<std::string>{"/w/a.mcr"});
  EXPECT_FALSE(session.claimed);

  // A window that holds the place and takes nothing: a window of its own
  // after a few tries, the files not lost.
  session = {};
  session.otherWindow = ISessionWindow::TOpenWindow{77, ""};
  session.takesMessages = false;
  EXPECT_EQ(StartWindow(session, {"a.mcr"}, "/w", PathStyle::Posix), TWindowStart::OwnWindow);
  // Each try both claims the place and sends the message, so three tries leave three of each.
  EXPECT_EQ(session.sent.size(), 3u);
  EXPECT_EQ(session.claims, 3);
}

TEST_F(CopiesTest, ARunFromTheCommandLineMarksItselfForTheWindowBesideIt) {
  WriteEvents(Path("a.mcr"), EventsAt({0}));
  {
    TCommandLinePlayer player(ParseCommandLine({"--play", Path("a.mcr")}), nullptr);
    player.Start();
    EXPECT_TRUE(sim.session.marked);
    sim.RunPlayback();
  }
  // Cleared by hand, because the player has already set it: the check below then passes only if
  // the recorder's own Start marks the session.
  sim.session.marked = false;
  TCommandLineRecorder recorder(ParseCommandLine({"--record", Path("b.mcr")}), nullptr);
  recorder.Start(TSettings{});
  EXPECT_TRUE(sim.session.marked);
  recorder.Stop();
}

}  // namespace
}  // namespace kestrow
