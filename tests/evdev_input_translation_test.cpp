// The kernel's input events against macro records, with no device: what
// Kestrow's virtual keyboard and pointer send for a record, and the record
// of a key of the person's keyboard.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cstdint>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/key_names.h"
#include "base/keys.h"
#include "platform/linux/evdev_keys.h"
#include "platform/evdev/evdev_hotkeys.h"
#include "platform/evdev/input_translation.h"

namespace kestrow::evdev {
namespace {

// Checks by tables, with no device opened, the functions between macro records and kernel events:
// KeyRecordOf and its pointer counterparts make records, while PlayingOf and ReleaseOf make the
// event lists for the keyboard and the pointer. Two tests then go through the whole key table both
// ways, so that what is played can be recorded as the same key. The rest covers hotkey chords,
// positions on several outputs, output names and the repeat of held keys. State such as held keys,
// wheel remainders and times is handed in by the tests, so no result depends on a clock.
constexpr std::uint32_t kExt = 1u | kExtendedKeyFlag;
// Ends a frame of events; the expected lists below contain it wherever the device must report what
// came before.
constexpr InputEvent kSync{EV_SYN, SYN_REPORT, 0};
constexpr TPoint kScreen{1024, 768};

TEST(EvdevTranslation, KeysOfThePersonBecomeRecords) {
  // The first member is Ctrl and the second Alt. Alt by itself turns a key into a system key; Ctrl
  // and Alt together do not.
  const Modifiers none{}, ctrl{true, false}, alt{false, true}, both{true, true};
  const struct {
    const char* what;
    unsigned code;
    bool down;
    Modifiers held;
    // The fields are the message, the virtual key with the scan code in the next byte, the repeat
    // count 1 with the extended flag, the time, and a last field unused by keys. For A the second
    // is 0x41 | 0x1E << 8, which is 0x1E41.
    TEventMsg record;
  } cases[] = {
      {"a", KEY_A, true, none, {wm::KeyDown, 'A' | 0x1E << 8, 1, 7, 0}},
      {"a up", KEY_A, false, none, {wm::KeyUp, 'A' | 0x1E << 8, 1, 7, 0}},
      {"right Ctrl: extended", KEY_RIGHTCTRL, true, none, {wm::KeyDown, vk::Control | 0x1D << 8, kExt, 7, 0}},
      {"right Alt is a system key", KEY_RIGHTALT, true, none, {wm::SysKeyDown, vk::Menu | 0x38 << 8, kExt, 7, 0}},
      {"a with Alt", KEY_A, true, alt, {wm::SysKeyDown, 'A' | 0x1E << 8, 1, 7, 0}},
      {"a with Ctrl+Alt is no system key", KEY_A, true, both, {wm::KeyDown, 'A' | 0x1E << 8, 1, 7, 0}},
      {"F10", KEY_F10, true, none, {wm::SysKeyDown, vk::F10 | 0x44 << 8, 1, 7, 0}},
      {"Up arrow", KEY_UP, true, none, {wm::KeyDown, vk::Up | 0x48 << 8, kExt, 7, 0}},
      {"Pause", KEY_PAUSE, true, none, {wm::KeyDown, vk::Pause | 0x45 << 8, 1, 7, 0}},
      {"Ctrl+Pause is Break", KEY_PAUSE, true, ctrl, {wm::KeyDown, vk::Cancel | 0x46 << 8, kExt, 7, 0}},
      // Keys no PC keyboard has: no virtual key, 0x80 + the code's low bits,
      // extended from 128 on.
      {"Macro", KEY_MACRO, true, none, {wm::KeyDown, kNoVirtualKey | 0xF0 << 8, 1, 7, 0}},
      {"Linefeed up", KEY_LINEFEED, false, none, {wm::KeyUp, kNoVirtualKey | 0xE5 << 8, 1, 7, 0}},
      {"brightness up", KEY_BRIGHTNESSUP, true, none, {wm::KeyDown, kNoVirtualKey | 0xE1 << 8, kExt, 7, 0}},
      {"with Alt: a system key too", KEY_SCALE, true, alt, {wm::SysKeyDown, kNoVirtualKey | 0xF8 << 8, 1, 7, 0}},
  };
  // The codes beyond a PC keyboard work out as follows: KEY_MACRO is 0x70 and gives 0x80 + 0x70 =
  // 0xF0. KEY_BRIGHTNESSUP is 0xE1, whose low seven bits are 0x61, so it gives 0xE1 again, now
  // with the extended flag.
  for (const auto& c : cases) {
    // The 7 is the time, which must come out unchanged in the record.
    const std::optional<TEventMsg> record = KeyRecordOf(c.code, c.down, c.held, 7);
    ASSERT_TRUE(record.has_value()) << c.what;
    EXPECT_EQ(*record, c.record) << c.what;
  }
  EXPECT_FALSE(KeyRecordOf(KEY_MAX - 1, true, none, 0)) << "a code from 256 on makes no record";
  EXPECT_FALSE(KeyRecordOf(84, true, none, 0)) << "nor 84, which names no key";
}

TEST(EvdevTranslation, RecordsPlayOnKestrowsDevices) {
  const struct {
    const char* what;
    TEventMsg record;
    // Both lists are compared in full, so a key record must leave the pointer's list empty and a
    // pointer record the keyboard's.
    std::vector<InputEvent> keyboard, pointer;
  } cases[] = {
      {"a key by scan code", {wm::KeyDown, 'A' | 0x1E << 8, 1, 0, 0}, {{EV_KEY, KEY_A, 1}, kSync}, {}},
      {"the scan code, not the virtual key", {wm::KeyUp, 'Q' | 0x1E << 8, 1, 0, 0}, {{EV_KEY, KEY_A, 0}, kSync}, {}},
      {"extended: right Ctrl", {wm::KeyDown, vk::Control | 0x1D << 8, kExt, 0, 0}, {{EV_KEY, KEY_RIGHTCTRL, 1}, kSync}, {}},
      {"Break is the Pause key", {wm::KeyDown, vk::Cancel | 0x46 << 8, kExt, 0, 0}, {{EV_KEY, KEY_PAUSE, 1}, kSync}, {}},
      {"no scan code: by the virtual key on a US keyboard", {wm::KeyDown, 'B', 1, 0, 0}, {{EV_KEY, KEY_B, 1}, kSync}, {}},
      {"a move lands where the record says", {wm::MouseMove, 10, 20, 0, 0}, {},
       {{EV_ABS, ABS_X, 10}, {EV_ABS, ABS_Y, 20}, kSync}},
      {"outside the desktop: at its edge", {wm::MouseMove, 5000, static_cast<std::uint32_t>(-3), 0, 0}, {},
       {{EV_ABS, ABS_X, 1023}, {EV_ABS, ABS_Y, 0}, kSync}},
      {"a click: there, then the button", {wm::RButtonDown, 1, 2, 0, 0}, {},
       {{EV_ABS, ABS_X, 1}, {EV_ABS, ABS_Y, 2}, kSync, {EV_KEY, BTN_RIGHT, 1}, kSync}},
      {"the second extra button", {wm::XButtonUp, 1, 2, 0, 2}, {},
       {{EV_ABS, ABS_X, 1}, {EV_ABS, ABS_Y, 2}, kSync, {EV_KEY, BTN_EXTRA, 0}, kSync}},
      {"two notches down", {wm::MouseWheel, 1, 2, 0, static_cast<std::uint32_t>(-240)}, {},
       {{EV_ABS, ABS_X, 1}, {EV_ABS, ABS_Y, 2}, kSync, {EV_REL, REL_WHEEL_HI_RES, -240}, {EV_REL, REL_WHEEL, -2}, kSync}},
      {"a notch right", {wm::MouseHWheel, 1, 2, 0, 120}, {},
       {{EV_ABS, ABS_X, 1}, {EV_ABS, ABS_Y, 2}, kSync, {EV_REL, REL_HWHEEL_HI_RES, 120}, {EV_REL, REL_HWHEEL, 1}, kSync}},
  };
  for (const auto& c : cases) {
    // A fresh remainder for each case, so that one wheel record cannot add to the next.
    // Coordinates are signed although the fields are not: on the 1024x768 desktop, x 5000 is held
    // to 1023 and y -3 to 0. The position has a frame of its own before a button or wheel step, so
    // that the step happens at the new place.
    WheelSteps wheel;
    Playing playing;
    ASSERT_TRUE(PlayingOf(c.record, kScreen, wheel, playing)) << c.what;
    EXPECT_EQ(playing.keyboard, c.keyboard) << c.what;
    EXPECT_EQ(playing.pointer, c.pointer) << c.what;
  }
  Playing playing;
  WheelSteps wheel;
  EXPECT_FALSE(PlayingOf({0x1234, 0, 0, 0, 0}, kScreen, wheel, playing)) << "not input";
  EXPECT_FALSE(PlayingOf({wm::LButtonDblClk, 0, 0, 0, 0}, kScreen, wheel, playing)) << "a double click is no input";
}

TEST(EvdevTranslation, FineWheelStepsAddUpToNotches) {
  // Shared by all the steps below, because it carries the part of a notch not yet sent from one
  // record to the next.
  WheelSteps wheel;
  int notches = 0;
  for (int i = 0; i < 8; ++i) {
    Playing playing;
    ASSERT_TRUE(PlayingOf({wm::MouseWheel, 0, 0, 0, 30}, kScreen, wheel, playing));
    // Indexes 0 to 2 are the two axes and their report, so the fine step is at 3 and a whole
    // notch, if there is one, follows at 4.
    EXPECT_EQ(playing.pointer[3], (InputEvent{EV_REL, REL_WHEEL_HI_RES, 30})) << "every step goes as it is";
    for (const InputEvent& e : playing.pointer)
      if (e.type == EV_REL && e.code == REL_WHEEL) notches += e.value;
  }
  // 8 * 30 = 240 fine units, and 240 / 120 = 2.
  EXPECT_EQ(notches, 2) << "eight steps of 30: two notches";
  Playing huge;
  // Undivided by any limit this would be 0x7FFFFFFF / 120, nearly 18 million notches, from a
  // single record.
  ASSERT_TRUE(PlayingOf({wm::MouseWheel, 0, 0, 0, 0x7FFFFFFF}, kScreen, wheel, huge));
  EXPECT_EQ(huge.pointer[4], (InputEvent{EV_REL, REL_WHEEL, kMaxWheelNotches})) << "a damaged record stays bounded";
}

TEST(EvdevTranslation, ReleasesLetGoWithoutMoving) {
  Playing playing;
  // ReleaseOf is given the record of the press and answers with the events that undo it.
  ASSERT_TRUE(ReleaseOf({wm::KeyDown, vk::Right | 0x4D << 8, kExt, 0, 0}, playing));
  EXPECT_EQ(playing.keyboard, (std::vector<InputEvent>{{EV_KEY, KEY_RIGHT, 0}, kSync}));
  EXPECT_EQ(playing.key, KEY_RIGHT);
  ASSERT_TRUE(ReleaseOf({wm::XButtonDown, 300, 400, 0, 1}, playing));
  // The record's position, 300,400, must not appear: letting go of a button leaves the pointer
  // where it is.
  EXPECT_EQ(playing.pointer, (std::vector<InputEvent>{{EV_KEY, BTN_SIDE, 0}, kSync}));
  // A move holds nothing down, so there is nothing to release.
  EXPECT_FALSE(ReleaseOf({wm::MouseMove, 1, 1, 0, 0}, playing));
}

TEST(EvdevTranslation, PointerRecordsAndTheKeyboardsKeys) {
  // The last field tells the extra buttons apart: BTN_SIDE is 1 and BTN_EXTRA is 2. For the other
  // buttons it is 0.
  EXPECT_EQ(*ButtonRecord(BTN_SIDE, true, {5, 6}, 9), (TEventMsg{wm::XButtonDown, 5, 6, 9, 1}));
  EXPECT_EQ(*ButtonRecord(BTN_MIDDLE, false, {5, 6}, 9), (TEventMsg{wm::MButtonUp, 5, 6, 9, 0}));
  EXPECT_FALSE(ButtonRecord(BTN_TASK, true, {5, 6}, 9));
  // False asks for the vertical wheel. The signed step is kept in an unsigned field, so -120 is
  // stored as 0xFFFFFF88.
  EXPECT_EQ(WheelRecord(false, -120, {1, 2}, 3), (TEventMsg{wm::MouseWheel, 1, 2, 3, static_cast<std::uint32_t>(-120)}));
  // Every key a record can name has its key on Kestrow's keyboard.
  const std::vector<unsigned> keys = KeyboardKeys();
  for (unsigned code : {KEY_ESC, KEY_A, KEY_RIGHTCTRL, KEY_PAUSE, KEY_LEFTMETA, KEY_COMPOSE, KEY_F12, KEY_KPENTER})
    EXPECT_NE(std::find(keys.begin(), keys.end(), code), keys.end()) << code;
  // One pointer record among the others is enough.
  EXPECT_TRUE(UsesPointer({{wm::KeyDown, 0, 0, 0, 0}, {wm::MouseMove, 0, 0, 1, 0}}));
  EXPECT_FALSE(UsesPointer({{wm::KeyDown, 0, 0, 0, 0}}));
}

// Every scan code the table knows is a key of Kestrow's keyboard, and the
// key's code gives the scan code back: what the keyboard sends is what a
// recording reads. Among them the keys a PC keyboard's 1-127 leave out, and
// those no PC keyboard has, by the scan codes from 0x80 on.
TEST(EvdevTranslation, KestrowsKeyboardHasEveryKeyOfTheTable) {
  const std::vector<unsigned> keys = KeyboardKeys();
  const std::set<unsigned> keyboard(keys.begin(), keys.end());
  int known = 0;
  // Tries each scan code from 1 to 0xFF, plain and extended; those the table does not know are
  // passed over.
  for (const bool extended : {false, true})
    for (unsigned code = 1; code < 0x100; ++code) {
      const posix::ScanCode scan{static_cast<std::uint8_t>(code), extended};
      const std::optional<unsigned> key = posix::EvdevOfScanCode(scan);
      if (!key) continue;
      ++known;
      EXPECT_EQ(keyboard.count(*key), 1u) << std::hex << code << (extended ? " ext" : "");
      // Break's extended 0x46 leads to the Pause key, but that key by itself gives Pause's 0x45,
      // so the way back cannot match here.
      if (*key == posix::kEvdevPause && extended) continue;  // Break: the Pause key with Ctrl
      EXPECT_EQ(posix::ScanCodeOfEvdev(*key), scan) << std::hex << code << (extended ? " ext" : "");
    }
  // Break and Pause were counted as two scan codes but lead to one key, hence the one taken off.
  // With no other pair sharing a key, the counts agree; a key without a scan code would make them
  // differ.
  EXPECT_EQ(static_cast<std::size_t>(known - 1), keyboard.size()) << "one key for each scan code (Break and Pause share one)";
  for (unsigned code : {KEY_F13, KEY_F24, KEY_MUTE, KEY_VOLUMEDOWN, KEY_VOLUMEUP, KEY_PLAYPAUSE, KEY_NEXTSONG, KEY_BACK,
                        KEY_HOMEPAGE, KEY_SEARCH, KEY_MAIL, KEY_CALC, KEY_KPEQUAL, KEY_KPCOMMA, KEY_KPJPCOMMA, KEY_RO,
                        KEY_HENKAN, KEY_MUHENKAN, KEY_KATAKANAHIRAGANA, KEY_HANGEUL, KEY_HANJA, KEY_YEN, KEY_102ND,
                        KEY_LINEFEED, KEY_MACRO, KEY_KPPLUSMINUS, KEY_SCALE, KEY_ZENKAKUHANKAKU, KEY_COPY,
                        KEY_BRIGHTNESSDOWN, KEY_BRIGHTNESSUP, KEY_MICMUTE})
    EXPECT_EQ(keyboard.count(code), 1u) << code;
  // Every kernel key code below 256, but 84, which names none.
  EXPECT_EQ(keyboard.size(), 254u);
  EXPECT_EQ(keyboard.count(84), 0u);
}

// Every named key of the text form: the record the name stands for plays a
// key of Kestrow's keyboard, and that key pressed by the person records the
// same name again. The sided names of the modifiers come back as the plain
// ones, as a Windows recording has them; the keypad's digits need Num Lock.
// The kernel's keys no PC keyboard has (Linefeed, Macro, NumPlusMinus,
// Scale) come back as themselves too.
TEST(EvdevTranslation, EveryNamedKeyPlaysAndComesBackAsItself) {
  std::vector<const TKeyName*> names;
  for (unsigned key = 1; key < 256; ++key)
    for (const bool extended : {false, true})
      for (unsigned scan = 0; scan < 0x100; ++scan) {
        const TKeyName* name = KeyNameOf(static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(scan), extended);
        // The lookup may answer with a name whose fields differ from those asked for. Taking a
        // name just where all three agree collects the table's entries by their own key, scan code
        // and side.
        if (name != nullptr && name->key == key && name->scanCode == scan && name->extended == extended)
          names.push_back(name);
      }
  // Without this, an empty list would let the loop below pass having tested nothing.
  ASSERT_GT(names.size(), 120u);
  for (const char* beyond : {"Linefeed", "Macro", "NumPlusMinus", "Scale"})
    EXPECT_NE(std::find_if(names.begin(), names.end(), [&](const TKeyName* n) { return std::string(n->name) == beyond; }),
              names.end())
        << beyond;
  const std::set<std::string> sided = {"LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt"};
  for (const TKeyName* name : names) {
    // Builds the key-down record that the name stands for, with the same layout as a recorded one.
    const TEventMsg played{wm::KeyDown, name->key | static_cast<std::uint32_t>(name->scanCode) << 8,
                           1u | (name->extended ? kExtendedKeyFlag : 0u), 0, 0};
    WheelSteps wheel;
    Playing playing;
    // The key must be set as well, because it is read below as the key the person presses.
    ASSERT_TRUE(PlayingOf(played, kScreen, wheel, playing) && playing.key) << name->name << " plays nothing";
    ASSERT_EQ(playing.keyboard.size(), 2u) << name->name;
    const std::string text = name->name;
    // Names that start with "Num" are taken as keypad keys, apart from Num Lock itself and the
    // keypad's Enter, which are tested without Num Lock.
    const bool keypad = text.rfind("Num", 0) == 0 && text != "NumLock" && text != "NumEnter";
    Modifiers held;
    held.numLock = keypad;
    // Break and Pause are one key, so without Ctrl held Break would come back as Pause.
    held.ctrl = text == "Break";
    const std::optional<TEventMsg> recorded = KeyRecordOf(*playing.key, true, held, 0);
    ASSERT_TRUE(recorded) << name->name << " is not recorded";
    const TKeyName* back = KeyNameOf(VirtualKeyOfRecord(recorded->paramL), ScanCodeOfRecord(recorded->paramL),
                                     (recorded->paramH & kExtendedKeyFlag) != 0);
    ASSERT_NE(back, nullptr) << name->name;
    // Drops the side's letter: "LShift" becomes "Shift" and "RCtrl" becomes "Ctrl".
    const std::string expected = sided.count(text) ? text.substr(1) : text;
    EXPECT_EQ(back->name, expected == "Ctrl" || expected == "Alt" || expected == "Shift" ? expected : text);
    // Although the name loses its side, the scan code must come back unchanged.
    EXPECT_EQ(ScanCodeOfRecord(recorded->paramL), name->scanCode) << name->name;
    EXPECT_TRUE(IsKeyDownMessage(recorded->message)) << name->name;
  }
}

TEST(EvdevHotkeys, AChordActsOnceItsKeysAreUp) {
  EvdevHotkeys hotkeys;
  std::vector<THotkeyAction> acted;
  hotkeys.OnHotkey = [&](THotkeyAction a) { acted.push_back(a); };
  THotkey chord;
  chord.ctrl = chord.alt = true;
  chord.key = 'R';
  ASSERT_TRUE(hotkeys.Register(THotkeyAction::RecordStop, chord));
  EXPECT_TRUE(hotkeys.Any());
  std::set<unsigned> held;
  auto key = [&](unsigned code, bool down) {
    // The set is changed before the call, so Key sees a pressed key already in it and a released
    // one already gone.
    if (down) held.insert(code); else held.erase(code);
    hotkeys.Key(code, down, held);
  };
  key(KEY_LEFTCTRL, true);
  key(KEY_R, true);
  key(KEY_R, false);
  EXPECT_TRUE(acted.empty()) << "Ctrl alone is not the chord";
  // The chord was registered with plain Alt, and the right one must serve for it too.
  key(KEY_RIGHTALT, true);
  key(KEY_R, true);
  key(KEY_R, false);
  EXPECT_TRUE(acted.empty()) << "not while the modifiers are held";
  // Letting go of R did not act, as Ctrl and Alt were still down; the action is due once the last
  // of the chord's keys is up.
  key(KEY_RIGHTALT, false);
  key(KEY_LEFTCTRL, false);
  EXPECT_EQ(acted, std::vector<THotkeyAction>{THotkeyAction::RecordStop});
  key(KEY_LEFTSHIFT, true);
  key(KEY_LEFTCTRL, true);
  key(KEY_LEFTALT, true);
  key(KEY_R, true);
  key(KEY_R, false);
  key(KEY_LEFTALT, false);
  key(KEY_LEFTCTRL, false);
  key(KEY_LEFTSHIFT, false);
  // The count is still the 1 from the first chord: the modifiers must match exactly, and an extra
  // one spoils the chord.
  EXPECT_EQ(acted.size(), 1u) << "Shift is not part of the chord";
  hotkeys.UnregisterAll();
  EXPECT_FALSE(hotkeys.Any());
}

}  // namespace
}  // namespace kestrow::evdev

namespace kestrow::evdev {
namespace {

// Two outputs side by side, the second lower: 1024x768 at 0,0 and 800x600
// at 1024,0 (a gap below the second).
const std::vector<TScreenArea> kTwo = {{"Virtual-1", {0, 0}, {1024, 768}}, {"Virtual-2", {1024, 0}, {800, 600}}};

TEST(EvdevOutputs, APositionIsOnTheOutputThatHoldsItElseTheNearest) {
  const struct {
    TPoint at;
    std::size_t output;
    TPoint held;
  } cases[] = {
      {{0, 0}, 0, {0, 0}},          {{1023, 767}, 0, {1023, 767}}, {{1024, 0}, 1, {1024, 0}},
      {{1823, 599}, 1, {1823, 599}}, {{1500, 700}, 1, {1500, 599}}, {{1030, 760}, 0, {1023, 760}},
      {{5000, 10}, 1, {1823, 10}},  {{-5, -5}, 0, {0, 0}},
  };
  // OutputAt picks the output and OnOutput holds the position to its edges, the last column of the
  // second being 1024 + 800 - 1 = 1823. In the gap, 1030,760 is 7 beyond the first output's last
  // column but 161 below the second's last row, so it goes to the first as 1023,760. At 1500,700
  // the second is nearer, 101 against 477.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
    EXPECT_EQ(OutputAt(kTwo, c.at), c.output);
    const TPoint held = OnOutput(kTwo[c.output], c.at);
    EXPECT_EQ(held.x, c.held.x);
    EXPECT_EQ(held.y, c.held.y);
  }
  // With no outputs the answer is still 0, so a caller must check for an empty list before using
  // it as an index.
  EXPECT_EQ(OutputAt({}, {10, 10}), 0u);
}

TEST(EvdevOutputs, OnlyAPlainNameTiesAPointerThroughTheUdevRule) {
  for (const char* name : {"Virtual-1", "HDMI-A-1", "eDP-1", "HEADLESS-2", "DP-1.2", "WL-1:2"})
    EXPECT_TRUE(TieableOutputName(name)) << name;
  // Besides an empty name and one with a space, these hold characters with a meaning in udev
  // rules: a quote ends the string, $ starts a substitution and * matches anything. A name of 64
  // letters is refused for its length.
  for (const std::string& name : {std::string(), std::string("a b"), std::string("DP\"1"), std::string("$attr{x}"),
                                 std::string("HDMI*"), std::string(64, 'a')})
    EXPECT_FALSE(TieableOutputName(name)) << name;
}

KeyRepeat Repeat(int delay, int rate) {
  KeyRepeat r;
  r.delayMs = delay;
  r.rate = rate;
  // Marks every code from 1 to 255 as repeating, apart from the modifiers.
  for (unsigned code = 1; code < 256; ++code) r.keys.set(code, !IsModifierCode(code));
  return r;
}

// The schedule counts in microseconds, and this is one millisecond.
constexpr std::uint64_t kMs = 1000;

TEST(EvdevRepeatSchedule, AHeldKeyRepeatsAfterTheDelayAtTheRateUntilLetGo) {
  // A 1.5 s hold under 400 ms and 40 a second: repeats at 400, 425, ...
  // 1475 ms: 44 of them, as the compositor's programs type.
  const struct {
    int delay, rate, held;
    std::size_t repeats;
  } cases[] = {{400, 40, 1500, 44}, {600, 25, 1500, 23}, {660, 25, 1500, 21}, {500, 33, 1500, 33},
               {600, 25, 599, 0},   {400, 0, 1500, 0}};
  // At 40 a second the step is 25 ms; from 400 ms there is room for (1500 - 400) / 25 = 44
  // repeats, the last at 1475, as one due at exactly 1500 does not count. With 660 ms and steps of
  // 40 it is 840 / 40 = 21. A key let go of at 599 ms, before its delay of 600, gives none, and
  // neither does a rate of 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << " ms, " << c.rate << "/s, held " << c.held << " ms");
    RepeatSchedule s;
    s.Set(Repeat(c.delay, c.rate));
    // A start other than 0 shows that the delay is counted from the press and not from the clock's
    // beginning.
    const std::uint64_t start = 5000 * kMs;
    s.Press(KEY_A, start);
    std::vector<std::pair<unsigned, std::uint64_t>> due = s.Before(start + static_cast<std::uint64_t>(c.held) * kMs);
    s.Release(KEY_A);
    EXPECT_EQ(due.size(), c.repeats);
    if (!due.empty()) {
      EXPECT_EQ(due.front().second, start + static_cast<std::uint64_t>(c.delay) * kMs);
      EXPECT_EQ(due.front().first, KEY_A);
    }
    EXPECT_TRUE(s.Before(start + 10000 * kMs).empty()) << "nothing after the release";
    EXPECT_FALSE(s.Next());
  }
}

TEST(EvdevRepeatSchedule, TheKeyPressedLastRepeatsAndAModifierDoesNotStopIt) {
  RepeatSchedule s;
  s.Set(Repeat(400, 40));
  s.Press(KEY_A, 0);
  s.Press(KEY_LEFTSHIFT, 100 * kMs);  // Shift does not repeat, nor stop A's
  ASSERT_TRUE(s.Next());
  EXPECT_EQ(*s.Next(), 400 * kMs);
  // A repeats at 400 ms and next at 425, so just one falls before 410.
  EXPECT_EQ(s.Before(410 * kMs).size(), 1u);
  s.Press(KEY_B, 420 * kMs);  // B takes over, after its own delay
  // 420 + 400 = 820: B waits its full delay, and A's repeat due at 425 is dropped.
  EXPECT_EQ(*s.Next(), 820 * kMs);
  s.Release(KEY_A);  // A let go of: B goes on
  EXPECT_EQ(s.Before(830 * kMs).front().first, KEY_B);
  s.Release(KEY_B);
  // With no repeating key left there is no next time, which is why Next gives an optional that
  // must be checked before it is read.
  EXPECT_FALSE(s.Next());
}

}  // namespace
}  // namespace kestrow::evdev
