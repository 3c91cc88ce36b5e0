// TGestrel: the macro component between the main window and the journal
// engine. It holds one macro name, a small state that decides which
// requests are accepted, the endless-replay flag and six events.
//
// Requests that do not fit the state are ignored silently. The state is set
// before an event is raised, so handlers of the ended and cancelled events
// find the component ready and may set a name and call Play or Record.
#pragma once

#include <cstdint>
#include <string>

#include "engine/journal.h"

namespace kestrow {

// What the component accepts now: Play and Record when ready, Stop while
// recording, a new name when ready or without one.
enum class TGestrelState : std::uint8_t { Recording = 0, Playing = 1, Ready = 4, NoName = 5 };

class TGestrel {
 public:
  TGestrel() = default;
  // Releases the engine's buffers: a running recording is stopped and its
  // file written first (an error doing so is dropped); a running playback
  // ends without notification.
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
  double Speed() const { return FSpeed; }
  void SetSpeed(double Value) { FSpeed = Value; }

  void Play();    // ready: starts a playback of MacroName
  void Record();  // ready: starts a recording into MacroName
  void Stop();    // recording: ends it and writes the file
  // Recording whose file could not be written: ends it and writes it to
  // `FileName` instead.
  void SaveAs(const std::string& FileName);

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
  double FSpeed = 1.0;
};

}  // namespace kestrow
