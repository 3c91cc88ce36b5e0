// The process's standard input and output as the command-line modes use
// them: a macro read from standard input or written to standard output
// ("-" for a file name, as the usual tools take it), and whether what went
// to standard output got there.
#pragma once

#include <cstdint>
#include <string>

namespace kestrow::posix {

// Standard input to its end; more than `limit` bytes stop the reading, and
// the result is then longer than `limit`. Throws EInOutError.
std::string ReadStandardInput(std::uint64_t limit);
// The bytes on standard output as they are. A terminal is refused: a macro
// is no text to show. Throws EInOutError.
void WriteStandardOutputBytes(const std::string& bytes);

// Text on standard output and error (buffered by the C library). A failure
// to write standard output is kept, for StandardOutputFailure.
void WriteOut(const std::string& text);
void WriteErr(const std::string& text);
// After the last of the output: flushes it, and says why it did not all
// get there (a full disk, /dev/full); empty when it did.
std::string StandardOutputFailure();

}  // namespace kestrow::posix
