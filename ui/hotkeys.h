// The hotkeys as a person reads and writes them ("Ctrl+Alt+Shift+R"), their
// defaults, and their place in the settings file: a section of their own,
//
//   [Hotkeys]
//   Record=Ctrl+Alt+Shift+R
//   Play=Ctrl+Alt+Shift+P
//   Pause=Ctrl+Alt+Shift+Space
//
// where "Off" turns one off.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/hotkeys.h"

namespace kestrow {

using THotkeys = std::array<THotkey, kHotkeyActionCount>;  // by THotkeyAction

inline constexpr const char* kHotkeysSection = "Hotkeys";
inline constexpr const char* kHotkeyOff = "Off";

THotkeys DefaultHotkeys();
// The settings key and the name a person reads of each action.
const char* HotkeySettingsKey(THotkeyAction action);
const char* HotkeyActionName(THotkeyAction action);  // "Record/Stop"

// "Ctrl+Alt+Shift+R", "Win+F9", "Off" (also an empty text); modifiers in any
// order and letter case, the key by its name ("R", "Space", "F9", "Pause").
// A chord needs a modifier, unless its key is a function key; a modifier
// alone is no chord; a key that types a character needs Ctrl, Alt or Win
// (Shift+A types "A", and would be taken from the person's typing); a
// cancel chord is none (`cancels`, when given, tells that it was one).
bool TryReadHotkey(const std::string& text, THotkey& hotkey, bool* cancels = nullptr);
std::string FormatHotkey(const THotkey& hotkey);

// The chords that cancel a run or a recording wherever the person is:
// Break with any modifiers (Ctrl+Pause is Break), Ctrl+Esc and Ctrl+Alt+Del,
// each also with more modifiers. As a hotkey, the person's cancel would
// start at once what it has just cancelled.
bool IsCancelChord(const THotkey& hotkey);

// What the hotkeys dialog says above its fields.
inline constexpr const char* kHotkeysPrompt =
    "Chords that work anywhere on the desktop, such as Ctrl+Alt+Shift+R or Win+F9; Off (or nothing) turns one off. "
    "Ctrl+Break, Ctrl+Esc and Ctrl+Alt+Del cancel a run or a recording, so they cannot be hotkeys.";

// The settings (ui/settings.h) read them, each key by the one precedence;
// this writes all three into one file. Throws as
// IPrivateProfile::WriteString does.
void WriteHotkeys(const std::string& settingsFile, const THotkeys& hotkeys);

// The virtual keys of a chord, for taking it out of a recording.
std::vector<std::uint8_t> HotkeyKeys(const THotkey& hotkey);

// A chord given to two actions (a settings file written by hand) does the
// first one only; the later action is turned off. Returns the message that
// says so, empty when no chord was given twice.
std::string DropDuplicateHotkeys(THotkeys& hotkeys);

// Who takes the hotkeys, for the fix a message gives: the window (which
// has View > Hotkeys…) or a run from the command line (which has the
// settings file only).
enum class THotkeysFor { Window, CommandLine };

// A chord that could not be taken, and who holds it.
struct THeldHotkey {
  THotkeyAction action = THotkeyAction::RecordStop;
  THotkey chord;
  // The process of Kestrow's window that holds it (the window open in this
  // session says which chords it holds); 0: another program.
  std::uint32_t kestrowWindow = 0;
};

// Takes the hotkeys for the program: a chord given twice does its first
// action only (DropDuplicateHotkeys), the input hooks are told the chords,
// and they are registered with the global hotkeys where the machine has
// them, `pressed` called for each. Returns what the person is to be told (a
// chord given twice, chords Kestrow's window or another program holds,
// with the fix that fits `who`; `settingsFile` is the file a command-line
// fix names), empty when all is well. `held`, when given, gets the chords
// that could not be taken.
std::string TakeHotkeys(THotkeys& hotkeys, std::function<void(THotkeyAction)> pressed,
                        THotkeysFor who = THotkeysFor::Window, const std::string& settingsFile = {},
                        std::vector<THeldHotkey>* held = nullptr);

// The chords that are on.
std::vector<THotkey> HotkeyChords(const THotkeys& hotkeys);

// Registers every chord that is on; returns those that could not be taken,
// each with who holds it.
std::vector<THeldHotkey> RegisterHotkeys(IGlobalHotkeys& host, const THotkeys& hotkeys);

// What the person is told of chords that could not be taken (empty for
// none): who holds each, and the fix that fits `who`.
std::string HeldHotkeysMessage(const std::vector<THeldHotkey>& held, THotkeysFor who, const std::string& settingsFile);

// The chords of `hotkeys` less those that could not be taken: what a window
// holds.
THotkeys HotkeysHeld(const THotkeys& hotkeys, const std::vector<THeldHotkey>& notTaken);
// The chords a window holds as it tells them to other copies, one
// "Key=Chord" line each, and back (a line that cannot be read is passed over).
std::string HotkeysText(const THotkeys& hotkeys);
THotkeys HotkeysFromText(const std::string& text);

}  // namespace kestrow
