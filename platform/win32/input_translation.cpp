/*
 * Packs hook reports into macro records and turns records back into SendInput data, keeping no
 * state between calls. KeyboardEvent and MouseEvent write the field layout that ToInput and
 * ReleaseInput read back, so a change to the packing on one side needs the same change on the
 * other. Both sending functions build keys through KeyInput. ReportedKey and SidedKey share
 * BySide, so a key sent and a key the hook reports are named by the same rule.
 */
#include "platform/win32/input_translation.h"

#include <algorithm>

#include "base/keys.h"

namespace kestrow::win32 {
namespace {

std::uint16_t HighWord(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }

// The flags of a button message, down or up; 0 for other messages.
std::uint32_t ButtonFlags(std::uint32_t message) {
  switch (message) {
    case wm::LButtonDown: return mouseeventf::LeftDown;
    case wm::LButtonUp: return mouseeventf::LeftUp;
    case wm::RButtonDown: return mouseeventf::RightDown;
    case wm::RButtonUp: return mouseeventf::RightUp;
    case wm::MButtonDown: return mouseeventf::MiddleDown;
    case wm::MButtonUp: return mouseeventf::MiddleUp;
    case wm::XButtonDown: return mouseeventf::XDown;
    case wm::XButtonUp: return mouseeventf::XUp;
    default: return 0;
  }
}

// The middle of the pixel, in the 0..65535 range over the virtual desktop
// (origin, extent). A point off the desktop, however far off, goes to the
// nearest pixel on its edge.
std::int32_t Normalised(std::int32_t pixel, std::int32_t origin, std::int32_t extent) {
  // An extent of zero or less counts as one pixel, which keeps the clamp's bounds in order and the
  // divisor above zero.
  const std::int64_t size = extent > 0 ? extent : 1;
  const std::int64_t offset = std::clamp<std::int64_t>(std::int64_t{pixel} - origin, 0, size - 1);
  // With origin 0 and extent 1920, pixel 0 gives 65536 / 3840 = 17 and pixel 1919 gives 65518. The
  // 64-bit product cannot overflow on a wide desktop.
  return static_cast<std::int32_t>(((2 * offset + 1) * 65536) / (2 * size));
}

// The direction comes from `up`, not from the record's message, so ReleaseInput can turn a
// key-down record into a release.
void KeyInput(const TEventMsg& event, bool up, InputRecord& input) {
  input.type = InputRecord::Keyboard;
  input.ki.wVk = VirtualKeyOfRecord(event.paramL);
  input.ki.wScan = ScanCodeOfRecord(event.paramL);
  input.ki.dwFlags = (up ? keyeventf::KeyUp : 0) | ((event.paramH & kExtendedKeyFlag) != 0 ? keyeventf::ExtendedKey : 0);
}

}  // namespace

TEventMsg KeyboardEvent(std::uint32_t message, const LowLevelKey& key, std::uint32_t time, std::uint32_t window) {
  // Virtual key in the low byte, scan code in the next: 0x41 with scan code 0x1E becomes 0x1E41.
  return TEventMsg{message, (key.vkCode & 0xFF) | ((key.scanCode & 0xFF) << 8),
                   1u | ((key.flags & kLlkhfExtended) != 0 ? kExtendedKeyFlag : 0u), time, window};
}

TEventMsg MouseEvent(std::uint32_t message, const LowLevelMouse& mouse, std::uint32_t time, std::uint32_t window) {
  std::uint32_t extra = window;
  // The wheel distance is a signed high word and must be sign-extended: 0xFF88 is stored as
  // 0xFFFFFF88, which is -120, and ToInput sends it on unchanged.
  if (message == wm::MouseWheel || message == wm::MouseHWheel)
    extra = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(HighWord(mouse.mouseData))));
  if (message == wm::XButtonDown || message == wm::XButtonUp) extra = HighWord(mouse.mouseData) == kXButton2 ? 2u : 1u;
  return TEventMsg{message, static_cast<std::uint32_t>(mouse.x), static_cast<std::uint32_t>(mouse.y), time, extra};
}

bool ToInput(const TEventMsg& event, const VirtualScreen& screen, InputRecord& input) {
  input = InputRecord{};
  if (IsKeyMessage(event.message)) {
    if (IsBeyondPcKeyboard(event.paramL)) return false;  // a key Windows has not
    KeyInput(event, !IsKeyDownMessage(event.message), input);
    return true;
  }
  if (!IsMouseMessage(event.message)) return false;
  // Button and wheel records carry the position too, so they act where they were recorded. Without
  // Absolute, dx and dy would be taken as relative movement.
  std::uint32_t flags = mouseeventf::Move | mouseeventf::Absolute | mouseeventf::VirtualDesk;
  const auto extra = static_cast<std::int32_t>(event.hwnd);  // wheel distance or extra button, see the file format
  switch (event.message) {
    case wm::MouseMove: break;
    case wm::MouseWheel:
    case wm::MouseHWheel:
      flags |= event.message == wm::MouseWheel ? mouseeventf::Wheel : mouseeventf::HWheel;
      input.mi.mouseData = static_cast<std::uint32_t>(extra);
      break;
    default: {
      const std::uint32_t button = ButtonFlags(event.message);
      if (button == 0) return false;  // double clicks and the like are not input
      flags |= button;
      if ((button & (mouseeventf::XDown | mouseeventf::XUp)) != 0) input.mi.mouseData = extra == 2 ? kXButton2 : kXButton1;
    }
  }
  input.type = InputRecord::Mouse;
  // The cast back to signed restores negative coordinates, which occur on monitors left of or
  // above the primary one.
  input.mi.dx = Normalised(static_cast<std::int32_t>(event.paramL), screen.left, screen.width);
  input.mi.dy = Normalised(static_cast<std::int32_t>(event.paramH), screen.top, screen.height);
  input.mi.dwFlags = flags;
  return true;
}

namespace {
// Right Shift is told by its scan code, 0x36, as the extended flag does not mark it; Ctrl and Alt
// are told by that flag. Codes that already name a side pass through.
std::uint8_t BySide(std::uint32_t virtualKey, std::uint32_t scanCode, bool extended) {
  switch (virtualKey) {
    case vk::Shift: return (scanCode & 0xFF) == 0x36 ? vk::RShift : vk::LShift;
    case vk::Control: return extended ? vk::RControl : vk::LControl;
    case vk::Menu: return extended ? vk::RMenu : vk::LMenu;
    default: return static_cast<std::uint8_t>(virtualKey);
  }
}
}  // namespace

std::uint8_t ReportedKey(const InputRecord& keyInput) {
  return BySide(keyInput.ki.wVk, keyInput.ki.wScan, (keyInput.ki.dwFlags & keyeventf::ExtendedKey) != 0);
}

std::uint8_t SidedKey(const LowLevelKey& key) {
  return BySide(key.vkCode, key.scanCode, (key.flags & kLlkhfExtended) != 0);
}

bool ReleaseInput(const TEventMsg& pressed, InputRecord& input) {
  input = InputRecord{};
  if (IsKeyDownMessage(pressed.message)) {
    if (IsBeyondPcKeyboard(pressed.paramL)) return false;
    KeyInput(pressed, true, input);
    return true;
  }
  std::uint32_t up = 0;
  switch (pressed.message) {
    case wm::LButtonDown: up = mouseeventf::LeftUp; break;
    case wm::RButtonDown: up = mouseeventf::RightUp; break;
    case wm::MButtonDown: up = mouseeventf::MiddleUp; break;
    case wm::XButtonDown:
      up = mouseeventf::XUp;
      input.mi.mouseData = static_cast<std::int32_t>(pressed.hwnd) == 2 ? kXButton2 : kXButton1;
      break;
    default: return false;
  }
  input.type = InputRecord::Mouse;
  // No Move flag, and dx and dy stay 0, so the button is released wherever the pointer is now.
  input.mi.dwFlags = up;
  return true;
}

}  // namespace kestrow::win32
