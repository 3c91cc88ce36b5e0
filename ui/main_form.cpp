#include "ui/main_form.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <utility>

#include "base/errors.h"
#include "base/keys.h"
#include "base/local_time.h"
#include "base/shown_text.h"
#include "engine/macro_file.h"
#include "llib/long_path.h"
#include "platform/platform.h"
#include "ui/command_line_options.h"
#include "ui/copies.h"
#include "ui/dialogs.h"
#include "ui/lost_machine.h"
#include "ui/text_conv.h"

namespace kestrow {
namespace {

// Half of a length, rounded to the nearest integer with halves going to the
// even neighbour.
std::int32_t HalfRoundedToEven(std::int32_t length) {
  const std::int32_t half = length / 2;
  return (length % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::int32_t TSpinEdit::Value() const {
  std::int32_t value = MinValue;
  if (!TryStrToInt(text_, value)) return MinValue;
  return value < MinValue ? MinValue : value > MaxValue ? MaxValue : value;
}

void TSpinEdit::SetValue(std::int32_t value) {
  text_ = std::to_string(value < MinValue ? MinValue : value > MaxValue ? MaxValue : value);
}

TForm1::TForm1()
    : StringGrid1(4, 8, 1, goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSelect) {
  SetSpeed(1.0);
  Run.OnChange = [this] { RunChanged(); };
  Run.OnEnd = [this](TRunEnd end, const std::string& message) { RunEnded(end, message); };
  // Each pass hides the window and reads the Repeat and Time cells afresh.
  Run.NextPassEntries = [this] {
    SetVisible(false);
    return Playlist.RunEntries();
  };
  StringGrid1.OnSelectCell = [this](int col, int row, bool& canSelect) { StringGrid1SelectCell(col, row, canSelect); };
  StringGrid1.OnKeyDown = [this](std::uint16_t& key) { StringGrid1KeyDown(key); };
  FGestrel.RecordingOptions.warn = [](const std::string& text) {
    ui::Dialogs().ShowMessageOk(text, TMsgDlgType::Warning);
  };
}

TForm1::~TForm1() {
  if (WatchTimer) WatchTimer->Stop();
  if (IGlobalHotkeys* host = platform::GlobalHotkeys()) {
    host->UnregisterAll();
    host->OnHotkey = nullptr;
  }
  // A recording still running is stopped and saved, where it cannot be
  // written to a recovery file; nothing may leave a destructor, and no
  // question can be asked any more.
  if (Run.Recording()) {
    try {
      Run.Stop(TRecordingStop::Plain);
    } catch (const std::exception& e) {
      SaveForRecovery("the window closed during a recording", e.what());
    }
  }
  // One kept because its file could not be written is tried once more.
  if (TRecording* recording = FGestrel.Recording(); recording != nullptr && !recording->Written()) {
    try {
      recording->Stop();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kestrow: %s\n", FirstLine(e.what()).c_str());
    }
  }
}

void TForm1::Changed() {
  if (OnChange) OnChange();
}

void TForm1::SetVisible(bool visible) {
  visible_ = visible;
  platform::Desktop().SetMainWindowVisible(visible);
}

void TForm1::SetButtons(int record, int stop, int play) {
  if (record >= 0) RecordButton.Enabled = record != 0;
  if (stop >= 0) StopButton.Enabled = stop != 0;
  if (play >= 0) PlayButton.Enabled = play != 0;
}

void TForm1::Create() {
  Perform([this] { FormCreate(); });
  created_ = true;
  // Files another start handed over while the first start's dialog was
  // open join now, before the window shows.
  if (filesAfterRun_.empty()) return;
  for (const std::string& file : std::exchange(filesAfterRun_, {})) AddFromCommandLine(file);
  Changed();
}

void TForm1::Perform(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    Changed();
    ui::Dialogs().ShowError(e.what());
  }
  Changed();
}

void TForm1::FormCreate() {
  Playlist.Create();

  // The centre of the whole virtual screen, from the origin of the screen
  // coordinates.
  const TPoint desktop = platform::Desktop().VirtualScreenSize();
  ParkPoint = {HalfRoundedToEven(desktop.x), HalfRoundedToEven(desktop.y)};

  SetButtons(0, 0, 0);
  FGestrel.SetSpeed(Speed);
  // The start-point marker window is never shown; it is left out.
  try {
    CountStart();
  } catch (const Exception&) {
    ReadSpeed();  // a settings file that cannot be written may still be read
    throw;
  }
  ReadSpeed();
  TakeHotkeys();
  if (RunCount <= 1) {
    ShowAssociationDialog();
    // A start that ended meanwhile (the session, a signal) is no start: the
    // offer comes again.
    if (!sessionEnded_) Settings.WriteStart();
  }
  LoadCommandLine();
  WarnAboutWayland();
}

void TForm1::WarnAboutWayland() {
  if (!platform::Environment().WaylandSession()) return;
  if (!Settings.WarnAboutWayland) return;
  if (ui::Dialogs().ShowWarningOnce(kWaylandWarning)) Settings.WriteWaylandWarned();
}

void TForm1::CountStart() {
  try {
    RunCount = Settings.CountStart(/*holdFirst=*/true);  // counted once the first start's offer is answered
  } catch (const Exception&) {
    RunCount = Settings.Start;  // counted, though it could not be kept
    throw;
  }
}

void TForm1::Exit1Click() { platform::Desktop().CloseMainWindow(); }

void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (!Run.Recording()) return;
  std::string failure;
  try {
    // The close box's click is not part of the macro, as the Stop button's is not.
    Run.Stop(TRecordingStop::CloseBox);
  } catch (const std::exception& e) {
    failure = FirstLine(e.what());
  }
  SetButtons(-1, failure.empty() ? 0 : 1, failure.empty() ? 1 : 0);
  Changed();
  if (!failure.empty()) CanClose = SaveRecordingElsewhere(failure, TOnCancel::KeepWindow);
}

bool TForm1::SaveRecordingElsewhere(const std::string& failure, TOnCancel onCancel) {
  ui::Dialogs().ShowMessageOk(failure + "\rThe recording is not lost: choose where to save it.", TMsgDlgType::Warning);
  std::string file = RecordingFile();
  for (;;) {
    // The session may have ended while a box was open, the recording saved.
    if (!Run.Recording()) return true;
    if (!ui::Dialogs().SaveFile("Save the recording as", file)) break;
    try {
      Run.SaveRecordingAs(file);
      SetButtons(-1, 0, 1);
      Changed();
      return true;
    } catch (const std::exception& e) {
      ui::Dialogs().ShowMessageOk(FirstLine(e.what()) + "\rChoose another place for the recording.",
                                  TMsgDlgType::Warning);
    }
  }
  if (onCancel == TOnCancel::KeepWindow) return false;  // the window stays, and so does the recording
  const std::int32_t count = EventsRecorded();
  try {
    const std::string recovery =
        SaveToRecoveryFile(RecordingFile(), [this](const std::string& name) { Run.SaveRecordingAs(name); });
    SetButtons(-1, 0, 1);
    Changed();
    // Whole, however long: the person is to find it.
    ui::Dialogs().ShowMessageOk("The " + std::to_string(count) + " events recorded were saved to the recovery file " +
                                    ShownText(recovery) + ".",
                                TMsgDlgType::Information);
    return true;
  } catch (const std::exception& e) {
    // Nowhere at all: the recording stays, for Stop to try again.
    ui::Dialogs().ShowMessageOk("The recording could not be saved anywhere: " + FirstLine(e.what()) +
                                    "\rPress Stop to try again.",
                                TMsgDlgType::Error);
    return false;
  }
}

void TForm1::SaveForRecovery(const std::string& why, const std::string& failure) {
  std::string message = "kestrow: " + why + ": " + FirstLine(failure);
  const std::int32_t count = EventsRecorded();
  try {
    const std::string file =
        SaveToRecoveryFile(RecordingFile(), [this](const std::string& name) { Run.SaveRecordingAs(name); });
    message += "; the " + std::to_string(count) + " events recorded were saved to the recovery file " + ShownText(file);
  } catch (const std::exception& e) {
    message += "; the recording could not be saved anywhere: " + FirstLine(e.what());
  }
  std::fprintf(stderr, "%s\n", message.c_str());
}

// ---- Playback speed

void TForm1::SetSpeed(double speed) {
  Speed = speed;
  Speed1.Caption = "&Speed (" + FormatSpeed(speed) + "\xC3\x97)\xE2\x80\xA6";  // "Speed (2×)…"
  FGestrel.SetSpeed(speed);
}

void TForm1::ReadSpeed() {
  Settings.Read();
  SetSpeed(Settings.Speed);
  FGestrel.PlaybackOptions.minimumHold = Settings.MinimumHold;
  FGestrel.PlaybackOptions.stopOnInput = StopOnInput;
  FGestrel.SetFollowWindows(FollowWindows, Settings.WindowWait * 1000);
  if (FollowWindows) SayWindowWaitProblem();
}

void TForm1::SayWindowWaitProblem() {
  if (!Settings.WindowWaitProblem.empty()) ui::Dialogs().ShowMessageOk(Settings.WindowWaitProblem, TMsgDlgType::Warning);
}

void TForm1::StopOnInput1Click() {
  const bool on = !StopOnInput;
  StopOnInput = on;
  FGestrel.PlaybackOptions.stopOnInput = on;
  Changed();
  Settings.WriteStopOnInput(on);
}

void TForm1::FollowWindows1Click() {
  const bool on = !FollowWindows;
  FollowWindows = on;
  FGestrel.SetFollowWindows(on, Settings.WindowWait * 1000);
  Changed();
  Settings.WriteFollowWindows(on);
  if (on) SayWindowWaitProblem();
}

bool TForm1::FollowWindowsAvailable() const { return platform::DesktopWindows() != nullptr; }

void TForm1::Speed1Click() {
  std::string text = FormatSpeed(Speed);
  double speed = Speed;
  for (;;) {
    if (!ui::Dialogs().ChooseSpeed(kSpeedChoices, text)) return;
    if (TryReadSpeed(text, speed)) break;
    // Piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
    std::string said = "\"";
    said += ShownText(text);
    said += "\" is no speed: give a number from 0.1 to 10 (times as fast as recorded).";
    ui::Dialogs().ShowMessageOk(said, TMsgDlgType::Warning);
  }
  SetSpeed(speed);
  Changed();
  Settings.WriteSpeed(speed);
}

// ---- Global hotkeys

void TForm1::TakeHotkeys() {
  std::vector<THeldHotkey> notTaken;
  const std::string said = kestrow::TakeHotkeys(
      Hotkeys, [this](THotkeyAction action) { Perform([this, action] { HotkeyPressed(action); }); },
      THotkeysFor::Window, Settings.FileName, &notTaken);
  Run.Hotkeys = Hotkeys;
  // The other copies learn which chords are this window's.
  PublishWindowHotkeys(HotkeysHeld(Hotkeys, notTaken));
  if (!said.empty()) ui::Dialogs().ShowMessageOk(said, TMsgDlgType::Warning);
}

void TForm1::HotkeyPressed(THotkeyAction action) {
  // A run from the command line beside the window has the desktop: the
  // hotkeys start nothing into it (Ctrl+Break and Ctrl+Esc end it).
  if (Run.State() == TRunState::Idle && CommandLineRunBesideWindow()) return;
  const bool recording = Run.Recording();
  THotkeyVerdict verdict = THotkeyVerdict::None;
  try {
    verdict = Run.Hotkey(action);
  } catch (const Exception& e) {
    if (!recording || !Run.Recording()) throw;
    // The recording's file cannot be written: as at the Stop button.
    SaveRecordingElsewhere(FirstLine(e.what()), TOnCancel::Recover);
    return;
  }
  switch (verdict) {
    case THotkeyVerdict::Taken:
      if (action == THotkeyAction::RecordStop && !Run.Recording()) SetButtons(-1, 0, 1);
      Changed();
      return;
    // Nothing runs: the hotkey does what its button could do now.
    case THotkeyVerdict::Record:
      if (RecordButton.Enabled) RecordButtonClick(TRecordingStart::Hotkey);
      return;
    case THotkeyVerdict::Play:
      if (PlayButton.Enabled) PlayButtonClick();
      return;
    case THotkeyVerdict::None:
      return;
  }
}

void TForm1::Hotkeys1Click() {
  std::array<std::string, kHotkeyActionCount> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = FormatHotkey(Hotkeys[i]);
  THotkeys chosen;
  for (;;) {
    if (!ui::Dialogs().EditHotkeys(texts)) return;
    std::string wrong;
    for (std::size_t i = 0; i < texts.size() && wrong.empty(); ++i) {
      bool cancels = false;
      if (TryReadHotkey(texts[i], chosen[i], &cancels)) continue;
      const char* action = HotkeyActionName(static_cast<THotkeyAction>(i));
      if (cancels)
        wrong = "\"" + texts[i] + "\" cancels a run or a recording wherever you are, so it cannot be the hotkey for " +
                action + " as well. Ctrl+Break, Ctrl+Esc and Ctrl+Alt+Del all cancel: choose another chord, as in "
                "Ctrl+Alt+Shift+R or Win+F9, or Off.";
      else
        wrong = "\"" + texts[i] + "\" is no hotkey for " + action +
                ": give modifiers and a key, as in Ctrl+Alt+Shift+R or Win+F9, or Off.";
    }
    for (std::size_t i = 0; i < texts.size() && wrong.empty(); ++i)
      for (std::size_t j = 0; j < i && wrong.empty(); ++j)
        if (!chosen[i].Off() && chosen[i] == chosen[j])
          wrong = FormatHotkey(chosen[i]) + " is given to both " + HotkeyActionName(static_cast<THotkeyAction>(j)) +
                  " and " + HotkeyActionName(static_cast<THotkeyAction>(i)) + ": a chord can do only one.";
    if (wrong.empty()) break;
    ui::Dialogs().ShowMessageOk(wrong, TMsgDlgType::Warning);
  }
  Settings.WriteHotkeys(chosen);
  TakeHotkeys();
  Changed();
}

// ---- Playlist grid

void TForm1::AppendEntry(const std::string& FileName) { Playlist.Append(FileName); }

void TForm1::AddToPlaylist(const std::string& FileName) {
  SetButtons(1, 0, 1);
  AppendEntry(FileName);
}

void TForm1::AddButtonClick() {
  StopRecordingFor("Add");
  TOpenDialogOptions options;
  options.allowMultiSelect = true;
  options.pathMustExist = true;
  options.fileMustExist = true;
  options.initialDir = platform::Environment().DocumentsFolder();
  std::vector<std::string> files;
  if (!ui::Dialogs().OpenFiles(options, files)) return;

  SetButtons(1, 0, 1);
  for (const std::string& file : files) AppendEntry(file);
  if (StringGrid1.ScrollBars == TScrollStyle::ssNone && Playlist.NextRow >= Playlist.MinRows - 1)
    StringGrid1.ScrollBars = TScrollStyle::ssVertical;
  if (!Playlist.File(1).empty()) FGestrel.SetMacroName(Playlist.File(1));
  Changed();
}

void TForm1::ClearButtonClick() {
  Playlist.Clear();
  SetButtons(0, -1, 0);
  Changed();
}

void TForm1::StringGrid1SelectCell(int ACol, int ARow, bool& CanSelect) { Playlist.SelectCell(ACol, ARow, CanSelect); }

void TForm1::StringGrid1KeyDown(std::uint16_t& Key) {
  if (Playlist.ClearTime(Key)) {
    Changed();
  } else if (Key == vk::Delete && Playlist.EditMode != 1)
    Playlist.DeleteRow(StringGrid1.Row());
  else if (Key == vk::Return && Playlist.EditMode == 1)
    Playlist.EndCellEditing();
}

// ---- Playlist playback

void TForm1::PlayButtonClick() {
  if (Run.State() != TRunState::Idle) return;  // a view that let Play through a recording
  // An entry meant for a time must not play at once: the time is mended first.
  if (const std::string wrong = Playlist.UnreadableTime(); !wrong.empty()) throw Exception(wrong);
  // A first entry that cannot be played (missing, a FIFO, too large) is
  // told with the window where it is, not hidden and shown again.
  std::vector<TRunEntry> entries = Playlist.RunEntries();
  if (!entries.empty()) {
    const std::string first = MacroFileName(entries.front().file, platform::Current().pathStyle);
    if (const std::string problem = MacroFileProblem(platform::Files(), entries.front().file, first); !problem.empty())
      throw ENoSuchMacro(problem);
  }
  SetButtons(0, -1, 0);
  SetVisible(false);
  Run.Play(std::move(entries), SpinEdit1.Value());
}

void TForm1::RunChanged() {
  if (Run.Recording()) recordingShown_ = true;
  if (Run.Running()) {
    // The loop counter counts the passes still to go; the current row
    // follows the entry played.
    SpinEdit1.SetValue(Run.LoopsLeft());
    if (const int row = Playlist.RowOfEntry(Run.EntryIndex())) StringGrid1.SetRow(row);
  }
  Changed();
}

void TForm1::RunEnded(TRunEnd end, const std::string& message) {
  // A recording that ended by itself (Ctrl+Break, Ctrl+Esc, the capacity
  // limit) leaves the buttons as Stop would.
  if (std::exchange(recordingShown_, false)) SetButtons(-1, 0, 1);
  if (!visible_) {
    // The end of a playlist run: the window comes back. The loop counter
    // keeps the value of a pass that did not end.
    if (end == TRunEnd::Finished) SpinEdit1.SetValue(Run.LoopsLeft());
    SetButtons(1, -1, 1);
    SetVisible(true);
  }
  Changed();
  if (end == TRunEnd::NothingRecorded)
    ui::Dialogs().ShowMessageOk(message, TMsgDlgType::Warning);
  else if (!message.empty())
    ui::Dialogs().ShowError(message);
  // Files another start handed over during the run join the playlist now.
  if (!filesAfterRun_.empty() && Run.State() == TRunState::Idle)
    OpenFromAnotherStart(std::exchange(filesAfterRun_, {}));
}

void TForm1::PauseResumeClick() {
  Run.PauseResume();
  Changed();
}

void TForm1::StopRunClick() {
  if (!Run.Running()) return;
  Run.Stop();
  Changed();
}

// ---- Macro file commands

void TForm1::New1Click() {
  StopRecordingFor("New");
  std::string text;
  if (!ui::Dialogs().InputQuery("New macro", "Enter name for macro:", text)) return;
  // The file Record will write: the typed name with the macro extension, in
  // the person's documents folder unless it names a folder of its own (the
  // current folder may be the program's, where the program was started).
  const PathStyle style = platform::Current().pathStyle;
  std::string name = MacroFileName(text, style);
  if (text.find_first_of(DirectoryDelimiters(style)) == std::string::npos)
    name = AddTrailingSeparator(platform::Environment().DocumentsFolder(), style) + name;
  if (MacroFileExists(name) &&
      ui::Dialogs().AskYesNo(std::string("A macro with the name ").append(ShownName(name)) + "\r" +
                                 "already exists! Do you want to overwrite it ?") ==
          TModalResult::No)
    return;
  FGestrel.SetMacroName(name);
  StartListWith(name);
}

void TForm1::StopRecordingFor(const std::string& command) {
  if (!Run.Recording()) return;
  StopButtonClick();
  if (Run.Recording()) throw Exception("The recording could not be saved: " + command + " waits for it.");
  ui::Dialogs().ShowMessageOk("The recording was stopped and saved to " + ShownName(RecordingFile()) + " before " +
                                  command + ".",
                              TMsgDlgType::Information);
}

void TForm1::Open1Click() {
  StopRecordingFor("Open");
  TOpenDialogOptions options;
  options.pathMustExist = true;
  options.fileMustExist = true;
  options.initialDir = platform::Environment().DocumentsFolder();
  std::vector<std::string> files;
  if (!ui::Dialogs().OpenFiles(options, files) || files.empty()) return;
  FGestrel.SetMacroName(files.front());
  StartListWith(files.front());
}

void TForm1::StartListWith(const std::string& FileName) {
  ClearButtonClick();
  Playlist.StartWith(FileName);
  SetButtons(1, 0, 1);
  Changed();
}

std::string TForm1::RecordingFile() const {
  return FGestrel.Recording() != nullptr ? FGestrel.Recording()->MacroFile() : std::string();
}

std::int32_t TForm1::EventsRecorded() const {
  return FGestrel.Recording() != nullptr ? FGestrel.Recording()->EventsRecorded() : 0;
}

void TForm1::RecordButtonClick(TRecordingStart how) {
  const TControlState before[] = {RecordButton, StopButton, PlayButton};
  SetButtons(0, 1, 0);
  Changed();
  platform::Desktop().SetCursorPos(ParkPoint);
  startFailure_.clear();
  recordStarting_ = true;
  try {
    Run.Record(StringGrid1.Cells(TPlaylist::kColFile, StringGrid1.Row()), how);
  } catch (const std::exception& e) {
    recordStarting_ = false;
    RecordButton = before[0];
    StopButton = before[1];
    PlayButton = before[2];
    const std::string cause = std::exchange(startFailure_, {});
    if (!cause.empty()) throw Exception(RecordingCannotStartText("The recording cannot start. " + cause));
    if (dynamic_cast<const EHookFailed*>(&e) != nullptr) throw Exception(RecordingCannotStartText(e.what()));
    throw;
  }
  recordStarting_ = false;
  // Said, though the recording started all the same.
  if (!startFailure_.empty()) ui::Dialogs().ShowError(std::exchange(startFailure_, {}));
}

std::string TForm1::RecordingCannotStartText(const std::string& text) const {
  if (text.find("Fix:") != std::string::npos) return text;
  std::string program = BaseName(platform::Environment().ProgramFileName());
  if (program.empty()) program = "kestrow";
  return text + "\r" + program + " --doctor tells what is missing here, and how to mend it.";
}

bool TForm1::InputSystemError(const std::string& message) {
  if (!recordStarting_) return false;
  if (startFailure_.empty()) startFailure_ = message;
  return true;
}

void TForm1::StopButtonClick() {
  try {
    Run.Stop(TRecordingStop::StopButton);
  } catch (const Exception& e) {
    if (!Run.Recording()) throw;
    // Its file cannot be written (a name too long, no folder, a full disk).
    SaveRecordingElsewhere(FirstLine(e.what()), TOnCancel::Recover);
    return;
  }
  SetButtons(-1, 0, 1);
  Changed();
}

void TForm1::SessionEnding() {
  sessionEnded_ = true;
  if (Run.Recording()) {
    try {
      Run.End();
    } catch (const std::exception& e) {
      SaveForRecovery("the session is ending during a recording", e.what());
    }
    SetButtons(-1, 0, 1);
  } else {
    Run.End();
  }
  Changed();
}

// ---- The playlist shown or hidden

void TForm1::Playlist1Click() {
  PlaylistVisible = !PlaylistVisible;
  Changed();
}

// ---- The selected entry's macro, edited

std::string TForm1::SelectedMacroFile() const {
  const int row = StringGrid1.Row();
  if (!Playlist.RowHoldsEntry(row) || Playlist.File(row).empty())
    throw Exception("Select a macro in the playlist first.");
  return MacroFileName(Playlist.File(row), platform::Current().pathStyle);
}

void TForm1::EditAsText1Click() {
  const std::string file = SelectedMacroFile();
  TextEditor.Edit(file);
  WatchTexts();
}

void TForm1::WatchTexts() {
  if (WatchTimer == nullptr || !TextEditor.Watching()) return;
  WatchTimer->Start(TMacroTextEditor::kPollMs, [this] {
    // Not while a run or a recording goes on: the message would take the
    // input meant for another program. The text is taken afterwards.
    if (Run.State() == TRunState::Idle) Perform([this] { TextEditor.Poll(); });
    WatchTexts();
  });
}

void TForm1::Tidy1Click() {
  const std::string file = SelectedMacroFile();
  // What cannot be tidied (no such file, a FIFO, too large) is told before
  // anything is asked.
  if (const std::string problem = MacroFileProblem(platform::Files(), Playlist.File(StringGrid1.Row()), file);
      !problem.empty())
    throw ENoSuchMacro(problem);
  const std::string name = BaseName(file);
  TTidyChoices choices = TidyChoices;
  TMacroEdits edits;
  for (;;) {
    if (!ui::Dialogs().ChooseTidy(name, choices)) return;
    edits = {};
    std::string wrong;
    std::int32_t ms = 0;
    if (choices.capPauses) {
      if (TryStrToInt(TrimControl(choices.maxPause), ms) && ms >= 1)
        edits.maxPause = static_cast<std::uint32_t>(ms);
      else
        wrong = "\"" + choices.maxPause + "\" is no pause: give the longest pause to keep, in milliseconds (1 or more).";
    }
    if (wrong.empty() && choices.thinMoves) {
      if (TryStrToInt(TrimControl(choices.thinInterval), ms) && ms >= 1)
        edits.thinMoves = static_cast<std::uint32_t>(ms);
      else
        wrong = "\"" + choices.thinInterval +
                "\" is no time between moves: give the milliseconds a kept pointer move is at least after the one "
                "before (1 or more).";
    }
    if (wrong.empty()) break;
    ui::Dialogs().ShowMessageOk(wrong, TMsgDlgType::Warning);
  }
  TidyChoices = choices;
  if (!edits.maxPause && !edits.thinMoves) return;  // nothing ticked: nothing to do
  const TTidyResult r = TidyMacroFile(file, edits);
  if (!r.changed) {
    ui::Dialogs().ShowMessageOk(ShownName(name) + " is tidy already: no pause is longer, no move closer. It was left as it was.",
                                TMsgDlgType::Information);
    return;
  }
  auto seconds = [](std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return std::string(text);
  };
  ui::Dialogs().ShowMessageOk(ShownName(name) + " was tidied: " + std::to_string(r.eventsBefore) + " events became " +
                                  std::to_string(r.eventsAfter) + ", " + seconds(r.lengthBefore) + " became " +
                                  seconds(r.lengthAfter) + ".\rThe version before is kept as " +
                                  BaseName(BackupName(file)) + ".",
                              TMsgDlgType::Information);
}

// ---- Command line

void TForm1::AddFromCommandLine(const std::string& argument) {
  const PathStyle style = platform::Current().pathStyle;
  try {
    std::string name = argument;
    if (name.find_first_of(DirectoryDelimiters(style)) == std::string::npos)
      name = AddTrailingSeparator(platform::Environment().CurrentDirectory(), style) + name;
    AddToPlaylist(GetLongFileName(name, platform::Lookup(), style));
  } catch (const std::exception&) {
    // An argument that cannot be added is skipped.
  }
}

void TForm1::LoadCommandLine() {
  for (const std::string& argument : platform::Environment().CommandLineArguments()) AddFromCommandLine(argument);
}

void TForm1::MessageFromAnotherStart(const std::string& message) {
  std::optional<std::vector<std::string>> files = FilesOfOpenMessage(message, platform::Current().pathStyle);
  if (!files) return;
  if (!created_ || Run.State() != TRunState::Idle) {
    // Neither a box nor the window may come in front of a run, nor the
    // window before the first start's dialog is closed.
    filesAfterRun_.insert(filesAfterRun_.end(), files->begin(), files->end());
    return;
  }
  OpenFromAnotherStart(*files);
}

void TForm1::OpenFromAnotherStart(const std::vector<std::string>& files) {
  for (const std::string& file : files) AddFromCommandLine(file);
  if (StringGrid1.ScrollBars == TScrollStyle::ssNone && Playlist.NextRow >= Playlist.MinRows - 1)
    StringGrid1.ScrollBars = TScrollStyle::ssVertical;
  Changed();
  if (visible_) platform::Desktop().BringMainWindowForward();
}

}  // namespace kestrow
