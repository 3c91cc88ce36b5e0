// The window's own edits of a playlist entry's macro: as text in the
// person's editor, taken back when saved, and Tidy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/macro_text.h"
#include "test_support.h"
#include "ui/main_form.h"

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// The view's timer, fired by hand.
class ManualTimer : public IRunTimer {
 public:
  void Start(std::uint32_t ms, std::function<void()> due) override {
    interval = ms;
    due_ = std::move(due);
  }
  void Stop() override { due_ = nullptr; }
  bool Armed() const { return due_ != nullptr; }
  void Fire() {
    auto due = std::move(due_);
    due_ = nullptr;
    if (due) due();
  }
  std::uint32_t interval = 0;

 private:
  std::function<void()> due_;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class MacroTextEditTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previousDir = fs::current_path();
    fs::current_path(dir);
    fs::create_directories(dir / "bin");
    sim.programFile = (dir / "bin" / "kestrow").string();
    std::ofstream(dir / "bin" / "kestrow.ini", std::ios::binary) << "[Stat]\nStart=5\n";
    form = std::make_unique<TForm1>();
    form->Create();
    form->WatchTimer = &timer;
    form->TextEditor.Folder = Path("texts");
    fs::create_directories(dir / "texts");
    form->TextEditor.OpenInEditor = [this](const std::string& file) { opened.push_back(file); };
  }
  void TearDown() override {
    form.reset();
    fs::current_path(previousDir);
    EngineTest::TearDown();
  }

  // A macro file made from its text.
  std::string Macro(const std::string& name, const std::string& text) {
    const std::string file = Path(name);
    std::ofstream(file, std::ios::binary) << MacroBytes(CompileMacro(text));
    return file;
  }
  void Add(const std::vector<std::string>& files) {
    sim.openAnswers.push_back(files);
    form->AddButtonClick();
  }
  // Runs a handler as the view does: an error goes to the error box.
  void Do(void (TForm1::*handler)()) {
    form->Perform([&] { (form.get()->*handler)(); });
  }
  // The person saves the text in the editor, and the timer looks.
  void SaveText(const std::string& text) {
    WriteFile(opened.back(), text);
    timer.Fire();
  }
  std::vector<std::string> DialogTexts() const {
    std::vector<std::string> texts;
    for (const auto& d : sim.Dialogs()) texts.push_back(d.text);
    return texts;
  }

  ManualTimer timer;
  std::vector<std::string> opened;
  fs::path previousDir;
  std::unique_ptr<TForm1> form;
};

const char* const kTyped = "0 key down A\n+50 key up A\n+50 key down B\n+50 key up B\n";

TEST_F(MacroTextEditTest, TheSavedTextReplacesTheMacroAndTheVersionBeforeIsKept) {
  const std::string macro = Macro("typed.mcr", kTyped);
  const std::string original = ReadFile(macro);
  Add({macro});
  Do(&TForm1::EditAsText1Click);
  ASSERT_TRUE(sim.ErrorBox().empty()) << sim.ErrorBox().front();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).filename(), "typed.txt");
  const std::string text = ReadFile(opened[0]);
  EXPECT_EQ(text, DumpMacro(CompileMacro(kTyped)));
  EXPECT_TRUE(timer.Armed());
  EXPECT_EQ(timer.interval, TMacroTextEditor::kPollMs);

  // Looked at without a save: nothing happens, and it goes on looking.
  timer.Fire();
  EXPECT_EQ(ReadFile(macro), original);
  EXPECT_TRUE(sim.Dialogs().empty());
  EXPECT_TRUE(timer.Armed());

  // One key changed and saved: the macro is the text's, the row keeps its
  // file, and the file before is the backup.
  fs::permissions(macro, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveText(Replaced(text, "key up B", "key up C"));
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "key up B", "key up C"))));
  EXPECT_EQ(ReadFile(macro + ".bak"), original);
  EXPECT_EQ(form->StringGrid1.Cells(1, 1), macro);
  // The macro keeps its mode; the backup, a new file, is its owner's alone.
  EXPECT_EQ(fs::status(macro).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(macro + ".bak").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(sim.Dialogs().size(), 1u);
  EXPECT_EQ(sim.Dialogs()[0].type, TMsgDlgType::Information);
  EXPECT_EQ(sim.Dialogs()[0].text,
            "typed.mcr now holds the saved text: 4 events.\rThe version before the edit is kept as typed.mcr.bak.");

  // Saved again: the backup still holds the version before the editing.
  SaveText(Replaced(text, "B", "D"));
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "B", "D"))));
  EXPECT_EQ(ReadFile(macro + ".bak"), original);

  // Recorded anew meanwhile, and the text (still open) saved again: the
  // person is asked before the new take is replaced. No: the take stays,
  // and so does the backup of the version before the editing.
  const std::string recorded = ReadFile(Macro("typed.mcr", "0 key down Q\n+10 key up Q\n"));
  SaveText(Replaced(text, "B", "E"));
  ASSERT_EQ(sim.yesNoTexts.size(), 1u);
  EXPECT_EQ(sim.yesNoTexts[0].rfind("typed.mcr has changed since its text was opened", 0), 0u) << sim.yesNoTexts[0];
  EXPECT_EQ(ReadFile(macro), recorded);
  EXPECT_EQ(ReadFile(macro + ".bak"), original);
  // Saved once more, and Yes: the take goes to the backup, and so the
  // message says.
  sim.yesNoAnswers = {TModalResult::Yes};
  SaveText(Replaced(text, "B", "F"));
  EXPECT_EQ(sim.yesNoTexts.size(), 2u);
  EXPECT_EQ(ReadFile(macro + ".bak"), recorded);
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "B", "F"))));
  EXPECT_EQ(sim.Dialogs().back().text, "typed.mcr now holds the saved text: 4 events.\rWhat it held is kept as typed.mcr.bak.");
  // From then on the text stands on what it wrote: no more questions.
  SaveText(Replaced(text, "B", "E"));
  EXPECT_EQ(sim.yesNoTexts.size(), 2u);
  EXPECT_EQ(ReadFile(macro + ".bak"), recorded);

  // A save that describes the same macro (a comment more) writes nothing.
  const std::string before = ReadFile(macro);
  const std::size_t dialogs = sim.Dialogs().size();
  SaveText(Replaced(text, "B", "E") + "# the same keys\n");
  EXPECT_EQ(ReadFile(macro), before);
  EXPECT_EQ(sim.Dialogs().size(), dialogs);
}

TEST_F(MacroTextEditTest, ATextThatDoesNotCompileIsToldWithItsLineAndChangesNothing) {
  const std::string macro = Macro("typed.mcr", kTyped);
  const std::string original = ReadFile(macro);
  Add({macro});
  Do(&TForm1::EditAsText1Click);
  const std::string text = ReadFile(opened.at(0));
  const std::string wrong = Replaced(text, "key up A", "key up NoSuchKey");
  SaveText(wrong);
  EXPECT_EQ(ReadFile(macro), original);
  EXPECT_FALSE(fs::exists(macro + ".bak"));
  ASSERT_EQ(sim.Dialogs().size(), 1u);
  EXPECT_EQ(sim.Dialogs()[0].type, TMsgDlgType::Error);
  EXPECT_NE(sim.Dialogs()[0].text.find("typed.txt, line 3: "), std::string::npos) << sim.Dialogs()[0].text;
  EXPECT_NE(sim.Dialogs()[0].text.find("typed.mcr is unchanged"), std::string::npos) << sim.Dialogs()[0].text;

  // Told once, not at every look; mended, it is taken.
  timer.Fire();
  EXPECT_EQ(sim.Dialogs().size(), 1u);
  SaveText(Replaced(text, "key up A", "key up Z"));
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "key up A", "key up Z"))));
  EXPECT_EQ(ReadFile(macro + ".bak"), original);
}

TEST_F(MacroTextEditTest, ATextSavedDuringARunOrARecordingIsTakenAfterwards) {
  const std::string macro = Macro("typed.mcr", kTyped);
  const std::string original = ReadFile(macro);
  Add({macro});
  Do(&TForm1::EditAsText1Click);
  const std::string text = ReadFile(opened.at(0));

  form->PlayButtonClick();
  ASSERT_TRUE(form->Running());
  SaveText(Replaced(text, "key up B", "key up C"));
  EXPECT_EQ(ReadFile(macro), original) << "no message may take the keys the run plays";
  EXPECT_TRUE(sim.Dialogs().empty());
  EXPECT_TRUE(timer.Armed());
  sim.RunPlayback();
  ASSERT_FALSE(form->Running());
  timer.Fire();
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "key up B", "key up C"))));

  form->RecordButtonClick();
  sim.Input(wm::KeyDown, 'Q', 1);
  SaveText(Replaced(text, "key up B", "key up D"));
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "key up B", "key up C"))));
  form->StopButtonClick();
  const std::string recorded = ReadFile(macro);
  sim.yesNoAnswers = {TModalResult::Yes};
  timer.Fire();
  EXPECT_EQ(sim.yesNoTexts.size(), 1u) << "the recording is not replaced without a word";
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro(Replaced(kTyped, "key up B", "key up D"))))
      << "the text saved last is the macro, over the recording, as the person said";
  EXPECT_EQ(ReadFile(macro + ".bak"), recorded);
  EXPECT_TRUE(sim.ErrorBox().empty());
}

TEST_F(MacroTextEditTest, WhatCannotBeEditedIsSaid) {
  // No entry selected.
  Do(&TForm1::EditAsText1Click);
  Do(&TForm1::Tidy1Click);
  EXPECT_EQ(sim.ErrorBox(), (std::vector<std::string>{"Select a macro in the playlist first.",
                                                      "Select a macro in the playlist first."}));
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(timer.Armed());

  // The editor cannot be started: said, and nothing is watched.
  const std::string macro = Macro("typed.mcr", kTyped);
  Add({macro});
  form->TextEditor.OpenInEditor = [](const std::string&) { throw Exception("No program opens text files"); };
  Do(&TForm1::EditAsText1Click);
  EXPECT_EQ(sim.ErrorBox().back(), "No program opens text files");
  EXPECT_FALSE(timer.Armed());

  // Tidy on a file that is not there.
  fs::remove(macro);
  Do(&TForm1::Tidy1Click);
  EXPECT_EQ(sim.ErrorBox().back(), "File not found: " + macro);
  // ... or a folder, as Play says.
  fs::create_directory(macro);
  Do(&TForm1::Tidy1Click);
  EXPECT_EQ(sim.ErrorBox().back(), macro + " is a folder, not a macro file");
  EXPECT_TRUE(sim.tidyShown.empty());
}

// One size rule everywhere: a file of more than 100,000 events is refused
// by Play, Edit as Text and Tidy alike, by its size, and the window stays.
TEST_F(MacroTextEditTest, AFileLargerThanAMacroIsRefusedByEveryCommand) {
  const std::string big = Path("big.mcr");
  {
    std::ofstream create(big, std::ios::binary);
  }
  fs::resize_file(big, (kMaxMacroEvents + 1) * kEventSize);
  Add({big});
  const std::string said = "\"" + big + "\" has more than 100,000 events, the most a macro holds";
  for (void (TForm1::*command)() : {&TForm1::PlayButtonClick, &TForm1::EditAsText1Click, &TForm1::Tidy1Click}) {
    Do(command);
    ASSERT_FALSE(sim.ErrorBox().empty());
    EXPECT_EQ(sim.ErrorBox().back(), said);
    EXPECT_TRUE(form->Visible());
    EXPECT_FALSE(form->Running());
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(sim.tidyShown.empty());
}

TEST_F(MacroTextEditTest, AMacroNotRecordedYetIsWrittenByHand) {
  sim.inputAnswers.push_back(std::string("by hand"));
  form->New1Click();
  const std::string macro = Path("by hand.mcr");
  Do(&TForm1::EditAsText1Click);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(ReadFile(opened[0]), DumpMacro({}));
  SaveText(ReadFile(opened[0]) + "0 key down X\n+40 key up X\n");
  EXPECT_EQ(ReadFile(macro), MacroBytes(CompileMacro("0 key down X\n+40 key up X\n")));
  EXPECT_FALSE(fs::exists(macro + ".bak")) << "there was no version before";
  EXPECT_EQ(DialogTexts().back(), "by hand.mcr now holds the saved text: 2 events.");
}

TEST_F(MacroTextEditTest, TextFilesHavePlainNamesOfTheirOwnAndGoAtTheEnd) {
  fs::create_directories(dir / "other");
  const std::string odd = Macro("a\"b$c;d.mcr", kTyped);
  const std::string one = Macro("same.mcr", kTyped);
  const std::string two = Macro("other/same.mcr", kTyped);
  Add({odd, one, two});
  for (int row = 1; row <= 3; ++row) {
    form->StringGrid1.SetRow(row);
    Do(&TForm1::EditAsText1Click);
  }
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(fs::path(opened[0]).filename(), "a_b_c_d.txt");
  EXPECT_EQ(fs::path(opened[1]).filename(), "same.txt");
  EXPECT_EQ(fs::path(opened[2]).filename(), "same-2.txt");
  // The same macro again: its own text, written afresh.
  WriteFile(opened[1], "garbage");
  form->StringGrid1.SetRow(2);
  Do(&TForm1::EditAsText1Click);
  EXPECT_EQ(opened.back(), opened[1]);
  EXPECT_EQ(ReadFile(opened[1]), DumpMacro(CompileMacro(kTyped)));
  for (const std::string& file : opened) EXPECT_TRUE(fs::exists(file));
  form.reset();
  for (const std::string& file : opened) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_TRUE(sim.ErrorBox().empty());
}

TEST_F(MacroTextEditTest, WithoutAFolderGivenTheTextsGoToAPrivateFolderThatGoesAtTheEnd) {
  form->TextEditor.Folder.clear();
  Add({Macro("typed.mcr", kTyped)});
  Do(&TForm1::EditAsText1Click);
  ASSERT_EQ(opened.size(), 1u);
  const fs::path folder = fs::path(opened[0]).parent_path();
  EXPECT_EQ(folder.parent_path(), fs::temp_directory_path());
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  form.reset();
  EXPECT_FALSE(fs::exists(folder));
}

// Two pauses of 5 s and 40 pointer moves 10 ms apart, then a click.
std::string Wandering() {
  std::string text = "0 key down A\n+50 key up A\n+5000 key down B\n+50 key up B\n";
  for (int i = 0; i < 40; ++i) text += "+10 move " + std::to_string(100 + i) + " 200\n";
  text += "+5000 button down left 139 200\n+80 button up left 139 200\n";
  return text;
}

TEST_F(MacroTextEditTest, TidyCapsThePausesAndThinsTheMovesKeepingTheVersionBefore) {
  const std::string macro = Macro("wander.mcr", Wandering());
  const std::string original = ReadFile(macro);
  Add({macro});
  TTidyChoices choices;
  choices.maxPause = "1000";
  choices.thinInterval = "50";
  sim.tidyAnswers.push_back(choices);
  Do(&TForm1::Tidy1Click);
  ASSERT_TRUE(sim.ErrorBox().empty()) << sim.ErrorBox().front();
  ASSERT_EQ(sim.tidyShown.size(), 1u);
  EXPECT_EQ(sim.tidyShown[0].first, "wander.mcr");
  EXPECT_EQ(sim.tidyShown[0].second.maxPause, "1000") << "the dialog starts with a pause cap of 1 s";
  TMacroEdits edits;
  edits.maxPause = 1000;
  edits.thinMoves = 50;
  const auto expected = ApplyEdits(CompileMacro(Wandering()), edits);
  EXPECT_EQ(ReadFile(macro), MacroBytes(expected));
  EXPECT_EQ(ReadFile(macro + ".bak"), original);
  EXPECT_EQ(form->StringGrid1.Cells(1, 1), macro);
  EXPECT_EQ(DialogTexts().back(), "wander.mcr was tidied: 46 events became " + std::to_string(expected.size()) +
                                      ", 10.6 s became 2.6 s.\rThe version before is kept as wander.mcr.bak.");

  // The dialog shows what was chosen last. Done again: tidy already, and
  // the backup stays the version before the first tidy.
  sim.tidyAnswers.push_back(choices);
  Do(&TForm1::Tidy1Click);
  EXPECT_EQ(sim.tidyShown.at(1).second.thinInterval, "50");
  EXPECT_EQ(ReadFile(macro), MacroBytes(expected));
  EXPECT_EQ(ReadFile(macro + ".bak"), original);
  EXPECT_NE(DialogTexts().back().find("is tidy already"), std::string::npos) << DialogTexts().back();
}

// The disk fills up while Tidy writes the backup, or the tidied macro after
// it: the macro stays as it was, and nothing half-written is left.
TEST_F(MacroTextEditTest, ATidyOnAFullDiskLeavesTheMacroAsItWas) {
  const std::string macro = Macro("wander.mcr", Wandering());
  const std::string original = ReadFile(macro);
  Add({macro});
  TTidyChoices choices;
  choices.maxPause = "1000";
  choices.thinInterval = "50";
  for (const std::uint64_t room : {std::uint64_t{100}, original.size() + 10}) {
    SCOPED_TRACE(room);
    fs::remove(macro + ".bak");
    const std::size_t errors = sim.ErrorBox().size();
    sim.files.room = room;
    sim.tidyAnswers.push_back(choices);
    Do(&TForm1::Tidy1Click);
    ASSERT_EQ(sim.ErrorBox().size(), errors + 1);
    EXPECT_NE(sim.ErrorBox().back().find("No space left on device"), std::string::npos) << sim.ErrorBox().back();
    EXPECT_EQ(ReadFile(macro), original);
    const bool backupWritten = room > original.size();
    EXPECT_EQ(fs::exists(macro + ".bak"), backupWritten);
    if (backupWritten) {
      EXPECT_EQ(ReadFile(macro + ".bak"), original);
    }
    for (const std::string& t : sim.files.temporaries) EXPECT_FALSE(fs::exists(t)) << t;
  }
}

TEST_F(MacroTextEditTest, TidyTakesOnlyWhatIsTickedAndAsksAgainForAWrongValue) {
  const std::string macro = Macro("wander.mcr", Wandering());
  Add({macro});
  TTidyChoices wrong;
  wrong.maxPause = "soon";
  TTidyChoices pausesOnly;
  pausesOnly.maxPause = " 500 ";
  pausesOnly.thinMoves = false;
  pausesOnly.thinInterval = "never read";
  sim.tidyAnswers = {wrong, pausesOnly};
  Do(&TForm1::Tidy1Click);
  EXPECT_EQ(sim.tidyShown.size(), 2u);
  ASSERT_FALSE(sim.Dialogs().empty());
  EXPECT_EQ(sim.Dialogs()[0].type, TMsgDlgType::Warning);
  EXPECT_NE(sim.Dialogs()[0].text.find("\"soon\" is no pause"), std::string::npos);
  EXPECT_EQ(sim.tidyShown[1].second.maxPause, "soon") << "asked again with what was typed";
  TMacroEdits edits;
  edits.maxPause = 500;
  EXPECT_EQ(ReadFile(macro), MacroBytes(ApplyEdits(CompileMacro(Wandering()), edits)));

  // Cancel, or nothing ticked: nothing is written.
  const std::string before = ReadFile(macro);
  Do(&TForm1::Tidy1Click);  // the empty queue cancels
  TTidyChoices none;
  none.capPauses = none.thinMoves = false;
  sim.tidyAnswers.push_back(none);
  Do(&TForm1::Tidy1Click);
  EXPECT_EQ(ReadFile(macro), before);
  EXPECT_TRUE(sim.ErrorBox().empty());
}

TEST_F(MacroTextEditTest, ViewPlaylistShowsAndHidesTheGrid) {
  EXPECT_TRUE(form->PlaylistVisible);
  int changes = 0;
  form->OnChange = [&] { ++changes; };
  form->Playlist1Click();
  EXPECT_FALSE(form->PlaylistVisible);
  EXPECT_EQ(changes, 1) << "the view is told";
  form->Playlist1Click();
  EXPECT_TRUE(form->PlaylistVisible);
}

}  // namespace
}  // namespace kestrow
