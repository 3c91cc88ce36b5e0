// The inside of a recording (engine/recording.h): what it holds, and how
// it meets the port. Only engine/ sees it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/person_input.h"
#include "engine/recording.h"
#include "engine/recording_filter.h"
#include "engine/session.h"
#include "platform/desktop_windows.h"
#include "platform/input_port.h"

namespace kestrow {

class TRecording::Core final : public IInputSink, public std::enable_shared_from_this<Core> {
 public:
  Core(IInputPort& port, std::string file, const TRecordingOptions& options, TMacroNotification ended,
       TMacroNotification cancelled);
  // Takes the port's input from now on; throws EHookFailed when the port
  // refuses.
  void Start();
  void Stop();
  void SaveAs(const std::string& fileName);
  std::int32_t SaveOfLostMachine(const std::vector<TEventMsg>& unread);
  // The owner let it go: nothing more is told, and it takes nothing more.
  void Leave();
  bool DropStopClick();
  void DropStopKeys(const std::vector<std::uint8_t>& keys);
  void DropStartKeys(const std::vector<std::uint8_t>& keys);

  const std::string& File() const { return file_; }
  std::int32_t Count() const { return count_; }
  bool IsUnsaved() const { return unsaved_; }
  bool IsWritten() const { return written_; }
  bool IsEmptyKept() const { return emptyKeptFile_; }

  // IInputSink
  void Captured(const TEventMsg& event) override;
  void Key(unsigned key, std::uint8_t vk, bool down, bool injected) override;
  void Button(int, bool, bool) override {}
  void PointerMoved(int, int) override {}
  void PointerAt(TPoint, TPoint) override {}
  void Timer() override;
  void PersonsCancel() override;
  void SystemCancelled() override;
  void SystemModal(bool on) override;

 private:
  // Where a press goes: the window under a button or a wheel, the window
  // with the focus for a key. Nothing where the system sees no windows.
  std::optional<TDesktopWindow> WhereItGoes(const TEventMsg& event) const;
  // Whether a press went to one of the program's own windows: as the
  // system sees its windows, or, where it sees none, as the program's view
  // knows its own.
  bool ToOwnWindow(const TEventMsg& event, const std::optional<TDesktopWindow>& where) const;
  // Follow windows: the window a button press or a key press goes to,
  // noted just before it. Every press of a button gets its window (a press
  // on the bare desktop a desktop record, once until the next window); a
  // key press gets one when the focus has moved to another window (or the
  // window has moved) since the last note. A press in a menu gets none: the
  // menu moves with the window it was opened from.
  void NoteWindow(const TEventMsg& event, const std::optional<TDesktopWindow>& window);
  void StoreRecords(const std::vector<TEventMsg>& records);
  // Puts the event in the next slot; false when that is the spare slot
  // after the last one (the buffer is full, and the event is not kept).
  bool Store(const TEventMsg& event);
  // The release of a key of the chord that started the recording.
  bool IsStartKeyRelease(const TEventMsg& event);
  void StoreEvent(const TEventMsg& event);
  void StopTaking();

  IInputPort& port_;
  IDesktopWindows* windows_ = nullptr;
  std::string file_;
  TRecordingOptions options_;
  TPersonInput person_;  // the person's Ctrl+Break and Ctrl+Esc
  TSessionEnd end_;
  std::unique_ptr<TEventMsg[]> buffer_;
  std::int32_t count_ = 0;
  std::int64_t start_ = 0;
  TRecordingFilter filter_;
  bool lastPressOwn_ = false;
  std::vector<std::uint8_t> startKeys_;  // released just after the start: not saved
  // The window the keys went to when last noted (none after a press on the
  // bare desktop).
  std::optional<std::uintptr_t> notedWindow_;
  std::int32_t notedX_ = 0, notedY_ = 0;
  bool notedDesktop_ = false;
  bool taking_ = false;   // the port hands it events
  bool modal_ = false;    // a system-modal dialog: nothing is kept meanwhile
  bool written_ = false;  // over, its file written
  bool unsaved_ = false;  // over, its file could not be written
  bool emptyKeptFile_ = false;
  enum class Pending { None, PersonsCancel, SystemCancel };
  Pending pending_ = Pending::None;
};

}  // namespace kestrow
