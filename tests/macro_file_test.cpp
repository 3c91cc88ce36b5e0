#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/errors.h"
#include "engine/macro_file.h"
#include "test_support.h"

namespace kestrow {
namespace {

using testing::EngineTest;

struct NameCase {
  const char* given;
  const char* expected;
  PathStyle style;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << (c.style == PathStyle::Windows ? "windows:" : "posix:") << '"' << c.given << '"';
}

class MacroFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(MacroFileNameTest, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(MacroFileName(GetParam().given, GetParam().style), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, MacroFileNameTest,
    ::testing::Values(NameCase{R"(C:\Macros\login)", R"(C:\Macros\login.mcr)", PathStyle::Windows},
                      NameCase{R"(C:\Macros\login.txt)", R"(C:\Macros\login.mcr)", PathStyle::Windows},
                      NameCase{R"(C:\Macros\LOGIN.MCR)", R"(C:\Macros\LOGIN.mcr)", PathStyle::Windows},
                      NameCase{R"(C:\My.Macros\login)", R"(C:\My.Macros\login.mcr)", PathStyle::Windows},
                      NameCase{"login.old.txt", "login.old.mcr", PathStyle::Windows},
                      NameCase{"login.", "login.mcr", PathStyle::Windows},
                      NameCase{"", ".mcr", PathStyle::Windows},
                      NameCase{"D:.hidden", "D:.mcr", PathStyle::Windows},
                      NameCase{"C:login", "C:login.mcr", PathStyle::Windows},
                      // A slash is an ordinary character in Windows-style names.
                      NameCase{"a.b/c", "a.mcr", PathStyle::Windows},
                      NameCase{"/home/me/login", "/home/me/login.mcr", PathStyle::Posix},
                      NameCase{"/home/me/login.txt", "/home/me/login.mcr", PathStyle::Posix},
                      NameCase{"/home/my.macros/login", "/home/my.macros/login.mcr", PathStyle::Posix},
                      // Letter case tells POSIX names apart: LOGIN.MCR is a macro as it is.
                      NameCase{"login.old.MCR", "login.old.MCR", PathStyle::Posix},
                      NameCase{"/x/LOGIN.Mcr", "/x/LOGIN.Mcr", PathStyle::Posix},
                      NameCase{"/x/LOGIN.MCRX", "/x/LOGIN.mcr", PathStyle::Posix},
                      NameCase{"/x.MCR/login", "/x.MCR/login.mcr", PathStyle::Posix},
                      // Backslash and colon are ordinary characters in POSIX names.
                      NameCase{R"(a.b\c)", "a.mcr", PathStyle::Posix},
                      NameCase{"", ".mcr", PathStyle::Posix}));

class MacroFileIoTest : public EngineTest {};

TEST_F(MacroFileIoTest, WritesAndReadsTheRecordsAsOneImage) {
  const auto events = EventsAt({0, 15, 1500});
  WriteMacroFile(Path("a.mcr"), events.data(), events.size());
  EXPECT_EQ(std::filesystem::file_size(Path("a.mcr")), 60u);

  MacroBlock block = ReadMacroFile(Path("a.mcr"));
  ASSERT_EQ(block.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(block.events[i], events[i]);
}

TEST_F(MacroFileIoTest, IgnoresBytesAfterTheLastWholeRecord) {
  WriteEvents(Path("odd.mcr"), EventsAt({1, 2}), 5);  // 45 bytes
  MacroBlock block = ReadMacroFile(Path("odd.mcr"));
  EXPECT_EQ(block.count, 2);
  EXPECT_EQ(block.events[1].time, 2u);
}

TEST_F(MacroFileIoTest, EmptyFileHasNoRecordsAndNoBlock) {
  WriteMacroFile(Path("empty.mcr"), nullptr, 0);
  EXPECT_EQ(std::filesystem::file_size(Path("empty.mcr")), 0u);
  MacroBlock block = ReadMacroFile(Path("empty.mcr"));
  EXPECT_EQ(block.count, 0);
  EXPECT_EQ(block.events, nullptr);
}

TEST_F(MacroFileIoTest, ErrorsCarryTheSystemCodeAndTheFileName) {
  const std::string missingDir = Path("no-such-dir/x.mcr");
  try {
    WriteMacroFile(missingDir, nullptr, 0);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_NE(std::string(e.what()).find(missingDir), std::string::npos) << e.what();
  }
  try {
    ReadMacroFile(Path("absent.mcr"));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOENT);
  }
}

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(MacroFileIoTest, AWriteReplacesTheOldFileAndLeavesNothingElse) {
  WriteEvents(Path("a.mcr"), EventsAt({1, 2, 3, 4}));
  const auto events = EventsAt({7});
  WriteMacroFile(Path("a.mcr"), events.data(), events.size());
  EXPECT_EQ(ReadEvents(Path("a.mcr")), events);
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"a.mcr"});
  ASSERT_EQ(sim.files.temporaries.size(), 1u);
  EXPECT_EQ(sim.files.temporaries[0].rfind(Path("a.mcr.kestrow-"), 0), 0u) << sim.files.temporaries[0];
}

// A fault part way leaves the old file as it was, takes its temporary away,
// and names the file the person knows.
TEST_F(MacroFileIoTest, AFaultDuringAWriteLeavesTheOldFileWhole) {
  const struct {
    const char* what;
    std::optional<std::uint64_t> room;
    int replaceError;
    int code;
  } cases[] = {
      {"the disk fills up half way", 30, 0, ENOSPC},
      {"the disk is full from the start", 0, 0, ENOSPC},
      {"the disk fills up in the last byte", 59, 0, ENOSPC},
      {"the system refuses the replace", std::nullopt, EACCES, EACCES},
  };
  const auto old = EventsAt({1, 2});
  const auto events = EventsAt({5, 6, 7});  // 60 bytes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteEvents(Path("a.mcr"), old, 3);
    sim.files.room = c.room;
    sim.files.replaceError = c.replaceError;
    try {
      WriteMacroFile(Path("a.mcr"), events.data(), events.size());
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.ErrorCode, c.code);
      EXPECT_NE(std::string(e.what()).find("\"" + Path("a.mcr") + "\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::filesystem::file_size(Path("a.mcr")), 43u);
    EXPECT_EQ(ReadEvents(Path("a.mcr")), old);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"a.mcr"}) << "the temporary is gone";
  }
  sim.files.room.reset();
  sim.files.replaceError = 0;
  WriteMacroFile(Path("a.mcr"), events.data(), events.size());
  EXPECT_EQ(ReadEvents(Path("a.mcr")), events) << "room again: the write goes through";
}

// Run as an ordinary user too (the test command does): root may write any
// file.
TEST_F(MacroFileIoTest, AFileThatMayNotBeWrittenIsNotReplacedAndAnotherKeepsItsPermissions) {
  namespace fs = std::filesystem;
  const auto events = EventsAt({9});
  WriteEvents(Path("shared.mcr"), EventsAt({1}));
  fs::permissions(Path("shared.mcr"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write);
  WriteMacroFile(Path("shared.mcr"), events.data(), events.size());
  EXPECT_EQ(fs::status(Path("shared.mcr")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  EXPECT_EQ(ReadEvents(Path("shared.mcr")), events);

  if (::geteuid() == 0) GTEST_SKIP() << "root writes a read-only file";
  WriteEvents(Path("locked.mcr"), EventsAt({1, 2}));
  fs::permissions(Path("locked.mcr"), fs::perms::owner_read);
  try {
    WriteMacroFile(Path("locked.mcr"), events.data(), events.size());
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, EACCES);
  }
  fs::permissions(Path("locked.mcr"), fs::perms::owner_all);
  EXPECT_EQ(ReadEvents(Path("locked.mcr")), EventsAt({1, 2}));
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"locked.mcr", "shared.mcr"}));
}

// A device is no macro to replace: writing "/dev/full" must neither fill it
// nor, for root, put a file in its place.
TEST_F(MacroFileIoTest, ADeviceIsNotReplaced) {
  if (!std::filesystem::exists("/dev/null")) GTEST_SKIP() << "no /dev/null";
  std::filesystem::create_symlink("/dev/null", Path("null.mcr"));  // a link is replaced, not followed
  const auto events = EventsAt({1});
  WriteMacroFile(Path("null.mcr"), events.data(), events.size());
  EXPECT_FALSE(std::filesystem::is_symlink(Path("null.mcr")));
  EXPECT_EQ(ReadEvents(Path("null.mcr")), events);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  const std::string device = "/dev/null";
  try {
    // Root may create the temporary in /dev; the replace is refused all the same.
    WriteMacroFile(device, events.data(), events.size());
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("\"/dev/null\""), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  for (const std::string& t : sim.files.temporaries) EXPECT_FALSE(std::filesystem::exists(t)) << t;
}

std::filesystem::perms ModeOf(const std::string& path) {
  return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

// A recording holds whatever was typed, passwords too: a new macro and its
// temporary are for their owner alone, whatever the umask lets others have.
TEST_F(MacroFileIoTest, ANewFileAndItsTemporaryAreTheOwnersAlone) {
  namespace fs = std::filesystem;
  const mode_t umaskBefore = ::umask(022);
  std::optional<fs::perms> whileWritten;
  sim.files.onStep = [&](sim::FaultyFiles::Step step, const std::string& temporary) {
    if (step == sim::FaultyFiles::Step::HalfWritten) whileWritten = ModeOf(temporary);
  };
  const auto events = EventsAt({1, 2});
  WriteMacroFile(Path("new.mcr"), events.data(), events.size());
  ::umask(umaskBefore);
  sim.files.onStep = nullptr;
  EXPECT_EQ(ModeOf(Path("new.mcr")), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(whileWritten);
  EXPECT_EQ(*whileWritten, fs::perms::owner_read | fs::perms::owner_write);
}

// Linux takes names of up to 255 bytes; the temporary of such a name must
// fit too, or the write (and a recording's file) is lost.
TEST_F(MacroFileIoTest, NamesUpToTheLongestAFolderTakesAreWritten) {
  const auto events = EventsAt({1});
  for (const std::size_t length : {230u, 235u, 250u, 255u}) {
    for (const std::string& letter : {std::string("a"), std::string("\xC3\xA9")}) {  // "é": two bytes each
      std::string name;
      while (name.size() + letter.size() + 4 <= length) name += letter;
      name += ".mcr";
      SCOPED_TRACE(std::to_string(name.size()) + " bytes");
      ASSERT_LE(name.size(), kLongestFileName);
      WriteMacroFile(Path(name), events.data(), events.size());
      WriteMacroFile(Path(name), events.data(), events.size());  // and again, over the old one
      EXPECT_EQ(ReadEvents(Path(name)), events);
      const std::string temporary = std::filesystem::path(sim.files.temporaries.back()).filename().string();
      EXPECT_LE(temporary.size(), kLongestFileName) << temporary;
      EXPECT_TRUE(IsTemporaryOf(temporary, Path(name))) << temporary;
      EXPECT_EQ(FilesIn(dir), std::vector<std::string>{name}) << "no temporary is left";
      std::filesystem::remove(Path(name));
    }
  }
}

// A FIFO named like a macro would hold up every reader until something
// writes into it; a device or a FIFO is no macro, and is refused at once,
// by its name.
TEST_F(MacroFileIoTest, WhatIsNoPlainFileIsRefusedAtOnceByItsName) {
  ASSERT_EQ(::mkfifo(Path("fifo.mcr").c_str(), 0600), 0);
  const auto started = std::chrono::steady_clock::now();
  try {
    ReadMacroFile(Path("fifo.mcr"));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("\"" + Path("fifo.mcr") + "\": it is a FIFO"), std::string::npos) << e.what();
  }
  EXPECT_EQ(MacroFileProblem(sim.files, "fifo", Path("fifo.mcr")),
            "Cannot open the macro file \"" + Path("fifo.mcr") + "\": it is a FIFO (a named pipe), not a plain file");
  EXPECT_THROW(ReadMacroBytes(sim.files, Path("fifo.mcr")), EInOutError);
  EXPECT_THROW(ReadMacroBytes(sim.files, "/dev/zero"), EInOutError);
  // A text may come through a pipe; a FIFO that no one writes is empty.
  EXPECT_EQ(ReadFileWhole(sim.files, Path("fifo.mcr"), 100, "is too large", TOpenFor::PlainFileOrPipe), "");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "nothing waited";
}

// A pipe's size is nothing until its end: its text is read as it comes.
TEST_F(MacroFileIoTest, APipeIsReadToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string text(200000, 'x');  // more than a pipe holds at once
  std::thread writer([&] {
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t put = ::write(ends[1], text.data() + at, text.size() - at);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(ends[1]);
  });
  const std::string name = "/dev/fd/" + std::to_string(ends[0]);
  EXPECT_EQ(ReadFileWhole(sim.files, name, 1 << 20, "is too large", TOpenFor::PlainFileOrPipe), text);
  writer.join();
  ::close(ends[0]);
}

// A macro holds at most 100,000 events, and every reader looks at the size
// first: a file of 2 GiB is refused without a byte of it read.
TEST_F(MacroFileIoTest, AFileLargerThanAMacroIsRefusedByItsSizeBeforeItIsRead) {
  const struct {
    std::uint64_t size;
    bool taken;
  } cases[] = {
      {kMaxMacroEvents * kEventSize, true},
      {kLargestMacroFile, true},  // and the bytes of a part record after them
      {kLargestMacroFile + 1, false},
      {(std::uint64_t{1} << 31) + 40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string name = Path("big.mcr");
    {
      std::ofstream create(name, std::ios::binary | std::ios::trunc);
    }
    std::filesystem::resize_file(name, c.size);  // sparse: no disk taken
    EXPECT_EQ(MacroFileProblem(sim.files, name, name).empty(), c.taken);
    if (c.taken) {
      EXPECT_EQ(ReadMacroFile(name).count, static_cast<std::int32_t>(kMaxMacroEvents));
      EXPECT_EQ(ReadMacroBytes(sim.files, name).size(), c.size);
      continue;
    }
    const std::string said = "\"" + name + "\" has more than 100,000 events, the most a macro holds";
    EXPECT_EQ(MacroFileProblem(sim.files, name, name), said);
    for (const auto& read : {std::function<void()>([&] { ReadMacroFile(name); }),
                             std::function<void()>([&] { ReadMacroBytes(sim.files, name); })}) {
      try {
        read();
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), said);
      }
    }
  }
}

// The message names the cause the system gives, and a name as a terminal
// shows it safely: shortened when it is very long, its control characters
// escaped.
TEST_F(MacroFileIoTest, MessagesNameTheCauseAndShowTheNameSafely) {
  std::filesystem::create_symlink(Path("loop-b.mcr"), Path("loop-a.mcr"));
  std::filesystem::create_symlink(Path("loop-a.mcr"), Path("loop-b.mcr"));
  EXPECT_EQ(MacroNotFoundText("loop-a", Path("loop-a.mcr")),
            "Cannot open the macro file \"" + Path("loop-a.mcr") + "\": Too many levels of symbolic links (error 40)");

  const std::string longName = Path(std::string(4000, 'x') + ".mcr");
  const std::string said = MacroNotFoundText(longName, longName);
  EXPECT_NE(said.find("File name too long"), std::string::npos) << said;
  EXPECT_LT(said.size(), 400u);

  EXPECT_EQ(MacroNotFoundText("x", Path("no-such.mcr")), "File not found: " + Path("no-such.mcr"));

  const std::string forged = Path("a\nkestrow: done\x1B]0;owned\x07.mcr");
  EXPECT_EQ(MacroNotFoundText(forged, forged), "File not found: " + Path("a\\nkestrow: done\\x1B]0;owned\\x07.mcr"));
  try {
    const auto events = EventsAt({1});
    WriteMacroFile(Path("no-folder\n/x.mcr"), events.data(), events.size());
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("no-folder\\n/x.mcr"), std::string::npos) << e.what();
  }
}

// A write killed part way leaves its temporary; the next write of the same
// macro takes away those that no write holds any more and that are old
// enough that no write can be about to hold them, and no other file.
TEST_F(MacroFileIoTest, TheNextWriteRemovesTheTemporariesOfWritesThatEnded) {
  namespace fs = std::filesystem;
  auto leftover = [&](const std::string& name, int secondsOld) {
    WriteEvents(Path(name), EventsAt({1}));
    const auto when = fs::file_time_type::clock::now() - std::chrono::seconds(secondsOld);
    fs::last_write_time(Path(name), when);
  };
  leftover("a.mcr.kestrow-0badf00d.tmp", 3600);   // a killed write: removed
  leftover("a.mcr.kestrow-12345678.tmp", 2);      // just made: perhaps about to be held
  leftover("a.mcr.kestrow-87654321.tmp", 3600);   // still being written, by another copy
  leftover("b.mcr.kestrow-0badf00d.tmp", 3600);   // another macro's
  leftover("a.mcr.kestrow-notatemp.tmp", 3600);   // no temporary's name
  const int writing = ::open(Path("a.mcr.kestrow-87654321.tmp").c_str(), O_RDONLY);
  ASSERT_GE(writing, 0);
  ASSERT_EQ(::flock(writing, LOCK_EX), 0);
  const auto events = EventsAt({5});
  WriteMacroFile(Path("a.mcr"), events.data(), events.size());
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"a.mcr", "a.mcr.kestrow-12345678.tmp",
                                                    "a.mcr.kestrow-87654321.tmp", "a.mcr.kestrow-notatemp.tmp",
                                                    "b.mcr.kestrow-0badf00d.tmp"}));
  ::close(writing);
  WriteMacroFile(Path("a.mcr"), events.data(), events.size());
  EXPECT_FALSE(fs::exists(Path("a.mcr.kestrow-87654321.tmp"))) << "its writer has ended";
}

// A recording holds its file's name: a second one into the same file,
// however it is spelt, is refused while the first lasts.
TEST_F(MacroFileIoTest, ANameIsHeldByOneHolderAtATime) {
  std::filesystem::create_directories(Path("sub"));
  auto first = sim.files.HoldName(Path("sub/a.mcr"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(sim.files.HoldName(Path("sub/../sub/./a.mcr")), nullptr);
  EXPECT_NE(sim.files.HoldName(Path("sub/b.mcr")), nullptr) << "another name";
  first.reset();
  EXPECT_NE(sim.files.HoldName(Path("sub/a.mcr")), nullptr) << "let go";
}

}  // namespace
}  // namespace kestrow
