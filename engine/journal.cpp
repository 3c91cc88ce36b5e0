/*
 * Builds recordings, playbacks and the cancel watch on the input thread, each as a shared core
 * that is started before its handle is made. A start that throws therefore leaves the caller
 * without a handle. The watch's core listens to the port's keys and cancels, and reports the first
 * cancel through its session end.
 */
#include "engine/journal.h"

#include <utility>

#include "base/window_record.h"
#include "engine/macro_file.h"
#include "engine/person_input.h"
#include "engine/playback_core.h"
#include "engine/recording_core.h"

namespace kestrow {

std::unique_ptr<TRecording> StartRecording(const std::string& FileName, TMacroNotification ended,
                                           TMacroNotification cancelled, const TRecordingOptions& options) {
  return OnInputThread([&] {
    auto core = std::make_shared<TRecording::Core>(platform::Input(), MacroFileName(FileName), options,
                                                   std::move(ended), std::move(cancelled));
    core->Start();
    return std::make_unique<TRecording>(std::move(core));
  });
}

void StopRecording(TRecording& recording) { recording.Stop(); }

std::unique_ptr<TPlayback> StartPlayback(const std::string& FileName, TMacroNotification ended,
                                         TMacroNotification cancelled, const TPlaybackOptions& options) {
  return OnInputThread([&] {
    const std::string name = MacroFileName(FileName);
    if (!MacroFileExists(name)) throw ENoSuchMacro(MacroNotFoundText(FileName, name));
    MacroBlock block = ReadMacroFile(name);
    // Window records at the end govern nothing (the event they came before
    // was taken out), and the last record handed out must be an event.
    while (block.count > 0 && IsWindowMessage(block.events[static_cast<std::size_t>(block.count) - 1].message))
      --block.count;
    // Tested after the trimming, so a file of window records alone counts as empty too: two such
    // records take count from 2 to 0.
    if (block.count == 0) throw EEmptyMacro("The macro file holds no events and cannot be played: " + name);
    auto core = std::make_shared<TPlayback::Core>(platform::Input(), name, std::move(block), options, std::move(ended),
                                                  std::move(cancelled));
    core->Start();
    return std::make_unique<TPlayback>(std::move(core));
  });
}

// ---- The watch between playbacks

class TCancelWatch::Core final : public IInputSink, public std::enable_shared_from_this<Core> {
 public:
  Core(IInputPort& port, TMacroNotification cancelled, std::shared_ptr<TSentInput> sent)
      : port_(port), person_(port, false, {}, std::move(sent)), end_(nullptr, std::move(cancelled)) {}
  void Start() {
    // When the port refuses, watching_ stays false, and both End and Cancelled return at once.
    watching_ = port_.Observe(this, IInputPort::Watch::Keys);
    person_.Begin();
  }
  void Leave() {
    // Needed even when a cancel has already ended the watch, because End then returns early.
    end_.Silence();
    End();
  }

  void Captured(const TEventMsg&) override {}
  void Key(unsigned key, std::uint8_t vk, bool down, bool injected) override {
    // Keeps the core alive until this call returns, as the owner may destroy the watch in answer
    // to the cancel and drop its reference.
    auto self = shared_from_this();
    const auto meaning = person_.Key(key, vk, down, injected);
    if (meaning == TPersonInput::TMeaning::SystemCancel) port_.Beep(0);
    if (meaning == TPersonInput::TMeaning::Cancel || meaning == TPersonInput::TMeaning::SystemCancel) Cancelled();
  }
  void Button(int, bool, bool) override {}
  void PointerMoved(int, int) override {}
  void PointerAt(TPoint, TPoint) override {}
  void Timer() override {}
  void PersonsCancel() override {
    auto self = shared_from_this();
    Cancelled();
  }
  void SystemCancelled() override {
    auto self = shared_from_this();
    port_.Beep(0);
    Cancelled();
  }
  void SystemModal(bool) override {}

 private:
  void End() {
    if (!watching_) return;
    // Cleared before the port is called, so a call that comes back in here finds the watch already
    // over.
    watching_ = false;
    port_.Observe(this, IInputPort::Watch::None);
  }
  void Cancelled() {
    // One cancel can arrive by more than one path, as a key and as PersonsCancel; whichever comes
    // second stops here.
    if (!watching_) return;
    // The port is released before the notification goes out, so its receiver can start another
    // session.
    End();
    end_.Tell(true);
  }

  IInputPort& port_;
  TPersonInput person_;
  TSessionEnd end_;
  bool watching_ = false;
};

TCancelWatch::TCancelWatch(std::shared_ptr<Core> core) : core_(std::move(core)) {}

TCancelWatch::~TCancelWatch() {
  // Leave touches the state the port's callbacks use, so it runs on their thread.
  OnInputThread([&] { core_->Leave(); });
}

std::unique_ptr<TCancelWatch> WatchForCancel(TMacroNotification cancelled, std::shared_ptr<TSentInput> sent) {
  return OnInputThread([&] {
    // The core must belong to a shared_ptr before Start, since the callbacks call
    // shared_from_this.
    auto core = std::make_shared<TCancelWatch::Core>(platform::Input(), std::move(cancelled), std::move(sent));
    core->Start();
    return std::make_unique<TCancelWatch>(std::move(core));
  });
}

}  // namespace kestrow
