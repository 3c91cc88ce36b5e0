// TForm1: everything the main window decides. The views draw it, forward
// clicks, keys and typing to the handlers here, and reflect the state the
// handlers set (enabled flags, the loop counter, the grid, visibility).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "component/gestrel.h"
#include "platform/desktop.h"
#include "ui/dialogs.h"
#include "ui/hotkeys.h"
#include "ui/macro_text_edit.h"
#include "ui/string_grid.h"

namespace kestrow {

struct TControlState {
  bool Enabled = true;
};

struct TMenuItem {
  bool Enabled = true;
  std::string Caption;  // UTF-8
};

// The loop counter: an integer edit from 1 to 1000.
class TSpinEdit {
 public:
  static constexpr std::int32_t MinValue = 1;
  static constexpr std::int32_t MaxValue = 1000;

  // Text that is not an integer reads as the minimum; the value is kept
  // within the limits.
  std::int32_t Value() const;
  void SetValue(std::int32_t value);
  const std::string& Text() const { return text_; }
  // What the person typed; corrected when the control loses the focus.
  void SetText(const std::string& text) { text_ = text; }
  void Exit() { SetValue(Value()); }

 private:
  std::string text_ = "1";
};

// Calls back once after a delay, on the program's thread; the view gives
// one with its toolkit's timer. Start replaces a pending call.
class IRunTimer {
 public:
  virtual ~IRunTimer() = default;
  virtual void Start(std::uint32_t ms, std::function<void()> due) = 0;
  virtual void Stop() = 0;
};

class TForm1 {
 public:
  static constexpr const char* kCaption = "Kestrow 1.00";
  static constexpr const char* kSettingsFileName = "kestrow.ini";
  static constexpr const char* kSpeedSection = "Playback";
  static constexpr const char* kSpeedKey = "Speed";
  static constexpr const char* kMinimumHoldKey = "MinimumHold";
  static constexpr const char* kStopOnInputKey = "StopOnInput";
  // Shown in a Wayland session only while the input system works through
  // XWayland (the environment tells).
  static constexpr const char* kWaylandWarning =
      "This is a Wayland session. Kestrow records and plays input through X11, so it sees and drives only the "
      "programs that run under XWayland: what you do in other windows is not recorded, and a playback cannot "
      "reach them.";

  // Where the settings file may be, in the order it is looked for: beside
  // the program, then in the person's own settings folder.
  static std::vector<std::string> SettingsFilePlaces();

  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The window's creation: FormCreate, with an error shown in the error box
  // and the remaining steps skipped; the window opens all the same.
  void Create();

  // Runs a handler for the view as the message loop does: an error that
  // leaves it is shown in the standard error box. Views re-read the state
  // before the box shows and afterwards.
  void Perform(const std::function<void()>& handler);

  void FormCreate();
  void CountStart();
  void Exit1Click();
  // The window is asked to close (its close box, File > Exit). A recording
  // still running is stopped and saved first. One whose file cannot be
  // written is never dropped: the person chooses another file for it in
  // the save dialog; when they cancel it, the window stays open with the
  // recording kept.
  void FormCloseQuery(bool& CanClose);

  void AddToPlaylist(const std::string& FileName);
  void AddButtonClick();
  void ClearButtonClick();
  void StringGrid1SelectCell(int ACol, int ARow, bool& CanSelect);
  void StringGrid1KeyDown(std::uint16_t& Key);

  void PlayButtonClick();
  void GestrelPlayEnded();
  void GestrelPlayCancelled();

  // A run of the playlist, from Play until the window comes back, also
  // while it waits for an entry's time of day or is paused.
  bool Running() const { return running_; }
  bool Paused() const;
  bool Waiting() const { return waiting_; }
  // What the run is doing, in a line for the notification area: which
  // entry, which repeat, which loop; paused or waiting. Empty without a run.
  std::string RunStatusText() const;
  // Pauses the playback, or resumes it (the tray menu, the hotkey).
  void PauseResumeClick();
  // Ends the run as a cancel does: a playback is cancelled, a wait ends.
  void StopRunClick();
  // Seconds since local midnight, for the Time column; the C library's
  // clock unless a test gives another.
  std::function<std::int32_t()> SecondsOfDay;
  // The view's timer for the Time column's waits; without one, times are
  // not waited for.
  IRunTimer* RunTimer = nullptr;

  void New1Click();
  void Open1Click();
  void RecordButtonClick();
  void StopButtonClick();

  void LoadCommandLine();
  // The session is ending: a recording is stopped and written (where its
  // file cannot be written, to a recovery file, named on standard error), a
  // playback ends as cancelled, letting go of what it holds.
  void SessionEnding();
  // A global hotkey was pressed, wherever the person works: Record/Stop ends
  // a recording (its chord not saved) or starts one; Play/Stop stops a run
  // or starts one; Pause/Resume pauses or resumes the playback. Each does
  // only what its button could do now.
  void HotkeyPressed(THotkeyAction action);
  // View, Hotkeys: asks for the three chords, keeps them in the settings and
  // takes them anew.
  void Hotkeys1Click();
  // The chords in use, read from the settings at the window's creation.
  THotkeys Hotkeys = DefaultHotkeys();
  TMenuItem Hotkeys1{true, "Hotkeys\xE2\x80\xA6"};  // "Hotkeys…"

  // View, Speed: asks for the playback speed and keeps it in the settings.
  void Speed1Click();
  void ReadSpeed();
  // View, Stop on my input: hands off, on or off, kept in the settings.
  void StopOnInput1Click();
  // View, Playlist: shows or hides the playlist grid; hidden, the window is
  // the column of buttons alone. Checked while the grid shows.
  void Playlist1Click();
  bool PlaylistVisible = true;

  // File, Edit as text: the selected entry's macro as text in the person's
  // own editor (OpenInEditor of TextEditor, which the view gives), taken
  // back into the file each time the text is saved.
  void EditAsText1Click();
  // File, Tidy: asks for a pause cap and a thinning of the pointer moves and
  // applies them to the selected entry's macro.
  void Tidy1Click();
  TMenuItem EditAsText1{true, "Edit as &Text"};
  TMenuItem Tidy1{true, "T&idy\xE2\x80\xA6"};  // "Tidy…"
  TMacroTextEditor TextEditor;
  // The view's timer for looking at the texts being edited; without one,
  // the texts are not watched.
  IRunTimer* WatchTimer = nullptr;
  // What the Tidy dialog showed last, shown again the next time.
  TTidyChoices TidyChoices;

  // In a Wayland session, says what the program cannot see there, unless
  // the person asked not to be told again.
  void WarnAboutWayland();

  // Shared state of the main window's handlers.
  std::string SettingsFileName;  // the settings file in use (or the last one tried)
  TPoint ParkPoint;
  std::int32_t RunCount = 0;
  std::int32_t MinRows = 8;
  std::int32_t NextRow = 1;
  std::int32_t FileCount = 0;
  std::int32_t EditMode = 0;
  std::int32_t PlayRow = 0;

  // Controls whose state the logic sets; the others are always enabled.
  TControlState RecordButton, StopButton, PlayButton;
  TMenuItem Speed1;
  // How many times as fast as recorded the playlist plays.
  double Speed = 1.0;
  // Hands off: the person's own input cancels a playback (the menu item's
  // check).
  bool StopOnInput = false;
  TSpinEdit SpinEdit1;
  TStringGrid StringGrid1;
  bool Visible() const { return visible_; }

  TGestrel* Gestrel() const { return FGestrel.get(); }

  // Called after the logic changed what the window shows, also from inside
  // a playback's end; views re-read the state.
  std::function<void()> OnChange;

 private:
  void SetVisible(bool visible);
  void SetButtons(int record, int stop, int play);  // 1 on, 0 off, -1 unchanged
  void AppendEntry(const std::string& FileName);
  // The tail of New and Open: a fresh playlist of one entry.
  void StartListWith(const std::string& FileName);
  void StartPass();
  void EndRun();
  // A command that does not fit a recording stops it first (saving it) and
  // says so.
  void StopRecordingFor(const std::string& command);
  // A recording whose file could not be written (`failure`) goes to a
  // recovery file, which standard error names; nothing is asked, as the
  // program is ending (`why`).
  void SaveForRecovery(const std::string& why, const std::string& failure);
  bool RowHoldsEntry(int row) const;
  void Changed();
  void SetSpeed(double speed);
  // The macro file of the selected entry; throws when no entry is selected.
  std::string SelectedMacroFile() const;
  // Keeps the timer looking at the texts while any is being edited.
  void WatchTexts();
  // Takes the chords of Hotkeys from the system; a chord another program
  // holds is named in one warning.
  void TakeHotkeys();

  std::unique_ptr<TGestrel> FGestrel;
  // Waits for the Time of `row` when it lies ahead: true when waiting.
  bool WaitForTimeOf(int row);

  bool visible_ = true;
  bool playStarted_ = false;
  bool running_ = false;
  bool waiting_ = false;
  std::string waitUntil_;
  int waitedRow_ = 0;     // the row of this pass whose time has come
  std::int32_t loops_ = 1;  // the loop counter when the run started
};

}  // namespace kestrow
