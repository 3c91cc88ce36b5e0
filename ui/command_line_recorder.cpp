#include "ui/command_line_recorder.h"

#include <exception>
#include <utility>

#include "base/shown_text.h"
#include "platform/platform.h"
#include "ui/copies.h"
#include "ui/text_conv.h"
#include "ui/lost_machine.h"

namespace kestrow {

TCommandLineRecorder::TCommandLineRecorder(const TCommandLine& line, TWriteText err)
    : file_(line.files.empty() ? std::string() : line.files.front()),
      followWindows_(line.followWindows),
      err_(std::move(err)) {
  // Ctrl+Break, Ctrl+Esc and the capacity stop end the recording inside the
  // engine, which has written the file by then. A recording without an
  // event has written nothing, and the old file is kept.
  run_.OnEnd = [this](TRunEnd end, const std::string& message) {
    if (end == TRunEnd::NothingRecorded) return Finish(kError, message);
    Finish(kWritten);
  };
  gestrel_.RecordingOptions.warn = [this](const std::string& text) {
    if (err_) err_(ErrorLine(text));
  };
}

TCommandLineRecorder::~TCommandLineRecorder() {
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->UnregisterAll();
    host->OnHotkey = nullptr;
  }
}

void TCommandLineRecorder::Start(const TSettings& settings) {
  run_.Hotkeys = settings.Hotkeys;
  FollowWindowsAsAsked(gestrel_, followWindows_, settings.WindowWait, err_);
  // The window open beside this run learns of it: its hotkeys start
  // nothing while the run lasts.
  MarkCommandLineRun();
  std::string said = kestrow::TakeHotkeys(run_.Hotkeys, [this](THotkeyAction action) { HotkeyPressed(action); },
                                          THotkeysFor::CommandLine, settings.FileName);
  if (!said.empty() && err_) err_(ErrorLines(said));
  try {
    run_.Record(file_);
    if (!run_.Recording()) return Finish(kError, "the recording could not start");
  } catch (const std::exception& e) {
    return Finish(kError, e.what());
  }
  // Nothing shows that it records: how it ends is told at once.
  const THotkey& stop = run_.Hotkeys[static_cast<std::size_t>(THotkeyAction::RecordStop)];
  std::string stopHotkey = "(";  // piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary
  stopHotkey += HotkeyActionName(THotkeyAction::RecordStop);
  stopHotkey += ')';
  const bool hotkey = !stop.Off() && platform::GlobalHotkeys() != nullptr && said.find(stopHotkey) == std::string::npos;
  if (err_)
    err_(ErrorLine("recording into \"" + ShownName(gestrel_.Recording()->MacroFile()) + "\" until " +
                   (hotkey ? FormatHotkey(stop) + " (the Record/Stop hotkey), " : std::string()) +
                   "Ctrl+Break, Ctrl+Esc, or Ctrl+C " +
                   (kNativePathStyle == PathStyle::Windows ? "in this console" : "here (SIGINT or SIGTERM)")));
}

void TCommandLineRecorder::HotkeyPressed(THotkeyAction action) {
  if (done_) return;
  try {
    run_.Hotkey(action);
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

void TCommandLineRecorder::Stop() {
  if (done_) return;
  try {
    run_.Stop(TRecordingStop::Plain);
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
  if (gestrel_.Recording() != nullptr && gestrel_.Recording()->Unsaved()) {
    // Written there, it ends as recordings do, but the run has failed.
    const auto ended = std::exchange(run_.OnEnd, nullptr);
    try {
      said += "; the recording was saved to the recovery file " +
              SaveToRecoveryFile(gestrel_.Recording()->MacroFile(),
                                 [this](const std::string& name) { run_.SaveRecordingAs(name); });
    } catch (const std::exception& e) {
      said += "; the recording could not be saved anywhere: " + FirstLine(e.what());
    }
    run_.OnEnd = ended;
  }
  Finish(kError, said);
}

void TCommandLineRecorder::Finish(int code, const std::string& message) {
  if (done_) return;
  done_ = true;
  exitCode_ = code;
  if (!message.empty() && err_) err_(ErrorLine(message));
}

}  // namespace kestrow
