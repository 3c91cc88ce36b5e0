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

// From the settings file: each action's chord, or its default where the file
// has none or one that cannot be read.
THotkeys ReadHotkeys(const std::string& settingsFile);
// The same from the first of `places` whose file has a [Hotkeys] entry;
// the defaults where none has.
THotkeys ReadHotkeys(const std::vector<std::string>& places);
// Throws as IPrivateProfile::WriteString does.
void WriteHotkeys(const std::string& settingsFile, const THotkeys& hotkeys);

// The virtual keys of a chord, for taking it out of a recording.
std::vector<std::uint8_t> HotkeyKeys(const THotkey& hotkey);

// A chord given to two actions (a settings file written by hand) does the
// first one only; the later action is turned off. Returns the message that
// says so, empty when no chord was given twice.
std::string DropDuplicateHotkeys(THotkeys& hotkeys);

// Takes the hotkeys for the program: a chord given twice does its first
// action only (DropDuplicateHotkeys), the input hooks are told the chords,
// and they are registered with the global hotkeys where the machine has
// them, `pressed` called for each. Returns what the person is to be told (a
// chord given twice, chords another program holds), empty when all is well.
std::string TakeHotkeys(THotkeys& hotkeys, std::function<void(THotkeyAction)> pressed);

// The chords that are on.
std::vector<THotkey> HotkeyChords(const THotkeys& hotkeys);

// Registers every chord that is on; returns the message that names those
// another program holds (empty when all were taken).
std::string RegisterHotkeys(IGlobalHotkeys& host, const THotkeys& hotkeys);

}  // namespace kestrow
