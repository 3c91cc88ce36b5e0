#include "views/win32/console.h"

#include <windows.h>

#include "platform/win32/command_line.h"

namespace kestrow::win32 {
namespace {

HANDLE StandardHandle(DWORD which) {
  static bool attached = false;
  HANDLE handle = GetStdHandle(which);
  if ((handle == nullptr || handle == INVALID_HANDLE_VALUE) && !attached) {
    attached = true;
    AttachConsole(ATTACH_PARENT_PROCESS);
    handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
      handle = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  return handle;
}

void Write(DWORD which, const std::string& text) {
  HANDLE handle = StandardHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  // A console wants line ends as the system writes them.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  DWORD written = 0;
  WriteFile(handle, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

}  // namespace

void WriteOut(const std::string& text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErr(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

std::vector<std::string> Utf8Arguments() {
  const wchar_t* line = GetCommandLineW();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(bytes > 0 ? static_cast<std::size_t>(bytes) : 0, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), bytes, nullptr, nullptr);
  if (!utf8.empty()) utf8.pop_back();  // the terminating zero
  // UTF-8 keeps every byte of a non-ASCII character above the blanks and
  // quotes the splitting looks for.
  std::vector<std::string> arguments = SplitCommandLine(utf8);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace kestrow::win32
