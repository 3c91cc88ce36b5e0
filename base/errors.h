// The program's exceptions. Every failure is an exception carrying a message
// the user can read; the message loop shows it in the standard error box.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrow {

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A macro file to be played does not exist.
class ENoSuchMacro : public Exception {
 public:
  using Exception::Exception;
};

// A file operation failed. ErrorCode is the operating system's error code
// (errno, or the Windows error code), and the message carries the system's
// own text for it.
class EInOutError : public Exception {
 public:
  // A read that ended before the file's size, where the system has no code
  // of its own for it (Windows has: ERROR_HANDLE_EOF).
  static constexpr int kEndOfFile = -1;

  EInOutError(int errorCode, const std::string& message) : Exception(message), ErrorCode(errorCode) {}
  int ErrorCode;
};

class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception("Out of memory") {}
};

// The system refused an input hook.
class EHookFailed : public Exception {
 public:
  using Exception::Exception;
};

// A macro file without a single event.
class EEmptyMacro : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace kestrow
