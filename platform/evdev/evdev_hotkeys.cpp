/*
 * Recognises hotkeys in a stream of key events. Register keeps one chord per action; Key compares
 * each key going down with them and remembers a match in pending_, then reports the action on a
 * later release, once the keys are up. Whatever injects input in answer thus doesn't meet the
 * chord's own modifiers still held.
 */
#include "platform/evdev/evdev_hotkeys.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <utility>

#include "base/keys.h"
#include "platform/evdev/input_translation.h"

namespace kestrow::evdev {
namespace {

bool Either(const std::set<unsigned>& held, unsigned left, unsigned right) {
  return held.count(left) != 0 || held.count(right) != 0;
}

bool IsModifier(unsigned code) {
  switch (code) {
    case KEY_LEFTCTRL: case KEY_RIGHTCTRL: case KEY_LEFTALT: case KEY_RIGHTALT:
    case KEY_LEFTSHIFT: case KEY_RIGHTSHIFT: case KEY_LEFTMETA: case KEY_RIGHTMETA:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool EvdevHotkeys::Register(THotkeyAction action, const THotkey& hotkey) {
  Chord& chord = chords_[static_cast<std::size_t>(action)];
  // The old chord goes first, so a hotkey that is off or has no key code leaves the slot empty.
  chord = {};
  bool ok = true;
  if (!hotkey.Off()) {
    TEventMsg record{wm::KeyDown, hotkey.key, 1, 0, 0};
    if (const std::optional<unsigned> code = KeyCodeOfRecord(record))
      chord = {*code, hotkey};
    else
      ok = false;
  }
  if (onChange) onChange();
  return ok;
}

void EvdevHotkeys::UnregisterAll() {
  chords_ = {};
  // A remembered match would otherwise point at a slot just emptied.
  pending_ = -1;
  if (onChange) onChange();
}

bool EvdevHotkeys::Any() const {
  return std::any_of(chords_.begin(), chords_.end(), [](const Chord& c) { return c.code != 0; });
}

void EvdevHotkeys::Key(unsigned code, bool down, const std::set<unsigned>& held) {
  if (down) {
    for (std::size_t i = 0; i < chords_.size(); ++i) {
      const Chord& c = chords_[i];
      if (c.code == 0 || c.code != code) continue;
      const THotkey& h = c.hotkey;
      // Each modifier must agree both ways, left or right alike: with Ctrl+Shift held, a chord of
      // Ctrl alone doesn't match.
      if (h.ctrl == Either(held, KEY_LEFTCTRL, KEY_RIGHTCTRL) && h.alt == Either(held, KEY_LEFTALT, KEY_RIGHTALT) &&
          h.shift == Either(held, KEY_LEFTSHIFT, KEY_RIGHTSHIFT) && h.win == Either(held, KEY_LEFTMETA, KEY_RIGHTMETA))
        pending_ = static_cast<int>(i);
    }
    return;
  }
  if (pending_ < 0) return;
  const unsigned key = chords_[static_cast<std::size_t>(pending_)].code;
  // Any modifier still down delays the action, also one outside the chord.
  if (held.count(key) != 0 || std::any_of(held.begin(), held.end(), IsModifier)) return;
  // Cleared before the call, so the action comes once per match.
  const auto action = static_cast<THotkeyAction>(std::exchange(pending_, -1));
  if (OnHotkey) OnHotkey(action);
}

}  // namespace kestrow::evdev
