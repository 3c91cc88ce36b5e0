// What a recording and a playback share: how the program hears of their end
// and reaches them across the threads.
//
// A session runs where the input work runs (platform/input_thread.h): the
// port calls it there, and every call of the program is carried there. Its
// end reaches the program's thread as one of two notifications, once, after
// the session has let go of everything it held (so that the notification
// may start the next session at once); a notification still on its way
// when the program destroys the session is dropped.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/platform.h"

namespace kestrow {

// A method bound to an object, no arguments, no result. Empty = unassigned,
// and then it is not called.
using TMacroNotification = std::function<void()>;

// Runs `work` where the input work runs and hands back its result.
template <typename Work>
auto OnInputThread(Work&& work) -> decltype(work()) {
  using Result = decltype(work());
  if constexpr (std::is_void_v<Result>) {
    platform::InputThread().Call(work);
  } else {
    std::optional<Result> result;
    platform::InputThread().Call([&] { result.emplace(work()); });
    return std::move(*result);
  }
}

// The notifications of one session, told on the program's thread while the
// session's owner keeps it.
class TSessionEnd {
 public:
  TSessionEnd(TMacroNotification ended, TMacroNotification cancelled)
      : ended_(std::move(ended)), cancelled_(std::move(cancelled)), alive_(std::make_shared<std::atomic<bool>>(true)) {}
  // Tells one of them, the first time only.
  void Tell(bool cancelled) {
    if (told_) return;
    told_ = true;
    TMacroNotification call = cancelled ? cancelled_ : ended_;
    if (!call) return;
    platform::InputThread().ToWindow([alive = alive_, call = std::move(call)] {
      if (*alive) call();
    });
  }
  bool Told() const { return told_; }
  // The owner let the session go: nothing more is told.
  void Silence() {
    told_ = true;
    *alive_ = false;
  }

 private:
  TMacroNotification ended_, cancelled_;
  std::shared_ptr<std::atomic<bool>> alive_;
  bool told_ = false;
};

}  // namespace kestrow
