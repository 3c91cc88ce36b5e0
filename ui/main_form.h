// TForm1: the main window's handlers, the thin layer between what the views
// draw and the rooms that decide: the playlist (ui/playlist.h), the run
// (ui/run.h: every input of a run goes there), the settings (ui/settings.h).
// The views draw it, forward clicks, keys and typing to the handlers here,
// and reflect the state the handlers set (enabled flags, the loop counter,
// the grid, visibility).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/version.h"
#include "component/gestrel.h"
#include "platform/desktop.h"
#include "ui/dialogs.h"
#include "ui/hotkeys.h"
#include "ui/macro_text_edit.h"
#include "ui/playlist.h"
#include "ui/run.h"
#include "ui/settings.h"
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

class TForm1 {
 public:
  static constexpr const char* kCaption = "Kestrow " KESTROW_VERSION;
  // Shown in a Wayland session only while the input system works through
  // XWayland (the environment tells).
  static constexpr const char* kWaylandWarning =
      "This is a Wayland session. Kestrow records and plays input through X11, so it sees and drives only the "
      "programs that run under XWayland: what you do in other windows is not recorded, and a playback cannot "
      "reach them.";

  // Where the settings file may be, in the order it is looked for: beside
  // the program, then in the person's own settings folder.
  static std::vector<std::string> SettingsFilePlaces() { return TSettings::Places(); }

  // What the settings file keeps, read at the window's creation.
  TSettings Settings;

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

  // A run of the playlist, from Play until the window comes back, also
  // while it waits for an entry's time of day or is paused.
  bool Running() const { return Run.Running(); }
  bool Paused() const { return Run.State() == TRunState::Paused || Run.State() == TRunState::WaitPaused; }
  bool Waiting() const { return Run.State() == TRunState::Waiting || Run.State() == TRunState::WaitPaused; }
  // What the run is doing, in a line for the notification area: which
  // entry, which repeat, which loop; paused or waiting. Empty without a run.
  std::string RunStatusText() const { return Run.StatusText(); }
  // Pauses the playback or the wait, or resumes it (the tray menu, the hotkey).
  void PauseResumeClick();
  // Ends the run as a cancel does: a playback is cancelled, a wait ends.
  void StopRunClick();

  void New1Click();
  void Open1Click();
  // A recording that cannot start leaves the buttons as they were and says
  // why in one message: the input system's own word on it where it gave
  // one (InputSystemError), with its fix, else the engine's, and where no
  // fix is given, how `kestrow --doctor` tells one.
  // The Record button, or the Record/Stop hotkey with nothing running.
  void RecordButtonClick(TRecordingStart how = TRecordingStart::Button);
  void StopButtonClick();
  // What the input system reports going wrong, as the view hears it. While
  // a Record starts, it is the cause that start's message names: taken
  // here (true). Otherwise false: the view shows it once its loop has its
  // turn.
  bool InputSystemError(const std::string& message);

  void LoadCommandLine();
  // A message from another start of the program in this session (ui/copies.h):
  // its files join the playlist as the command line's do, and the window
  // comes forward; during a run or a recording they wait for its end, and
  // the run goes on untouched; during the window's creation (the first
  // start's dialog) they wait for it. Anything else is passed over.
  void MessageFromAnotherStart(const std::string& message);
  // The session is ending: a recording is stopped and written (where its
  // file cannot be written, to a recovery file, named on standard error), a
  // playback ends as cancelled, letting go of what it holds.
  void SessionEnding();
  // A global hotkey was pressed, wherever the person works: Record/Stop ends
  // a recording (its chord not saved) or starts one; Play/Stop stops a run
  // or starts one; Pause/Resume pauses or resumes the playback. Each does
  // only what its button could do now, and none starts anything while a
  // run from the command line goes on beside the window.
  void HotkeyPressed(THotkeyAction action);
  // View, Hotkeys: asks for the three chords, keeps them in the settings and
  // takes them anew.
  void Hotkeys1Click();
  // The chords in use, read from the settings at the window's creation.
  THotkeys& Hotkeys = Settings.Hotkeys;
  TMenuItem Hotkeys1{true, "&Hotkeys\xE2\x80\xA6"};  // "Hotkeys…"

  // View, Speed: asks for the playback speed and keeps it in the settings.
  void Speed1Click();
  void ReadSpeed();
  // A WindowWait the settings file holds wrongly, told when following is on.
  void SayWindowWaitProblem();
  // View, Stop on my input: hands off, on or off, kept in the settings.
  void StopOnInput1Click();
  void FollowWindows1Click();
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
  TPoint ParkPoint;
  std::int32_t RunCount = 0;

  // Controls whose state the logic sets; the others are always enabled.
  TControlState RecordButton, StopButton, PlayButton;
  TMenuItem Speed1;
  // How many times as fast as recorded the playlist plays.
  double& Speed = Settings.Speed;
  // Hands off: the person's own input cancels a playback (the menu item's
  // check).
  bool& StopOnInput = Settings.StopOnInput;
  // Clicks follow their windows, recording and playing (the menu item's
  // check); where the input system sees no windows, the item is disabled.
  bool& FollowWindows = Settings.FollowWindows;
  bool FollowWindowsAvailable() const;
  TSpinEdit SpinEdit1;
  TStringGrid StringGrid1;
  TPlaylist Playlist{StringGrid1};
  bool Visible() const { return visible_; }

  TGestrel* Gestrel() { return &FGestrel; }

 private:
  // Declared before the run, which drives it.
  TGestrel FGestrel;

 public:
  // The run: from Play or Record to its end. Every input of a run goes to
  // it; the handlers here only tell it which. Its timer for the Time
  // column's waits is the view's (without one, times are not waited for);
  // its clock the system's unless a test gives another.
  TRun Run{FGestrel};
  IRunTimer*& RunTimer = Run.Timer;

  // Called after the logic changed what the window shows, also from inside
  // a playback's end; views re-read the state.
  std::function<void()> OnChange;

 private:
  void SetVisible(bool visible);
  void SetButtons(int record, int stop, int play);  // 1 on, 0 off, -1 unchanged
  void AppendEntry(const std::string& FileName);
  // A name from a command line, this start's or another's, as an entry.
  void AddFromCommandLine(const std::string& argument);
  // Another start's files, added now; the window comes forward.
  void OpenFromAnotherStart(const std::vector<std::string>& files);
  // The tail of New and Open: a fresh playlist of one entry.
  void StartListWith(const std::string& FileName);
  // What the window shows of the run, after every change of it.
  void RunChanged();
  void RunEnded(TRunEnd end, const std::string& message);
  // A command that does not fit a recording stops it first (saving it) and
  // says so.
  void StopRecordingFor(const std::string& command);
  // A recording whose file could not be written (`failure`) goes to a
  // recovery file, which standard error names; nothing is asked, as the
  // program is ending (`why`).
  void SaveForRecovery(const std::string& why, const std::string& failure);
  // A recording whose file could not be written (`failure`) is not lost,
  // and the window does not stay recording: the person chooses where to
  // save it. When they cancel, a closing window stays open (false);
  // otherwise it goes to a recovery file, which a message names. True when
  // the recording was saved somewhere.
  enum class TOnCancel { KeepWindow, Recover };
  bool SaveRecordingElsewhere(const std::string& failure, TOnCancel onCancel);
  void Changed();
  // The one message of a Record that could not start: `text`, and how the
  // doctor tells the fix where it gives none.
  std::string RecordingCannotStartText(const std::string& text) const;
  void SetSpeed(double speed);
  // The macro file of the selected entry; throws when no entry is selected.
  std::string SelectedMacroFile() const;
  // Keeps the timer looking at the texts while any is being edited.
  void WatchTexts();
  // Takes the chords of Hotkeys from the system; a chord another program
  // holds is named in one warning.
  void TakeHotkeys();

  bool visible_ = true;
  bool recordingShown_ = false;  // the run is a recording, as the buttons show it
  bool sessionEnded_ = false;
  bool recordStarting_ = false;  // inside RecordButtonClick's start
  // The file of the recording started last, and the events it holds.
  std::string RecordingFile() const;
  std::int32_t EventsRecorded() const;
  std::string startFailure_;     // what the input system said meanwhile
  // Another start's files, waiting for the end of the run or recording, or
  // of the window's creation.
  std::vector<std::string> filesAfterRun_;
  bool created_ = false;
};

}  // namespace kestrow
