#include "platform/win32/journal_port.h"

#include <algorithm>

#include "base/keys.h"

namespace kestrow {

TJournalPort::~TJournalPort() {
  PlayItself(nullptr);
  RemoveRecordJournal();
  RemoveWatcher();
}

std::int64_t TJournalPort::Now() {
  const std::uint32_t ticks = hooks_.GetTickCount();
  if (!clockStarted_) {
    clockStarted_ = true;
    now_ = ticks;
  } else {
    now_ += static_cast<std::uint32_t>(ticks - lastTicks_);
  }
  lastTicks_ = ticks;
  return now_;
}

void TJournalPort::RemoveRecordJournal() {
  if (recordJournal_ != 0) hooks_.Remove(recordJournal_);
  recordJournal_ = 0;
}

void TJournalPort::RemoveWatcher() {
  if (watcher_ != 0) hooks_.Remove(watcher_);
  watcher_ = 0;
}

bool TJournalPort::Observe(IInputSink* sink, Watch what) {
  if (what == Watch::None) {
    if (sink != nullptr && sink != sink_) return true;  // another sink's watch goes on
    RemoveRecordJournal();
    RemoveWatcher();
    sink_ = nullptr;
    watch_ = Watch::None;
    modal_ = false;
    return true;
  }
  // Only a Ctrl+Break pressed from now on is the new watcher's.
  if (sink != sink_) hooks_.CancelKeyState();
  sink_ = sink;
  watch_ = what;
  if (what == Watch::All && recordJournal_ == 0) {
    recordJournal_ = hooks_.InstallJournal(JournalKind::Record, procs_);
    if (recordJournal_ == 0) {
      Observe(sink, Watch::None);
      return false;
    }
  } else if (what != Watch::All) {
    RemoveRecordJournal();
  }
  if (watcher_ == 0) {
    watcher_ = hooks_.InstallWatcher(procs_);
    if (watcher_ == 0) {
      Observe(sink, Watch::None);
      return false;
    }
  }
  return true;
}

bool TJournalPort::PlayItself(IPlaybackSource* source) {
  if (source == nullptr) {
    if (playbackJournal_ != 0) hooks_.Remove(playbackJournal_);
    playbackJournal_ = 0;
    source_ = nullptr;
    return true;
  }
  source_ = source;
  lastWasWait_ = false;
  if (playbackJournal_ == 0) playbackJournal_ = hooks_.InstallJournal(JournalKind::Playback, procs_);
  if (playbackJournal_ == 0) source_ = nullptr;
  return playbackJournal_ != 0;
}

void TJournalPort::Record(const TEventMsg& event) {
  if (sink_ != nullptr && watch_ == Watch::All && !modal_) sink_->Captured(event);
}

bool TJournalPort::SysModal(bool on) {
  if (source_ != nullptr) {
    // A playback: suspended while the dialog is open, cancelled when it
    // closes (the sink hears of both).
    modal_ = on;
    if (sink_ != nullptr) sink_->SystemModal(on);
    return true;
  }
  if (sink_ == nullptr || watch_ != Watch::All) return false;
  if (on) {
    if (modal_) return false;
    modal_ = true;  // the pause shows as a gap in the stored times
    sink_->SystemModal(true);
    return true;
  }
  modal_ = false;
  sink_->SystemModal(false);
  return false;
}

std::uint32_t TJournalPort::GetNext(TEventMsg& event) {
  lastWasWait_ = false;
  if (source_ == nullptr || modal_) return 0;
  IPlaybackSource* source = source_;
  const std::optional<IPlaybackSource::TDue> next = source->Next();
  if (!next) return 0;
  if (next->waitOnly) {
    // No Skip comes during a wait for a window: the person's Ctrl+Break is
    // tested here meanwhile.
    if (hooks_.CancelKeyState() != 0) {
      if (sink_ != nullptr) sink_->PersonsCancel();
      return 0;
    }
    lastWasWait_ = true;
  }
  event = next->event;
  const std::int64_t wait = std::max<std::int64_t>(0, next->due - Now());
  return static_cast<std::uint32_t>(std::min<std::int64_t>(wait, 0xFFFFFFFF));
}

void TJournalPort::Skip() {
  if (source_ == nullptr || modal_) return;
  // The person's Ctrl+Break, down now or pressed since the previous test,
  // however long it is held.
  if (hooks_.CancelKeyState() != 0) {
    if (sink_ != nullptr) sink_->PersonsCancel();
    return;
  }
  if (lastWasWait_) return;  // a wait for a window: nothing went
  source_->Sent();
}

bool TJournalPort::Message(const TMsg& msg) {
  switch (msg.message) {
    case wm::CancelJournal:
      // The system has removed the journal itself (Ctrl+Esc, Ctrl+Alt+Del):
      // the handle is no longer installed.
      recordJournal_ = playbackJournal_ = 0;
      source_ = nullptr;
      if (sink_ != nullptr) sink_->SystemCancelled();
      return true;
    case wm::KeyDown:
      // Ctrl+Break on one of the program's windows ends a recording, also
      // one paused by a system-modal dialog. No key reaches the program's
      // windows while a journal runs.
      if (msg.wParam == vk::Cancel && sink_ != nullptr && watch_ == Watch::All) sink_->PersonsCancel();
      return true;
    default:
      return false;
  }
}

}  // namespace kestrow
