#include "component/gestrel.h"


namespace kestrow {

TGestrel::~TGestrel() {
  try {
    ReleaseMacroBuffers();
  } catch (...) {
    // Nothing may leave a destructor. The owner releases the buffers first
    // where it can tell the person that a recording could not be saved.
  }
}

void TGestrel::SetMacroName(const std::string& Value) {
  if (FState != kReady && FState != kNoName) return;
  if (Value.empty() || Value == FMacroName) return;
  FMacroName = Value;
  FState = kReady;
}

void TGestrel::Play() {
  if (FState != kReady) return;
  TMacroNotification ended = FLoopPlayback ? TMacroNotification([this] { ReplayLoop(); })
                                           : TMacroNotification([this] { DoPlayEnded(); });
  StartPlayback(FMacroName, std::move(ended), [this] { DoPlayCancelled(); }, FSpeed);
  DoPlay();
}

void TGestrel::Record() {
  if (FState != kReady) return;
  StartRecording(FMacroName, [this] { DoRecordEnded(); }, [this] { DoRecordCancelled(); });
  DoRecord();
}

void TGestrel::Stop() {
  if (FState != kRecording) return;
  StopRecording();
  DoRecordEnded();
}

void TGestrel::SaveAs(const std::string& FileName) {
  if (FState != kRecording) return;
  SaveRecordingAs(FileName);
  DoRecordEnded();
}

void TGestrel::ReplayLoop() {
  DoPlayEnded();
  Play();
}

void TGestrel::Raise(TGestrelState state, const TMacroNotification& event) {
  FState = state;
  if (TMacroNotification call = event) call();
}

void TGestrel::DoPlay() { Raise(kPlaying, OnPlay); }
void TGestrel::DoPlayEnded() { Raise(kReady, OnPlayEnded); }
void TGestrel::DoPlayCancelled() { Raise(kReady, OnPlayCancelled); }
void TGestrel::DoRecord() { Raise(kRecording, OnRecord); }
void TGestrel::DoRecordEnded() { Raise(kReady, OnRecordEnded); }
void TGestrel::DoRecordCancelled() { Raise(kReady, OnRecordCancelled); }

}  // namespace kestrow
