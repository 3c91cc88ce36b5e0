/*
 * Turns chord text into THotkey values and back, and takes the chords for the program. TakeHotkeys
 * leads the second half: it clears duplicates, hands the press handler to the platform's host,
 * lets RegisterHotkeys collect the chords that were refused, and has HeldHotkeysMessage put them
 * into words. Arrays of chords are indexed by the value of THotkeyAction, so the loops that cast
 * an index to an action rely on those values running from 0 without a gap. An action without a
 * chord stays in its place as an Off entry.
 */
#include "ui/hotkeys.h"

#include <cctype>

#include "base/key_names.h"
#include "base/keys.h"
#include "platform/platform.h"
#include "ui/copies.h"

namespace kestrow {
namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which the
// bytes of non-ASCII text can be where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsModifierKey(std::uint8_t key) {
  return IsControlKey(key) || key == vk::Menu || key == vk::LMenu || key == vk::RMenu || key == vk::Shift ||
         key == vk::LShift || key == vk::RShift || key == vk::LWin || key == vk::RWin;
}

bool IsFunctionKey(std::uint8_t key) { return key >= vk::F1 && key < vk::F1 + 24; }

// Keys that type something, alone or with Shift: taken as a hotkey with no
// other modifier, they would be taken from the person's typing.
bool TypesCharacter(std::uint8_t key) {
  // The codes of digits and letters equal their ASCII capitals, so 'A' to 'Z' stands for the keys,
  // whatever the case of the letter typed.
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || key == vk::Space || key == vk::Return ||
         key == vk::Tab || (key >= 0x60 && key <= vk::Divide) || (key >= vk::Oem1 && key <= vk::Oem3) ||
         (key >= vk::Oem4 && key <= vk::Oem7) || key == vk::Oem102;
}

}  // namespace

THotkeys DefaultHotkeys() {
  THotkeys keys;
  keys[static_cast<int>(THotkeyAction::RecordStop)] = {true, true, true, false, 'R'};
  keys[static_cast<int>(THotkeyAction::PlayStop)] = {true, true, true, false, 'P'};
  keys[static_cast<int>(THotkeyAction::PauseResume)] = {true, true, true, false, vk::Space};
  return keys;
}

const char* HotkeySettingsKey(THotkeyAction action) {
  switch (action) {
    case THotkeyAction::RecordStop: return "Record";
    case THotkeyAction::PlayStop: return "Play";
    case THotkeyAction::PauseResume: return "Pause";
  }
  return "";
}

const char* HotkeyActionName(THotkeyAction action) {
  switch (action) {
    case THotkeyAction::RecordStop: return "Record/Stop";
    case THotkeyAction::PlayStop: return "Play/Stop";
    case THotkeyAction::PauseResume: return "Pause/Resume";
  }
  return "";
}

bool IsCancelChord(const THotkey& hotkey) {
  if (hotkey.key == vk::Cancel) return true;
  if (hotkey.ctrl && (hotkey.key == vk::Pause || hotkey.key == vk::Escape)) return true;
  return hotkey.ctrl && hotkey.alt && hotkey.key == vk::Delete;
}

bool TryReadHotkey(const std::string& text, THotkey& hotkey, bool* cancels) {
  if (cancels != nullptr) *cancels = false;
  const std::string whole = Trimmed(text);
  // Success does not mean there is a chord: an empty text and "off" in any case return true with a
  // cleared hotkey, so a caller that needs a chord must check Off().
  if (whole.empty() || Lower(whole) == "off") {
    hotkey = {};
    return true;
  }
  // Built aside, so the caller's hotkey keeps its value when any later test fails.
  THotkey chord;
  std::size_t start = 0;
  for (;;) {
    // "+" is also a key's name: a part ends at a "+" that has text before it.
    std::size_t plus = whole.find('+', start + 1);
    // The search from start + 1 lets a "+" that opens a part belong to that part. In "Ctrl++" the
    // first "+" is found at 4 and gives "Ctrl"; start becomes 5, the search from 6 finds nothing,
    // and the rest, "+", is looked up as the key.
    const std::string part = Trimmed(whole.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    const std::string word = Lower(part);
    if (plus == std::string::npos) {
      const TKeyName* name = FindKeyName(part);
      // The last part must be a real key and the parts before it modifiers, so "Ctrl+Shift" fails
      // here and "R+Ctrl" fails below, on "r".
      if (name == nullptr || IsModifierKey(name->key) || name->key == 0) return false;
      chord.key = name->key;
      break;
    }
    // Pointing at the field lets one test catch both errors: "Ctrl+Control+R" fails because the
    // second word points at ctrl, which is already set.
    bool* modifier = word == "ctrl" || word == "control" ? &chord.ctrl
                     : word == "alt"                     ? &chord.alt
                     : word == "shift"                   ? &chord.shift
                     : word == "win" || word == "super" || word == "meta" ? &chord.win
                                                                          : nullptr;
    if (modifier == nullptr || *modifier) return false;  // unknown, or twice
    *modifier = true;
    start = plus + 1;
  }
  // A bare F9 passes here and a bare R does not. Shift+F9 passes this test and the next, as a
  // function key types nothing.
  if (!chord.ctrl && !chord.alt && !chord.shift && !chord.win && !IsFunctionKey(chord.key)) return false;
  if (!chord.ctrl && !chord.alt && !chord.win && TypesCharacter(chord.key)) return false;  // Shift+A types "A"
  if (IsCancelChord(chord)) {
    if (cancels != nullptr) *cancels = true;
    return false;
  }
  hotkey = chord;
  return true;
}

// Writes the modifiers in one fixed order, whatever order they were read in: "shift+ctrl+f9" comes
// back with Ctrl before Shift.
std::string FormatHotkey(const THotkey& hotkey) {
  if (hotkey.Off()) return kHotkeyOff;
  std::string text;
  if (hotkey.ctrl) text += "Ctrl+";
  if (hotkey.alt) text += "Alt+";
  if (hotkey.shift) text += "Shift+";
  if (hotkey.win) text += "Win+";
  const TKeyName* name = KeyNameOf(hotkey.key, 0, false);
  return text + (name != nullptr ? name->name : "?");
}

void WriteHotkeys(const std::string& settingsFile, const THotkeys& hotkeys) {
  // Actions that are off are written as "Off", not left out. When one write throws, the keys
  // before it have already been written.
  for (int i = 0; i < kHotkeyActionCount; ++i)
    platform::Profile().WriteString(settingsFile, kHotkeysSection, HotkeySettingsKey(static_cast<THotkeyAction>(i)),
                                    FormatHotkey(hotkeys[static_cast<std::size_t>(i)]));
}

std::vector<std::uint8_t> HotkeyKeys(const THotkey& hotkey) {
  std::vector<std::uint8_t> keys;
  if (hotkey.Off()) return keys;
  if (hotkey.ctrl) keys.push_back(vk::Control);
  if (hotkey.alt) keys.push_back(vk::Menu);
  if (hotkey.shift) keys.push_back(vk::Shift);
  // The chord does not tell left from right, and Win has no common code as Ctrl, Alt and Shift
  // have, so both keys are listed.
  if (hotkey.win) keys.insert(keys.end(), {vk::LWin, vk::RWin});
  keys.push_back(hotkey.key);
  return keys;
}

std::vector<THeldHotkey> RegisterHotkeys(IGlobalHotkeys& host, const THotkeys& hotkeys) {
  std::vector<THeldHotkey> held;
  for (int i = 0; i < kHotkeyActionCount; ++i) {
    const auto action = static_cast<THotkeyAction>(i);
    const THotkey& hotkey = hotkeys[static_cast<std::size_t>(i)];
    // Register comes first in the test, so the host is called for actions that are off as well; a
    // refusal counts only for a chord that is on.
    if (host.Register(action, hotkey) || hotkey.Off()) continue;
    held.push_back({action, hotkey, 0});
  }
  // The open window is looked for only after a refusal, so the usual start does without it.
  if (held.empty()) return held;
  // Kestrow's own window may be the one that holds them.
  const std::optional<TKestrowWindow> window = OpenKestrowWindow();
  for (THeldHotkey& h : held) h.kestrowWindow = WindowHolding(window, h.chord);
  return held;
}

std::string HeldHotkeysMessage(const std::vector<THeldHotkey>& held, THotkeysFor who, const std::string& settingsFile) {
  // The chords of one holder, as a list: "Ctrl+Alt+Shift+P (Play/Stop), ...".
  auto chords = [&](bool byWindow, std::uint32_t& process, std::size_t& count) {
    std::string list;
    count = 0;
    for (const THeldHotkey& h : held) {
      if ((h.kestrowWindow != 0) != byWindow) continue;
      // RegisterHotkeys asks a single window about all the chords, so the entries that have a
      // process share the same one and keeping the last is enough.
      if (byWindow) process = h.kestrowWindow;
      list += std::string(list.empty() ? "" : ", ") + FormatHotkey(h.chord) + " (" + HotkeyActionName(h.action) + ")";
      ++count;
    }
    return list;
  };
  std::string said;
  std::uint32_t process = 0;
  std::size_t count = 0;
  // The call fills process and count before the body reads them; the second call below sets count
  // anew for its own list.
  if (const std::string list = chords(true, process, count); !list.empty()) {
    said = "Kestrow's window (process " + std::to_string(process) + ") holds the hotkey" + (count > 1 ? "s " : " ") +
           list + ": ";
    if (who == THotkeysFor::Window)
      said += std::string(count > 1 ? "they work" : "it works") + " in that window, not in this one. Work in that "
              "window, or close it and start Kestrow again to have " + (count > 1 ? "them" : "it") + " here.";
    else
      said += std::string("this run goes on without ") + (count > 1 ? "them" : "it") +
              ", and the window leaves the run alone. Ctrl+Break or Ctrl+Esc ends the run.";
  }
  if (const std::string list = chords(false, process, count); !list.empty()) {
    // With both kinds of holder, the message has two parts with a carriage return between them.
    if (!said.empty()) said += "\r";
    said += "Another program holds the hotkey" + std::string(count > 1 ? "s " : " ") + list + ", so " +
            (count > 1 ? "they do" : "it does") + " not reach Kestrow";
    if (who == THotkeysFor::Window) {
      said += ". Choose another in View > Hotkeys\xE2\x80\xA6";
    } else {
      const THeldHotkey* first = nullptr;
      // This finds an entry for certain: the list is not empty, so at least one chord has no
      // Kestrow window. Its settings key goes into the example line.
      for (const THeldHotkey& h : held)
        if (h.kestrowWindow == 0 && first == nullptr) first = &h;
      said += std::string(": this run goes on without ") + (count > 1 ? "them" : "it") + ". To choose another, " +
              "write it into " + (settingsFile.empty() ? std::string("the settings file") : settingsFile) +
              ": [Hotkeys] " + HotkeySettingsKey(first->action) + "=Ctrl+Alt+Shift+F9 (or " + kHotkeyOff + ").";
    }
  }
  return said;
}

THotkeys HotkeysHeld(const THotkeys& hotkeys, const std::vector<THeldHotkey>& notTaken) {
  THotkeys held = hotkeys;
  // Clears by action, not by position in notTaken, which lists refused chords only.
  for (const THeldHotkey& h : notTaken) held[static_cast<std::size_t>(h.action)] = {};
  return held;
}

std::string HotkeysText(const THotkeys& hotkeys) {
  std::string text;
  for (int i = 0; i < kHotkeyActionCount; ++i)
    text += std::string(HotkeySettingsKey(static_cast<THotkeyAction>(i))) + "=" +
            FormatHotkey(hotkeys[static_cast<std::size_t>(i)]) + "\n";
  return text;
}

THotkeys HotkeysFromText(const std::string& text) {
  // Starts with every action off, so one whose line is missing or cannot be read stays off.
  THotkeys hotkeys{};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Without a final newline this goes past the size, which ends the loop.
    start = end + 1;
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    for (int i = 0; i < kHotkeyActionCount; ++i) {
      THotkey chord;
      // The whole text before "=" must equal the key, letter case included: "Rec=" and "record="
      // match nothing. When a key comes twice, the last readable line wins.
      if (line.compare(0, equals, HotkeySettingsKey(static_cast<THotkeyAction>(i))) == 0 &&
          TryReadHotkey(line.substr(equals + 1), chord))
        hotkeys[static_cast<std::size_t>(i)] = chord;
    }
  }
  return hotkeys;
}

std::vector<THotkey> HotkeyChords(const THotkeys& hotkeys) {
  std::vector<THotkey> chords;
  for (const THotkey& hotkey : hotkeys)
    if (!hotkey.Off()) chords.push_back(hotkey);
  return chords;
}

std::string DropDuplicateHotkeys(THotkeys& hotkeys) {
  std::string message;
  // Each action is compared with the earlier ones only, so the first keeps the chord. With one
  // chord on all three, action 1 is cleared against 0, then action 2 against 0, which gives two
  // sentences. Actions that are off never count as duplicates.
  for (std::size_t i = 0; i < hotkeys.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (!hotkeys[i].Off() && hotkeys[i] == hotkeys[j]) {
        if (!message.empty()) message += " ";
        message += FormatHotkey(hotkeys[i]) + " is given to both " + HotkeyActionName(static_cast<THotkeyAction>(j)) +
                   " and " + HotkeyActionName(static_cast<THotkeyAction>(i)) + " in the settings file: it does " +
                   HotkeyActionName(static_cast<THotkeyAction>(j)) + ", and " +
                   HotkeyActionName(static_cast<THotkeyAction>(i)) + " has no hotkey.";
        hotkeys[i] = {};
        break;
      }
  return message;
}

std::string TakeHotkeys(THotkeys& hotkeys, std::function<void(THotkeyAction)> pressed, THotkeysFor who,
                        const std::string& settingsFile, std::vector<THeldHotkey>* held) {
  // Must come before registering, or the host would be given the same chord twice. The caller's
  // array is changed.
  std::string said = DropDuplicateHotkeys(hotkeys);
  // Emptied before the early return, so a machine without global hotkeys leaves no old entries in
  // it.
  if (held != nullptr) held->clear();
  IGlobalHotkeys* host = platform::GlobalHotkeys();
  if (host == nullptr) return said;
  // Set before any chord is registered, so that a press right after finds its handler.
  host->OnHotkey = std::move(pressed);
  // Refused chords stay in hotkeys; HotkeysHeld gives the set without them.
  const std::vector<THeldHotkey> notTaken = RegisterHotkeys(*host, hotkeys);
  if (held != nullptr) *held = notTaken;
  const std::string taken = HeldHotkeysMessage(notTaken, who, settingsFile);
  if (!taken.empty()) said += (said.empty() ? "" : "\r") + taken;
  return said;
}

}  // namespace kestrow
