#include "ui/run.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "base/keys.h"
#include "base/local_time.h"
#include "base/shown_text.h"
#include "engine/journal.h"
#include "engine/macro_file.h"
#include "engine/person_input.h"
#include "platform/platform.h"
#include "ui/lost_machine.h"

namespace kestrow {
namespace {

constexpr std::int64_t kDayMs = 24 * 3600 * 1000;

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const char* RunStateName(TRunState state) {
  switch (state) {
    case TRunState::Idle: return "idle";
    case TRunState::Recording: return "recording";
    case TRunState::Waiting: return "waiting";
    case TRunState::WaitPaused: return "wait paused";
    case TRunState::Playing: return "playing";
    case TRunState::Paused: return "paused";
  }
  return "?";
}

TRun::TRun(TGestrel& gestrel) : gestrel_(gestrel) {
  gestrel_.SetLoopPlayback(false);
  gestrel_.OnPlayEnded = [this] { GestrelPlayEnded(); };
  gestrel_.OnPlayCancelled = [this] { PlayCancelled(); };
  // Ctrl+Break and the capacity limit end a recording inside the engine,
  // Ctrl+Esc cancels it there; either way its file is written.
  gestrel_.OnRecordEnded = [this] { RecordEnded(); };
  gestrel_.OnRecordCancelled = [this] { RecordEnded(); };
}

TRun::~TRun() {
  if (gestrel_.Recording() != nullptr && RecordingToSave() == gestrel_.Recording()) SetRecordingToSave(nullptr);
  if (Timer != nullptr && (state_ == TRunState::Waiting || state_ == TRunState::WaitPaused)) Timer->Stop();
  gestrel_.OnPlayEnded = gestrel_.OnPlayCancelled = gestrel_.OnRecordEnded = gestrel_.OnRecordCancelled = nullptr;
  gestrel_.OnPlay = nullptr;
}

std::int64_t TRun::Now() const { return LocalClock ? LocalClock() : LocalMillisecondsNow(); }

void TRun::Changed() {
  if (OnChange) OnChange();
}

void TRun::SetState(TRunState state) {
  state_ = state;
  Changed();
}

// ---- Playing a playlist

void TRun::Play(std::vector<TRunEntry> entries, std::int32_t loops) {
  if (state_ != TRunState::Idle) return;
  entries_ = std::move(entries);
  loops_ = std::max<std::int32_t>(1, loops);
  sent_ = std::make_shared<TSentInput>();  // one for the run's playbacks and waits
  pass_ = 1;
  index_ = 0;
  repeat_ = 0;
  waited_ = false;
  state_ = TRunState::Playing;
  try {
    Advance();
  } catch (...) {
    Finish(TRunEnd::Failed);  // the caller tells what went wrong
    throw;
  }
}

// Entries played out and further passes loop here, so that no run of them
// can exhaust the stack.
void TRun::Advance() {
  for (;;) {
    if (index_ >= entries_.size()) {
      if (pass_ >= loops_) return Finish(TRunEnd::Finished);
      ++pass_;
      if (NextPassEntries) entries_ = NextPassEntries();
      index_ = 0;
      repeat_ = 0;
      waited_ = false;
      Changed();
      continue;
    }
    const TRunEntry& entry = entries_[index_];
    if (repeat_ >= entry.plays) {
      ++index_;
      repeat_ = 0;
      waited_ = false;
      continue;
    }
    // An entry's time is waited for once a pass, before its first play.
    if (!waited_ && entry.secondOfDay && Timer != nullptr) {
      waited_ = true;
      return StartWait(*entry.secondOfDay);
    }
    waited_ = true;
    ++repeat_;
    return PlayNow();
  }
}

void TRun::PlayNow() {
  state_ = TRunState::Playing;
  cancelWatch_.reset();  // the playback watches for the cancel itself
  gestrel_.SetMacroName(entries_[index_].file);
  // With hands off, the hotkeys' chords are no input of the person's.
  gestrel_.PlaybackOptions.hotkeys = HotkeyChords(Hotkeys);
  gestrel_.PlaybackOptions.sent = sent_;
  if (!gestrel_.Play()) return Finish(TRunEnd::Stopped);  // the component did not take the request
  Changed();
}

void TRun::LeavePlayback() {
  gestrel_.Leave();  // its notifications are told no more
}

void TRun::GestrelPlayEnded() {
  if (state_ == TRunState::Playing || state_ == TRunState::Paused) AdvanceOrFail();
}

void TRun::AdvanceOrFail() {
  try {
    Advance();
  } catch (const std::exception& e) {
    Finish(TRunEnd::Failed, e.what());
  }
}

void TRun::PlayCancelled() {
  if (state_ != TRunState::Playing && state_ != TRunState::Paused) return;
  const std::string missing = gestrel_.Playback() != nullptr ? gestrel_.Playback()->WindowMissing() : std::string();
  if (!missing.empty()) return Finish(TRunEnd::WindowMissing, missing);
  Finish(TRunEnd::Cancelled);
}

void TRun::Finish(TRunEnd end, const std::string& message) {
  if (Timer != nullptr && (state_ == TRunState::Waiting || state_ == TRunState::WaitPaused)) Timer->Stop();
  // Also after a wait whose entry could not start.
  cancelWatch_.reset();
  hold_.reset();  // the recording's file is written (or saved elsewhere)
  state_ = TRunState::Idle;
  Changed();
  if (OnEnd) OnEnd(end, message);
}

// ---- The time of day

void TRun::StartWait(std::int32_t secondOfDay) {
  const std::int64_t now = Now();
  const std::int64_t midnight = (now >= 0 ? now / kDayMs : (now - kDayMs + 1) / kDayMs) * kDayMs;
  std::int64_t until = midnight + std::int64_t{secondOfDay} * 1000;
  if (until <= now) until += kDayMs;  // passed today: tomorrow
  waitUntil_ = until;
  waitSecond_ = secondOfDay;
  due_ = false;
  state_ = TRunState::Waiting;
  // The person's Ctrl+Break or Ctrl+Esc ends the wait as it ends a playback.
  cancelWatch_ = WatchForCancel(
      [this] {
        if (state_ == TRunState::Waiting || state_ == TRunState::WaitPaused) Finish(TRunEnd::Cancelled);
      },
      sent_);
  ArmWait();
  Changed();
}

// The timer is set for a slice at most and the clock read again when it is
// due: the entry plays at its time or later, never before, whatever the
// timer's own clock did meanwhile.
void TRun::ArmWait() {
  const std::int64_t left = waitUntil_ - Now();
  if (left <= 0) {
    if (state_ == TRunState::WaitPaused) {
      due_ = true;
      Changed();
      return;
    }
    return AdvanceOrFail();
  }
  Timer->Start(static_cast<std::uint32_t>(std::min<std::int64_t>(left, kWaitSliceMs)), [this] { WaitTimer(); });
}

void TRun::WaitTimer() {
  if (state_ == TRunState::Waiting || state_ == TRunState::WaitPaused) ArmWait();
}

std::string TRun::WaitUntilText() const {
  char text[16];
  const int h = waitSecond_ / 3600 % 24, m = waitSecond_ / 60 % 60, sec = waitSecond_ % 60;
  if (sec == 0)
    std::snprintf(text, sizeof text, "%02d:%02d", h, m);
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, sec);
  return text;
}

// ---- Recording

void TRun::Record(const std::string& file, TRecordingStart how) {
  if (state_ != TRunState::Idle) return;
  // Two recordings into one file would each write it, the later one
  // replacing the other without a word.
  const std::string macroFile = MacroFileName(file);
  std::unique_ptr<INameHold> hold;
  bool held = true;
  try {
    hold = platform::FilesOrMachine().HoldName(macroFile);
    held = hold != nullptr;
  } catch (const EInOutError&) {
    // Where the system cannot hold names, a recording still records.
  }
  if (!held)
    throw Exception("Another recording into \"" + ShownName(macroFile) +
                    "\" is running, in another Kestrow: end it first, or record into another file.");
  gestrel_.SetMacroName(file);
  // The recording before goes as the new one comes: the program's end
  // saves none meanwhile.
  if (RecordingToSave() == gestrel_.Recording()) SetRecordingToSave(nullptr);
  if (!gestrel_.Record()) return;
  SetRecordingToSave(gestrel_.Recording());
  hold_ = std::move(hold);
  // The chord that started it is let go just after the start.
  if (how == TRecordingStart::Hotkey)
    gestrel_.Recording()->DropStartKeys(HotkeyKeys(Hotkeys[static_cast<std::size_t>(THotkeyAction::RecordStop)]));
  SetState(TRunState::Recording);
}

void TRun::RecordEnded() {
  if (state_ != TRunState::Recording) return;
  const TRecording* recording = gestrel_.Recording();
  if (recording != nullptr && recording->EmptyKeptFile())
    return Finish(TRunEnd::NothingRecorded, "Nothing was recorded: \"" + ShownName(recording->MacroFile()) +
                                                "\" is kept as it was.");
  Finish(TRunEnd::Finished);
}

void TRun::SaveRecordingAs(const std::string& file) {
  if (state_ != TRunState::Recording) return;
  gestrel_.SaveAs(file);
  RecordEnded();
}

void TRun::DropChord(THotkeyAction action) {
  if (TRecording* recording = gestrel_.Recording())
    recording->DropStopKeys(HotkeyKeys(Hotkeys[static_cast<std::size_t>(action)]));
}

// ---- The person's inputs

void TRun::Stop(TRecordingStop why) {
  switch (state_) {
    case TRunState::Idle:
      return;
    case TRunState::Recording:
      // What worked the control is not part of the macro: replayed with the
      // window hidden, that click would land on whatever lies beneath.
      if (TRecording* recording = gestrel_.Recording()) {
        if (why == TRecordingStop::StopButton && !recording->DropStopClick())
          recording->DropStopKeys({vk::Space, vk::Return});
        if (why == TRecordingStop::CloseBox) recording->DropStopClick();
      }
      gestrel_.Stop();  // throws when the file cannot be written: the recording is kept
      RecordEnded();    // where the recording had ended already
      return;
    case TRunState::Waiting:
    case TRunState::WaitPaused:
      return Finish(TRunEnd::Stopped);
    case TRunState::Playing:
    case TRunState::Paused:
      LeavePlayback();
      return Finish(TRunEnd::Stopped);
  }
}

void TRun::PauseResume() {
  switch (state_) {
    case TRunState::Idle:
    case TRunState::Recording:
      return;
    case TRunState::Waiting:
      return SetState(TRunState::WaitPaused);  // the clock goes on; the entry waits for Resume
    case TRunState::WaitPaused:
      state_ = TRunState::Waiting;
      if (due_) return AdvanceOrFail();
      ArmWait();
      return Changed();
    case TRunState::Playing:
      if (TPlayback* playback = gestrel_.Playback()) {
        playback->Pause();
        if (playback->Paused()) SetState(TRunState::Paused);
      }
      return;
    case TRunState::Paused:
      state_ = TRunState::Playing;  // a resume the system refuses ends the playback as cancelled
      if (TPlayback* playback = gestrel_.Playback()) playback->Resume();
      return Changed();
  }
}

THotkeyVerdict TRun::Hotkey(THotkeyAction action) {
  if (state_ == TRunState::Idle) {
    // Nothing runs: a hotkey does what its button does, where the owner
    // allows it.
    if (action == THotkeyAction::RecordStop) return THotkeyVerdict::Record;
    if (action == THotkeyAction::PlayStop) return THotkeyVerdict::Play;
    return THotkeyVerdict::None;
  }
  if (state_ == TRunState::Recording) {
    // Played back, the chord would do again what it does now.
    DropChord(action);
    if (action == THotkeyAction::RecordStop) Stop(TRecordingStop::Hotkey);
    return THotkeyVerdict::Taken;
  }
  if (action == THotkeyAction::PlayStop) Stop();
  if (action == THotkeyAction::PauseResume) PauseResume();
  return THotkeyVerdict::Taken;
}

void TRun::End() {
  if (state_ == TRunState::Recording) return Stop(TRecordingStop::Plain);
  if (state_ == TRunState::Idle) return;
  LeavePlayback();
  Finish(TRunEnd::Cancelled);
}

std::string TRun::StatusText() const {
  if (!Running() || index_ >= entries_.size()) return {};
  const std::string entry = "entry " + std::to_string(index_ + 1) + " of " + std::to_string(entries_.size()) + " (" +
                            BaseName(entries_[index_].file) + ")";
  const std::string loop = "loop " + std::to_string(pass_) + " of " + std::to_string(loops_);
  switch (state_) {
    case TRunState::Waiting:
      return "Waiting until " + WaitUntilText() + " to play " + entry + ", " + loop;
    case TRunState::WaitPaused:
      return "Paused, waiting until " + WaitUntilText() + " to play " + entry + ", " + loop;
    default: {
      const std::string repeat =
          "repeat " + std::to_string(repeat_) + " of " + std::to_string(entries_[index_].plays);
      if (state_ == TRunState::Paused) return "Paused at " + entry + ", " + repeat + ", " + loop;
      const std::string awaited = gestrel_.Playback() != nullptr ? gestrel_.Playback()->WindowAwaited() : std::string();
      if (!awaited.empty())
        return "Waiting for the window of " + awaited + " to play " + entry + ", " + repeat + ", " + loop;
      return "Playing " + entry + ", " + repeat + ", " + loop;
    }
  }
}

}  // namespace kestrow
