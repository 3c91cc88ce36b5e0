// The inside of a playback (engine/playback.h): what it holds, and how it
// meets the port. Only engine/ sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/window_record.h"
#include "engine/macro_file.h"
#include "engine/person_input.h"
#include "engine/playback.h"
#include "engine/session.h"
#include "platform/desktop_windows.h"
#include "platform/input_port.h"

namespace kestrow {

class TPlayback::Core final : public IInputSink, public IPlaybackSource, public std::enable_shared_from_this<Core> {
 public:
  Core(IInputPort& port, std::string file, MacroBlock block, const TPlaybackOptions& options, TMacroNotification ended,
       TMacroNotification cancelled);
  // Watches the keys and plays: through the port's timer, or handed to a
  // port that plays itself.
  void Start();
  // Ends it (let go of everything, watch nothing) and tells the end once.
  void Finish(bool cancelled);
  // The owner let it go: it ends without a word.
  void Leave();

  void Pause();
  void Resume();
  bool IsPaused() const { return paused_ && !over_; }
  bool IsOver() const { return over_; }
  const std::string& File() const { return file_; }
  std::string Awaited() const { return !over_ && windowWaiting_ ? windowAwaited_ : std::string(); }
  const std::string& Missing() const { return windowMissing_; }

  // IInputSink
  void Captured(const TEventMsg&) override {}
  void Key(unsigned key, std::uint8_t vk, bool down, bool injected) override;
  void Button(int button, bool down, bool injected) override;
  void PointerMoved(int dx, int dy) override;
  void PointerAt(TPoint to, TPoint from) override;
  void Timer() override;
  void PersonsCancel() override;
  void SystemCancelled() override;
  // The system suspends its journal while a system-modal dialog is open;
  // the dialog's end cancels the playback.
  void SystemModal(bool on) override {
    if (!on) Finish(true);
  }

  // IPlaybackSource: the schedule.
  std::optional<TDue> Next() override;
  void Sent() override;

 private:
  // What the playback holds pressed: a key (by its scan code, virtual key
  // and extended flag) or a button, its press, when it went, and the port's
  // code of a key.
  struct Held {
    std::uint32_t what;
    TEventMsg press;
    std::int64_t at;
    std::optional<unsigned> key;
  };
  // A release that came too soon after its press, waiting for the minimum
  // hold (`earliest`) while what follows keeps its time.
  struct Deferred {
    TEventMsg event;
    std::int64_t earliest;
    std::uint32_t what;
  };
  enum class Handed { Macro, Deferred, PressAgain };

  void Act(TPersonInput::TMeaning meaning);
  void Deliver(const TEventMsg& event);
  void NoteSent(const TEventMsg& event);
  void ReleaseHeld();
  std::int64_t Due(const TEventMsg& event) const;
  static TDue Due(const TEventMsg& event, std::int64_t due);
  static TDue WaitOnly(std::int64_t due);
  std::int64_t HeldLongEnough(const TEventMsg& event, std::int64_t due) const;
  std::vector<Deferred>::iterator EarliestDeferred();
  // Whether the macro's next event must wait for a release waiting aside:
  // a press of that very key or button; any key or button press after a
  // modifier (which would change it); any pointer input after a button
  // (which would drag); and a window record, which is followed with nothing
  // held aside.
  bool MustFollowDeferred(const TEventMsg& next) const;

  // Following windows.
  bool Following() const;
  // Whether a record is due (a wait for a window counts as due: it is
  // looked for at every turn); `wait` says how long until it is.
  bool DueNow(std::uint32_t time, std::int64_t& wait) const;
  // The outcome of a look for the followed window (at its record, before a
  // press it governs, before the first key after it): true when the event
  // may go, with the offsets set; false when the playback waits (`wait`:
  // how long until it looks again) or has ended because the wait ran out.
  // A window in the way is brought forward once for each event (again
  // after a while of waiting), and looked at anew; `focus`: also one that
  // is there but has no focus.
  template <typename Look>
  bool Follow(const TWindowRecord& window, bool key, bool focus, Look look, std::int64_t& wait);
  // Passes the window records at the playback's position.
  bool PassWindowRecords(std::int64_t& wait);
  // The check before a button press that a window record governs, and
  // before the first key after one.
  bool CheckBeforePress(const TEventMsg& event, std::int64_t& wait);

  IInputPort& port_;
  IDesktopWindows* windows_ = nullptr;  // following, where the system sees windows
  std::string file_;
  std::unique_ptr<TEventMsg[]> events_;
  std::int32_t count_ = 0, index_ = 0;
  TPlaybackOptions options_;
  TPersonInput person_;
  TSessionEnd end_;
  std::int64_t start_ = 0;  // the schedule counts from here
  bool over_ = false, paused_ = false, playedByPort_ = false;
  std::int64_t pausedAt_ = 0;
  std::vector<Held> held_;
  std::vector<Deferred> deferred_;
  std::vector<TEventMsg> pressAgain_;  // on resume, before the next event
  Handed handed_ = Handed::Macro;
  // The window record that governs the pointer records now (none before
  // the first and after a press on the bare desktop), how far its window
  // has moved, whether the first key after it is still to be checked, and
  // a wait for the window (since the instant given).
  std::optional<TWindowRecord> followed_;
  bool keysChecked_ = true;
  std::int32_t offsetX_ = 0, offsetY_ = 0;
  bool windowWaiting_ = false;
  std::int64_t windowWaitSince_ = 0;
  std::int64_t activatedAt_ = 0;
  bool activated_ = false;  // the window was brought forward for the event waiting
  std::string windowAwaited_, windowMissing_;
};

}  // namespace kestrow
