/*
 * Carries text and raw bytes between the program and its standard streams. WriteOut and WriteErr
 * go through Write, which gives a console wide text and a file or pipe UTF-8, and which keeps
 * quiet about failures. The first failure of redirected standard output is remembered in
 * `outputError`, and OutputFailure reports it when asked after the last write. WriteOutBytes and
 * ReadIn move bytes unchanged and throw at once instead.
 */
#include "views/win32/console.h"

#include <windows.h>

#include "base/errors.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

namespace kestrow::win32 {
namespace {

// May still return null or INVALID_HANDLE_VALUE, when there is no parent console to attach to;
// callers test for both.
HANDLE StandardHandle(DWORD which) {
  static bool attached = false;
  HANDLE handle = GetStdHandle(which);
  if ((handle == nullptr || handle == INVALID_HANDLE_VALUE) && !attached) {
    attached = true;
    AttachConsole(ATTACH_PARENT_PROCESS);
    // Attaching can fill in the standard handles, so the handle is asked for again.
    handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
      handle = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  return handle;
}

DWORD outputError = 0;  // the first failure to write standard output

// Writes all the bytes; false with the system's error when it cannot.
bool WriteAll(HANDLE handle, const char* data, std::size_t size, DWORD& error) {
  while (size > 0) {
    // WriteFile counts in a DWORD, so a larger size goes out in pieces of at most 1 GiB: 2.5 GiB
    // takes 1, 1 and 0.5.
    const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) {
      error = GetLastError();
      return false;
    }
    // A success that wrote nothing would repeat this loop forever; it is taken as a full disk.
    if (written == 0) {
      error = ERROR_DISK_FULL;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

[[noreturn]] void Fail(DWORD code, const char* what) {
  throw EInOutError(static_cast<int>(code),
                    std::string(what) + ": " + SystemErrorText(code) + " (error " + std::to_string(code) + ")");
}

void Write(DWORD which, const std::string& text) {
  HANDLE handle = StandardHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  // A console wants line ends as the system writes them.
  std::string out;
  for (char c : text) {
    // "a\nb" goes out as "a\r\nb", to a file or pipe as well as to a console.
    if (c == '\n') out += '\r';
    out += c;
  }
  DWORD written = 0;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, which makes it the test for redirection.
  if (GetConsoleMode(handle, &mode)) {
    // A console shows every character by its wide text, whatever its code
    // page; bytes would be read in that code page.
    const std::wstring wide = Widen(out);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // Redirected to a file or a pipe: UTF-8.
  DWORD error = 0;
  // Later failures do not replace the first, and those of standard error are dropped.
  if (!WriteAll(handle, out.data(), out.size(), error) && which == STD_OUTPUT_HANDLE && outputError == 0)
    outputError = error;
}

}  // namespace

void WriteOut(const std::string& text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErr(const std::string& text) { Write(STD_ERROR_HANDLE, text); }

// No line end is changed here, as that would corrupt the bytes. A failure is thrown and leaves
// `outputError` alone.
void WriteOutBytes(const std::string& bytes) {
  HANDLE handle = StandardHandle(STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) Fail(ERROR_INVALID_HANDLE, "Cannot write standard output");
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode))
    throw Exception("A macro is not written to a console: send standard output to a file or a program "
                    "(> FILE, | ...), or name the file to write");
  DWORD error = 0;
  if (!WriteAll(handle, bytes.data(), bytes.size(), error)) Fail(error, "Cannot write standard output");
}

std::string ReadIn(std::uint64_t limit) {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) Fail(ERROR_INVALID_HANDLE, "Cannot read standard input");
  std::string bytes;
  char chunk[65536];
  // At exactly `limit` bytes it reads once more, to tell a full input from one that is too long.
  // The result exceeds the limit by at most one chunk: with a limit of 100000, two full reads give
  // 131072 and end the loop.
  while (bytes.size() <= limit) {
    DWORD got = 0;
    if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // its writer is done
      Fail(error, "Cannot read standard input");
    }
    // A successful read of no bytes is the end of a file.
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

std::string OutputFailure() {
  if (outputError == 0) return {};
  return "Cannot write standard output: " + SystemErrorText(outputError) + " (error " + std::to_string(outputError) + ")";
}

}  // namespace kestrow::win32
