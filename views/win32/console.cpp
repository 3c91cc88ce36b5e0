#include "views/win32/console.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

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
      handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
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
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows every character by its wide text, whatever its code
    // page; bytes would be read in that code page.
    const std::wstring wide = Widen(out);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // Redirected to a file or a pipe: UTF-8.
  WriteFile(handle, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

}  // namespace

void WriteOut(const std::string& text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErr(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

}  // namespace kestrow::win32
