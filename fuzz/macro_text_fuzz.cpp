// Macro text: the dump of any records compiles back to them, window
// records and their name records among them, well made or not; any text
// compiles or is refused with its line, never a crash; and --compile of any
// text writes the whole macro or nothing, leaving an old output file as it
// was.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/window_record.h"
#include "engine/macro_text.h"
#include "platform/linux/posix_files.h"
#include "platform/platform.h"
#include "ui/macro_text_commands.h"

namespace {

namespace fs = std::filesystem;

std::string Get(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrow;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The bytes as records.
  const std::vector<TEventMsg> records = MacroRecords(bytes);
  if (CompileMacro(DumpMacro(records, size % kEventSize)) != records) __builtin_trap();
  // The same records made window and name records by their message's low
  // bits, so that the names' bytes take every shape: a window record
  // before name records whose text is fuzzed, name records alone.
  std::vector<TEventMsg> windows = records;
  for (TEventMsg& e : windows) {
    if ((e.message & 3) == 0) e.message = wm::Window;
    if ((e.message & 3) == 1 || (e.message & 3) == 2) e.message = wm::WindowName;
  }
  if (CompileMacro(DumpMacro(windows)) != windows) __builtin_trap();

  // The bytes as text.
  std::vector<TEventMsg> compiled;
  bool good = true;
  try {
    compiled = CompileMacro(bytes);
  } catch (const EMacroText& e) {
    if (e.Line < 1) __builtin_trap();
    good = false;
  }
  if (good && CompileMacro(DumpMacro(compiled)) != compiled) __builtin_trap();

  // The same text through the command line, over an old output file; for
  // every fourth length only, as files are slow to fuzz through.
  if (size % 4 != 0) return 0;
  static kestrow::posix::PosixFileSystem files;
  static const bool installed = [] {
    kestrow::platform::Services services;
    services.files = &files;
    kestrow::platform::Install(services);
    return true;
  }();
  (void)installed;
  static const fs::path dir = fs::temp_directory_path() / ("kestrow-text-fuzz-" + std::to_string(getpid()));
  static const bool made = [] {
    // The scratch folder goes when the run ends.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    });
    return fs::create_directories(dir) || fs::is_directory(dir);
  }();
  (void)made;
  const fs::path text = dir / "in.txt", out = dir / "out.mcr";
  std::ofstream(text, std::ios::binary) << bytes;
  std::ofstream(out, std::ios::binary) << "old";
  auto quiet = [](const std::string&) {};
  const int code = RunMacroTextCommand({"--compile", text.string(), out.string()}, quiet, quiet);
  // A text without events makes no macro file.
  const bool writes = good && !compiled.empty();
  if (code != (writes ? 0 : 1)) __builtin_trap();
  if (Get(out) != (writes ? MacroBytes(compiled) : std::string("old"))) __builtin_trap();
  if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 2) __builtin_trap();
  return 0;
}
