#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/keys.h"
#include "test_support.h"
#include "ui/hotkeys.h"
#include "ui/settings.h"

namespace kestrow {
namespace {

TEST(Hotkeys, ChordsAsPeopleWriteThem) {
  const struct {
    const char* text;
    bool ok;
    THotkey chord;
    const char* shown;  // as written back
  } cases[] = {
      {"Ctrl+Alt+Shift+R", true, {true, true, true, false, 'R'}, "Ctrl+Alt+Shift+R"},
      {" shift + ctrl+alt+space ", true, {true, true, true, false, vk::Space}, "Ctrl+Alt+Shift+Space"},
      {"Win+F9", true, {false, false, false, true, vk::F1 + 8}, "Win+F9"},
      {"F9", true, {false, false, false, false, vk::F1 + 8}, "F9"},
      {"Ctrl+F12", true, {true, false, false, false, vk::F1 + 11}, "Ctrl+F12"},
      {"Off", true, {}, "Off"},
      {"", true, {}, "Off"},
      {"R", false, {}, ""},             // a letter alone would take the letter from every program
      {"Shift+A", false, {}, ""},       // so would Shift with a key that types
      {"Shift+Space", false, {}, ""},
      {"Shift+1", false, {}, ""},
      {"Shift+NumAdd", false, {}, ""},
      {"Shift+F9", true, {false, false, true, false, vk::F1 + 8}, "Shift+F9"},
      {"Shift+Pause", true, {false, false, true, false, vk::Pause}, "Shift+Pause"},
      {"Ctrl+Shift+A", true, {true, false, true, false, 'A'}, "Ctrl+Shift+A"},
      {"Ctrl+Alt", false, {}, ""},      // modifiers alone
      {"Ctrl+Ctrl+R", false, {}, ""},   // twice
      {"Hyper+R", false, {}, ""},       // no such modifier
      {"Ctrl+Nokey", false, {}, ""},
      {"Ctrl+", false, {}, ""},
  };
  for (const auto& c : cases) {
    THotkey chord{true, true, true, true, 0x42};
    bool cancels = true;
    EXPECT_EQ(TryReadHotkey(c.text, chord, &cancels), c.ok) << c.text;
    EXPECT_FALSE(cancels) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(chord, c.chord) << c.text;
    EXPECT_EQ(FormatHotkey(chord), c.shown);
  }
}

// As a hotkey, the person's cancel would at once start again what it
// cancelled (Play/Stop, Record/Stop).
TEST(Hotkeys, TheCancelChordsAreNoHotkeys) {
  for (const char* text : {"Ctrl+Break", "Ctrl+Pause", "Shift+Break", "Ctrl+Alt+Shift+Pause", "Ctrl+Esc",
                           "Ctrl+Shift+Escape", "Ctrl+Win+Esc", "Ctrl+Alt+Del", "Ctrl+Alt+Shift+Delete"}) {
    THotkey chord;
    bool cancels = false;
    EXPECT_FALSE(TryReadHotkey(text, chord, &cancels)) << text;
    EXPECT_TRUE(cancels) << text;
    EXPECT_TRUE(chord.Off()) << text << " leaves the chord as it was";
  }
  // Near them, and no cancel.
  for (const char* text : {"Shift+Pause", "Alt+Pause", "Win+Pause", "Alt+Esc", "Shift+Esc", "Ctrl+Del", "Alt+Del",
                           "Ctrl+Shift+Del"}) {
    THotkey chord;
    EXPECT_TRUE(TryReadHotkey(text, chord)) << text;
    EXPECT_FALSE(IsCancelChord(chord)) << text;
  }
}

class HotkeySettingsTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    sim.programFile = Path("kestrow");  // a portable copy: its settings beside it
  }
  THotkeys Read() { return TSettings::ReadFromPlaces().Hotkeys; }
};

TEST_F(HotkeySettingsTest, KeptInTheirOwnSectionWithDefaultsForWhatIsMissingOrUnreadable) {
  const std::string ini = Path("kestrow.ini");
  std::ofstream(ini) << "[Hotkeys]\nPlay=Ctrl+F5\nPause=nonsense\nRecord=Off\n";
  THotkeys keys = Read();
  EXPECT_TRUE(keys[0].Off());
  EXPECT_EQ(FormatHotkey(keys[1]), "Ctrl+F5");
  EXPECT_EQ(FormatHotkey(keys[2]), "Ctrl+Alt+Shift+Space") << "unreadable: the default";
  std::ofstream(ini) << "[Hotkeys]\nPlay=Ctrl+Break\n";
  EXPECT_EQ(Read()[1], DefaultHotkeys()[1]) << "a cancel chord written by hand: the default";
  std::filesystem::remove(ini);
  EXPECT_EQ(Read(), DefaultHotkeys());

  keys[2] = {false, true, false, false, 'Q'};
  WriteHotkeys(ini, keys);
  EXPECT_EQ(Read(), keys);
}

TEST_F(HotkeySettingsTest, AChordGivenTwiceDoesTheFirstActionAndIsToldOnce) {
  std::ofstream(Path("kestrow.ini")) << "[Hotkeys]\nRecord=Ctrl+F5\nPlay=Ctrl+Q\nPause=ctrl+q\n";
  THotkeys keys = Read();
  std::vector<THotkeyAction> pressed;
  const std::string said = TakeHotkeys(keys, [&](THotkeyAction action) { pressed.push_back(action); });
  EXPECT_EQ(said,
            "Ctrl+Q is given to both Play/Stop and Pause/Resume in the settings file: it does Play/Stop, and "
            "Pause/Resume has no hotkey.");
  EXPECT_TRUE(keys[2].Off());
  EXPECT_TRUE(sim.hotkeys.Press({true, false, false, false, 'Q'}));
  EXPECT_EQ(pressed, std::vector<THotkeyAction>{THotkeyAction::PlayStop});
  EXPECT_EQ(TakeHotkeys(keys, nullptr), "") << "nothing to tell once mended";
}

// Who holds a chord Kestrow could not take, and the fix that fits the
// mode: the window has View > Hotkeys…, a run from the command line only
// the settings file; a chord Kestrow's own window holds needs no fix in a
// run beside it.
TEST_F(HotkeySettingsTest, AHeldChordIsToldAsKestrowsWindowsOrAnotherProgramsWithTheFixThatFits) {
  const THotkey record = DefaultHotkeys()[0], play = DefaultHotkeys()[1];
  const std::string file = "/home/ann/.config/kestrow/kestrow.ini";
  const struct {
    const char* what;
    std::vector<THotkey> heldByWindow, heldElsewhere;
    THotkeysFor who;
    std::string said;
  } cases[] = {
      {"another program, the window", {}, {play}, THotkeysFor::Window,
       "Another program holds the hotkey Ctrl+Alt+Shift+P (Play/Stop), so it does not reach Kestrow. Choose another "
       "in View > Hotkeys\xE2\x80\xA6"},
      {"another program, a run", {}, {play}, THotkeysFor::CommandLine,
       "Another program holds the hotkey Ctrl+Alt+Shift+P (Play/Stop), so it does not reach Kestrow: this run goes "
       "on without it. To choose another, write it into " + file + ": [Hotkeys] Play=Ctrl+Alt+Shift+F9 (or Off)."},
      {"the window, a run", {record, play}, {record, play}, THotkeysFor::CommandLine,
       "Kestrow's window (process 4321) holds the hotkeys Ctrl+Alt+Shift+R (Record/Stop), Ctrl+Alt+Shift+P "
       "(Play/Stop): this run goes on without them, and the window leaves the run alone. Ctrl+Break or Ctrl+Esc "
       "ends the run."},
      {"the window, a second window", {play}, {play}, THotkeysFor::Window,
       "Kestrow's window (process 4321) holds the hotkey Ctrl+Alt+Shift+P (Play/Stop): it works in that window, "
       "not in this one. Work in that window, or close it and start Kestrow again to have it here."},
      {"both", {record}, {record, play}, THotkeysFor::CommandLine,
       "Kestrow's window (process 4321) holds the hotkey Ctrl+Alt+Shift+R (Record/Stop): this run goes on without "
       "it, and the window leaves the run alone. Ctrl+Break or Ctrl+Esc ends the run.\r"
       "Another program holds the hotkey Ctrl+Alt+Shift+P (Play/Stop), so it does not reach Kestrow: this run goes "
       "on without it. To choose another, write it into " + file + ": [Hotkeys] Play=Ctrl+Alt+Shift+F9 (or Off)."},
      {"a window that holds other chords", {DefaultHotkeys()[2]}, {play}, THotkeysFor::Window,
       "Another program holds the hotkey Ctrl+Alt+Shift+P (Play/Stop), so it does not reach Kestrow. Choose another "
       "in View > Hotkeys\xE2\x80\xA6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.session.otherWindow.reset();
    if (!c.heldByWindow.empty()) {
      THotkeys held{};
      for (const THotkey& chord : c.heldByWindow)
        for (std::size_t i = 0; i < held.size(); ++i)
          if (DefaultHotkeys()[i] == chord) held[i] = chord;
      sim.session.otherWindow = ISessionWindow::TOpenWindow{4321, HotkeysText(held)};
    }
    sim.hotkeys.takenElsewhere = c.heldElsewhere;
    THotkeys keys = DefaultHotkeys();
    std::vector<THeldHotkey> notTaken;
    EXPECT_EQ(TakeHotkeys(keys, nullptr, c.who, file, &notTaken), c.said);
    EXPECT_EQ(notTaken.size(), c.heldElsewhere.size());
    EXPECT_EQ(HotkeysHeld(keys, notTaken)[2], c.heldElsewhere.size() < 3 ? DefaultHotkeys()[2] : THotkey{})
        << "what the window holds, as it would publish it";
  }
  THotkeys off = DefaultHotkeys();
  off[1] = {};
  sim.hotkeys.takenElsewhere = {play};
  EXPECT_EQ(TakeHotkeys(off, nullptr), "") << "an action turned off is no failure";
}

TEST(Hotkeys, TheChordsAWindowHoldsGoToOtherCopiesAndBack) {
  THotkeys held = DefaultHotkeys();
  held[1] = {};
  held[2] = {false, false, false, false, vk::F1 + 8};
  EXPECT_EQ(HotkeysText(held), "Record=Ctrl+Alt+Shift+R\nPlay=Off\nPause=F9\n");
  EXPECT_EQ(HotkeysFromText(HotkeysText(held)), held);
  EXPECT_EQ(HotkeysFromText("Pause=F9\ngarbage\nRecord=Nokey\n=\n"), (THotkeys{THotkey{}, THotkey{}, held[2]}));
  EXPECT_EQ(HotkeysFromText(""), THotkeys{}) << "a window that has told nothing yet holds nothing";
}

}  // namespace
}  // namespace kestrow
