// TGestrel: the macro component between its owner (the run, ui/run.h) and
// the journal engine. It holds one macro name, a small state that decides
// which requests are accepted, the endless-replay flag, the options of the
// sessions it starts, the session it started last (engine/playback.h,
// engine/recording.h) and six events.
//
// A request that does not fit the state starts nothing, and says so (Play
// and Record return false). The state is set before an event is raised, so
// handlers of the ended and cancelled events find the component ready and
// may set a name and call Play or Record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/journal.h"

namespace kestrow {

// What the component accepts now: Play and Record when ready, Stop while
// recording, a new name when ready or without one.
enum class TGestrelState : std::uint8_t { Recording = 0, Playing = 1, Ready = 4, NoName = 5 };

class TGestrel {
 public:
  TGestrel() = default;
  // Its sessions end: a running recording is stopped and its file written
  // first (an error doing so is dropped; the owner stops it first where it
  // can tell the person); a running playback ends without notification.
  virtual ~TGestrel();
  TGestrel(const TGestrel&) = delete;
  TGestrel& operator=(const TGestrel&) = delete;

  const std::string& MacroName() const { return FMacroName; }
  // Taken only when ready or without a name, and only a non-empty value that
  // differs (case-sensitively) from the current name.
  void SetMacroName(const std::string& Value);

  bool LoopPlayback() const { return FLoopPlayback; }
  void SetLoopPlayback(bool Value) { FLoopPlayback = Value; }
  // How many times as fast as recorded Play plays; 1 by default.
  double Speed() const { return PlaybackOptions.speed; }
  void SetSpeed(double Value) { PlaybackOptions.speed = Value; }
  // What the next Play and Record start with.
  TPlaybackOptions PlaybackOptions;
  TRecordingOptions RecordingOptions;
  // Follow windows, for both (engine/playback.h), with the longest wait for
  // a window.
  void SetFollowWindows(bool on, std::uint32_t longestWaitMs = kDefaultWindowWait) {
    PlaybackOptions.followWindows = RecordingOptions.followWindows = on;
    PlaybackOptions.windowWaitMs = longestWaitMs;
  }

  // Ready: starts a playback of MacroName; true when it started. Throws as
  // StartPlayback does, the state unchanged.
  bool Play();
  // Ready: starts a recording into MacroName; true when it started. Throws
  // as StartRecording does, the state unchanged.
  bool Record();
  // Recording: ends it and writes the file (throws when it cannot be
  // written: the recording is kept, and so is the state).
  void Stop();
  // Recording whose file could not be written: ends it and writes it to
  // `FileName` instead.
  void SaveAs(const std::string& FileName);
  // Playing: the playback ends without an event, and the component is ready.
  void Leave();

  // The session started last: the one running, or the last one after its
  // end (what it recorded, why it ended); none before the first.
  TPlayback* Playback() const { return FPlayback.get(); }
  TRecording* Recording() const { return FRecording.get(); }

  TMacroNotification OnPlay;
  TMacroNotification OnPlayEnded;
  TMacroNotification OnPlayCancelled;
  TMacroNotification OnRecord;
  TMacroNotification OnRecordEnded;
  TMacroNotification OnRecordCancelled;

  static constexpr TGestrelState kRecording = TGestrelState::Recording;
  static constexpr TGestrelState kPlaying = TGestrelState::Playing;
  static constexpr TGestrelState kReady = TGestrelState::Ready;
  static constexpr TGestrelState kNoName = TGestrelState::NoName;

 protected:
  virtual void DoPlay();
  virtual void DoPlayEnded();
  virtual void DoPlayCancelled();
  virtual void DoRecord();
  virtual void DoRecordEnded();
  virtual void DoRecordCancelled();

  TGestrelState FState = kNoName;

 private:
  void ReplayLoop();  // ended-notification of a looping playback
  void Raise(TGestrelState state, const TMacroNotification& event);

  std::string FMacroName;
  bool FLoopPlayback = false;
  std::unique_ptr<TPlayback> FPlayback;
  std::unique_ptr<TRecording> FRecording;
};

}  // namespace kestrow
