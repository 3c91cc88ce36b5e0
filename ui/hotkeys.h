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
// alone is no chord.
bool TryReadHotkey(const std::string& text, THotkey& hotkey);
std::string FormatHotkey(const THotkey& hotkey);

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

// The chords that are on.
std::vector<THotkey> HotkeyChords(const THotkeys& hotkeys);

// Registers every chord that is on; returns the message that names those
// another program holds (empty when all were taken).
std::string RegisterHotkeys(IGlobalHotkeys& host, const THotkeys& hotkeys);

}  // namespace kestrow
