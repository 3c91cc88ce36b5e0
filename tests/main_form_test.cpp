#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "engine/macro_file.h"
#include "base/window_record.h"
#include "test_support.h"
#include "ui/layout.h"
#include "ui/lost_machine.h"
#include "ui/copies.h"
#include "ui/main_form.h"

namespace kestrow {
namespace {

// What the form's component runs now: a recording (also one kept because
// its file could not be written), a playback, or nothing.
enum class Runs { None, Recording, Playback };
Runs Session(TForm1& form) {
  const TGestrel& g = *form.Gestrel();
  if (g.Recording() != nullptr && !g.Recording()->Written()) return Runs::Recording;
  if (g.Playback() != nullptr && !g.Playback()->Over()) return Runs::Playback;
  return Runs::None;
}

using namespace std::string_literals;

constexpr std::uint16_t kDelete = vk::Delete, kReturn = vk::Return;

class MainFormTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previousDir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::filesystem::create_directories(dir / "bin");
    sim.programFile = (dir / "bin" / "kestrow").string();
    WriteIni("[Stat]\nStart=5\n");  // not a first start, unless a test says so
  }
  void TearDown() override {
    form.reset();
    std::filesystem::current_path(previousDir);
    EngineTest::TearDown();
  }

  std::string IniPath() const { return (dir / "bin" / "kestrow.ini").string(); }
  void WriteIni(const std::string& text) { std::ofstream(IniPath(), std::ios::binary) << text; }
  std::string Ini() const {
    std::ifstream in(IniPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TForm1& Start() {
    form = std::make_unique<TForm1>();
    form->Create();
    return *form;
  }
  TStringGrid& Grid() { return form->StringGrid1; }
  // The cells of one column in the data rows.
  std::vector<std::string> Column(int col) {
    std::vector<std::string> cells;
    for (int row = 1; row < Grid().RowCount(); ++row) cells.push_back(Grid().Cells(col, row));
    return cells;
  }
  std::string Buttons() {
    return std::string(form->RecordButton.Enabled ? "R" : "-") + (form->StopButton.Enabled ? "S" : "-") +
           (form->PlayButton.Enabled ? "P" : "-");
  }
  // A macro of one event whose paramL tells the file apart.
  std::string Macro(const std::string& name, std::uint32_t tag) {
    WriteEvents(Path(name), {TEventMsg{wm::KeyDown, tag, 1, 0, 0}});
    return Path(name);
  }
  std::vector<std::uint32_t> PlayedTags() {
    std::vector<std::uint32_t> tags;
    for (const auto& p : sim.Played()) tags.push_back(p.event.paramL);
    return tags;
  }
  void Add(const std::vector<std::string>& files) {
    sim.openAnswers.push_back(files);
    form->AddButtonClick();
  }
  // Types into an entry's cell and leaves it by clicking the file cell.
  std::string Normalised(int col, const std::string& typed) {
    Grid().Click(col, 1);
    Grid().EditText(typed);
    Grid().Click(1, 1);
    return Grid().Cells(col, 1);
  }

  std::filesystem::path previousDir;
  std::unique_ptr<TForm1> form;
};

TEST_F(MainFormTest, StartsWithAnEmptyPlaylistAndEverythingToPlayDisabled) {
  TForm1& f = Start();
  EXPECT_EQ(Grid().RowCount(), 8);
  EXPECT_EQ((std::vector<std::string>{Grid().Cells(0, 0), Grid().Cells(1, 0), Grid().Cells(2, 0), Grid().Cells(3, 0)}),
            (std::vector<std::string>{"#", "File", "Repeat", "Time"}));
  EXPECT_EQ(Buttons(), "---");
  EXPECT_TRUE(f.Speed1.Enabled);
  EXPECT_EQ(f.Speed1.Caption, "&Speed (1\xC3\x97)\xE2\x80\xA6") << "Speed (1×)…, S its access key";
  EXPECT_EQ(f.SpinEdit1.Value(), 1);
  EXPECT_EQ(f.RunCount, 6);
  EXPECT_EQ(Ini(), "[Stat]\nStart=6\n");
  EXPECT_EQ(sim.associationDialogsShown, 0);
  EXPECT_EQ(Grid().Row(), 1);
  Grid().Click(0, 3);  // no row without an entry can be selected
  Grid().KeyDown(vk::Down);
  EXPECT_EQ(Grid().Row(), 1);
  EXPECT_EQ(Grid().Options() & goRowSelect, goRowSelect);
}

TEST_F(MainFormTest, ParkPointIsTheDesktopCentreRoundedToEven) {
  const struct {
    TPoint desktop, park;
  } cases[] = {{{1025, 769}, {512, 384}}, {{1023, 767}, {512, 384}}, {{1920, 1080}, {960, 540}}, {{3841, 1}, {1920, 0}}};
  for (const auto& c : cases) {
    sim.screenSize = c.desktop;
    EXPECT_EQ(Start().ParkPoint, c.park) << c.desktop.x << "x" << c.desktop.y;
  }
}

TEST_F(MainFormTest, CountsStartsAndOffersTheAssociationOnAFirstStart) {
  const struct {
    const char* before;  // nullptr: no settings file
    std::int32_t runCount;
    const char* after;
  } cases[] = {
      {nullptr, 1, "[Stat]\r\nStart=1\r\n"},
      {"[Stat]\nStart=0\n", 1, "[Stat]\nStart=1\n"},
      {"[Stat]\nStart=-4\n", -3, "[Stat]\nStart=-3\n"},
      {"[Stat]\nStart=many\n", 1, "[Stat]\nStart=1\n"},
      {"[Stat]\nStart=1\n", 2, "[Stat]\nStart=2\n"},
      {"[Stat]\r\nStart=0x10\r\n", 17, "[Stat]\r\nStart=17\r\n"},
      {"[Stat]\nStart=$10\n", 1, "[Stat]\nStart=1\n"},  // hexadecimal only after 0x
      {"[Stat]\nStart=x10\n", 1, "[Stat]\nStart=1\n"},
      {"[Stat]\nStart=X10\n", 1, "[Stat]\nStart=1\n"},
      {"[Stat]\nStart=0x\n", 1, "[Stat]\nStart=1\n"},
      {"[Window]\nLeft=3\n", 1, "[Window]\nLeft=3\n[Stat]\nStart=1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(no file)");
    std::filesystem::remove(IniPath());
    if (c.before) WriteIni(c.before);
    const int shownBefore = sim.associationDialogsShown;
    EXPECT_EQ(Start().RunCount, c.runCount);
    EXPECT_EQ(Ini(), c.after);
    EXPECT_EQ(sim.associationDialogsShown - shownBefore, c.runCount <= 1 ? 1 : 0);
  }
  EXPECT_EQ(sim.registry.GetString(".mcr", ""), MacroFileClass(false, sim.programFile, sim.pathStyle))
      << "the dialog was answered with OK: this portable copy's own class";
}

TEST_F(MainFormTest, AFirstStartCountsOnceItsOfferIsAnsweredSoOneEndedMeanwhileOffersItAgain) {
  std::filesystem::remove(IniPath());
  sim.associationPerson = [this](TfmFileAss& dialog) {
    EXPECT_EQ(Ini(), "[Stat]\r\nStart=0\r\n") << "no start counted while the offer is open";
    form->SessionEnding();  // the session ends, the dialog with it
    dialog.PressEscape();
  };
  Start();
  EXPECT_EQ(Ini(), "[Stat]\r\nStart=0\r\n");
  sim.associationPerson = [](TfmFileAss& dialog) { dialog.PressEscape(); };
  EXPECT_EQ(Start().RunCount, 1);
  EXPECT_EQ(sim.associationDialogsShown, 2) << "the offer comes again";
  EXPECT_EQ(Ini(), "[Stat]\r\nStart=1\r\n") << "answered, if with Escape: counted";
  EXPECT_FALSE(sim.registry.KeyExists(".mcr")) << "Escape binds nothing";
  EXPECT_EQ(Start().RunCount, 2);
  EXPECT_EQ(sim.associationDialogsShown, 2);
}

TEST_F(MainFormTest, AnUnwritableSettingsFileSkipsTheRestOfStartUp) {
  std::filesystem::remove(IniPath());
  std::filesystem::create_directory(IniPath());
  sim.arguments = {Path("a.mcr")};
  TForm1& f = Start();
  ASSERT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_EQ(sim.ErrorBox()[0], "Unable to write to " + IniPath());
  EXPECT_EQ(sim.associationDialogsShown, 0);
  EXPECT_EQ(f.Playlist.FileCount, 0) << "the command line is not read";
  EXPECT_EQ(f.RunCount, 1);
  EXPECT_TRUE(f.Visible());
  EXPECT_NE(f.Gestrel(), nullptr);
}

TEST_F(MainFormTest, ASettingsFileThatCannotBeWrittenIsStillRead) {
  // A file the program may read but not write.
  struct ReadOnly : TextIniProfile {
    void WriteString(const std::string& fileName, const std::string&, const std::string&, const std::string&) override {
      throw Exception("Unable to write to " + fileName);
    }
  } readOnly;
  WriteIni("[Stat]\nStart=5\n[Playback]\nSpeed=2\n");
  platform::Services services = platform::Current();
  services.profile = &readOnly;
  platform::Install(services);
  TForm1& f = Start();
  EXPECT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_EQ(f.Speed, 2.0);
}

TEST_F(MainFormTest, TheStartCountStopsAtTheLargestValue) {
  WriteIni("[Stat]\nStart=2147483647\n");
  EXPECT_EQ(Start().RunCount, 2147483647);
  EXPECT_EQ(Ini(), "[Stat]\nStart=2147483647\n");
  EXPECT_EQ(sim.associationDialogsShown, 0);
}

TEST_F(MainFormTest, TheSettingsFileGoesToThePersonsFolderWhereTheProgramsCannotBeWritten) {
  const std::string userFolder = Path("home/config/kestrow");  // not there yet
  const std::string userIni = userFolder + "/kestrow.ini";
  sim.userSettingsFolder = userFolder;
  const struct {
    const char* what;
    bool besideWritable;
    const char* userBefore;  // nullptr: no file
    std::int32_t runCount;
    bool besideUsed;
  } cases[] = {
      {"portable: beside the program", true, nullptr, 6, true},
      {"installed: a first start in the person's folder", false, nullptr, 1, false},
      {"installed: a later start", false, "[Stat]\nStart=4\n", 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(IniPath());
    std::filesystem::remove_all(Path("home"));
    if (c.besideWritable)
      WriteIni("[Stat]\nStart=5\n");
    else
      std::filesystem::create_directory(IniPath());  // a name that cannot be written as a file
    if (c.userBefore) {
      std::filesystem::create_directories(userFolder);
      std::ofstream(userIni) << c.userBefore;
    }
    const int errors = static_cast<int>(sim.ErrorBox().size());
    TForm1& f = Start();
    EXPECT_EQ(static_cast<int>(sim.ErrorBox().size()), errors) << "no error";
    EXPECT_EQ(f.RunCount, c.runCount);
    EXPECT_EQ(f.Settings.FileName, c.besideUsed ? IniPath() : userIni);
    EXPECT_EQ(std::filesystem::exists(userIni), !c.besideUsed);
  }

  // Neither can be written: the error names the person's file.
  std::filesystem::remove_all(Path("home"));
  std::filesystem::create_directories(Path("home"));
  std::ofstream(Path("home/config")) << "a file where the folder would go";
  Start();
  ASSERT_FALSE(sim.ErrorBox().empty());
  EXPECT_EQ(sim.ErrorBox().back(), "Unable to write to " + userIni);
}

TEST_F(MainFormTest, AnInstalledProgramKeepsItsSettingsPerUserAlsoWhereItsFolderIsWritable) {
  const std::string userFolder = Path("home/config/kestrow");  // not there yet
  const std::string userIni = userFolder + "/kestrow.ini";
  sim.userSettingsFolder = userFolder;
  sim.installed = true;
  WriteIni("[Stat]\nStart=5\n");  // beside the program, writable
  EXPECT_EQ(TForm1::SettingsFilePlaces(), std::vector<std::string>{userIni});
  TForm1& f = Start();
  EXPECT_TRUE(sim.ErrorBox().empty());
  EXPECT_EQ(f.Settings.FileName, userIni);
  EXPECT_EQ(f.RunCount, 1) << "a first start for this person";
  EXPECT_EQ(sim.associationDialogsShown, 1);
  EXPECT_EQ(Ini(), "[Stat]\nStart=5\n") << "the file beside the program is left alone";
  EXPECT_EQ(Start().RunCount, 2);
  sim.speedAnswers.push_back("2");
  form->Speed1Click();
  EXPECT_EQ(form->Settings.FileName, userIni);
  EXPECT_EQ(Ini(), "[Stat]\nStart=5\n");

  // Where the system names no folder of the person's, there is no place:
  // never beside the program. The start says so and the window opens.
  sim.userSettingsFolder.clear();
  EXPECT_EQ(TForm1::SettingsFilePlaces(), std::vector<std::string>{});
  Start();
  ASSERT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_NE(sim.ErrorBox()[0].find("an installed program never writes beside itself"), std::string::npos);
  EXPECT_EQ(Ini(), "[Stat]\nStart=5\n");
  EXPECT_TRUE(form->Visible());
}

TEST_F(MainFormTest, TheSpeedIsChosenKeptInTheSettingsAndPlayedAt) {
  TForm1& f = Start();
  sim.speedAnswers = {std::string("11"), std::string("2x")};  // out of range, then twice as fast
  f.Speed1Click();
  EXPECT_EQ(sim.speedChoices, (std::vector<std::string>{"0.25", "0.5", "1", "2", "4", "8"}));
  EXPECT_EQ(sim.speedShown, (std::vector<std::string>{"1", "11"}));
  ASSERT_EQ(sim.Dialogs().size(), 1u);
  EXPECT_NE(sim.Dialogs()[0].text.find("0.1 to 10"), std::string::npos);
  EXPECT_EQ(f.Speed, 2);
  EXPECT_EQ(f.Speed1.Caption, "&Speed (2\xC3\x97)\xE2\x80\xA6");
  EXPECT_NE(Ini().find("[Playback]\nSpeed=2\n"), std::string::npos) << Ini();

  sim.speedAnswers = {std::nullopt};  // Cancel
  f.Speed1Click();
  EXPECT_EQ(f.Speed, 2);

  // The next start plays at the kept speed.
  TForm1& again = Start();
  EXPECT_EQ(again.Speed, 2);
  EXPECT_EQ(again.Speed1.Caption, "&Speed (2\xC3\x97)\xE2\x80\xA6");
  WriteEvents(Path("m.mcr"), EventsAt({0, 1000, 3000}));
  again.AddToPlaylist(Path("m.mcr"));
  const std::uint32_t start = sim.Now();
  again.PlayButtonClick();
  sim.RunPlayback();
  ASSERT_EQ(sim.Played().size(), 3u);
  EXPECT_EQ(sim.Played()[1].at - start, 500u);
  EXPECT_EQ(sim.Played()[2].at - start, 1500u);

  WriteIni("[Stat]\nStart=3\n[Playback]\nSpeed=fast\n");
  EXPECT_EQ(Start().Speed, 1) << "a speed that cannot be read plays as recorded";
}

TEST_F(MainFormTest, HandsOffIsOffUntilChosenAndKeptInTheSettings) {
  TForm1& f = Start();
  EXPECT_FALSE(f.StopOnInput);
  EXPECT_FALSE(f.Gestrel()->PlaybackOptions.stopOnInput);
  f.StopOnInput1Click();
  EXPECT_TRUE(f.StopOnInput);
  EXPECT_TRUE(f.Gestrel()->PlaybackOptions.stopOnInput) << "the next playback is told";
  EXPECT_NE(Ini().find("StopOnInput=1\n"), std::string::npos) << Ini();
  EXPECT_TRUE(Start().StopOnInput) << "the next start keeps it";
  TForm1& again = Start();
  EXPECT_TRUE(again.Gestrel()->PlaybackOptions.stopOnInput) << "read from the settings";
  again.StopOnInput1Click();
  EXPECT_NE(Ini().find("StopOnInput=0\n"), std::string::npos) << Ini();
  EXPECT_FALSE(again.Gestrel()->PlaybackOptions.stopOnInput);
}

TEST_F(MainFormTest, FollowWindowsIsOffUntilChosenKeptInTheSettingsAndAMissingWindowEndsTheRun) {
  sim.windowsSeen = true;
  sim.InstallAsPlatform();
  WriteIni("[Stat]\nStart=5\n[Playback]\nWindowWait=4\n");
  TForm1& f = Start();
  EXPECT_FALSE(f.FollowWindows);
  EXPECT_TRUE(f.FollowWindowsAvailable());
  f.FollowWindows1Click();
  EXPECT_NE(Ini().find("FollowWindows=1\n"), std::string::npos) << Ini();
  EXPECT_TRUE(Start().FollowWindows) << "the next start keeps it";
  // A macro whose window never comes, then one that plays.
  std::vector<TEventMsg> events;
  for (const TEventMsg& r : WindowRecords({WindowIdentity("calc", "Calc"), 0, 0, "calc", "Calc", 0}))
    events.push_back(r);
  events.push_back({wm::LButtonDown, 5, 5, 0, 0});
  WriteEvents(Path("w.mcr"), events);
  Add({Path("w.mcr"), Macro("b.mcr", 0xB)});
  const std::uint32_t start = sim.Now();
  form->PlayButtonClick();
  sim.RunPlayback();
  sim.PumpMessages();
  EXPECT_EQ(sim.Now() - start, 4000u) << "the settings' longest wait";
  EXPECT_TRUE(sim.Played().empty()) << "neither the click nor the next entry";
  EXPECT_TRUE(form->Visible());
  ASSERT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_EQ(sim.ErrorBox()[0].substr(0, 57), "The window of program \"calc\", class \"Calc\" did not appear");
  form->FollowWindows1Click();
  EXPECT_NE(Ini().find("FollowWindows=0\n"), std::string::npos) << Ini();
  form->PlayButtonClick();
  sim.RunPlayback();
  EXPECT_EQ(sim.Played().size(), 2u) << "not following, the macro plays as it was recorded";
  // Where the input system sees no windows, the menu item cannot be chosen.
  sim.windowsSeen = false;
  sim.InstallAsPlatform();
  EXPECT_FALSE(form->FollowWindowsAvailable());
}

TEST_F(MainFormTest, AWindowWaitOutOfRangeIsSaidWhenFollowingIsOn) {
  sim.windowsSeen = true;
  sim.InstallAsPlatform();
  WriteIni("[Stat]\nStart=5\n[Playback]\nWindowWait=3601\n");
  TForm1& f = Start();
  EXPECT_TRUE(sim.Dialogs().empty()) << "not following: nothing waits";
  f.FollowWindows1Click();
  ASSERT_EQ(sim.Dialogs().size(), 1u);
  EXPECT_EQ(sim.Dialogs()[0].text,
            "The settings' WindowWait=3601 is not a whole number of seconds from 1 to 3600: a playback waits 10 s "
            "for a window.");
  Start();
  EXPECT_EQ(sim.Dialogs().size(), 2u) << "at the next start too, as following is on";
}

TEST_F(MainFormTest, AWaylandSessionIsWarnedAboutUntilThePersonSaysNotAgain) {
  Start();
  EXPECT_TRUE(sim.warningsOnce.empty()) << "not in an X11 session";
  sim.wayland = true;
  Start();
  Start();
  ASSERT_EQ(sim.warningsOnce.size(), 2u) << "at every start";
  EXPECT_NE(sim.warningsOnce[0].find("XWayland"), std::string::npos);
  sim.dontShowAgain = true;
  Start();
  EXPECT_NE(Ini().find("[Wayland]\nWarn=0\n"), std::string::npos) << Ini();
  Start();
  EXPECT_EQ(sim.warningsOnce.size(), 3u) << "not again";
}

TEST_F(MainFormTest, AddAppendsNumberedEntriesAndNamesTheFirst) {
  TForm1& f = Start();
  sim.openAnswers.push_back(std::nullopt);  // cancelled: nothing changes
  f.AddButtonClick();
  EXPECT_EQ(Buttons(), "---");
  ASSERT_EQ(sim.openDialogs.size(), 1u);
  EXPECT_TRUE(sim.openDialogs[0].allowMultiSelect && sim.openDialogs[0].fileMustExist && sim.openDialogs[0].pathMustExist);

  Add({Path("a.mcr"), Path("b.mcr"), Path("c.mcr")});
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Column(1)[2], Path("c.mcr"));
  EXPECT_EQ(Column(2)[0], "1");
  EXPECT_EQ(Column(3)[0], "");
  EXPECT_EQ(Grid().RowCount(), 11);
  EXPECT_EQ(f.Playlist.NextRow, 4);
  EXPECT_EQ(f.Playlist.FileCount, 3);
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(f.Gestrel()->MacroName(), Path("a.mcr"));
  EXPECT_EQ(Grid().ScrollBars, TScrollStyle::ssNone);
}

TEST_F(MainFormTest, SixAddedFilesSwitchTheScrollBarOnFiveDoNot) {
  Start();
  Add(std::vector<std::string>(5, Path("a.mcr")));
  EXPECT_EQ(Grid().ScrollBars, TScrollStyle::ssNone);
  Add({Path("b.mcr")});
  EXPECT_EQ(Grid().ScrollBars, TScrollStyle::ssVertical);
  form->ClearButtonClick();
  EXPECT_EQ(Grid().ScrollBars, TScrollStyle::ssVertical) << "nothing sets it back";
}

TEST_F(MainFormTest, ClearEmptiesTheListAndKeepsModeNameAndScrollBar) {
  TForm1& f = Start();
  Add({Path("a.mcr"), Path("b.mcr")});
  Grid().Click(2, 1);  // cell-editing mode
  f.ClearButtonClick();
  EXPECT_EQ(Grid().RowCount(), 8);
  EXPECT_EQ(Column(0), std::vector<std::string>(7, ""));
  EXPECT_EQ(Column(1), std::vector<std::string>(7, ""));
  EXPECT_EQ(Buttons(), "---");
  EXPECT_EQ(f.Playlist.EditMode, 1);
  EXPECT_EQ(f.Gestrel()->MacroName(), Path("a.mcr"));
  EXPECT_EQ(f.Playlist.NextRow, 1);
}

TEST_F(MainFormTest, DeleteRemovesTheCurrentEntryAndRenumbers) {
  TForm1& f = Start();
  std::uint16_t key = kDelete;
  f.StringGrid1KeyDown(key);  // no file in the current row: nothing
  EXPECT_EQ(Grid().RowCount(), 8);

  Add({Path("a.mcr"), Path("b.mcr"), Path("c.mcr")});
  Grid().KeyDown(kDelete);
  EXPECT_EQ(Column(0)[0], "1");
  EXPECT_EQ(Column(0)[1], "2");
  EXPECT_EQ(Column(1)[0], Path("b.mcr"));
  EXPECT_EQ(Grid().RowCount(), 10);
  EXPECT_EQ(f.Playlist.FileCount, 2);
  EXPECT_EQ(f.Playlist.NextRow, 3);
  EXPECT_EQ(Buttons(), "R-P");

  Grid().Click(2, 1);  // in cell-editing mode Delete edits the text
  Grid().KeyDown(kDelete);
  EXPECT_EQ(f.Playlist.FileCount, 2);
}

TEST_F(MainFormTest, AfterADeleteTheSelectionStaysSoTheNextDeleteTakesTheNextEntry) {
  Start();
  Add({Path("a.mcr"), Path("b.mcr"), Path("c.mcr"), Path("d.mcr")});
  Grid().Click(1, 3);
  Grid().KeyDown(kDelete);
  EXPECT_EQ(Grid().Row(), 3);
  Grid().KeyDown(kDelete);
  EXPECT_EQ(Column(1)[0], Path("a.mcr")) << "the first entry stays";
  EXPECT_EQ(Column(1)[1], Path("b.mcr"));
  EXPECT_EQ(Grid().Row(), 2) << "after the last entry: the one before it";
}

TEST_F(MainFormTest, DeleteInAListBegunByNewKeepsTheLastNumber) {
  TForm1& f = Start();
  sim.inputAnswers.push_back("demo");
  f.New1Click();
  Add({Path("a.mcr"), Path("b.mcr")});
  EXPECT_EQ(Grid().RowCount(), 10);
  EXPECT_EQ((std::vector<std::string>{Column(0)[0], Column(0)[1], Column(0)[2]}), (std::vector<std::string>{"1", "2", "3"}));
  Grid().KeyDown(kDelete);
  EXPECT_EQ(Grid().RowCount(), 9);
  EXPECT_EQ((std::vector<std::string>{Column(0)[0], Column(0)[1]}), (std::vector<std::string>{"1", "3"}));
}

TEST_F(MainFormTest, SelectionHookSwitchesBetweenRowSelectionAndCellEditing) {
  TForm1& f = Start();
  Add({Path("a.mcr"), Path("b.mcr")});
  auto mode = [&] { return std::string((Grid().Options() & goEditing) ? "edit" : "rows") + std::to_string(f.Playlist.EditMode); };

  Grid().Click(2, 1);  // Repeat cell: editing
  EXPECT_EQ(mode(), "edit1");
  EXPECT_EQ(Grid().Col(), 2);
  Grid().Click(3, 1);  // Time cell of the same entry: stays editing
  EXPECT_EQ(mode(), "edit1");
  Grid().Click(2, 2);  // another entry's Repeat cell: stays editing
  EXPECT_EQ(mode(), "edit1");
  Grid().Click(1, 2);  // file name: rows
  EXPECT_EQ(mode(), "rows0");
  Grid().Click(0, 1);  // number cell in row mode: unchanged
  EXPECT_EQ(mode(), "rows0");
  Grid().Click(3, 2);
  Grid().EditText("7.15");
  Grid().KeyDown(kReturn);  // Enter leaves editing and normalises
  EXPECT_EQ(mode(), "rows0");
  EXPECT_EQ(Grid().Cells(3, 2), "07:15");
  Grid().Click(3, 5);  // a row without an entry: refused
  EXPECT_EQ(Grid().Row(), 2);
  EXPECT_EQ(mode(), "rows0");
}

TEST_F(MainFormTest, RepeatAndTimeAreNormalisedWhenTheCellIsLeft) {
  Start();
  Add({Path("a.mcr")});
  const std::pair<const char*, const char*> repeats[] = {
      {" 007 ", "7"}, {"+5", "5"}, {"-3", "-3"}, {"$1F", "31"}, {"abc", "1"}, {"4294967296", "1"}, {"   ", "   "}};
  for (const auto& [typed, shown] : repeats) EXPECT_EQ(Normalised(2, typed), shown) << typed;
  const std::pair<const char*, const char*> times[] = {
      {"9.5", "09:05"}, {"14.30.15", "14:30:15"}, {"7", "07:00"}, {"2 pm", "14:00"}, {"  ", "  "}};
  for (const auto& [typed, shown] : times) EXPECT_EQ(Normalised(3, typed), shown) << typed;
  EXPECT_TRUE(sim.Dialogs().empty());
}

TEST_F(MainFormTest, ATimeThatCannotBeReadIsSaidAndKeptForCorrecting) {
  TForm1& f = Start();
  Add({Macro("a.mcr", 0xA)});
  for (const char* typed : {"25:99", "noon"}) {
    SCOPED_TRACE(typed);
    const std::size_t before = sim.Dialogs().size();
    EXPECT_EQ(Normalised(3, typed), typed) << "kept as typed";
    ASSERT_EQ(sim.Dialogs().size(), before + 1);
    EXPECT_EQ(sim.Dialogs().back().text, std::string("\"") + typed +
                                             "\" is no time of day: give hours and minutes as in 14:30 (or with "
                                             "seconds, 14:30:15), or leave the Time empty to play at once.");
    EXPECT_EQ(Grid().Col(), 3) << "the cell stays for correcting";
  }
  // Play does not take the entry for one without a time.
  EXPECT_THROW(f.PlayButtonClick(), Exception);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(sim.Played().empty());
  Grid().EditText("");  // corrected: no time
  Grid().Click(1, 1);
  EXPECT_EQ(Grid().Col(), 0);
  // A time is cleared with Delete or Backspace on its cell, the editor closed.
  for (const std::uint16_t key : {vk::Delete, vk::Back}) {
    EXPECT_EQ(Normalised(3, "9:00"), "09:00");
    Grid().Click(3, 1);
    Grid().KeyDown(key);
    EXPECT_EQ(Grid().Cells(3, 1), "") << key;
    EXPECT_EQ(f.Playlist.FileCount, 1) << "the entry stays";
    Grid().Click(1, 1);
  }
  f.PlayButtonClick();
  sim.RunPlayback();
  EXPECT_EQ(PlayedTags(), std::vector<std::uint32_t>{0xA});
}

TEST_F(MainFormTest, PlaylistRunPlaysRepeatsAndPassesWithTheWindowHidden) {
  TForm1& f = Start();
  Add({Macro("a.mcr", 0xA), Macro("b.mcr", 0xB), Macro("c.mcr", 0xC)});
  Grid().SetCells(2, 1, "2");
  Grid().SetCells(2, 2, "0");
  Grid().SetCells(3, 2, "12:00");  // an entry that does not play waits for nothing
  f.SpinEdit1.SetValue(3);
  f.PlayButtonClick();
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(Buttons(), "---");
  sim.RunPlayback();

  const std::vector<std::uint32_t> pass = {0xA, 0xA, 0xC};
  std::vector<std::uint32_t> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(PlayedTags(), expected);
  EXPECT_EQ(f.SpinEdit1.Value(), 1);
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(sim.visibility, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(Grid().Row(), 3) << "the current row follows the entry played";
  EXPECT_TRUE(sim.ErrorBox().empty());
}

// The view's timer, fired by hand.
struct ManualTimer : IRunTimer {
  void Start(std::uint32_t ms, std::function<void()> due) override {
    started.push_back(ms);
    pending = std::move(due);
  }
  void Stop() override { pending = nullptr; }
  void Fire() {
    auto due = std::move(pending);
    pending = nullptr;
    if (due) due();
  }
  std::vector<std::uint32_t> started;
  std::function<void()> pending;
};

// Local milliseconds of a time on day `day` since 1970.
constexpr std::int64_t At(std::int64_t day, int h, int m, int sec, int ms = 0) {
  return ((day * 24 + h) * 60 + m) * 60000 + sec * 1000 + ms;
}

TEST_F(MainFormTest, ARowWithATimeWaitsForItAndTheTrayLineTellsTheRun) {
  TForm1& f = Start();
  ManualTimer timer;
  f.RunTimer = &timer;
  std::int64_t now = At(20000, 14, 29, 30);
  f.Run.LocalClock = [&] { return now; };
  Add({Macro("a.mcr", 0xA), Macro("b.mcr", 0xB)});
  Grid().SetCells(2, 1, "2");
  Grid().SetCells(3, 2, "14:30");
  f.SpinEdit1.SetValue(2);
  f.PlayButtonClick();
  EXPECT_EQ(f.RunStatusText(), "Playing entry 1 of 2 (a.mcr), repeat 1 of 2, loop 1 of 2");
  sim.RunPlayback();
  EXPECT_EQ(PlayedTags(), (std::vector<std::uint32_t>{0xA, 0xA})) << "b waits for its time";
  EXPECT_TRUE(f.Waiting());
  EXPECT_EQ(timer.started, std::vector<std::uint32_t>{TRun::kWaitSliceMs}) << "the clock is read again each slice";
  EXPECT_EQ(f.RunStatusText(), "Waiting until 14:30 to play entry 2 of 2 (b.mcr), loop 1 of 2");
  EXPECT_FALSE(f.Visible());
  // A timer that comes early, or a clock set back, plays nothing before the time.
  now = At(20000, 14, 29, 59, 990);
  timer.Fire();
  EXPECT_EQ(timer.started.back(), 10u);
  now = At(20000, 14, 29, 59, 999);
  timer.Fire();
  EXPECT_TRUE(f.Waiting());
  EXPECT_EQ(sim.RunPlayback(), 0);
  now = At(20000, 14, 30, 0);
  timer.Fire();
  sim.RunPlayback();
  // The second pass comes after 14:30 today: it waits until tomorrow.
  EXPECT_EQ(PlayedTags(), (std::vector<std::uint32_t>{0xA, 0xA, 0xB, 0xA, 0xA}));
  EXPECT_TRUE(f.Waiting());
  // A machine suspended overnight, or a clock set forward: the first slice
  // after it finds the time passed.
  now = At(20001, 14, 31, 0);
  timer.Fire();
  sim.RunPlayback();
  EXPECT_EQ(PlayedTags().size(), 6u);
  EXPECT_FALSE(f.Running());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Buttons(), "R-P");

  f.SpinEdit1.SetValue(1);
  f.PlayButtonClick();
  sim.RunPlayback();
  EXPECT_TRUE(f.Waiting());
  f.StopRunClick();  // a stop ends the wait
  EXPECT_FALSE(f.Running());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Buttons(), "R-P");
  timer.Fire();
  EXPECT_EQ(PlayedTags().size(), 8u) << "a stopped wait plays nothing";
}

TEST_F(MainFormTest, PauseResumeAndStopReachThePlayback) {
  TForm1& f = Start();
  WriteEvents(Path("long.mcr"), EventsAt({0, 100, 200}));
  Add({Path("long.mcr")});
  f.PauseResumeClick();  // no run: nothing
  f.PlayButtonClick();
  sim.RunPlayback(1);
  f.PauseResumeClick();
  EXPECT_TRUE(f.Paused());
  EXPECT_EQ(f.RunStatusText(), "Paused at entry 1 of 1 (long.mcr), repeat 1 of 1, loop 1 of 1");
  EXPECT_EQ(sim.RunPlayback(), 0);
  f.PauseResumeClick();
  EXPECT_FALSE(f.Paused());
  sim.RunPlayback(1);
  f.StopRunClick();
  EXPECT_FALSE(f.Running());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(sim.Played().size(), 2u);
  EXPECT_EQ(f.RunStatusText(), "");
}

TEST_F(MainFormTest, RepeatCellsAreReadAsTypedAtEachPass) {
  TForm1& f = Start();
  Add({Macro("a.mcr", 0xA), Macro("b.mcr", 0xB), Macro("c.mcr", 0xC), Macro("d.mcr", 0xD)});
  Grid().SetCells(2, 1, " 2");  // a blank before counts
  Grid().SetCells(2, 2, "2 ");  // a blank after does not
  Grid().SetCells(2, 3, "-1");
  Grid().SetCells(2, 4, "x");
  f.PlayButtonClick();
  sim.RunPlayback();
  EXPECT_EQ(PlayedTags(), (std::vector<std::uint32_t>{0xA, 0xA}));
}

TEST_F(MainFormTest, ARunThatPlaysNothingShowsTheWindowAgainAtOnce) {
  TForm1& f = Start();
  Add({Path("a.mcr")});
  Grid().KeyDown(kDelete);  // Play stays enabled without entries
  f.SpinEdit1.SetValue(4);
  f.PlayButtonClick();
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(f.SpinEdit1.Value(), 1);
  EXPECT_EQ(sim.visibility, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(MainFormTest, EveryOtherEndOfARunBringsTheWindowBack) {
  TForm1& f = Start();
  // A missing first file: the error leaves the click handler.
  Add({Path("missing.mcr")});
  try {
    f.PlayButtonClick();
    FAIL() << "no error";
  } catch (const ENoSuchMacro& e) {
    EXPECT_EQ(std::string(e.what()), "File not found: " + Path("missing.mcr"));
  }
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Buttons(), "R-P");

  // A missing later file: raised inside the playback's end, shown in the error box.
  f.ClearButtonClick();
  Add({Macro("a.mcr", 0xA), Path("gone.txt")});
  f.SpinEdit1.SetValue(2);
  f.PlayButtonClick();
  sim.RunPlayback();
  ASSERT_EQ(sim.ErrorBox().size(), 1u);
  EXPECT_EQ(sim.ErrorBox()[0], "File not found: " + Path("gone.mcr"));
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(f.SpinEdit1.Value(), 2) << "the counter keeps the value of the stopped pass";

  // A cancelled playback.
  f.ClearButtonClick();
  WriteEvents(Path("long.mcr"), EventsAt({0, 10, 20}));
  Add({Path("long.mcr")});
  f.SpinEdit1.SetValue(3);
  f.PlayButtonClick();
  sim.afterEvent = [this](std::size_t) { sim.CtrlBreak(false); };
  sim.RunPlayback();
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(f.SpinEdit1.Value(), 3);
}

TEST_F(MainFormTest, PlayDuringARecordingPlaysNothingAndShowsTheWindow) {
  TForm1& f = Start();
  Add({Macro("a.mcr", 0xA)});
  f.RecordButtonClick();
  f.PlayButtonClick();  // a view that let Play through
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(sim.RunPlayback(), 0);
  EXPECT_TRUE(sim.IsInstalled(sim::Hook::Record)) << "the recording goes on";
}

TEST_F(MainFormTest, NewStartsAListWithOneEntryForTheTypedName) {
  TForm1& f = Start();
  sim.inputAnswers.push_back(std::nullopt);  // cancelled
  f.New1Click();
  EXPECT_EQ(Buttons(), "---");
  EXPECT_EQ(sim.inputCaptions, std::vector<std::string>{"New macro"});

  sim.inputAnswers.push_back("demo");
  f.New1Click();
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(Column(1)[0], cwd + "/demo.mcr");
  EXPECT_EQ(Column(0)[0], "1");
  EXPECT_EQ(Column(2)[0], "1");
  EXPECT_EQ(f.Gestrel()->MacroName(), cwd + "/demo.mcr");
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(Grid().RowCount(), 8);
  EXPECT_EQ(f.Playlist.FileCount, 1);
  EXPECT_EQ(f.Playlist.NextRow, 2);
  EXPECT_TRUE(sim.yesNoTexts.empty());

  // The cell holds the file Record writes: the extension is not doubled, and
  // a name with a folder of its own stays in that folder.
  const struct {
    std::string typed, cell;
  } names[] = {
      {"demo.mcr", cwd + "/demo.mcr"},
      {"demo.txt", cwd + "/demo.mcr"},
      {"", cwd + "/.mcr"},
      {Path("abs/rec"), Path("abs/rec.mcr")},
      {"sub/rec.mcr", "sub/rec.mcr"},
  };
  for (const auto& n : names) {
    sim.inputAnswers.push_back(n.typed);
    f.New1Click();
    EXPECT_EQ(Column(1)[0], n.cell) << n.typed;
    EXPECT_EQ(MacroFileName(Column(1)[0]), n.cell) << "Record writes this very file";
  }
}

TEST_F(MainFormTest, NewWithAWindowsPathKeepsItsDrive) {
  sim.pathStyle = PathStyle::Windows;
  sim.InstallAsPlatform();
  sim.currentDirectory = R"(C:\cur)";
  TForm1& f = Start();
  for (const char* typed : {R"(C:bs
ec.mcr)", R"(D:rec)"}) {
    sim.inputAnswers.push_back(typed);
    f.New1Click();
    EXPECT_EQ(Column(1)[0], MacroFileName(typed, PathStyle::Windows));
  }
  sim.inputAnswers.push_back("rec");
  f.New1Click();
  EXPECT_EQ(Column(1)[0], R"(C:\cur\rec.mcr)");
}

TEST_F(MainFormTest, NewNamesWithoutAFolderGoToTheDocumentsWhereOpenAndAddStartToo) {
  // Started from the Start menu: the current folder is the program's.
  sim.pathStyle = PathStyle::Windows;
  sim.InstallAsPlatform();
  sim.currentDirectory = R"(C:\Users\Ann\AppData\Local\Programs\Kestrow)";
  sim.documentsFolder = R"(C:\Users\Ann\Documents)";
  TForm1& f = Start();
  const struct {
    std::string typed, cell;
  } names[] = {
      {"demo", R"(C:\Users\Ann\Documents\demo.mcr)"},
      {"d\xC3\xA9mo \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC", "C:\\Users\\Ann\\Documents\\d\xC3\xA9mo \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC.mcr"},
      {R"(D:\Macros\rec)", R"(D:\Macros\rec.mcr)"},  // a folder of its own
  };
  for (const auto& n : names) {
    sim.inputAnswers.push_back(n.typed);
    f.New1Click();
    EXPECT_EQ(Column(1)[0], n.cell) << n.typed;
    EXPECT_EQ(f.Gestrel()->MacroName(), n.cell);
  }

  sim.openAnswers.push_back(std::nullopt);
  f.Open1Click();
  sim.openAnswers.push_back(std::nullopt);
  f.AddButtonClick();
  ASSERT_EQ(sim.openDialogs.size(), 2u);
  EXPECT_EQ(sim.openDialogs[0].initialDir, R"(C:\Users\Ann\Documents)") << "Open";
  EXPECT_EQ(sim.openDialogs[1].initialDir, R"(C:\Users\Ann\Documents)") << "Add";
}

TEST_F(MainFormTest, NewAsksAboutAnExistingMacroInTheDocuments) {
  std::filesystem::create_directories(Path("Documents"));
  sim.documentsFolder = Path("Documents");
  TForm1& f = Start();
  WriteEvents(Path("Documents/demo.mcr"), EventsAt({0}));
  WriteEvents(Path("other.mcr"), EventsAt({0}));  // in the current folder: not the one meant
  sim.inputAnswers.push_back("other");
  f.New1Click();
  EXPECT_TRUE(sim.yesNoTexts.empty());
  sim.inputAnswers.push_back("demo");
  sim.yesNoAnswers.push_back(TModalResult::No);
  f.New1Click();
  ASSERT_EQ(sim.yesNoTexts.size(), 1u);
  EXPECT_EQ(sim.yesNoTexts[0],
            "A macro with the name " + Path("Documents/demo.mcr") + "\ralready exists! Do you want to overwrite it ?");
  EXPECT_EQ(Column(1)[0], Path("Documents/other.mcr"));
}

TEST_F(MainFormTest, NewAsksBeforeNamingAnExistingMacro) {
  TForm1& f = Start();
  Add({Path("x.mcr")});
  WriteEvents(Path("demo.mcr"), EventsAt({0}));
  sim.inputAnswers.push_back("demo.txt");
  sim.yesNoAnswers.push_back(TModalResult::No);
  f.New1Click();
  ASSERT_EQ(sim.yesNoTexts.size(), 1u);
  EXPECT_EQ(sim.yesNoTexts[0], "A macro with the name " + Path("demo.mcr") + "\ralready exists! Do you want to overwrite it ?")
      << "the very file Record will write";
  EXPECT_EQ(Column(1)[0], Path("x.mcr")) << "No keeps the old playlist";

  sim.inputAnswers.push_back("demo");
  sim.yesNoAnswers.push_back(TModalResult::Yes);
  f.New1Click();
  EXPECT_EQ(Column(1)[0], std::filesystem::current_path().string() + "/demo.mcr");
  EXPECT_EQ(ReadEvents(Path("demo.mcr")).size(), 1u) << "the file is not touched";
}

TEST_F(MainFormTest, OpenRecordStopRecordsIntoTheOpenedFileWithThePointerParked) {
  sim.screenSize = {1025, 769};
  TForm1& f = Start();
  WriteEvents(Path("open.mcr"), EventsAt({0, 1, 2}));
  sim.openAnswers.push_back(std::vector<std::string>{Path("open.mcr")});
  f.Open1Click();
  EXPECT_FALSE(sim.openDialogs.back().allowMultiSelect);
  EXPECT_EQ(Column(1)[0], Path("open.mcr"));
  EXPECT_EQ(Buttons(), "R-P");

  f.RecordButtonClick();
  EXPECT_EQ(Buttons(), "-S-");
  EXPECT_EQ(sim.cursorMoves, (std::vector<TPoint>{TPoint{512, 384}}));
  sim.Input(wm::KeyDown, 0x41, 1);
  f.StopButtonClick();
  EXPECT_EQ(Buttons(), "--P") << "Record stays disabled after Stop";
  const auto events = ReadEvents(Path("open.mcr"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].message, wm::KeyDown);
}

TEST_F(MainFormTest, TheClickOnStopIsNotSavedButThePointerMovesAre) {
  const std::uint32_t M = wm::MouseMove, D = wm::LButtonDown, U = wm::LButtonUp, K = wm::KeyDown, R = wm::RButtonDown;
  const struct {
    const char* what;
    std::vector<std::uint32_t> recorded, saved;
  } cases[] = {
      {"a click on Stop", {D, U, K, M, D, M, U}, {D, U, K, M, M}},
      {"its release not yet recorded", {K, M, D}, {K, M}},
      {"Stop pressed with a key: the last click stays", {D, U, M, K, K}, {D, U, M, K, K}},
      {"a right-button click is no click on Stop", {K, M, R}, {K, M, R}},
      {"only moves", {M, M}, {M, M}},
  };
  TForm1& f = Start();
  Add({Path("rec.mcr")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.RecordButtonClick();
    for (std::uint32_t message : c.recorded) sim.Input(message, 1, 2);
    f.StopButtonClick();
    std::vector<std::uint32_t> saved;
    for (const TEventMsg& e : ReadEvents(Path("rec.mcr"))) saved.push_back(e.message);
    EXPECT_EQ(saved, c.saved);
    f.AddToPlaylist(Path("rec.mcr"));  // Record is enabled again
  }
  // Ends other than Stop keep every event.
  f.RecordButtonClick();
  sim.Input(wm::LButtonDown, 1, 2);
  sim.Input(wm::LButtonUp, 1, 2);
  sim.CtrlBreak(true);
  sim.PumpMessages();
  EXPECT_EQ(ReadEvents(Path("rec.mcr")).size(), 2u) << "the click stays";
  EXPECT_EQ(Buttons(), "--P") << "as after Stop: nothing left to stop";
}

TEST_F(MainFormTest, SpaceOrEnterThatPressedTheFocusedStopButtonIsNotSaved) {
  TForm1& f = Start();
  Add({Path("rec.mcr")});
  for (const std::uint32_t key : {0x3900u | vk::Space, 0x1C00u | vk::Return}) {
    f.RecordButtonClick();
    sim.Input(wm::KeyDown, 0x1E41, 1);
    sim.Input(wm::KeyUp, 0x1E41, 1);
    sim.Input(wm::KeyDown, key, 1);
    sim.Input(wm::KeyUp, key, 1);
    f.StopButtonClick();
    EXPECT_EQ(ReadEvents(Path("rec.mcr")).size(), 2u);
    f.AddToPlaylist(Path("rec.mcr"));
  }
}

TEST_F(MainFormTest, NewOpenAndAddDuringARecordingStopItFirstAndSaySo) {
  TForm1& f = Start();
  Add({Path("first.mcr")});
  WriteEvents(Path("other.mcr"), EventsAt({0}));
  const std::function<void()> commands[] = {
      [&] { sim.inputAnswers.push_back(Path("new")); f.New1Click(); },
      [&] { sim.openAnswers.push_back(std::vector<std::string>{Path("other.mcr")}); f.Open1Click(); },
      [&] { sim.openAnswers.push_back(std::vector<std::string>{Path("other.mcr")}); f.AddButtonClick(); },
  };
  for (const auto& command : commands) {
    f.ClearButtonClick();
    f.AddToPlaylist(Path("first.mcr"));
    f.RecordButtonClick();
    sim.Input(wm::KeyDown, 0x1E41, 1);
    const std::size_t shown = sim.Dialogs().size();
    command();
    EXPECT_NE(Session(f), Runs::Recording);
    EXPECT_EQ(ReadEvents(Path("first.mcr")).size(), 1u) << "saved where the list said";
    ASSERT_GT(sim.Dialogs().size(), shown);
    EXPECT_EQ(sim.Dialogs()[shown].text, "The recording was stopped and saved to " + Path("first.mcr") + " before " +
                                             (&command == &commands[0] ? "New" : &command == &commands[1] ? "Open" : "Add") + ".");
    EXPECT_FALSE(f.StopButton.Enabled);
    std::filesystem::remove(Path("first.mcr"));
  }
}

TEST_F(MainFormTest, RecordWithoutAnyNameRecordsNothing) {
  TForm1& f = Start();
  f.RecordButtonClick();
  EXPECT_EQ(Buttons(), "-S-");
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

// The input system refuses a recording, saying why as a backend does while
// its journal is being installed (`cause`; none: it says nothing).
struct RefusingHooks : IJournalHooks {
  explicit RefusingHooks(sim::SimSystem& s) : sim(s) {}
  HookHandle InstallJournal(JournalKind kind, IJournalProcs& procs) override {
    if (kind != JournalKind::Record) return sim.InstallJournal(kind, procs);
    if (!cause.empty() && form != nullptr) taken = form->InputSystemError(cause);
    return 0;
  }
  HookHandle InstallWatcher(IJournalProcs& procs) override { return sim.InstallWatcher(procs); }
  bool Remove(HookHandle hook) override { return sim.Remove(hook); }
  std::uint32_t GetTickCount() override { return sim.GetTickCount(); }
  std::int16_t CancelKeyState() override { return sim.CancelKeyState(); }
  void MessageBeep(unsigned type) override { sim.MessageBeep(type); }
  sim::SimSystem& sim;
  TForm1* form = nullptr;
  std::string cause;
  bool taken = false;
};

TEST_F(MainFormTest, ARecordThatCannotStartSaysWhyOnceAndLeavesTheButtonsAsBefore) {
  const std::string doctor = "\rkestrow --doctor tells what is missing here, and how to mend it.";
  const std::string fix =
      "Kestrow may not read /dev/input/event0 (nor the other input devices), which it needs to record your keyboard "
      "and mouse. Fix: sudo usermod -aG input ann, then log out and in again.";
  const struct {
    const char* what;
    std::string cause;  // what the input system says; empty: nothing
    std::string message;
  } cases[] = {
      {"the input system's cause, and the doctor for its fix",
       "There are no input devices in /dev/input to record from.",
       "The recording cannot start. There are no input devices in /dev/input to record from." + doctor},
      {"a cause that names its fix", fix, "The recording cannot start. " + fix},
      {"a refused hook, nothing said", "", "The input hook could not be installed: recording cannot start." + doctor},
  };
  RefusingHooks refusing(sim);
  TJournalPort refusingPort(refusing);
  platform::Services services = platform::Current();
  services.input = &refusingPort;
  platform::Install(services);
  TForm1& f = Start();
  refusing.form = &f;
  Add({Path("m.mcr")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    refusing.cause = c.cause;
    refusing.taken = false;
    sim.ClearErrorBox();
    f.Perform([&] { f.RecordButtonClick(); });
    EXPECT_EQ(sim.ErrorBox(), std::vector<std::string>{c.message}) << "one message";
    EXPECT_EQ(refusing.taken, !c.cause.empty());
    EXPECT_EQ(Buttons(), "R-P") << "as before Record";
    EXPECT_EQ(f.Run.State(), TRunState::Idle);
    f.Perform([&] { f.HotkeyPressed(THotkeyAction::RecordStop); });  // the hotkey fails alike
    EXPECT_EQ(sim.ErrorBox().size(), 2u);
    EXPECT_EQ(Buttons(), "R-P");
  }
  EXPECT_FALSE(std::filesystem::exists(Path("m.mcr"))) << "no file for a recording that never was";
  EXPECT_FALSE(f.InputSystemError("later")) << "outside a start the view shows what the input system says";

  services.input = &sim.port;
  platform::Install(services);
  f.Perform([&] { f.RecordButtonClick(); });
  EXPECT_EQ(Buttons(), "-S-") << "a start that works, afterwards";
  sim.Input(wm::KeyDown, 0x41, 1);
  f.StopButtonClick();
  EXPECT_EQ(ReadEvents(Path("m.mcr")).size(), 1u);
}

// A Stop whose file cannot be written (no folder, a name longer than a
// folder takes) asks where to save the recording; cancelled, it goes to a
// recovery file. Either way the window does not stay recording.
TEST_F(MainFormTest, AStopThatCannotWriteTheFileSavesTheRecordingElsewhere) {
  const struct {
    const char* what;
    std::string file;
    const char* cause;
    std::optional<std::string> chosen;  // in the save dialog; none: cancelled
  } cases[] = {
      {"no folder, saved where chosen", Path("later/m.mcr"), "No such file or directory", Path("chosen.mcr")},
      {"no folder, cancelled", Path("later/m.mcr"), "No such file or directory", std::nullopt},
      {"a name too long", Path(std::string(300, 'n') + ".mcr"), "File name too long", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.userSettingsFolder = (dir / "settings" / c.what).string();
    TForm1& f = Start();
    Add({c.file});
    const std::size_t dialogs = sim.Dialogs().size();
    f.RecordButtonClick();
    sim.Input(wm::KeyDown, 0x41, 1);
    sim.saveAnswers = {c.chosen};
    f.StopButtonClick();
    EXPECT_EQ(Buttons(), "--P");
    EXPECT_EQ(Session(f), Runs::None);
    ASSERT_GT(sim.Dialogs().size(), dialogs);
    const std::string warned = sim.Dialogs()[dialogs].text;
    EXPECT_NE(warned.find(c.cause), std::string::npos) << warned;
    EXPECT_NE(warned.find("choose where to save it"), std::string::npos) << warned;
    if (c.chosen) {
      EXPECT_EQ(ReadEvents(*c.chosen).size(), 1u);
    } else {
      const std::string said = sim.Dialogs().back().text;
      const auto at = said.find(sim.userSettingsFolder);
      ASSERT_NE(at, std::string::npos) << said;
      const std::string recovery = said.substr(at, said.size() - at - 1);  // without the closing "."
      EXPECT_EQ(ReadEvents(recovery).size(), 1u) << recovery;
      EXPECT_LE(std::filesystem::path(recovery).filename().string().size(), kLongestFileName);
      EXPECT_EQ(std::filesystem::status(recovery).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << "a recording is its owner's alone";
    }
    EXPECT_TRUE(sim.ErrorBox().empty());
    form.reset();
  }
}

// Record on a row whose macro exists, then Ctrl+Break at once: the macro
// is kept, and the window says so.
TEST_F(MainFormTest, AnEmptyRecordingKeepsTheMacroAndSaysSo) {
  TForm1& f = Start();
  const std::string macro = Macro("kept.mcr", 7);
  Add({macro});
  f.RecordButtonClick();
  sim.CtrlBreak(true);
  sim.PumpMessages();
  EXPECT_EQ(Session(f), Runs::None);
  EXPECT_EQ(Buttons(), "--P");
  ASSERT_EQ(ReadEvents(macro).size(), 1u);
  EXPECT_EQ(ReadEvents(macro)[0].paramL, 7u);
  ASSERT_FALSE(sim.Dialogs().empty());
  EXPECT_EQ(sim.Dialogs().back().text, "Nothing was recorded: \"" + macro + "\" is kept as it was.");
  EXPECT_EQ(sim.Dialogs().back().type, TMsgDlgType::Warning);
  EXPECT_TRUE(sim.ErrorBox().empty());
}

TEST_F(MainFormTest, ClosingDuringARecordingSavesIt) {
  TForm1& f = Start();
  Add({Path("m.mcr")});
  f.RecordButtonClick();
  sim.Input(wm::KeyDown, 0x41, 1);
  f.Exit1Click();
  EXPECT_EQ(sim.closeRequests, 1);
  form.reset();  // the view destroys the window when it closes
  EXPECT_EQ(ReadEvents(Path("m.mcr")).size(), 1u);
  EXPECT_EQ(sim.InstalledCount(), 0u);
}

TEST_F(MainFormTest, ClosingTheWindowDuringARecordingLeavesOutTheCloseBoxClick) {
  TForm1& f = Start();
  Add({Path("m.mcr")});
  f.RecordButtonClick();
  sim.Input(wm::KeyDown, 0x41, 1);
  sim.Input(wm::KeyUp, 0x41, 1);
  sim.Input(wm::MouseMove, 834, 262);  // to the close box, which is clicked
  sim.Input(wm::LButtonDown, 834, 262);
  sim.Input(wm::LButtonUp, 834, 262);
  bool canClose = false;
  f.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  std::vector<std::uint32_t> saved;
  for (const TEventMsg& e : ReadEvents(Path("m.mcr"))) saved.push_back(e.message);
  EXPECT_EQ(saved, (std::vector<std::uint32_t>{wm::KeyDown, wm::KeyUp, wm::MouseMove})) << "the way there stays";
}

// A recording whose file cannot be written is never lost: closing the
// window asks where to save it instead, and the end of the session writes it
// to a recovery file that standard error names.
class LostRecordingTest : public MainFormTest {
 protected:
  // Records three events into a folder that does not exist; the end of the
  // recording (as Ctrl+Break ends it, inside the engine) cannot write it,
  // and the recording is kept.
  TForm1& RecordIntoAMissingFolder() {
    TForm1& f = Start();
    Add({Path("nodir/y.mcr")});
    f.RecordButtonClick();
    for (std::uint32_t key : {0x41u, 0x42u, 0x43u}) sim.Input(wm::KeyDown, key, 1);
    EXPECT_THROW(f.Run.Stop(TRecordingStop::Plain), EInOutError);
    return f;
  }
  std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".mcr") files.push_back(entry.path());
    return files;
  }
};

TEST_F(LostRecordingTest, ClosingOffersASaveDialogAndStaysOpenWhenItIsCancelled) {
  TForm1& f = RecordIntoAMissingFolder();
  bool canClose = true;
  f.FormCloseQuery(canClose);  // cancelled: nothing chosen
  EXPECT_FALSE(canClose) << "the window stays while the recording is not saved";
  ASSERT_EQ(sim.saveShown.size(), 1u);
  EXPECT_EQ(sim.saveShown[0].second, Path("nodir/y.mcr"));
  ASSERT_FALSE(sim.Dialogs().empty());
  EXPECT_NE(sim.Dialogs().back().text.find("choose where to save it"), std::string::npos) << sim.Dialogs().back().text;
  EXPECT_EQ(sim.Dialogs().back().text.find("press Stop again"), std::string::npos) << "there is no Stop button then";
  EXPECT_EQ(Session(f), Runs::Recording);
  EXPECT_EQ(Buttons(), "-S-");

  // A place that cannot be written either is said, and asked again.
  sim.saveAnswers = {Path("nodir2/z.mcr"), Path("saved.txt")};
  f.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(sim.saveShown.size(), 3u);
  EXPECT_EQ(ReadEvents(Path("saved.mcr")).size(), 3u);
  EXPECT_EQ(Session(f), Runs::None);
  EXPECT_EQ(Buttons(), "--P");
  form.reset();
  EXPECT_TRUE(sim.ErrorBox().empty()) << "no error box at the end";
}

TEST_F(LostRecordingTest, TheSessionEndingWhileTheCloseAsksSavesItAndAsksNoMore) {
  sim.userSettingsFolder = (dir / "settings").string();
  TForm1& f = RecordIntoAMissingFolder();
  sim.onDialog = [&](const testing::SimDesk::Dialog&) { f.SessionEnding(); };  // SIGTERM at the warning
  ::testing::internal::CaptureStderr();
  bool canClose = false;
  f.FormCloseQuery(canClose);
  const std::string said = ::testing::internal::GetCapturedStderr();
  sim.onDialog = nullptr;
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(sim.saveShown.empty()) << "no save dialog once the recording is saved";
  EXPECT_EQ(FilesIn(dir / "settings").size(), 1u) << said;
}

TEST_F(LostRecordingTest, ClosingDuringARecordingThatCanBeWrittenAsksNothing) {
  TForm1& f = Start();
  Add({Path("m.mcr")});
  f.RecordButtonClick();
  sim.Input(wm::KeyDown, 0x41, 1);
  bool canClose = false;
  f.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_TRUE(sim.saveShown.empty());
  EXPECT_EQ(ReadEvents(Path("m.mcr")).size(), 1u);
}

TEST_F(LostRecordingTest, TheSessionsEndWritesARecoveryFileAndNamesIt) {
  const struct {
    const char* name;
    bool settingsFolderWritable;
    std::function<void(TForm1&)> end;
  } cases[] = {
      {"signal", true, [](TForm1& f) { f.SessionEnding(); }},
      {"signal, no settings folder", false, [](TForm1& f) { f.SessionEnding(); }},
      {"window destroyed", true, [this](TForm1&) { form.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path settings = dir / "settings" / c.name;
    std::filesystem::create_directories(settings.parent_path());
    if (!c.settingsFolderWritable) std::ofstream(settings.string()) << "a file where the folder would be";
    sim.userSettingsFolder = settings.string();
    for (const auto& old : FilesIn(dir)) std::filesystem::remove(old);
    const std::size_t errors = sim.ErrorBox().size(), dialogs = sim.Dialogs().size();

    TForm1& f = RecordIntoAMissingFolder();
    ::testing::internal::CaptureStderr();
    c.end(f);
    const std::string said = ::testing::internal::GetCapturedStderr();

    const auto recovered = FilesIn(c.settingsFolderWritable ? settings : dir);
    ASSERT_EQ(recovered.size(), 1u) << said;
    EXPECT_EQ(ReadEvents(recovered[0].string()).size(), 3u);
    EXPECT_EQ(recovered[0].filename().string().rfind("y-recovered-", 0), 0u) << recovered[0];
    EXPECT_NE(said.find(recovered[0].string()), std::string::npos) << said;
    EXPECT_NE(said.find(Path("nodir/y.mcr")), std::string::npos) << "why: " << said;
    EXPECT_EQ(sim.ErrorBox().size(), errors) << "no error box at the end";
    EXPECT_EQ(sim.Dialogs().size(), dialogs) << "nothing asked at the end";
    if (form != nullptr) {  // the window may be gone, and its sessions with it
      EXPECT_EQ(Session(*form), Runs::None);
    }
    EXPECT_EQ(sim.InstalledCount(), 0u);
    form.reset();
  }
}

TEST_F(LostRecordingTest, ARecoveryFileNeverReplacesAnother) {
  Start();
  const std::string first = RecoveryFileName(dir.string(), "/any/where/login.mcr");
  EXPECT_EQ(std::filesystem::path(first).parent_path(), dir);
  EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("login-recovered-", 0), 0u) << first;
  WriteEvents(first, {});
  const std::string second = RecoveryFileName(dir.string(), "/any/where/login.mcr");
  EXPECT_NE(second, first);
  EXPECT_FALSE(std::filesystem::exists(second));
}

// ---- Global hotkeys

constexpr THotkey kRecordChord{true, true, true, false, 'R'};
constexpr THotkey kPlayChord{true, true, true, false, 'P'};
constexpr THotkey kPauseChord{true, true, true, false, vk::Space};

TEST_F(MainFormTest, TheHotkeysRecordAndStopWithNothingOfTheChordSaved) {
  TForm1& f = Start();
  Add({Path("rec.mcr")});
  EXPECT_EQ(sim.hotkeys.chords, DefaultHotkeys()) << "the defaults are taken at start";
  EXPECT_TRUE(sim.Dialogs().empty());

  ASSERT_TRUE(sim.hotkeys.Press(kRecordChord));
  EXPECT_EQ(Session(f), Runs::Recording);
  EXPECT_EQ(Buttons(), "-S-");
  // The chord that started it is let go; then the person's own keys.
  const std::uint32_t K = wm::KeyDown, U = wm::KeyUp, M = wm::MouseMove;
  for (const auto& [message, key] : std::vector<std::pair<std::uint32_t, std::uint8_t>>{
           {U, 'R'}, {M, 0}, {U, vk::RShift}, {U, vk::LMenu}, {U, vk::LControl},  // the start chord
           {K, 'A'}, {U, 'A'},                                                      // the person's own
           {K, vk::LControl}, {K, vk::LMenu}, {M, 0}, {K, vk::LShift}, {K, 'R'}})  // the stop chord
    sim.Input(message, key, 1);
  ASSERT_TRUE(sim.hotkeys.Press(kRecordChord));
  EXPECT_EQ(Session(f), Runs::None);
  EXPECT_EQ(Buttons(), "--P");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> saved;
  for (const TEventMsg& e : ReadEvents(Path("rec.mcr"))) saved.push_back({e.message, e.paramL & 0xFF});
  EXPECT_EQ(saved, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{M, 0}, {K, 'A'}, {U, 'A'}, {M, 0}}));
}

TEST_F(MainFormTest, TheHotkeysPlayStopAndPauseARunAndDoOnlyWhatTheButtonsCould) {
  TForm1& f = Start();
  sim.hotkeys.Press(kPlayChord);
  sim.hotkeys.Press(kRecordChord);
  EXPECT_FALSE(f.Running()) << "Play and Record are disabled without a list";
  EXPECT_EQ(Session(f), Runs::None);

  WriteEvents(Path("long.mcr"), EventsAt({0, 100, 200, 300}));
  Add({Path("long.mcr")});
  sim.hotkeys.Press(kPlayChord);
  EXPECT_TRUE(f.Running());
  EXPECT_FALSE(f.Visible());
  sim.hotkeys.Press(kRecordChord);
  EXPECT_NE(Session(f), Runs::Recording) << "no recording during a run";
  sim.RunPlayback(1);
  sim.hotkeys.Press(kPauseChord);
  EXPECT_TRUE(f.Paused());
  EXPECT_EQ(sim.RunPlayback(), 0);
  sim.hotkeys.Press(kPauseChord);
  EXPECT_FALSE(f.Paused());
  sim.RunPlayback(1);
  sim.hotkeys.Press(kPlayChord);
  EXPECT_FALSE(f.Running());
  EXPECT_TRUE(f.Visible());
  EXPECT_EQ(sim.Played().size(), 2u);
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_TRUE(sim.ErrorBox().empty());
}

TEST_F(MainFormTest, AHotkeyAnotherProgramHoldsIsNamedOnceAndTheRestWork) {
  WriteIni("[Stat]\nStart=5\n[Hotkeys]\nRecord=Ctrl+F9\nPlay=Off\nPause=Ctrl+Alt+Shift+Space\n");
  sim.hotkeys.takenElsewhere = {kPauseChord};
  TForm1& f = Start();
  ASSERT_EQ(sim.Dialogs().size(), 1u);
  EXPECT_EQ(sim.Dialogs()[0].type, TMsgDlgType::Warning);
  EXPECT_NE(sim.Dialogs()[0].text.find("Ctrl+Alt+Shift+Space (Pause/Resume)"), std::string::npos) << sim.Dialogs()[0].text;
  EXPECT_EQ(f.Hotkeys[0], (THotkey{true, false, false, false, vk::F1 + 8}));
  EXPECT_TRUE(f.Hotkeys[1].Off());
  Add({Path("rec.mcr")});
  EXPECT_FALSE(sim.hotkeys.Press(kRecordChord)) << "the default is replaced";
  EXPECT_TRUE(sim.hotkeys.Press(f.Hotkeys[0]));
  EXPECT_EQ(Session(f), Runs::Recording);
}

// Another start of the program in this session hands its files to the
// window: they join the playlist as the command line's do, and the window
// comes forward; during a run they wait, and the run goes on untouched.
TEST_F(MainFormTest, AnotherStartsFilesJoinThePlaylistAndTheWindowComesForward) {
  TForm1& f = Start();
  Macro("one.mcr", 1);
  f.MessageFromAnotherStart(OpenMessage({"one.mcr", "two.mcr"}, dir.string(), PathStyle::Posix));
  EXPECT_EQ(Column(1)[0], Path("one.mcr"));
  EXPECT_EQ(Column(1)[1], Path("two.mcr")) << "a file that does not exist yet keeps its name";
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(sim.broughtForward, 1);
  EXPECT_TRUE(sim.Dialogs().empty());

  f.MessageFromAnotherStart(OpenMessage({}, dir.string(), PathStyle::Posix));
  EXPECT_EQ(f.Playlist.FileCount, 2) << "a start without files";
  EXPECT_EQ(sim.broughtForward, 2) << "... brings the window forward";
  f.MessageFromAnotherStart("kestrow-play\0/x.mcr\0"s);
  f.MessageFromAnotherStart("");
  EXPECT_EQ(f.Playlist.FileCount, 2) << "what is no message of ours changes nothing";
  EXPECT_EQ(sim.broughtForward, 2);
  EXPECT_EQ(Session(f), Runs::None) << "nothing starts a run";
}

TEST_F(MainFormTest, AnotherStartDuringARunOrARecordingLeavesItAloneAndItsFilesComeAfter) {
  TForm1& f = Start();
  WriteEvents(Path("long.mcr"), EventsAt({0, 100, 200, 300}));
  Add({Path("long.mcr")});
  f.PlayButtonClick();
  sim.RunPlayback(1);
  const auto visibility = sim.visibility;
  f.MessageFromAnotherStart(OpenMessage({"late.mcr"}, dir.string(), PathStyle::Posix));
  EXPECT_EQ(f.Playlist.FileCount, 1) << "the run's entries stay as they are";
  EXPECT_EQ(sim.broughtForward, 0);
  EXPECT_EQ(sim.visibility, visibility) << "the window stays hidden";
  EXPECT_TRUE(sim.Dialogs().empty());
  EXPECT_EQ(sim.RunPlayback(), 3) << "every event of the run plays";
  EXPECT_FALSE(f.Running());
  EXPECT_EQ(Column(1)[1], Path("late.mcr")) << "the file joins once the run is over";
  EXPECT_EQ(sim.broughtForward, 1);

  Grid().Click(1, 1);
  f.RecordButtonClick();
  f.MessageFromAnotherStart(OpenMessage({"later.mcr"}, dir.string(), PathStyle::Posix));
  EXPECT_EQ(f.Playlist.FileCount, 2);
  EXPECT_EQ(sim.broughtForward, 1) << "no window comes in front of a recording";
  f.StopButtonClick();
  EXPECT_EQ(Column(1)[2], Path("later.mcr"));
  EXPECT_EQ(sim.broughtForward, 2);
}

TEST_F(MainFormTest, AnotherStartDuringTheFirstStartsDialogWaitsForTheWindowToOpen) {
  std::filesystem::remove(IniPath());  // a first start
  sim.associationPerson = [this](TfmFileAss& dialog) {
    form->MessageFromAnotherStart(OpenMessage({"early.mcr"}, dir.string(), PathStyle::Posix));
    EXPECT_EQ(sim.broughtForward, 0) << "the window waits until the dialog is closed";
    dialog.ClickOk();
  };
  sim.arguments = {Path("own.mcr")};
  TForm1& f = Start();
  EXPECT_EQ(sim.associationDialogsShown, 1);
  EXPECT_EQ(Column(1)[0], Path("own.mcr"));
  EXPECT_EQ(Column(1)[1], Path("early.mcr")) << "after the start's own files";
  EXPECT_EQ(f.Playlist.FileCount, 2);
  EXPECT_EQ(sim.broughtForward, 0);
}

TEST_F(MainFormTest, WhileARunFromTheCommandLineGoesOnBesideItTheWindowsHotkeysStartNothing) {
  TForm1& f = Start();
  WriteEvents(Path("long.mcr"), EventsAt({0, 100, 200, 300}));
  Add({Path("long.mcr")});
  sim.session.runBeside = true;
  sim.hotkeys.Press(kPlayChord);
  sim.hotkeys.Press(kRecordChord);
  sim.hotkeys.Press(kPauseChord);
  EXPECT_FALSE(f.Running());
  EXPECT_EQ(Session(f), Runs::None);
  EXPECT_TRUE(sim.Dialogs().empty());
  EXPECT_TRUE(sim.ErrorBox().empty());

  sim.session.runBeside = false;
  sim.hotkeys.Press(kPlayChord);
  EXPECT_TRUE(f.Running()) << "without it, Play/Stop plays";
  sim.session.runBeside = true;
  sim.hotkeys.Press(kPlayChord);
  EXPECT_FALSE(f.Running()) << "the window's own run stops at its hotkey as ever";
}

TEST_F(MainFormTest, TheWindowTellsTheOtherCopiesWhichChordsItHolds) {
  sim.hotkeys.takenElsewhere = {kPauseChord};
  Start();
  ASSERT_FALSE(sim.session.published.empty());
  THotkeys held = DefaultHotkeys();
  held[2] = {};
  EXPECT_EQ(HotkeysFromText(sim.session.published.back()), held) << sim.session.published.back();
  sim.hotkeyAnswers = {std::array<std::string, kHotkeyActionCount>{"Ctrl+F9", "Off", "Ctrl+F10"}};
  form->Hotkeys1Click();
  EXPECT_EQ(sim.session.published.back(), "Record=Ctrl+F9\nPlay=Off\nPause=Ctrl+F10\n");
}

TEST_F(MainFormTest, TheHotkeysDialogChecksKeepsAndTakesTheChords) {
  TForm1& f = Start();
  EXPECT_EQ(f.Hotkeys1.Caption, "&Hotkeys\xE2\x80\xA6");
  using Texts = std::array<std::string, kHotkeyActionCount>;
  sim.hotkeyAnswers = {Texts{"Ctrl+Q", "R", "Off"},           // a letter alone is no hotkey
                       Texts{"Ctrl+Q", "ctrl+q", "Off"},      // one chord twice
                       Texts{"Ctrl+Q", "Ctrl+Break", "Off"},  // the cancel
                       Texts{"Ctrl+Q", "Win+F9", "Off"}};
  f.Hotkeys1Click();
  EXPECT_EQ(sim.hotkeysShown.front(), (Texts{"Ctrl+Alt+Shift+R", "Ctrl+Alt+Shift+P", "Ctrl+Alt+Shift+Space"}));
  ASSERT_EQ(sim.Dialogs().size(), 3u);
  EXPECT_EQ(sim.Dialogs()[0].text.substr(0, 33), "\"R\" is no hotkey for Play/Stop: g");
  EXPECT_NE(sim.Dialogs()[1].text.find("Ctrl+Q is given to both Record/Stop and Play/Stop"), std::string::npos);
  EXPECT_EQ(sim.Dialogs()[2].text,
            "\"Ctrl+Break\" cancels a run or a recording wherever you are, so it cannot be the hotkey for Play/Stop as "
            "well. Ctrl+Break, Ctrl+Esc and Ctrl+Alt+Del all cancel: choose another chord, as in Ctrl+Alt+Shift+R or "
            "Win+F9, or Off.");
  EXPECT_EQ(sim.hotkeys.chords[1], (THotkey{false, false, false, true, vk::F1 + 8}));
  EXPECT_TRUE(sim.hotkeys.chords[2].Off());
  EXPECT_NE(Ini().find("[Hotkeys]\nRecord=Ctrl+Q\nPlay=Win+F9\nPause=Off\n"), std::string::npos) << Ini();

  sim.hotkeyAnswers = {std::nullopt};  // Cancel changes nothing
  f.Hotkeys1Click();
  EXPECT_EQ(sim.hotkeysShown.back(), (Texts{"Ctrl+Q", "Win+F9", "Off"}));
  form.reset();
  EXPECT_EQ(sim.hotkeys.chords, THotkeys{}) << "the window lets its chords go";
  EXPECT_EQ(Start().Hotkeys[0], (THotkey{true, false, false, false, 'Q'})) << "read back at the next start";
}

// Each button and menu has an access key of its own among those beside it,
// and File's commands their shortcuts.
TEST_F(MainFormTest, EveryButtonAndMenuItemHasItsOwnAccessKeyAndFilesCommandsShortcuts) {
  TForm1& f = Start();
  const std::vector<std::vector<std::string>> groups = {
      {layout::kFileMenu, layout::kViewMenu, layout::kRecordButton.caption, layout::kStopButton.caption,
       layout::kPlayButton.caption, layout::kAddButton.caption, layout::kClearButton.caption},
      {layout::kNewItem, layout::kOpenItem, f.EditAsText1.Caption, f.Tidy1.Caption, layout::kExitItem},
      {layout::kPlaylistItem, f.Speed1.Caption, layout::kStopOnInputItem, layout::kFollowWindowsItem,
       f.Hotkeys1.Caption},
  };
  for (const auto& group : groups) {
    std::set<char> keys;
    for (const std::string& caption : group) {
      const auto amp = caption.find('&');
      ASSERT_TRUE(amp != std::string::npos && amp + 1 < caption.size()) << caption << " has no access key";
      EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(caption[amp + 1])))).second)
          << caption << ": its access key is another's";
    }
  }
  const struct {
    const char* shortcut;
    THotkey chord;
  } shortcuts[] = {{layout::kNewShortcut, {true, false, false, false, 'N'}},
                   {layout::kOpenShortcut, {true, false, false, false, 'O'}},
                   {layout::kExitShortcut, {true, false, false, false, 'Q'}}};
  for (const auto& s : shortcuts) {
    THotkey chord;
    EXPECT_TRUE(TryReadHotkey(s.shortcut, chord) && chord == s.chord) << s.shortcut;
  }
}

TEST_F(MainFormTest, CommandLineFilesArriveUnderTheirLongNames) {
  sim.pathStyle = PathStyle::Windows;
  sim.InstallAsPlatform();
  sim.volume.Add(R"(C:\Program Files|PROGRA~1\My macros|MYMACR~1\Demo macro.mcr|DEMOMA~1.MCR)");
  sim.volume.Add(R"(C:\Work|WORK\Demo.mcr)");
  sim.volume.SetCurrentDirectory(R"(C:\Work)");
  sim.currentDirectory = R"(C:\Work)";
  sim.arguments = {R"(C:\PROGRA~1\MYMACR~1\DEMOMA~1.MCR)", "DEMO.MCR", R"(C:\PROGRA~1\NEW.MCR)", "newmacro.mcr"};
  TForm1& f = Start();
  EXPECT_EQ(Column(0)[0] + Column(0)[1] + Column(0)[2] + Column(0)[3], "1234");
  EXPECT_EQ(Column(1)[0], R"(C:\Program Files\My macros\Demo macro.mcr)");
  EXPECT_EQ(Column(1)[1], R"(C:\Work\Demo.mcr)");
  EXPECT_EQ(Column(1)[2], R"(C:\Program Files\NEW.MCR)") << "a file that does not exist yet keeps its name";
  EXPECT_EQ(Column(1)[3], R"(C:\Work\newmacro.mcr)");
  EXPECT_EQ(Grid().RowCount(), 12);
  EXPECT_EQ(Grid().ScrollBars, TScrollStyle::ssNone);
  EXPECT_EQ(Buttons(), "R-P");
  EXPECT_EQ(f.Gestrel()->MacroName(), "");
}

}  // namespace
}  // namespace kestrow
