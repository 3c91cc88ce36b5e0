#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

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
                      NameCase{"login.old.MCR", "login.old.mcr", PathStyle::Posix},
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

}  // namespace
}  // namespace kestrow
