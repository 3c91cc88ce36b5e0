// Windows input both ways. Hook data of any key or mouse message becomes a
// record and that record SendInput data naming the same key, scan code and
// extended flag, the same button, wheel distance or extra button, and, for a
// point on the virtual desktop, a normalised position that maps back to the
// same pixel. Any 20 record bytes are refused or give SendInput data the
// record's key, button, wheel, extra button and pixel are read back from; a
// point off the desktop, however far, goes to the nearest pixel on its edge.
// Releasing a pressed record lets go of the same key or button, without a
// move.
//
// The first byte picks the direction: even for hook data, odd for record
// bytes. Missing bytes read as zero.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/keys.h"
#include "fuzz/fuzz_bytes.h"
#include "platform/win32/input_translation.h"

namespace {

using namespace kestrow;
using namespace kestrow::win32;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t U8() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  std::uint16_t U16() {
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | U8() << 8);
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | static_cast<std::uint32_t>(U16()) << 16;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

constexpr std::uint32_t kMoveAbsolute = mouseeventf::Move | mouseeventf::Absolute | mouseeventf::VirtualDesk;

// What a mouse message is, written out on its own rather than taken from the
// translation.
enum class Kind { NotInput, Move, Button, Wheel, XButton };
struct MouseMessage {
  std::uint32_t message;
  Kind kind;
  std::uint32_t flag;     // the SendInput flag of the message
  std::uint32_t release;  // for a button down: the flag that lets go of it
};
constexpr MouseMessage kMouseMessages[] = {
    {wm::MouseMove, Kind::Move, 0, 0},
    {wm::LButtonDown, Kind::Button, mouseeventf::LeftDown, mouseeventf::LeftUp},
    {wm::LButtonUp, Kind::Button, mouseeventf::LeftUp, 0},
    {wm::LButtonDblClk, Kind::NotInput, 0, 0},
    {wm::RButtonDown, Kind::Button, mouseeventf::RightDown, mouseeventf::RightUp},
    {wm::RButtonUp, Kind::Button, mouseeventf::RightUp, 0},
    {0x0206, Kind::NotInput, 0, 0},  // right double click
    {wm::MButtonDown, Kind::Button, mouseeventf::MiddleDown, mouseeventf::MiddleUp},
    {wm::MButtonUp, Kind::Button, mouseeventf::MiddleUp, 0},
    {0x0209, Kind::NotInput, 0, 0},  // middle double click
    {wm::MouseWheel, Kind::Wheel, mouseeventf::Wheel, 0},
    {wm::XButtonDown, Kind::XButton, mouseeventf::XDown, mouseeventf::XUp},
    {wm::XButtonUp, Kind::XButton, mouseeventf::XUp, 0},
    {0x020D, Kind::NotInput, 0, 0},  // extra button double click
    {wm::MouseHWheel, Kind::Wheel, mouseeventf::HWheel, 0},
};
constexpr std::uint32_t kKeyMessages[] = {wm::KeyDown, wm::KeyUp, wm::SysKeyDown, wm::SysKeyUp};

const MouseMessage* FindMouseMessage(std::uint32_t message) {
  for (const MouseMessage& m : kMouseMessages)
    if (m.message == message) return &m;
  return nullptr;
}

bool IsUp(std::uint32_t keyMessage) { return keyMessage == wm::KeyUp || keyMessage == wm::SysKeyUp; }

bool IsGenericModifier(std::uint8_t key) { return key == vk::Shift || key == vk::Control || key == vk::Menu; }
bool IsSideOf(std::uint8_t sided, std::uint8_t generic) {
  switch (generic) {
    case vk::Shift: return sided == vk::LShift || sided == vk::RShift;
    case vk::Control: return sided == vk::LControl || sided == vk::RControl;
    case vk::Menu: return sided == vk::LMenu || sided == vk::RMenu;
    default: return false;
  }
}

// The pixel a normalised coordinate lands on.
std::int64_t PixelOf(std::int32_t normalised, std::int32_t origin, std::int32_t extent) {
  return origin + (std::int64_t{normalised} * extent) / 65536;
}

// One coordinate: always in the documented range; on the desktop it comes
// back to the same pixel, off it to the nearest pixel on the edge.
void CheckCoordinate(std::int32_t pixel, std::int32_t normalised, std::int32_t origin, std::int32_t extent) {
  CHECK(normalised >= 0 && normalised <= 65535);
  if (extent < 1 || extent > 32767) return;
  const std::int64_t nearest = std::clamp<std::int64_t>(pixel, origin, std::int64_t{origin} + extent - 1);
  CHECK(PixelOf(normalised, origin, extent) == nearest);
}

// The record the low-level keyboard hook makes of a key SendInput sent.
TEventMsg HookRecordOf(std::uint32_t message, const InputRecord& in) {
  const std::uint32_t flags = kLlkhfInjected | ((in.ki.dwFlags & keyeventf::ExtendedKey) != 0 ? kLlkhfExtended : 0);
  return KeyboardEvent(message, LowLevelKey{ReportedKey(in), in.ki.wScan, flags}, 0, 0);
}

void CheckKeyRecord(const TEventMsg& rec, const InputRecord& in) {
  const std::uint8_t key = static_cast<std::uint8_t>(rec.paramL & 0xFF);
  const std::uint8_t scan = static_cast<std::uint8_t>((rec.paramL >> 8) & 0xFF);
  const bool extended = (rec.paramH & kExtendedKeyFlag) != 0;
  CHECK(in.type == InputRecord::Keyboard);
  CHECK(in.ki.wVk == key && in.ki.wScan == scan);
  CHECK(in.ki.dwFlags == ((extended ? keyeventf::ExtendedKey : 0) | (IsUp(rec.message) ? keyeventf::KeyUp : 0)));

  // What the hook then reports: the same key, a modifier named by its side,
  // and a record that plays back the same way.
  const std::uint8_t reported = ReportedKey(in);
  if (IsGenericModifier(key))
    CHECK(IsSideOf(reported, key));
  else
    CHECK(reported == key);
  const TEventMsg again = HookRecordOf(rec.message, in);
  InputRecord in2;
  CHECK(ToInput(again, VirtualScreen{}, in2));
  CHECK(in2.type == InputRecord::Keyboard && in2.ki.wScan == scan && in2.ki.dwFlags == in.ki.dwFlags);
  CHECK(ReportedKey(in2) == reported);

  InputRecord release;
  CHECK(ReleaseInput(rec, release) == !IsUp(rec.message));
  if (!IsUp(rec.message)) {
    CHECK(release.type == InputRecord::Keyboard);
    CHECK(release.ki.wVk == key && release.ki.wScan == scan);
    CHECK(release.ki.dwFlags == ((extended ? keyeventf::ExtendedKey : 0) | keyeventf::KeyUp));
  }
}

void CheckMouseRecord(const TEventMsg& rec, const MouseMessage& m, const VirtualScreen& screen, const InputRecord& in) {
  CHECK(in.type == InputRecord::Mouse);
  CHECK(in.mi.dwFlags == (kMoveAbsolute | m.flag));
  switch (m.kind) {
    case Kind::Wheel: CHECK(in.mi.mouseData == rec.hwnd); break;
    case Kind::XButton:
      CHECK(in.mi.mouseData == kXButton1 || in.mi.mouseData == kXButton2);
      if (rec.hwnd == 1 || rec.hwnd == 2) CHECK(in.mi.mouseData == rec.hwnd);
      break;
    default: CHECK(in.mi.mouseData == 0);
  }
  CheckCoordinate(static_cast<std::int32_t>(rec.paramL), in.mi.dx, screen.left, screen.width);
  CheckCoordinate(static_cast<std::int32_t>(rec.paramH), in.mi.dy, screen.top, screen.height);

  InputRecord release;
  CHECK(ReleaseInput(rec, release) == (m.release != 0));
  if (m.release != 0) {
    CHECK(release.type == InputRecord::Mouse);
    CHECK(release.mi.dwFlags == m.release);  // the button alone: no move
    CHECK(release.mi.mouseData == in.mi.mouseData);
  }
}

// Any record: refused exactly when it is not key or mouse input, otherwise
// read back from its SendInput data.
void CheckRecord(const TEventMsg& rec, const VirtualScreen& screen) {
  InputRecord in;
  std::memset(&in, 0xA5, sizeof in);  // nothing left over from before
  const bool converted = ToInput(rec, screen, in);
  if (IsKeyMessage(rec.message)) {
    if (IsBeyondPcKeyboard(rec.paramL)) {  // a key Windows has not: passed over
      CHECK(!converted);
      return;
    }
    CHECK(converted);
    CheckKeyRecord(rec, in);
    return;
  }
  const MouseMessage* m = FindMouseMessage(rec.message);
  if (m != nullptr && m->kind != Kind::NotInput) {
    CHECK(converted);
    CheckMouseRecord(rec, *m, screen, in);
    return;
  }
  CHECK(!converted);
  InputRecord release;
  CHECK(!ReleaseInput(rec, release));
}

// Hook data to a record to SendInput data.
void FromHook(Bytes& b) {
  const std::uint8_t pick = b.U8() % (std::size(kKeyMessages) + std::size(kMouseMessages));
  const std::uint32_t time = b.U32(), window = b.U32();
  if (pick < std::size(kKeyMessages)) {
    const std::uint32_t message = kKeyMessages[pick];
    LowLevelKey key;
    key.vkCode = b.U32();
    key.scanCode = b.U32();
    key.flags = b.U32();
    const TEventMsg rec = KeyboardEvent(message, key, time, window);
    CHECK(rec.message == message && rec.time == time);
    InputRecord in;
    if (IsBeyondPcKeyboard(rec.paramL)) {  // no virtual key, a scan code no PC keyboard sends
      CHECK(!ToInput(rec, VirtualScreen{}, in));
      return;
    }
    CHECK(ToInput(rec, VirtualScreen{}, in));
    CHECK(in.type == InputRecord::Keyboard);
    CHECK(in.ki.wVk == (key.vkCode & 0xFF) && in.ki.wScan == (key.scanCode & 0xFF));
    CHECK(((in.ki.dwFlags & keyeventf::ExtendedKey) != 0) == ((key.flags & kLlkhfExtended) != 0));
    CHECK(((in.ki.dwFlags & keyeventf::KeyUp) != 0) == IsUp(message));
    CheckRecord(rec, VirtualScreen{});
    return;
  }

  const MouseMessage& m = kMouseMessages[pick - std::size(kKeyMessages)];
  // A desktop placed anywhere a monitor arrangement can put it, and a pixel on it.
  VirtualScreen screen;
  screen.left = b.I32() >> 8;
  screen.top = b.I32() >> 8;
  screen.width = 1 + b.U16() % 32767;
  screen.height = 1 + b.U16() % 32767;
  LowLevelMouse mouse;
  mouse.x = screen.left + static_cast<std::int32_t>(b.U16() % screen.width);
  mouse.y = screen.top + static_cast<std::int32_t>(b.U16() % screen.height);
  mouse.mouseData = b.U32();
  const auto high = static_cast<std::uint16_t>(mouse.mouseData >> 16);

  const TEventMsg rec = MouseEvent(m.message, mouse, time, window);
  CHECK(rec.message == m.message && rec.time == time);
  InputRecord in;
  const bool converted = ToInput(rec, screen, in);
  CHECK(converted == (m.kind != Kind::NotInput));
  if (!converted) return;
  CHECK(in.type == InputRecord::Mouse);
  CHECK(in.mi.dwFlags == (kMoveAbsolute | m.flag));
  if (m.kind == Kind::Wheel) CHECK(static_cast<std::int32_t>(in.mi.mouseData) == static_cast<std::int16_t>(high));
  if (m.kind == Kind::XButton && (high == kXButton1 || high == kXButton2)) CHECK(in.mi.mouseData == high);
  CHECK(in.mi.dx >= 0 && in.mi.dx <= 65535 && in.mi.dy >= 0 && in.mi.dy <= 65535);
  CHECK(PixelOf(in.mi.dx, screen.left, screen.width) == mouse.x);
  CHECK(PixelOf(in.mi.dy, screen.top, screen.height) == mouse.y);

  // What the hook reports for the injected event records the same again.
  LowLevelMouse seen{static_cast<std::int32_t>(PixelOf(in.mi.dx, screen.left, screen.width)),
                     static_cast<std::int32_t>(PixelOf(in.mi.dy, screen.top, screen.height)), in.mi.mouseData << 16};
  const TEventMsg again = MouseEvent(m.message, seen, time, window);
  CHECK(again == rec);
  CheckRecord(rec, screen);
}

// Record bytes to SendInput data.
void FromRecord(std::uint8_t selector, Bytes& b) {
  TEventMsg rec;
  rec.message = b.U32();
  // Now and then a message the program knows, so that the rest of the
  // record is what varies.
  if ((selector & 4) != 0) {
    const std::uint8_t pick = static_cast<std::uint8_t>(rec.message % (std::size(kKeyMessages) + std::size(kMouseMessages)));
    rec.message = pick < std::size(kKeyMessages) ? kKeyMessages[pick] : kMouseMessages[pick - std::size(kKeyMessages)].message;
  }
  rec.paramL = b.U32();
  rec.paramH = b.U32();
  rec.time = b.U32();
  rec.hwnd = b.U32();
  VirtualScreen screen{b.I32(), b.I32(), b.I32(), b.I32()};
  if ((selector & 2) != 0) {
    // A desktop of a usable size around the record's point.
    screen.width = 1 + static_cast<std::int32_t>(static_cast<std::uint32_t>(screen.width) % 32767);
    screen.height = 1 + static_cast<std::int32_t>(static_cast<std::uint32_t>(screen.height) % 32767);
    const std::int64_t left = std::int64_t{static_cast<std::int32_t>(rec.paramL)} -
                              static_cast<std::uint32_t>(screen.left) % static_cast<std::uint32_t>(screen.width);
    const std::int64_t top = std::int64_t{static_cast<std::int32_t>(rec.paramH)} -
                             static_cast<std::uint32_t>(screen.top) % static_cast<std::uint32_t>(screen.height);
    if (left >= INT32_MIN && top >= INT32_MIN) {
      screen.left = static_cast<std::int32_t>(left);
      screen.top = static_cast<std::int32_t>(top);
    }
  }
  CheckRecord(rec, screen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Bytes b(data + 1, size - 1);
  if ((data[0] & 1) == 0)
    FromHook(b);
  else
    FromRecord(data[0], b);
  return 0;
}
