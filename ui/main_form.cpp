#include "ui/main_form.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>

#include "base/keys.h"
#include "base/local_time.h"
#include "engine/macro_file.h"
#include "llib/long_path.h"
#include "platform/platform.h"
#include "ui/command_line_options.h"
#include "ui/dialogs.h"
#include "ui/lost_machine.h"
#include "ui/text_conv.h"

namespace kestrow {
namespace {

constexpr TGridOptions kLines = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine;
constexpr TGridOptions kRowSelectMode = kLines | goRowSelect;
constexpr TGridOptions kCellEditingMode = kLines | goRangeSelect | goEditing;

constexpr int kColNumber = 0, kColFile = 1, kColRepeat = 2, kColTime = 3;
constexpr char kTimeSeparator = ':';

// Half of a length, rounded to the nearest integer with halves going to the
// even neighbour.
std::int32_t HalfRoundedToEven(std::int32_t length) {
  const std::int32_t half = length / 2;
  return (length % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

// The stored number of the last start: a decimal integer, or hexadecimal
// after "0x"; anything else reads as 0.
std::int32_t StartValue(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first != std::string::npos && (text[first] == '$' || text[first] == 'x' || text[first] == 'X')) return 0;
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : 0;
}

std::int32_t LocalSecondsOfDay() {
  const std::tm local = LocalTimeNow();
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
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

TForm1::TForm1() : StringGrid1(4, 8, 1, kRowSelectMode) {
  SetSpeed(1.0);
  StringGrid1.OnSelectCell = [this](int col, int row, bool& canSelect) { StringGrid1SelectCell(col, row, canSelect); };
  StringGrid1.OnKeyDown = [this](std::uint16_t& key) { StringGrid1KeyDown(key); };
  SetWarningDialog([](const std::string& text) { ui::Dialogs().ShowMessageOk(text, TMsgDlgType::Warning); });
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
  if (FGestrel && JournalState().Session == JournalSession::Recording) {
    try {
      FGestrel->Stop();
    } catch (const std::exception& e) {
      SaveForRecovery("the window closed during a recording", e.what());
    }
  }
  try {
    ReleaseMacroBuffers();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrow: %s\n", FirstLine(e.what()).c_str());
  }
  SetWarningDialog(nullptr);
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

bool TForm1::RowHoldsEntry(int row) const {
  return row > 0 && row < StringGrid1.RowCount() && !StringGrid1.Cells(kColNumber, row).empty();
}

void TForm1::Create() { Perform([this] { FormCreate(); }); }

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
  FileCount = 0;
  MinRows = 8;
  NextRow = 1;
  EditMode = 0;

  StringGrid1.SetRowCount(MinRows);
  StringGrid1.SetCells(kColNumber, 0, "#");
  StringGrid1.SetCells(kColFile, 0, "File");
  StringGrid1.SetCells(kColRepeat, 0, "Repeat");
  StringGrid1.SetCells(kColTime, 0, "Time");

  // The centre of the whole virtual screen, from the origin of the screen
  // coordinates.
  const TPoint desktop = platform::Desktop().VirtualScreenSize();
  ParkPoint = {HalfRoundedToEven(desktop.x), HalfRoundedToEven(desktop.y)};

  SetButtons(0, 0, 0);
  FGestrel = std::make_unique<TGestrel>();
  FGestrel->SetSpeed(Speed);
  // The start-point marker window is never shown; it is left out.
  try {
    CountStart();
  } catch (const Exception&) {
    ReadSpeed();  // a settings file that cannot be written may still be read
    throw;
  }
  ReadSpeed();
  Hotkeys = ReadHotkeys(SettingsFileName);
  TakeHotkeys();
  if (RunCount <= 1) ShowAssociationDialog();
  LoadCommandLine();
  WarnAboutWayland();
}

void TForm1::WarnAboutWayland() {
  if (!platform::Environment().WaylandSession()) return;
  if (platform::Profile().ReadString(SettingsFileName, "Wayland", "Warn").value_or("1") == "0") return;
  if (ui::Dialogs().ShowWarningOnce(kWaylandWarning)) platform::Profile().WriteString(SettingsFileName, "Wayland", "Warn", "0");
}

// An installed program keeps the settings file in the person's own settings
// folder, made when needed: its own folder may be writable, but it is the
// installer's, and removing the program would take the settings with it. A
// portable program keeps the file beside itself where that folder can be
// written, else in the person's folder. Only when no place can be written
// does the error stand.
std::vector<std::string> TForm1::SettingsFilePlaces() {
  const PathStyle style = platform::Current().pathStyle;
  const std::string userFolder = platform::Environment().UserSettingsFolder();
  std::vector<std::string> places;
  if (!platform::Environment().InstalledProgram() || userFolder.empty()) {
    const std::string program = platform::Environment().ProgramFileName();
    const auto dirEnd = program.find_last_of(DirectoryDelimiters(style));
    places.push_back((dirEnd == std::string::npos ? std::string() : program.substr(0, dirEnd + 1)) + kSettingsFileName);
  }
  if (!userFolder.empty()) places.push_back(AddTrailingSeparator(userFolder, style) + kSettingsFileName);
  return places;
}

void TForm1::CountStart() {
  const std::vector<std::string> places = SettingsFilePlaces();
  const std::string userFolder = platform::Environment().UserSettingsFolder();

  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::string& fileName = places[i];
    // The person's folder, always the last place, may not exist yet.
    if (i + 1 == places.size() && !userFolder.empty()) platform::Files().CreateFolder(userFolder);
    const std::int32_t start = StartValue(platform::Profile().ReadString(fileName, "Stat", "Start").value_or(""));
    // Counts up to the largest value and stays there.
    RunCount = start == INT32_MAX ? start : static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 1u);
    SettingsFileName = fileName;
    try {
      platform::Profile().WriteString(fileName, "Stat", "Start", std::to_string(RunCount));
      return;
    } catch (const Exception&) {
      if (i + 1 == places.size()) throw;
    }
  }
}

void TForm1::Exit1Click() { platform::Desktop().CloseMainWindow(); }

void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  if (JournalState().Session != JournalSession::Recording) return;
  std::string failure;
  try {
    FGestrel->Stop();
  } catch (const std::exception& e) {
    failure = FirstLine(e.what());
  }
  SetButtons(-1, failure.empty() ? 0 : 1, failure.empty() ? 1 : 0);
  Changed();
  if (failure.empty()) return;
  ui::Dialogs().ShowMessageOk(failure + "\rThe recording is not lost: choose where to save it.", TMsgDlgType::Warning);
  std::string file = JournalState().MacroFile;
  for (;;) {
    // The session may have ended while a box was open, the recording saved.
    if (JournalState().Session != JournalSession::Recording) return;
    if (!ui::Dialogs().SaveFile("Save the recording as", file)) {
      CanClose = false;  // the window stays, and so does the recording
      return;
    }
    try {
      FGestrel->SaveAs(file);
      break;
    } catch (const std::exception& e) {
      ui::Dialogs().ShowMessageOk(FirstLine(e.what()) + "\rChoose another place for the recording.",
                                  TMsgDlgType::Warning);
    }
  }
  SetButtons(-1, 0, 1);
  Changed();
}

void TForm1::SaveForRecovery(const std::string& why, const std::string& failure) {
  std::string message = "kestrow: " + why + ": " + FirstLine(failure);
  const std::int32_t count = JournalState().EventIndex;
  try {
    const std::string file = SaveToRecoveryFile([this](const std::string& name) { FGestrel->SaveAs(name); });
    message += "; the " + std::to_string(count) + " events recorded were saved to the recovery file " + file;
  } catch (const std::exception& e) {
    message += "; the recording could not be saved anywhere: " + FirstLine(e.what());
  }
  std::fprintf(stderr, "%s\n", message.c_str());
}

// ---- Playback speed

void TForm1::SetSpeed(double speed) {
  Speed = speed;
  Speed1.Caption = "Speed (" + FormatSpeed(speed) + "\xC3\x97)\xE2\x80\xA6";  // "Speed (2×)…"
  if (FGestrel) FGestrel->SetSpeed(speed);
}

void TForm1::ReadSpeed() {
  double speed = 1.0;
  if (const auto text = platform::Profile().ReadString(SettingsFileName, kSpeedSection, kSpeedKey))
    if (!TryReadSpeed(*text, speed)) speed = 1.0;
  SetSpeed(speed);
  // How long a played press lasts at least, in milliseconds (0 to 1000).
  std::uint32_t hold = kDefaultMinimumHold;
  if (const auto text = platform::Profile().ReadString(SettingsFileName, kSpeedSection, kMinimumHoldKey)) {
    std::int32_t ms = 0;
    if (TryStrToInt(*text, ms) && ms >= 0 && ms <= 1000) hold = static_cast<std::uint32_t>(ms);
  }
  SetMinimumHold(hold);
  StopOnInput = platform::Profile().ReadString(SettingsFileName, kSpeedSection, kStopOnInputKey).value_or("0") == "1";
  platform::Hooks().SetStopOnInput(StopOnInput);
}

void TForm1::StopOnInput1Click() {
  StopOnInput = !StopOnInput;
  platform::Hooks().SetStopOnInput(StopOnInput);
  Changed();
  platform::Profile().WriteString(SettingsFileName, kSpeedSection, kStopOnInputKey, StopOnInput ? "1" : "0");
}

void TForm1::Speed1Click() {
  std::string text = FormatSpeed(Speed);
  double speed = Speed;
  for (;;) {
    if (!ui::Dialogs().ChooseSpeed(kSpeedChoices, text)) return;
    if (TryReadSpeed(text, speed)) break;
    ui::Dialogs().ShowMessageOk("\"" + text + "\" is no speed: give a number from 0.1 to 10 (times as fast as recorded).",
                                TMsgDlgType::Warning);
  }
  SetSpeed(speed);
  Changed();
  platform::Profile().WriteString(SettingsFileName, kSpeedSection, kSpeedKey, FormatSpeed(speed));
}

// ---- Global hotkeys

void TForm1::TakeHotkeys() {
  IGlobalHotkeys* host = platform::GlobalHotkeys();
  if (host == nullptr) return;
  host->OnHotkey = [this](THotkeyAction action) { Perform([this, action] { HotkeyPressed(action); }); };
  const std::string taken = RegisterHotkeys(*host, Hotkeys);
  platform::Hooks().SetHotkeyChords({Hotkeys.begin(), Hotkeys.end()});
  if (!taken.empty()) ui::Dialogs().ShowMessageOk(taken, TMsgDlgType::Warning);
}

void TForm1::HotkeyPressed(THotkeyAction action) {
  const JournalSession session = JournalState().Session;
  switch (action) {
    case THotkeyAction::RecordStop:
      if (session == JournalSession::Recording) {
        // Played back, the chord would do again what it did here.
        DropStopKeys(HotkeyKeys(Hotkeys[static_cast<std::size_t>(THotkeyAction::RecordStop)]));
        FGestrel->Stop();
        SetButtons(-1, 0, 1);
        Changed();
      } else if (RecordButton.Enabled && !running_ && session == JournalSession::None) {
        RecordButtonClick();
        DropStartKeys(HotkeyKeys(Hotkeys[static_cast<std::size_t>(THotkeyAction::RecordStop)]));
      }
      return;
    case THotkeyAction::PlayStop:
      if (running_)
        StopRunClick();
      else if (PlayButton.Enabled && session == JournalSession::None)
        PlayButtonClick();
      return;
    case THotkeyAction::PauseResume:
      PauseResumeClick();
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
    for (std::size_t i = 0; i < texts.size() && wrong.empty(); ++i)
      if (!TryReadHotkey(texts[i], chosen[i]))
        wrong = "\"" + texts[i] + "\" is no hotkey for " + HotkeyActionName(static_cast<THotkeyAction>(i)) +
                ": give modifiers and a key, as in Ctrl+Alt+Shift+R or Win+F9, or Off.";
    for (std::size_t i = 0; i < texts.size() && wrong.empty(); ++i)
      for (std::size_t j = 0; j < i && wrong.empty(); ++j)
        if (!chosen[i].Off() && chosen[i] == chosen[j])
          wrong = FormatHotkey(chosen[i]) + " is given to both " + HotkeyActionName(static_cast<THotkeyAction>(j)) +
                  " and " + HotkeyActionName(static_cast<THotkeyAction>(i)) + ": a chord can do only one.";
    if (wrong.empty()) break;
    ui::Dialogs().ShowMessageOk(wrong, TMsgDlgType::Warning);
  }
  Hotkeys = chosen;
  WriteHotkeys(SettingsFileName, Hotkeys);
  TakeHotkeys();
  Changed();
}

// ---- Playlist grid

void TForm1::AppendEntry(const std::string& FileName) {
  StringGrid1.SetCells(kColNumber, NextRow, std::to_string(NextRow));
  StringGrid1.SetCells(kColFile, NextRow, FileName);
  StringGrid1.SetCells(kColRepeat, NextRow, "1");
  StringGrid1.SetRowCount(StringGrid1.RowCount() + 1);
  ++NextRow;
  ++FileCount;
}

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
  if (StringGrid1.ScrollBars == TScrollStyle::ssNone && NextRow >= MinRows - 1)
    StringGrid1.ScrollBars = TScrollStyle::ssVertical;
  if (!StringGrid1.Cells(kColFile, 1).empty()) FGestrel->SetMacroName(StringGrid1.Cells(kColFile, 1));
  Changed();
}

void TForm1::ClearButtonClick() {
  FileCount = 0;
  for (int row = 1; row < StringGrid1.RowCount(); ++row)
    for (int col = 0; col < 4; ++col) StringGrid1.SetCells(col, row, "");
  StringGrid1.SetRowCount(MinRows);
  NextRow = 1;
  SetButtons(0, -1, 0);
  Changed();
}

void TForm1::StringGrid1SelectCell(int ACol, int ARow, bool& CanSelect) {
  if (ARow > 0 && StringGrid1.Cells(kColNumber, ARow).empty()) {
    CanSelect = false;
    return;
  }
  // Normalise the cell being left.
  const int col = StringGrid1.Col(), row = StringGrid1.Row();
  if (col == kColRepeat && row > 0) {
    const std::string text = TrimControl(StringGrid1.Cells(col, row));
    std::int32_t value = 0;
    if (!text.empty()) StringGrid1.SetCells(col, row, TryStrToInt(text, value) ? std::to_string(value) : "1");
  }
  if (col == kColTime && row > 0) {
    const std::string text = ReplaceAll(TrimControl(StringGrid1.Cells(col, row)), ".", ":");
    TTime time;
    if (!text.empty())
      StringGrid1.SetCells(col, row, TryStrToTime(text, time, kTimeSeparator) ? FormatHhNn(time, kTimeSeparator) : "");
  }
  if ((ACol == kColRepeat || ACol == kColTime) && ARow > 0) {
    EditMode = EditMode == 0 ? 1 : 0;
    StringGrid1.SetOptions(EditMode == 1 ? kCellEditingMode : kRowSelectMode);
  } else {
    StringGrid1.SetOptions(kRowSelectMode);
  }
  CanSelect = true;
}

void TForm1::StringGrid1KeyDown(std::uint16_t& Key) {
  if (Key == vk::Delete && EditMode != 1) {
    const int current = StringGrid1.Row();
    if (StringGrid1.Cells(kColFile, current).empty()) return;
    StringGrid1.DeleteRow(current);
    for (int i = 1; i <= StringGrid1.RowCount() - MinRows; ++i) StringGrid1.SetCells(kColNumber, i, std::to_string(i));
    --FileCount;
    NextRow = FileCount + 1;
    StringGrid1.SetOptions(kRowSelectMode);
    // The selection stays where it was, on the entry that moved up; after
    // the last entry, on the one before it.
    StringGrid1.SetRow(std::max(1, std::min(current, FileCount)));
  } else if (Key == vk::Return && EditMode == 1) {
    StringGrid1.SetOptions(kRowSelectMode);
  }
}

// ---- Playlist playback

void TForm1::PlayButtonClick() {
  running_ = true;
  loops_ = SpinEdit1.Value();
  StartPass();
  GestrelPlayEnded();
}

void TForm1::StartPass() {
  for (int row = 1; row < StringGrid1.RowCount(); ++row) {
    std::int32_t plays = 0;
    if (!TryStrToInt(StringGrid1.Cells(kColRepeat, row), plays)) plays = 0;
    StringGrid1.SetObjects(row, plays);
  }
  SetButtons(0, -1, 0);
  PlayRow = 1;
  waitedRow_ = 0;
  FGestrel->OnPlayEnded = [this] { GestrelPlayEnded(); };
  // Every other end of a run brings the window back as well.
  FGestrel->OnPlayCancelled = [this] { GestrelPlayCancelled(); };
  FGestrel->OnPlay = [this] { playStarted_ = true; };
  FGestrel->SetLoopPlayback(false);
  SetVisible(false);
}

void TForm1::GestrelPlayEnded() {
  // Skipped entries and further passes loop here, so that no run of them
  // can exhaust the stack.
  try {
    for (;;) {
      if (RowHoldsEntry(PlayRow)) {
        const std::intptr_t plays = StringGrid1.Objects(PlayRow);
        if (plays > 0 && waitedRow_ != PlayRow && WaitForTimeOf(PlayRow)) {
          StringGrid1.SetRow(PlayRow);
          Changed();
          return;
        }
        StringGrid1.SetObjects(PlayRow, plays - 1);
        if (plays > 0) {
          FGestrel->SetMacroName(StringGrid1.Cells(kColFile, PlayRow));
          StringGrid1.SetRow(PlayRow);
          playStarted_ = false;
          FGestrel->Play();
          if (!playStarted_) EndRun();  // the component did not take the request
          Changed();
          return;
        }
        ++PlayRow;
        continue;
      }
      if (SpinEdit1.Value() > 1) {
        SpinEdit1.SetValue(SpinEdit1.Value() - 1);
        StartPass();
        continue;
      }
      EndRun();
      Changed();
      return;
    }
  } catch (...) {
    EndRun();
    Changed();
    throw;
  }
}

void TForm1::GestrelPlayCancelled() {
  EndRun();
  Changed();
}

void TForm1::EndRun() {
  if (waiting_ && RunTimer) RunTimer->Stop();
  waiting_ = false;
  running_ = false;
  SetButtons(1, -1, 1);
  SetVisible(true);
}

bool TForm1::WaitForTimeOf(int row) {
  waitedRow_ = row;  // once a pass
  TTime time;
  const std::string text = TrimControl(StringGrid1.Cells(kColTime, row));
  if (RunTimer == nullptr || text.empty() || !TryStrToTime(text, time, kTimeSeparator)) return false;
  const std::int32_t now = SecondsOfDay ? SecondsOfDay() : LocalSecondsOfDay();
  std::int32_t wait = time.hour * 3600 + time.minute * 60 - now;
  if (wait <= 0) wait += 24 * 3600;  // passed today: tomorrow
  waiting_ = true;
  waitUntil_ = FormatHhNn(time, kTimeSeparator);
  RunTimer->Start(static_cast<std::uint32_t>(wait) * 1000u, [this] {
    Perform([this] {
      if (!waiting_) return;
      waiting_ = false;
      GestrelPlayEnded();
    });
  });
  return true;
}

bool TForm1::Paused() const { return running_ && PlaybackPaused(); }

void TForm1::PauseResumeClick() {
  if (!running_ || JournalState().Session != JournalSession::Playback) return;
  if (PlaybackPaused())
    ResumePlayback();
  else
    PausePlayback();
  Changed();
}

void TForm1::StopRunClick() {
  if (!running_) return;
  if (JournalState().Session == JournalSession::Playback) {
    CancelPlayback();  // its cancelled-notification ends the run
    return;
  }
  EndRun();
  Changed();
}

std::string TForm1::RunStatusText() const {
  if (!running_) return {};
  const std::string entry = "entry " + std::to_string(PlayRow) + " of " + std::to_string(FileCount) + " (" +
                            BaseName(StringGrid1.Cells(kColFile, PlayRow)) + ")";
  const std::string loop = "loop " + std::to_string(loops_ - SpinEdit1.Value() + 1) + " of " + std::to_string(loops_);
  if (waiting_) return "Waiting until " + waitUntil_ + " to play " + entry + ", " + loop;
  std::int32_t repeats = 0;
  TryStrToInt(StringGrid1.Cells(kColRepeat, PlayRow), repeats);
  const auto left = static_cast<std::int32_t>(StringGrid1.Objects(PlayRow));
  const std::string repeat = "repeat " + std::to_string(repeats - left) + " of " + std::to_string(repeats);
  return std::string(Paused() ? "Paused at " : "Playing ") + entry + ", " + repeat + ", " + loop;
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
      ui::Dialogs().AskYesNo("A macro with the name " + name + "\r" + "already exists! Do you want to overwrite it ?") ==
          TModalResult::No)
    return;
  FGestrel->SetMacroName(name);
  StartListWith(name);
}

void TForm1::StopRecordingFor(const std::string& command) {
  if (JournalState().Session != JournalSession::Recording) return;
  const std::string file = JournalState().MacroFile;
  StopButtonClick();  // a file that cannot be written stops here, the recording kept
  ui::Dialogs().ShowMessageOk("The recording was stopped and saved to " + file + " before " + command + ".",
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
  FGestrel->SetMacroName(files.front());
  StartListWith(files.front());
}

void TForm1::StartListWith(const std::string& FileName) {
  ClearButtonClick();
  StringGrid1.SetCells(kColNumber, 1, "1");
  StringGrid1.SetCells(kColFile, 1, FileName);
  StringGrid1.SetCells(kColRepeat, 1, "1");
  FileCount = 1;
  ++NextRow;
  SetButtons(1, 0, 1);
  Changed();
}

void TForm1::RecordButtonClick() {
  SetButtons(0, 1, 0);
  Changed();
  platform::Desktop().SetCursorPos(ParkPoint);
  FGestrel->SetMacroName(StringGrid1.Cells(kColFile, StringGrid1.Row()));
  FGestrel->Record();
}

void TForm1::StopButtonClick() {
  // What worked the button is not part of the macro: the click, or else the
  // Space or Enter that pressed the focused button.
  if (!DropStopClick()) DropStopKeys({vk::Space, vk::Return});
  FGestrel->Stop();
  SetButtons(-1, 0, 1);
  Changed();
}

void TForm1::SessionEnding() {
  if (JournalState().Session == JournalSession::Recording) {
    try {
      FGestrel->Stop();
    } catch (const std::exception& e) {
      SaveForRecovery("the session is ending during a recording", e.what());
    }
    SetButtons(-1, 0, 1);
  }
  CancelPlayback();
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
  if (!RowHoldsEntry(row) || StringGrid1.Cells(kColFile, row).empty())
    throw Exception("Select a macro in the playlist first.");
  return MacroFileName(StringGrid1.Cells(kColFile, row), platform::Current().pathStyle);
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
    if (!running_ && JournalState().Session == JournalSession::None) Perform([this] { TextEditor.Poll(); });
    WatchTexts();
  });
}

void TForm1::Tidy1Click() {
  const std::string file = SelectedMacroFile();
  if (!MacroFileExists(file)) throw ENoSuchMacro("File not found: " + file);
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
    ui::Dialogs().ShowMessageOk(name + " is tidy already: no pause is longer, no move closer. It was left as it was.",
                                TMsgDlgType::Information);
    return;
  }
  auto seconds = [](std::uint32_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return std::string(text);
  };
  ui::Dialogs().ShowMessageOk(name + " was tidied: " + std::to_string(r.eventsBefore) + " events became " +
                                  std::to_string(r.eventsAfter) + ", " + seconds(r.lengthBefore) + " became " +
                                  seconds(r.lengthAfter) + ".\rThe version before is kept as " +
                                  BaseName(BackupName(file)) + ".",
                              TMsgDlgType::Information);
}

// ---- Command line

void TForm1::LoadCommandLine() {
  const PathStyle style = platform::Current().pathStyle;
  for (const std::string& argument : platform::Environment().CommandLineArguments()) {
    try {
      std::string name = argument;
      if (name.find_first_of(DirectoryDelimiters(style)) == std::string::npos)
        name = AddTrailingSeparator(platform::Environment().CurrentDirectory(), style) + name;
      AddToPlaylist(GetLongFileName(name, platform::Lookup(), style));
    } catch (const std::exception&) {
      // An argument that cannot be added is skipped.
    }
  }
}

}  // namespace kestrow
