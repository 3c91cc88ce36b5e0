// Names for the virtual-key codes of base/keys.h, as people write them in
// macro text ("A", "Shift", "PageUp", "F5"), with the PC (set 1) scan code
// and extended flag a standard keyboard gives each key. The scan code is
// what a record carries besides the key, so a name alone stands for a whole
// key record on a US keyboard.
#pragma once

#include <cstdint>
#include <string_view>

namespace kestrow {

struct TKeyName {
  const char* name;
  std::uint8_t key;       // virtual-key code
  std::uint8_t scanCode;  // set-1 scan code, 0 when the key has none (0x80 on: a key no PC keyboard has)
  bool extended;          // sent with the E0 prefix
};

// The key a name stands for: a name of the table or one of its other
// spellings ("Return", "Escape", ";"), in any letter case. Nothing when the
// name is unknown.
const TKeyName* FindKeyName(std::string_view name);

// The name that describes a key record best: the entry for this key whose
// scan code and extended flag also match, else the key's first entry.
// Nothing for a key without a name; a key without a virtual key
// (kNoVirtualKey) is named by its scan code alone.
const TKeyName* KeyNameOf(std::uint8_t key, std::uint8_t scanCode, bool extended);

}  // namespace kestrow
