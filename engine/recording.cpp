#include "engine/recording.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/errors.h"
#include "base/keys.h"
#include "base/window_record.h"
#include "engine/macro_file.h"
#include "engine/person_input.h"
#include "engine/recording_core.h"
#include "engine/recording_filter.h"

namespace kestrow {
namespace {

bool IsButtonDown(std::uint32_t message) {
  return message == wm::LButtonDown || message == wm::LButtonDblClk || message == wm::RButtonDown ||
         message == wm::MButtonDown || message == wm::XButtonDown;
}

bool IsWheel(std::uint32_t message) { return message == wm::MouseWheel || message == wm::MouseHWheel; }

// Left and right modifiers count as the modifier.
std::uint8_t KeyFamily(std::uint8_t key) {
  if (IsControlKey(key)) return vk::Control;
  if (key == vk::LMenu || key == vk::RMenu) return vk::Menu;
  if (key == vk::LShift || key == vk::RShift) return vk::Shift;
  return key;
}

}  // namespace

TRecording::Core::Core(IInputPort& port, std::string file, const TRecordingOptions& options,
                       TMacroNotification ended, TMacroNotification cancelled)
    : port_(port),
      file_(std::move(file)),
      options_(options),
      person_(port, false, {}),
      end_(std::move(ended), std::move(cancelled)),
      buffer_(AllocateEvents(static_cast<std::size_t>(kMaxRecordedEvents) + 1)) {
  windows_ = platform::DesktopWindows();
}

void TRecording::Core::Start() {
  start_ = port_.Now();
  if (!port_.Observe(this, IInputPort::Watch::All))
    throw EHookFailed("The input hook could not be installed: recording cannot start.");
  person_.Begin();
  taking_ = true;
}

// ---- Taking events

void TRecording::Core::Captured(const TEventMsg& event) {
  auto self = shared_from_this();
  if (!taking_ || modal_) return;
  std::optional<TDesktopWindow> where;
  bool own = false;
  if (filter_.NeedsWhere(event)) {
    where = WhereItGoes(event);
    own = ToOwnWindow(event, where);
    lastPressOwn_ = own;
  }
  if (!filter_.Keep(event, own)) return;
  if (!IsWheel(event.message)) NoteWindow(event, where);
  if (taking_) StoreEvent(event);
}

std::optional<TDesktopWindow> TRecording::Core::WhereItGoes(const TEventMsg& event) const {
  if (windows_ == nullptr) return std::nullopt;
  if (IsKeyMessage(event.message)) return windows_->FocusedWindow();
  return windows_->WindowAt(static_cast<std::int32_t>(event.paramL), static_cast<std::int32_t>(event.paramH));
}

bool TRecording::Core::ToOwnWindow(const TEventMsg& event, const std::optional<TDesktopWindow>& where) const {
  if (windows_ != nullptr) return where && where->own;
  IOwnWindows* own = platform::OwnWindows();
  if (own == nullptr) return false;
  return IsKeyMessage(event.message) ? own->FocusIsOwn() : own->PointerIsOwn();
}

void TRecording::Core::NoteWindow(const TEventMsg& event, const std::optional<TDesktopWindow>& window) {
  if (!options_.followWindows || windows_ == nullptr) return;
  if (IsButtonDown(event.message)) {
    if (!window) {
      if (notedDesktop_) return;
      notedDesktop_ = true;
      notedWindow_.reset();
      StoreRecords({DesktopRecord(event.time)});
      return;
    }
    if (window->popup) return;
  } else if (IsKeyDownMessage(event.message)) {
    if (!window || window->popup) return;
    if (notedWindow_ == window->handle && notedX_ == window->x && notedY_ == window->y) return;
  } else {
    return;
  }
  // A click focuses the window it goes to: the keys after it need no note.
  notedDesktop_ = false;
  notedWindow_ = window->handle;
  notedX_ = window->x;
  notedY_ = window->y;
  TWindowRecord record{WindowIdentity(window->program, window->className), window->x, window->y,
                       window->program, window->className, event.time};
  record.shape = TWindowShape{window->dialog ? kWindowIsDialog : 0, window->width, window->height};
  if (!window->role.empty()) record.role = window->role;
  StoreRecords(WindowRecords(record));
}

void TRecording::Core::StoreRecords(const std::vector<TEventMsg>& records) {
  for (const TEventMsg& r : records) {
    if (!taking_) return;  // the capacity stop came
    StoreEvent(r);
  }
}

bool TRecording::Core::Store(const TEventMsg& event) {
  TEventMsg& slot = buffer_[static_cast<std::size_t>(count_)];
  std::memcpy(&slot, &event, sizeof slot);
  slot.time -= static_cast<std::uint32_t>(start_);
  if (count_ == kMaxRecordedEvents) return false;
  ++count_;
  return true;
}

bool TRecording::Core::IsStartKeyRelease(const TEventMsg& event) {
  if (startKeys_.empty() || event.message == wm::MouseMove || IsWindowMessage(event.message)) return false;
  if (event.message == wm::KeyUp || event.message == wm::SysKeyUp) {
    const std::uint8_t family = KeyFamily(VirtualKeyOfRecord(event.paramL));
    const auto it = std::find_if(startKeys_.begin(), startKeys_.end(),
                                 [&](std::uint8_t k) { return KeyFamily(k) == family; });
    if (it != startKeys_.end()) {
      startKeys_.erase(it);
      return true;
    }
  }
  startKeys_.clear();  // the person's own input has begun
  return false;
}

void TRecording::Core::StoreEvent(const TEventMsg& event) {
  if (IsStartKeyRelease(event)) return;
  if (Store(event)) return;
  // The 100,001st event, in the spare slot: capacity stop. It is not saved.
  port_.Beep(0);
  Stop();
  if (options_.warn) {
    auto warn = options_.warn;
    platform::InputThread().ToWindow([warn] { warn(kCapacityWarning); });
  }
  end_.Tell(false);
}

// ---- What ends it by itself

void TRecording::Core::Key(unsigned key, std::uint8_t vk, bool down, bool injected) {
  auto self = shared_from_this();
  if (written_ || !taking_) return;
  const auto meaning = person_.Key(key, vk, down, injected);
  // At the loop's next turn, once the keys of the chord are in.
  if (meaning == TPersonInput::TMeaning::Cancel) pending_ = Pending::PersonsCancel;
  if (meaning == TPersonInput::TMeaning::SystemCancel) pending_ = Pending::SystemCancel;
  if (pending_ != Pending::None) port_.ArmTimer(port_.Now());
}

void TRecording::Core::Timer() {
  auto self = shared_from_this();
  const Pending pending = std::exchange(pending_, Pending::None);
  if (pending == Pending::PersonsCancel) PersonsCancel();
  if (pending == Pending::SystemCancel) SystemCancelled();
}

void TRecording::Core::PersonsCancel() {
  auto self = shared_from_this();
  if (written_) return;
  // Ctrl+Break ends the recording, also one paused by a system-modal
  // dialog. Played back, the chord would cancel the playback it ends.
  DropStopKeys({vk::Control, vk::Cancel, vk::Pause});
  Stop();
  end_.Tell(false);
}

void TRecording::Core::SystemCancelled() {
  auto self = shared_from_this();
  if (written_) return;
  port_.Beep(0);
  // The person's Ctrl+Esc: played back, its Ctrl would be held over
  // whatever follows, and the Esc is never recorded.
  DropStopKeys({vk::Control, vk::Escape});
  Stop();
  end_.Tell(true);
}

void TRecording::Core::SystemModal(bool on) {
  modal_ = on;  // the pause shows as a gap in the stored times
}

// ---- Its end

void TRecording::Core::StopTaking() {
  if (!taking_) return;
  taking_ = false;
  port_.DisarmTimer();
  port_.Observe(this, IInputPort::Watch::None);
}

void TRecording::Core::Stop() {
  if (written_) return;
  StopTaking();
  // Nothing recorded: a macro of that name stays as it was, rather than
  // become one that cannot be played.
  emptyKeptFile_ = count_ == 0 && MacroFileExists(file_);
  if (!emptyKeptFile_) {
    try {
      WriteMacroFile(file_, buffer_.get(), static_cast<std::size_t>(count_));
    } catch (const EInOutError& e) {
      unsaved_ = true;
      throw EInOutError(e.ErrorCode, std::string(e.what()) + "\rThe recording is kept: press Stop again to save it.");
    }
  }
  written_ = true;
  unsaved_ = false;
}

void TRecording::Core::SaveAs(const std::string& fileName) {
  if (written_) return;
  StopTaking();
  const std::string name = MacroFileName(fileName);
  WriteMacroFile(name, buffer_.get(), static_cast<std::size_t>(count_));
  file_ = name;
  written_ = true;
  unsaved_ = false;
}

std::int32_t TRecording::Core::SaveOfLostMachine(const std::vector<TEventMsg>& unread) {
  if (written_) return -1;
  if (taking_)
    for (const TEventMsg& event : unread)
      if (!Store(event)) break;  // full: the rest would have stopped it
  taking_ = false;  // the port went with the machine
  emptyKeptFile_ = count_ == 0 && MacroFileExists(file_);
  if (!emptyKeptFile_) WriteMacroFile(file_, buffer_.get(), static_cast<std::size_t>(count_));
  written_ = true;
  unsaved_ = false;
  return count_;
}

void TRecording::Core::Leave() {
  end_.Silence();
  StopTaking();
}

// ---- What the run takes out

bool TRecording::Core::DropStopClick() {
  if (!taking_) return false;
  port_.Flush();  // the click may still be on its way
  // The click (or the key) that stopped it went to the program's own
  // window, which the recording left out: the person's last click
  // elsewhere stays.
  if (lastPressOwn_) return true;
  TEventMsg* events = buffer_.get();
  auto skipMoves = [&](std::int32_t i) {
    while (i >= 0 && events[i].message == wm::MouseMove) --i;
    return i;
  };
  std::int32_t up = skipMoves(count_ - 1);
  std::int32_t down = up;
  if (up >= 0 && events[up].message == wm::LButtonUp) {
    down = skipMoves(up - 1);
  } else {
    up = -1;  // the release is not recorded (yet)
  }
  if (down < 0 || events[down].message != wm::LButtonDown) return false;
  auto drop = [&](std::int32_t i) {
    std::memmove(&events[i], &events[i + 1], static_cast<std::size_t>(count_ - i - 1) * sizeof(TEventMsg));
    --count_;
  };
  if (up >= 0) drop(up);
  filter_.Forget(events[down]);  // a release still on its way is no longer the recording's
  drop(down);
  // The press's window record and its names, just before it.
  std::int32_t first = down;
  while (first > 0 && (events[first - 1].message == wm::WindowName || events[first - 1].message == wm::WindowShape))
    --first;
  if (first > 0 && events[first - 1].message == wm::Window)
    for (std::int32_t n = down - first + 1; n > 0; --n) drop(first - 1);
  return true;
}

void TRecording::Core::DropStopKeys(const std::vector<std::uint8_t>& keys) {
  if (!taking_) return;
  port_.Flush();  // the keys may still be on their way
  auto isStopKey = [&](std::uint8_t key) {
    return std::any_of(keys.begin(), keys.end(), [&](std::uint8_t k) { return KeyFamily(k) == KeyFamily(key); });
  };
  TEventMsg* events = buffer_.get();
  std::int32_t i = count_ - 1;
  for (; i >= 0; --i) {
    const TEventMsg& event = events[i];
    if (event.message == wm::MouseMove || IsWindowMessage(event.message)) continue;
    if (!IsKeyMessage(event.message) || !isStopKey(VirtualKeyOfRecord(event.paramL))) break;
  }
  // Everything after i: the stop keys go, and the windows they were noted
  // for; the moves among them stay.
  std::int32_t kept = i + 1;
  for (std::int32_t j = i + 1; j < count_; ++j) {
    if (events[j].message == wm::MouseMove)
      std::memmove(&events[kept++], &events[j], sizeof(TEventMsg));
    else
      filter_.Forget(events[j]);
  }
  count_ = kept;
}

void TRecording::Core::DropStartKeys(const std::vector<std::uint8_t>& keys) {
  if (taking_) startKeys_ = keys;
}

// ---- The handle

TRecording::TRecording(std::shared_ptr<Core> core) : core_(std::move(core)) {}

TRecording::~TRecording() {
  OnInputThread([&] {
    core_->Leave();
    try {
      core_->Stop();
    } catch (...) {
      // Nothing may leave a destructor: the owner stops the recording first
      // where it can tell the person that it could not be saved.
    }
  });
}

void TRecording::Stop() {
  OnInputThread([&] { core_->Stop(); });
}
void TRecording::SaveAs(const std::string& FileName) {
  OnInputThread([&] { core_->SaveAs(FileName); });
}
std::int32_t TRecording::SaveOfLostMachine(const std::vector<TEventMsg>& unread) {
  return OnInputThread([&] { return core_->SaveOfLostMachine(unread); });
}
bool TRecording::DropStopClick() {
  return OnInputThread([&] { return core_->DropStopClick(); });
}
void TRecording::DropStopKeys(const std::vector<std::uint8_t>& keys) {
  OnInputThread([&] { core_->DropStopKeys(keys); });
}
void TRecording::DropStartKeys(const std::vector<std::uint8_t>& keys) {
  OnInputThread([&] { core_->DropStartKeys(keys); });
}
const std::string& TRecording::MacroFile() const { return core_->File(); }
std::int32_t TRecording::EventsRecorded() const {
  return OnInputThread([&] { return core_->Count(); });
}
bool TRecording::Unsaved() const {
  return OnInputThread([&] { return core_->IsUnsaved(); });
}
bool TRecording::Written() const {
  return OnInputThread([&] { return core_->IsWritten(); });
}
bool TRecording::EmptyKeptFile() const {
  return OnInputThread([&] { return core_->IsEmptyKept(); });
}

}  // namespace kestrow
