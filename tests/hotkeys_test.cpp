#include <gtest/gtest.h>

#include <map>

#include "base/keys.h"
#include "test_support.h"
#include "ui/hotkeys.h"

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

// A host that holds what was registered, and refuses chords another
// program has.
struct FakeHost : IGlobalHotkeys {
  bool Register(THotkeyAction action, const THotkey& hotkey) override {
    held.erase(action);
    if (hotkey.Off()) return true;
    if (hotkey == takenElsewhere) return false;
    held[action] = hotkey;
    return true;
  }
  void UnregisterAll() override { held.clear(); }
  std::map<THotkeyAction, THotkey> held;
  THotkey takenElsewhere;
};

class HotkeySettingsTest : public testing::EngineTest {};

TEST_F(HotkeySettingsTest, KeptInTheirOwnSectionWithDefaultsForWhatIsMissingOrUnreadable) {
  const std::string ini = Path("kestrow.ini");
  {
    std::ofstream out(ini);
    out << "[Hotkeys]\nPlay=Ctrl+F5\nPause=nonsense\nRecord=Off\n";
  }
  THotkeys keys = ReadHotkeys(ini);
  EXPECT_TRUE(keys[0].Off());
  EXPECT_EQ(FormatHotkey(keys[1]), "Ctrl+F5");
  EXPECT_EQ(FormatHotkey(keys[2]), "Ctrl+Alt+Shift+Space") << "unreadable: the default";
  std::ofstream(ini) << "[Hotkeys]\nPlay=Ctrl+Break\n";
  EXPECT_EQ(ReadHotkeys(ini)[1], DefaultHotkeys()[1]) << "a cancel chord written by hand: the default";
  EXPECT_EQ(ReadHotkeys(Path("none.ini")), DefaultHotkeys());

  keys[2] = {false, true, false, false, 'Q'};
  WriteHotkeys(ini, keys);
  EXPECT_EQ(ReadHotkeys(ini), keys);
}

TEST_F(HotkeySettingsTest, AChordGivenTwiceDoesTheFirstActionAndIsToldOnce) {
  std::ofstream(Path("kestrow.ini")) << "[Hotkeys]\nRecord=Ctrl+F5\nPlay=Ctrl+Q\nPause=ctrl+q\n";
  THotkeys keys = ReadHotkeys(Path("kestrow.ini"));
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

TEST_F(HotkeySettingsTest, AChordAnotherProgramHoldsIsNamedOnceAndTheRestWork) {
  FakeHost host;
  host.takenElsewhere = DefaultHotkeys()[1];
  const std::string message = RegisterHotkeys(host, DefaultHotkeys());
  EXPECT_EQ(message,
            "Another program holds the hotkey Ctrl+Alt+Shift+P (Play/Stop), so it does not reach Kestrow. "
            "Choose another in View > Hotkeys\xE2\x80\xA6");
  EXPECT_EQ(host.held.size(), 2u);
  THotkeys off = DefaultHotkeys();
  off[1] = {};
  EXPECT_EQ(RegisterHotkeys(host, off), "") << "an action turned off is no failure";
}

}  // namespace
}  // namespace kestrow
