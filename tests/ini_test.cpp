#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "platform/ini_text.h"

namespace kestrow {
namespace {

TEST(IniText, ReadsWithPrivateProfileRules) {
  const std::string content =
      "; settings\r\n[Other]\r\nStart=99\r\n[ stat ]\r\n  START =  42  \r\nQuoted=\"a b\"\r\n[Stat]\r\nStart=7\r\n";
  EXPECT_EQ(IniReadValue(content, "Stat", "Start"), "42");  // first matching section and key
  EXPECT_EQ(IniReadValue(content, "STAT", "quoted"), "a b");
  EXPECT_EQ(IniReadValue(content, "Stat", "Missing"), std::nullopt);
  EXPECT_EQ(IniReadValue(content, "Nope", "Start"), std::nullopt);
  EXPECT_EQ(IniReadValue("", "Stat", "Start"), std::nullopt);
}

TEST(IniText, WritesOneLineAndKeepsEveryOtherByte) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "[Stat]\r\nStart=5\r\n"},
      {"[Stat]\r\nStart=4\r\n", "[Stat]\r\nStart=5\r\n"},
      {"# mine\n[stat]\nstart = 4 \n[Next]\nA=1\n", "# mine\n[stat]\nstart =5\n[Next]\nA=1\n"},
      {"[Stat]\nOther=1\n\n[Next]\n", "[Stat]\nOther=1\nStart=5\n\n[Next]\n"},
      {"[Stat]\r\nOther=1", "[Stat]\r\nOther=1\r\nStart=5\r\n"},
      {"[Top]\nA=1", "[Top]\nA=1\n[Stat]\nStart=5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(IniWriteValue(c.before, "Stat", "Start", "5"), c.after);
  }
}

TEST(IniText, DeletesAKeyAndKeepsEveryOtherByte) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"[Stat]\r\nStart=5\r\nOther=1\r\n", "[Stat]\r\nOther=1\r\n"},
      {"[a]\nStart=1\n[stat]\n start = 5\n[b]\nStart=2", "[a]\nStart=1\n[stat]\n[b]\nStart=2"},
      {"[Stat]\nStart=5", "[Stat]\n"},
      {"[Stat]\nStart=5\nStart=6\n", "[Stat]\n"},
      {"[Stat]\n;Start=5\n", "[Stat]\n;Start=5\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(IniDeleteValue(c.before, "Stat", "Start"), c.after) << c.before;
}

TEST(TextIniProfile, CreatesUpdatesAndReportsAFileItCannotWrite) {
  const auto dir = std::filesystem::temp_directory_path() / "kestrow-tests" / "ini";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "kestrow.ini").string();
  TextIniProfile profile;

  EXPECT_EQ(profile.ReadString(file, "Stat", "Start"), std::nullopt);
  profile.WriteString(file, "Stat", "Start", "1");
  EXPECT_EQ(profile.ReadString(file, "Stat", "Start"), "1");

  std::filesystem::create_directory(dir / "blocked.ini");  // a directory where the file should be
  try {
    profile.WriteString((dir / "blocked.ini").string(), "Stat", "Start", "1");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + (dir / "blocked.ini").string());
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrow
