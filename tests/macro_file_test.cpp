#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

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

TEST_F(MacroFileIoTest, DiskFullIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const auto events = EventsAt({1});
  try {
    WriteMacroFile("/dev/full", events.data(), events.size());
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, ENOSPC);
  }
}

}  // namespace
}  // namespace kestrow
