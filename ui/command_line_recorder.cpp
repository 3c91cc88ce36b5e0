#include "ui/command_line_recorder.h"

#include <exception>
#include <utility>

#include "platform/platform.h"
#include "ui/lost_machine.h"

namespace kestrow {

TCommandLineRecorder::TCommandLineRecorder(const TCommandLine& line, TWriteText err)
    : file_(line.files.empty() ? std::string() : line.files.front()), err_(std::move(err)) {
  // Ctrl+Break and the capacity stop end the recording inside the engine,
  // which has written the file by then.
  gestrel_.OnRecordEnded = [this] { Finish(kWritten); };
  gestrel_.OnRecordCancelled = [this] { Finish(kWritten); };
  SetWarningDialog([this](const std::string& text) {
    std::string line = text;
    for (char& c : line)
      if (c == '\r') c = ' ';
    if (err_) err_("kestrow: " + line + "\n");
  });
}

TCommandLineRecorder::~TCommandLineRecorder() {
  SetWarningDialog(nullptr);
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->UnregisterAll();
    host->OnHotkey = nullptr;
  }
}

void TCommandLineRecorder::Start(const THotkeys& hotkeys) {
  hotkeys_ = hotkeys;
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->OnHotkey = [this](THotkeyAction action) { HotkeyPressed(action); };
    const std::string taken = RegisterHotkeys(*host, hotkeys_);
    if (!taken.empty() && err_) err_("kestrow: " + taken + "\n");
  }
  try {
    gestrel_.SetMacroName(file_);
    gestrel_.Record();
    if (JournalState().Session != JournalSession::Recording) Finish(kError, "the recording could not start");
  } catch (const std::exception& e) {
    Finish(kError, e.what());
  }
}

void TCommandLineRecorder::HotkeyPressed(THotkeyAction action) {
  if (action != THotkeyAction::RecordStop || done_) return;
  DropStopKeys(HotkeyKeys(hotkeys_[static_cast<std::size_t>(THotkeyAction::RecordStop)]));
  Stop();
}

void TCommandLineRecorder::Stop() {
  if (done_) return;
  try {
    gestrel_.Stop();
    Finish(kWritten);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// The run ends: a recording kept because its file could not be written goes
// to a recovery file, which the message names.
void TCommandLineRecorder::Fail(const std::string& message) {
  if (done_) return;
  std::string said = FirstLine(message);
  if (JournalState().Session == JournalSession::Recording && !JournalState().IsRecording) {
    // Written there, it ends as recordings do, but the run has failed.
    const TMacroNotification ended = std::exchange(gestrel_.OnRecordEnded, nullptr);
    try {
      said += "; the recording was saved to the recovery file " +
              SaveToRecoveryFile([this](const std::string& name) { gestrel_.SaveAs(name); });
    } catch (const std::exception& e) {
      said += "; the recording could not be saved anywhere: " + FirstLine(e.what());
    }
    gestrel_.OnRecordEnded = ended;
  }
  Finish(kError, said);
}

void TCommandLineRecorder::Finish(int code, const std::string& message) {
  if (done_) return;
  done_ = true;
  exitCode_ = code;
  if (!message.empty() && err_) err_("kestrow: " + message + "\n");
}

}  // namespace kestrow
