// A recording is never lost. The machine goes away under the program (the
// display closes, the session ends without notice): what a recording holds
// is written at once, as there is nothing left to let go of, and the
// program ends. Where the file a recording was meant for cannot be written,
// it goes to a recovery file, and standard error names that file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/macro_event.h"

namespace kestrow {

class TRecording;

// The recording the program's end saves: the run registers each one it
// starts (ui/run.h), and takes it back before it goes; none, nothing is
// saved. The program's end may come on any thread, while the run's owner
// is no longer reachable: this is where it finds the recording.
void SetRecordingToSave(TRecording* recording);
TRecording* RecordingToSave();

// Saves the recording with `unread` (the input the system had reported and
// the recording not yet had), tells why and where on standard error, and
// ends the program.
[[noreturn]] void EndWithLostMachine(const char* why, const std::vector<TEventMsg>& unread);

// For the program's end: a recording still running is saved as above (the
// toolkit ends the program itself when its own connection breaks).
void SaveRecordingAtExit();

// The name of a new recovery file for a recording meant for `macroFile`,
// in `folder`: the macro's own name with "-recovered-" and the local date
// and time, and a number after it where that name is taken
// ("login-recovered-20261216-150102.mcr", "...-150102-2.mcr"), the macro's
// name cut short where the whole would be longer than a folder takes.
std::string RecoveryFileName(const std::string& folder, const std::string& macroFile);

// Writes the recording meant for `macroFile` that is running or kept,
// whose own file could not be written, to a recovery file through `saveAs`
// (which writes it under the name it is given, or throws): in the person's
// settings folder (made when needed), else in the current folder. Returns
// the file's name; throws the last failure when neither can be written.
std::string SaveToRecoveryFile(const std::string& macroFile, const std::function<void(const std::string&)>& saveAs);

// The first line of an error's message (the rest tells a person at the
// window what to do next).
std::string FirstLine(const std::string& message);

}  // namespace kestrow
