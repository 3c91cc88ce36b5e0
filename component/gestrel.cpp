#include "component/gestrel.h"

#include "platform/platform.h"

namespace kestrow {

TGestrel::~TGestrel() {
  try {
    ReleaseMacroBuffers();
  } catch (const std::exception& e) {
    // Nothing may leave a destructor; the user still learns that the file
    // of the running recording could not be written.
    if (platform::Current().dialogs != nullptr) platform::Dialogs().ShowError(e.what());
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
  StartPlayback(FMacroName, std::move(ended), [this] { DoPlayCancelled(); });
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

void TGestrel::ReplayLoop() {
  DoPlayEnded();
  Play();
}

void TGestrel::Raise(std::uint8_t state, const TMacroNotification& event) {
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
