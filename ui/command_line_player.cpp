/*
 * Plays the given files through one TRun and turns the way it ends into an exit code. Start
 * applies the settings, takes the hotkeys, checks the files and hands the list to the run; hotkey
 * presses then go to the run, and its OnEnd leads to Finish. Errors thrown on the way, or passed
 * to Fail, end there too, so done_ and exitCode_ are set in one place.
 */
#include "ui/command_line_player.h"

#include <exception>

#include "engine/macro_file.h"
#include "platform/platform.h"
#include "ui/copies.h"
#include "ui/text_conv.h"

namespace kestrow {

TCommandLinePlayer::TCommandLinePlayer(const TCommandLine& line, TWriteText err)
    : files_(line.files),
      repeat_(line.repeat),
      stopOnInput_(line.stopOnInput),
      followWindows_(line.followWindows),
      err_(std::move(err)) {
  gestrel_.SetSpeed(line.speed);
  run_.OnEnd = [this](TRunEnd end, const std::string& message) {
    switch (end) {
      case TRunEnd::Finished:
      case TRunEnd::NothingRecorded: return Finish(kFinished);
      case TRunEnd::Stopped:
      case TRunEnd::Cancelled: return Finish(kCancelled, "the playback was cancelled");
      // Without a message done_ stays false, so a later Finish, from a catch below or from Fail,
      // can still set the code and say what went wrong.
      case TRunEnd::Failed: return message.empty() ? void() : Finish(kError, message);
      case TRunEnd::WindowMissing: return Finish(kWindowMissing, message);
    }
  };
}

// The hotkey handler captures this object, so it must be cleared before the object is gone.
TCommandLinePlayer::~TCommandLinePlayer() {
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->UnregisterAll();
    host->OnHotkey = nullptr;
  }
}

void TCommandLinePlayer::Start(const TSettings& settings) {
  run_.Hotkeys = settings.Hotkeys;
  gestrel_.PlaybackOptions.minimumHold = settings.MinimumHold;
  FollowWindowsAsAsked(gestrel_, followWindows_, settings.WindowWait, err_);
  // The wait matters only when windows are followed, so a problem with it is told only then.
  if (followWindows_ && !settings.WindowWaitProblem.empty() && err_) err_(ErrorLine(settings.WindowWaitProblem));
  // The window open beside this run learns of it: its hotkeys start
  // nothing while the run lasts.
  MarkCommandLineRun();
  std::string said = kestrow::TakeHotkeys(run_.Hotkeys, [this](THotkeyAction action) { HotkeyPressed(action); },
                                          THotkeysFor::CommandLine, settings.FileName);
  if (!said.empty() && err_) err_(ErrorLines(said));
  // A missing file is told before anything plays.
  for (const std::string& file : files_) {
    const std::string name = MacroFileName(file, platform::Current().pathStyle);
    if (!MacroFileExists(name)) return Finish(kError, MacroNotFoundText(file, name));
  }
  if (files_.empty()) return Finish(kFinished);
  gestrel_.PlaybackOptions.stopOnInput = stopOnInput_;
  std::vector<TRunEntry> entries;
  // Repeating belongs to the whole list, not the entry: a and b with --repeat 2 play as a, b, a,
  // b.
  for (const std::string& file : files_) entries.push_back({file, 1, std::nullopt});
  try {
    run_.Play(std::move(entries), repeat_);
  } catch (const std::exception& e) {
    Finish(kError, e.what());
  }
}

void TCommandLinePlayer::HotkeyPressed(THotkeyAction action) {
  if (done_) return;
  const TRunState before = run_.State();
  try {
    run_.Hotkey(action);
  } catch (const std::exception& e) {
    return Finish(kError, e.what());
  }
  // The hotkey may have ended the run through OnEnd, which has then given its own message.
  if (done_ || !err_) return;
  if (before == TRunState::Playing && run_.State() == TRunState::Paused) err_("kestrow: paused\n");
  if (before == TRunState::Paused && run_.State() == TRunState::Playing) err_("kestrow: resumed\n");
}

void TCommandLinePlayer::Fail(const std::string& message) { Finish(kError, message); }

void TCommandLinePlayer::Finish(int code, const std::string& message) {
  // The first end counts: after a cancel (2), a later Fail changes neither the code nor the
  // message.
  if (done_) return;
  done_ = true;
  exitCode_ = code;
  if (!message.empty() && err_) err_(ErrorLine(message));
}

}  // namespace kestrow
