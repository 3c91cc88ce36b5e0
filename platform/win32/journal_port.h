// The input port over Windows' journal hooks (journal_hooks.h), where the
// system grants them: the system records and plays itself, and this
// adapter turns its protocol into the engine's. A recording is the record
// journal with the message hook; a playback is the playback journal, asked
// for its next record (GetNext: the wait until it is due) and told when it
// went (Skip); watching the keys is the message hook. The person's
// Ctrl+Break is the key state the system keeps: tested at every Skip (and
// while a playback waits for a window, when no Skip comes), and, for a
// recording, the WM_KEYDOWN of VK_CANCEL that reaches the program's
// window. The system's own cancel (Ctrl+Esc, Ctrl+Alt+Del) removes the
// journal and posts WM_CANCELJOURNAL. A system-modal dialog suspends a
// journal: a recording takes nothing meanwhile, a playback plays nothing
// and is cancelled when the dialog closes.
//
// The clock is the tick count made 64 bits wide: it never wraps.
//
// No operating-system header may be included here: it builds and is tested
// on any host.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/input_port.h"
#include "platform/win32/journal_hooks.h"

namespace kestrow {

class TJournalPort final : public IInputPort {
 public:
  explicit TJournalPort(IJournalHooks& hooks) : hooks_(hooks) {}
  ~TJournalPort() override;
  TJournalPort(const TJournalPort&) = delete;
  TJournalPort& operator=(const TJournalPort&) = delete;

  // IInputPort. Observing anything is the message hook; everything also the
  // record journal. Either refused: false, and nothing stays installed.
  bool Observe(IInputSink* sink, Watch what) override;
  std::optional<unsigned> Send(const TEventMsg&) override { return std::nullopt; }
  std::optional<unsigned> Release(const TEventMsg&) override { return std::nullopt; }
  std::int64_t Now() override;
  void ArmTimer(std::int64_t) override {}
  void DisarmTimer() override {}
  void Beep(unsigned type) override { hooks_.MessageBeep(type); }
  bool PlaysItself(Watch) const override { return true; }
  bool PlayItself(IPlaybackSource* source) override;
  void StopPlaying(IPlaybackSource* source) override {
    if (source != nullptr && source == source_) PlayItself(nullptr);
  }

  // What the system calls: the journal's procedures.
  IJournalProcs& JournalProcs() { return procs_; }

 private:
  class Procs final : public IJournalProcs {
   public:
    explicit Procs(TJournalPort& port) : port_(port) {}
    void Record(const TEventMsg& event) override { port_.Record(event); }
    bool SysModal(bool on) override { return port_.SysModal(on); }
    std::uint32_t GetNext(TEventMsg& event) override { return port_.GetNext(event); }
    void Skip() override { port_.Skip(); }
    bool Watch(const TMsg& msg) override { return port_.Message(msg); }

   private:
    TJournalPort& port_;
  };
  void Record(const TEventMsg& event);
  bool SysModal(bool on);
  std::uint32_t GetNext(TEventMsg& event);
  void Skip();
  bool Message(const TMsg& msg);

  void RemoveRecordJournal();
  void RemoveWatcher();

  IJournalHooks& hooks_;
  Procs procs_{*this};
  IInputSink* sink_ = nullptr;
  Watch watch_ = Watch::None;
  IPlaybackSource* source_ = nullptr;
  HookHandle recordJournal_ = 0, playbackJournal_ = 0, watcher_ = 0;
  bool modal_ = false;       // a system-modal dialog suspends the journal
  bool lastWasWait_ = false;  // the last GetNext handed out a wait, no record
  // The tick count as last read, and the 64-bit clock it extends.
  bool clockStarted_ = false;
  std::uint32_t lastTicks_ = 0;
  std::int64_t now_ = 0;
};

}  // namespace kestrow
