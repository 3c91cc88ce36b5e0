// kestrow --dump, --compile and --edit on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/macro_text.h"
#include "platform/linux/posix_files.h"
#include "platform/platform.h"
#include "platform/sim/sim_files.h"
#include "ui/macro_text_commands.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// These tests run the dump, compile and edit commands in-process on real files in a temporary
// folder and check four things: exit code, printed text, file contents and the folder's listing.
// Test data goes from macro text through CompileMacro and MacroBytes to a file, the command reads
// that file, and MacroRecords or a plain byte comparison judges what it wrote. SetUp must have
// made the folder before a helper touches it, and TearDown removes it with whatever the test left.
// Comparing the whole listing also catches a stray temporary or a wrongly named output.
class MacroTextCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestrow-text-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The name comes from the seed and the test's name, so a later run can meet the folder of one
    // that was killed. Clearing it first keeps old files out of the listings.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before a command reads it. An existing file is truncated.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A file that is absent reads as an empty string, so a test that cares whether it exists has to
  // check Files() or fs::exists too.
  std::string Get(const std::string& name) const {
    std::ifstream file(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Clears the text of the run before, so each check sees one command's output. It passes just the
  // two text callbacks, and with these a dash for standard input or output is refused.
  int Run(std::vector<std::string> arguments) {
    out.clear();
    err.clear();
    return RunMacroTextCommand(
        arguments, [this](const std::string& t) { out += t; }, [this](const std::string& t) { err += t; });
  }

  fs::path dir_;
  std::string out, err;
};

// Five events at 0, 100, 180, 5000 and 5060 ms. At 20 bytes a record they make a file of 100
// bytes, which the full-disk test relies on.
const char* const kMacro =
    "0 move 10 10\n+100 button down left 10 10\n+80 button up left 10 10\n"
    "5000 key down A hwnd=0x30\n+60 key up A hwnd=0x30\n";

TEST_F(MacroTextCommands, DumpThenCompileGivesBackTheBytes) {
  const std::string bytes = MacroBytes(CompileMacro(kMacro));
  Put("in.mcr", bytes + "xy");  // a partial record at the end is not part of the macro
  ASSERT_EQ(Run({"--dump", Path("in")}), 0) << err;  // the name rule as everywhere
  // The dump pads the time to a column, so its text differs from kMacro. The round trip is
  // therefore judged by the compiled bytes.
  EXPECT_NE(out.find("5000    key down A hwnd=0x30\n"), std::string::npos) << out;
  EXPECT_NE(out.find("2 bytes after its last whole record"), std::string::npos) << out;
  Put("in.txt", out);
  // The dump's note about the two extra bytes is still in this text, so the compiler has to accept
  // it without making an event of it.
  ASSERT_EQ(Run({"--compile", Path("in.txt"), Path("out")}), 0) << err;
  EXPECT_EQ(Get("out.mcr"), bytes);
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.mcr", "in.txt", "out.mcr"}));
}

TEST_F(MacroTextCommands, EditWritesANewFileAndReplacesAnOldOne) {
  Put("in.mcr", MacroBytes(CompileMacro(kMacro)));
  Put("out.mcr", "old");
  // The gap from 180 to 5000 is 4820 ms and is capped at 500, which moves the key press to 680 and
  // its release to 740. The other gaps, 100, 80 and 60, are under the cap and stay.
  ASSERT_EQ(Run({"--edit", "--max-pause", "500", "--trim", "--", Path("in.mcr"), Path("out.mcr")}), 0) << err;
  EXPECT_EQ(CompileMacro(kMacro), MacroRecords(Get("in.mcr")));
  EXPECT_EQ(MacroRecords(Get("out.mcr")),
            CompileMacro("0 move 10 10\n+100 button down left 10 10\n+80 button up left 10 10\n"
                         "680 key down A hwnd=0x30\n+60 key up A hwnd=0x30\n"));
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.mcr", "out.mcr"}));
}

// All cases share one folder and one old output, so a file left behind by one case would also fail
// the listing check of those after it.
TEST_F(MacroTextCommands, ErrorsWriteNothingAndLeaveAnOldOutputAsItWas) {
  Put("in.mcr", MacroBytes(CompileMacro(kMacro)));
  Put("out.mcr", "old");
  Put("bad.txt", "0 move 1 1\n10 key down Nope\n");
  Put("empty.txt", "# nothing yet\n");
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--dump"}, "--dump needs one macro file"},
      {{"--dump", "missing"}, "File not found: "},
      {{"--dump", "--speed", "in"}, "Unknown option for --dump: --speed"},
      {{"--compile", "bad.txt", "out.mcr"}, "bad.txt, line 2: unknown key name \"Nope\""},
      {{"--compile", "missing.txt", "out.mcr"}, "File not found: "},
      {{"--compile", "empty.txt", "out.mcr"}, "empty.txt, the text holds no events"},
      {{"--compile", "in.mcr", "out.mcr"}, "line 1: "},
      {{"--compile", "bad.txt"}, "--compile needs the text to read and the macro file to write"},
      {{"--edit", "--max-pause", "soon", "in.mcr", "out.mcr"}, "--max-pause takes a whole number"},
      {{"--edit", "--thin-moves", "in.mcr", "out.mcr"}, "--thin-moves takes a whole number"},
      {{"--edit", "--cut", "500-100", "in.mcr", "out.mcr"}, "--cut takes two times"},
      {{"--edit", "--fit", "1920x1080", "in.mcr", "out.mcr"}, "--fit takes two screen sizes"},
      {{"--edit", "--fit", "0x1080:1x1", "in.mcr", "out.mcr"}, "--fit takes two screen sizes"},
      {{"--edit", "--trim", "--trim", "in.mcr", "out.mcr"}, "--trim is given twice"},
      {{"--edit", "--slower", "in.mcr", "out.mcr"}, "Unknown edit: --slower"},
      {{"--edit", "--trim", "in.mcr"}, "--edit needs the macro file to edit and the file to write"},
      {{"--edit", "in.mcr", "--trim", "out.mcr"}, "Options stand before the files"},
      {{"--edit", "--trim", "missing.mcr", "out.mcr"}, "File not found: "},
      {{"--edit", "--trim", "in.mcr", "in"}, "keeps the original"},
      {{"--edit", "--trim=1", "in.mcr", "out.mcr"}, "--trim takes no value"},
      {{"--edit", "--max-pause=", "in.mcr", "out.mcr"}, "--max-pause takes a whole number of milliseconds, not \"\""},
      {{"--dump", "in.mcr", "in.mcr"}, "--dump needs one macro file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments;
    std::string shown;
    for (const std::string& a : c.arguments) {
      // Arguments with a dot, and the bare words "missing" and "in", become paths in the test
      // folder; the others go through as written. A new case whose option value contains a dot,
      // such as 1.5, would be turned into a path by this test.
      const bool file = a.find('.') != std::string::npos || a == "missing" || a == "in";
      arguments.push_back(file ? Path(a) : a);
      shown += a + " ";
    }
    SCOPED_TRACE(shown);
    EXPECT_EQ(Run(arguments), 1);
    // Finding the prefix at position 0 means the message starts with the program's name.
    EXPECT_EQ(err.rfind("kestrow: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(Get("out.mcr"), "old");
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.txt", "empty.txt", "in.mcr", "out.mcr"}));
  }
  // One case names "in" as the output, which is in.mcr under the name rule, so the source is
  // checked for being intact as well.
  EXPECT_EQ(MacroRecords(Get("in.mcr")), CompileMacro(kMacro));
}

// The disk fills up part way through the output: the old output is whole
// and nothing is left beside it.
TEST_F(MacroTextCommands, AFullDiskLeavesAnOldOutputAsItWas) {
  Put("in.mcr", MacroBytes(CompileMacro(kMacro)));
  Put("in.txt", kMacro);
  Put("out.mcr", "old");
  posix::PosixFileSystem real;
  sim::FaultyFiles files(real);
  platform::Services services;
  services.files = &files;
  // The installed services point at the local files object. The checks from here on are EXPECT,
  // not ASSERT, so a failure still reaches the Install at the end that takes the pointer away
  // before the object is destroyed.
  platform::Install(services);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--compile", Path("in.txt"), Path("out.mcr")},
        std::vector<std::string>{"--edit", "--trim", Path("in.mcr"), Path("out.mcr")}}) {
    SCOPED_TRACE(arguments[0]);
    // Set for each command, so both meet the fault half way through their output.
    files.room = 50;  // of 100 bytes
    EXPECT_EQ(Run(arguments), 1);
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_NE(err.find(Path("out.mcr")), std::string::npos) << err;
    EXPECT_EQ(Get("out.mcr"), "old");
    EXPECT_EQ(Files(), (std::vector<std::string>{"in.mcr", "in.txt", "out.mcr"}));
  }
  // With the limit gone the same command succeeds, which shows that the failures came from the
  // lack of room and not from the arguments.
  files.room.reset();
  EXPECT_EQ(Run({"--compile", Path("in.txt"), Path("out.mcr")}), 0) << err;
  EXPECT_EQ(MacroRecords(Get("out.mcr")), CompileMacro(kMacro));
  platform::Install({});
}

TEST_F(MacroTextCommands, AMacroOfMoreThan100000EventsIsRefused) {
  // One event over the limit: 100,001 records of 20 bytes are 2,000,020 bytes.
  Put("big.mcr", std::string((kMaxMacroEvents + 1) * kEventSize, '\0'));
  EXPECT_EQ(Run({"--dump", Path("big.mcr")}), 1);
  EXPECT_NE(err.find("has more than 100,000 events"), std::string::npos) << err;
  // An edit that cuts events out is refused as well, and no out.mcr appears.
  EXPECT_EQ(Run({"--edit", "--cut", "0-1", Path("big.mcr"), Path("out.mcr")}), 1);
  EXPECT_EQ(Files(), std::vector<std::string>{"big.mcr"});
}

// "-" is standard input where a file is read and standard output where one
// is written, as the usual tools take it; an option's value may follow "=".
TEST_F(MacroTextCommands, StandardInputAndOutputForADash) {
  const std::string bytes = MacroBytes(CompileMacro(kMacro));
  std::string input, written;
  TStandardStreams streams;
  streams.out = [this](const std::string& t) { out += t; };
  streams.err = [this](const std::string& t) { err += t; };
  // Macro bytes arrive here, apart from the text in out, so a message mixed into the binary output
  // would show up.
  streams.outBytes = [&](const std::string& b) { written += b; };
  // Hands over at most one byte more than the limit. That extra byte lets the caller tell input
  // that is too long from input that just fits.
  streams.readInput = [&](std::uint64_t limit) { return input.substr(0, limit + 1); };
  // Captures by reference, so a test changes input between runs. Unlike the fixture's Run it
  // passes all the streams and also clears written.
  auto run = [&](std::vector<std::string> arguments) {
    out.clear();
    err.clear();
    written.clear();
    return RunMacroTextCommand(arguments, streams);
  };

  input = bytes;
  ASSERT_EQ(run({"--dump", "-"}), 0) << err;
  // Copied because the next run clears out.
  const std::string text = out;
  EXPECT_NE(text.find("5000    key down A hwnd=0x30"), std::string::npos) << text;
  input = text;
  ASSERT_EQ(run({"--compile", "-", "-"}), 0) << err;
  EXPECT_EQ(written, bytes);
  EXPECT_EQ(Files(), std::vector<std::string>{}) << "no file named - nor -.mcr";
  input = bytes;
  ASSERT_EQ(run({"--edit", "--max-pause=500", "--trim", "-", Path("out")}), 0) << err;
  // The last event is the key release: 680 + 60 = 740.
  EXPECT_EQ(MacroRecords(Get("out.mcr")).back().time, 740u);
  Put("in.mcr", bytes);
  ASSERT_EQ(run({"--edit", "--cut=0-100", Path("in"), "-"}), 0) << err;
  // Four of the five events remain, so of the two at the range's ends, 0 and 100, just one is cut.
  EXPECT_EQ(MacroRecords(written).size(), 4u);

  // What standard input holds is a macro or a text like any file's.
  input = std::string((kMaxMacroEvents + 1) * kEventSize, '\0');
  EXPECT_EQ(run({"--dump", "-"}), 1);
  EXPECT_EQ(err, "kestrow: Standard input has more than 100,000 events, the most a macro holds\n");
  input = "0 key down Nope\n";
  EXPECT_EQ(run({"--compile", "-", Path("x")}), 1);
  // Errors in the text name standard input where a file's name would stand, and still count lines
  // from 1.
  EXPECT_EQ(err, "kestrow: standard input, line 1: unknown key name \"Nope\"\n");
  EXPECT_FALSE(fs::exists(Path("x.mcr")));
  // A program without standard streams refuses a dash.
  EXPECT_EQ(Run({"--dump", "-"}), 1);
  EXPECT_NE(err.find("Standard input (-) cannot be read here"), std::string::npos) << err;
  EXPECT_EQ(Run({"--edit", "--trim", Path("in"), "-"}), 1);
  EXPECT_NE(err.find("Standard output (-) cannot be written here"), std::string::npos) << err;
}

TEST_F(MacroTextCommands, OnlyItsOwnModesAndTheirHelp) {
  EXPECT_EQ(Run({}), kNotATextCommand);
  // The first argument decides: a mode that comes after another option or a file is not taken as
  // one.
  EXPECT_EQ(Run({"--play", "--dump"}), kNotATextCommand);
  EXPECT_EQ(Run({"a.mcr", "--edit"}), kNotATextCommand);
  EXPECT_EQ(Run({"--edit", "--help"}), 0);
  EXPECT_NE(out.find("kestrow --edit [--cut FROM-TO] [--max-pause MS]\n"), std::string::npos) << out;
  // Walks the help line by line; end - start is the length without the line break, so a line of
  // exactly 72 bytes passes.
  for (std::size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 72u) << "the manual page sets it indented: " << out.substr(start, end - start);
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace kestrow
