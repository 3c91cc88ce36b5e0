#include "platform/linux/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/errors.h"

namespace kestrow::posix {
namespace {

int outputError = 0;  // the first failure to write standard output

[[noreturn]] void Fail(int code, const char* what) {
  throw EInOutError(code, std::string(what) + ": " + std::strerror(code) + " (error " + std::to_string(code) + ")");
}

}  // namespace

std::string ReadStandardInput(std::uint64_t limit) {
  std::string bytes;
  char chunk[65536];
  while (bytes.size() <= limit) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(errno, "Cannot read standard input");
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

void WriteStandardOutputBytes(const std::string& bytes) {
  if (::isatty(STDOUT_FILENO))
    throw Exception("A macro is not written to a terminal: send standard output to a file or a program "
                    "(> FILE, | ...), or name the file to write");
  std::fflush(stdout);
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = ::write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) Fail(errno, "Cannot write standard output");
    if (put == 0) Fail(ENOSPC, "Cannot write standard output");
    at += static_cast<std::size_t>(put);
  }
}

void WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && outputError == 0)
    outputError = errno != 0 ? errno : EIO;
}

void WriteErr(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stderr); }

std::string StandardOutputFailure() {
  errno = 0;
  if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno != 0 ? errno : EIO;
  if (std::ferror(stdout) && outputError == 0) outputError = EIO;
  if (outputError == 0) return {};
  return std::string("Cannot write standard output: ") + std::strerror(outputError) + " (error " +
         std::to_string(outputError) + ")";
}

}  // namespace kestrow::posix
