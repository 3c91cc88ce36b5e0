// The machine goes away under the program (the display closes, the session
// ends without notice): what a recording holds is written at once, as there
// is nothing left to let go of, and the program ends.
#pragma once

#include <vector>

#include "base/macro_event.h"

namespace kestrow {

// Saves the recording with `unread` (the input the system had reported and
// the recording not yet had), tells why on standard error, and ends the
// program.
[[noreturn]] void EndWithLostMachine(const char* why, const std::vector<TEventMsg>& unread);

// For the program's end: a recording still running is saved as above (the
// toolkit ends the program itself when its own connection breaks).
void SaveRecordingAtExit();

}  // namespace kestrow
