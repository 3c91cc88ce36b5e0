/*
 * Checks each request against FState, passes it to the journal engine and keeps the session that
 * comes back. Callbacks given to that session lead to the Do methods, which go through Raise.
 * Stop, SaveAs and Leave end a session from the owner's side.
 */
#include "component/gestrel.h"

namespace kestrow {

TGestrel::~TGestrel() {
  // A playback goes first, silently; a recording is written as it goes
  // (TRecording's destructor drops an error doing so).
  FPlayback.reset();
  FRecording.reset();
}

void TGestrel::SetMacroName(const std::string& Value) {
  if (FState != kReady && FState != kNoName) return;
  if (Value.empty() || Value == FMacroName) return;
  FMacroName = Value;
  FState = kReady;
}

bool TGestrel::Play() {
  if (FState != kReady) return false;
  // Chosen at the start, so a loop flag changed during a playback counts from the next Play, the
  // one ReplayLoop makes included.
  TMacroNotification ended = FLoopPlayback ? TMacroNotification([this] { ReplayLoop(); })
                                           : TMacroNotification([this] { DoPlayEnded(); });
  std::unique_ptr<TPlayback> playback =
      StartPlayback(FMacroName, std::move(ended), [this] { DoPlayCancelled(); }, PlaybackOptions);
  FPlayback = std::move(playback);
  DoPlay();
  return true;
}

bool TGestrel::Record() {
  if (FState != kReady) return false;
  std::unique_ptr<TRecording> recording =
      StartRecording(FMacroName, [this] { DoRecordEnded(); }, [this] { DoRecordCancelled(); }, RecordingOptions);
  FRecording = std::move(recording);
  DoRecord();
  return true;
}

void TGestrel::Stop() {
  if (FState != kRecording || !FRecording) return;
  StopRecording(*FRecording);
  // StopRecording notifies nobody, so the event is raised here. A throw skips this line and the
  // state still admits SaveAs.
  DoRecordEnded();
}

void TGestrel::SaveAs(const std::string& FileName) {
  if (FState != kRecording || !FRecording) return;
  FRecording->SaveAs(FileName);
  DoRecordEnded();
}

void TGestrel::Leave() {
  if (FState != kPlaying) return;
  FPlayback.reset();  // its events are told no more
  FState = kReady;
}

void TGestrel::ReplayLoop() {
  DoPlayEnded();
  // Does nothing when the handler just called has started a session itself, since the state is
  // then no longer kReady.
  Play();
}

void TGestrel::Raise(TGestrelState state, const TMacroNotification& event) {
  FState = state;
  // The copy lets a handler replace or clear its own event while it runs.
  if (TMacroNotification call = event) call();
}

void TGestrel::DoPlay() { Raise(kPlaying, OnPlay); }
void TGestrel::DoPlayEnded() { Raise(kReady, OnPlayEnded); }
void TGestrel::DoPlayCancelled() { Raise(kReady, OnPlayCancelled); }
void TGestrel::DoRecord() { Raise(kRecording, OnRecord); }
void TGestrel::DoRecordEnded() { Raise(kReady, OnRecordEnded); }
void TGestrel::DoRecordCancelled() { Raise(kReady, OnRecordCancelled); }

}  // namespace kestrow
