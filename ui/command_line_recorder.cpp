#include "ui/command_line_recorder.h"

#include <exception>

#include "platform/platform.h"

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
    Finish(kError, e.what());
  }
}

void TCommandLineRecorder::Fail(const std::string& message) { Finish(kError, message); }

void TCommandLineRecorder::Finish(int code, const std::string& message) {
  if (done_) return;
  done_ = true;
  exitCode_ = code;
  if (!message.empty() && err_) err_("kestrow: " + message + "\n");
}

}  // namespace kestrow
