// Key translation between X key codes and scan codes: every key with a scan
// code comes back to the same key, and any record's key bytes give a key or
// nothing.
#include <cstdint>

#include "platform/x11/keymap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  using namespace kestrow::x11;
  if (const auto scan = ScanCodeOfKeycode(data[0])) {
    if (KeycodeOfScanCode(*scan) != data[0]) __builtin_trap();
  }
  const ScanCode scan{data[1], (data[2] & 1) != 0};
  if (const auto keycode = KeycodeOfScanCode(scan)) {
    if (*keycode < 8 || *keycode > 255) __builtin_trap();
  }
  (void)VirtualKeyOf(data[2], scan);
  (void)KeysymOfVirtualKey(data[1]);
  return 0;
}
