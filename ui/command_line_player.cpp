#include "ui/command_line_player.h"

#include <exception>

#include "engine/macro_file.h"
#include "platform/platform.h"

namespace kestrow {

TCommandLinePlayer::TCommandLinePlayer(const TCommandLine& line, TWriteText err)
    : files_(line.files), repeat_(line.repeat), stopOnInput_(line.stopOnInput), err_(std::move(err)) {
  gestrel_.SetSpeed(line.speed);
  gestrel_.OnPlayEnded = [this] { PlayEnded(); };
  gestrel_.OnPlayCancelled = [this] { Finish(kCancelled, "the playback was cancelled"); };
}

TCommandLinePlayer::~TCommandLinePlayer() {
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->UnregisterAll();
    host->OnHotkey = nullptr;
  }
}

void TCommandLinePlayer::Start(const THotkeys& hotkeys) {
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->OnHotkey = [this](THotkeyAction action) { HotkeyPressed(action); };
    const std::string taken = RegisterHotkeys(*host, hotkeys);
    platform::Hooks().SetHotkeyChords({hotkeys.begin(), hotkeys.end()});
    if (!taken.empty() && err_) err_("kestrow: " + taken + "\n");
  }
  // A missing file is told before anything plays.
  for (const std::string& file : files_) {
    const std::string name = MacroFileName(file, platform::Current().pathStyle);
    if (!MacroFileExists(name)) return Finish(kError, MacroNotFoundText(file, name));
  }
  if (files_.empty()) return Finish(kFinished);
  platform::Hooks().SetStopOnInput(stopOnInput_);
  PlayCurrent();
}

void TCommandLinePlayer::PlayCurrent() {
  try {
    gestrel_.SetMacroName(files_[index_]);
    gestrel_.Play();
  } catch (const std::exception& e) {
    Finish(kError, e.what());
  }
}

// The end of one playback: the next file, the next pass, or the end.
void TCommandLinePlayer::PlayEnded() {
  if (++index_ == files_.size()) {
    if (pass_ == repeat_) return Finish(kFinished);
    ++pass_;
    index_ = 0;
  }
  PlayCurrent();
}

void TCommandLinePlayer::HotkeyPressed(THotkeyAction action) {
  if (done_ || JournalState().Session != JournalSession::Playback) return;
  try {
    if (action == THotkeyAction::PlayStop) {
      CancelPlayback();  // its cancelled-notification ends the run
    } else if (action == THotkeyAction::PauseResume) {
      const bool resume = PlaybackPaused();
      if (resume)
        ResumePlayback();
      else
        PausePlayback();
      if (err_) err_(resume ? "kestrow: resumed\n" : "kestrow: paused\n");
    }
  } catch (const std::exception& e) {
    Finish(kError, e.what());
  }
}

void TCommandLinePlayer::Fail(const std::string& message) { Finish(kError, message); }

void TCommandLinePlayer::Finish(int code, const std::string& message) {
  if (done_) return;
  done_ = true;
  exitCode_ = code;
  if (!message.empty() && err_) err_("kestrow: " + message + "\n");
}

}  // namespace kestrow
