// Standard output and error for a program without a console of its own:
// the handles it was given (redirected to a file or pipe), else its parent's
// console, when there is one. Text is UTF-8; a console is given it as wide
// text, so that every name shows as it is spelt, and a file or pipe gets
// the UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace kestrow::win32 {

void WriteOut(const std::string& text);
void WriteErr(const std::string& text);

// The bytes of a macro on standard output, as they are; a console is
// refused (a macro is no text to show). Throws EInOutError.
void WriteOutBytes(const std::string& bytes);
// Standard input to its end; more than `limit` bytes stop the reading, and
// the result is then longer. Throws EInOutError.
std::string ReadIn(std::uint64_t limit);
// After the last of the output: why it did not all get to standard output
// (a full disk); empty when it did.
std::string OutputFailure();

}  // namespace kestrow::win32
