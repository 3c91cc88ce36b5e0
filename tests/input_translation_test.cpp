// Windows' low-level hook data and SendInput records against macro records.
#include <gtest/gtest.h>

#include <cstdint>

#include "base/keys.h"
#include "platform/win32/input_translation.h"

namespace kestrow::win32 {
namespace {

// Checks the translation between what a low-level hook delivers, the macro record TEventMsg and
// the InputRecord that plays it. MouseEvent and KeyboardEvent make records from hook data; ToInput
// turns a record into input, and ReleaseInput makes the release that belongs to a recorded press,
// both returning false where there is nothing to send. ReportedKey and SidedKey are held to the
// same naming of left and right modifiers. The tests share only this desktop, whose pixels run
// from -1024 to 1279 across and from 0 to 1023 down.
const VirtualScreen kScreen{-1024, 0, 2304, 1024};  // a monitor left of the primary

TEST(InputTranslation, MouseRecordsCarryWheelAndExtraButtonAndInjectBack) {
  // The hook keeps the wheel delta in the high word of mouseData: -240 is 0xFF10 in 16 bits, so
  // the field holds 0xFF100000.
  LowLevelMouse m{-300, 40, static_cast<std::uint32_t>(static_cast<std::uint16_t>(-240)) << 16};
  const TEventMsg wheel = MouseEvent(wm::MouseWheel, m, 77, 0x1234);
  // For a wheel turn the record's last field holds the delta in place of window 0x1234. It must be
  // sign-extended, or 0xFF10 would read as a turn of 65296.
  EXPECT_EQ(wheel, (TEventMsg{wm::MouseWheel, static_cast<std::uint32_t>(-300), 40, 77,
                               static_cast<std::uint32_t>(-240)}));
  InputRecord in;
  ASSERT_TRUE(ToInput(wheel, kScreen, in));
  EXPECT_EQ(in.type, InputRecord::Mouse);
  EXPECT_EQ(in.mi.dwFlags, mouseeventf::Move | mouseeventf::Absolute | mouseeventf::VirtualDesk | mouseeventf::Wheel);
  EXPECT_EQ(static_cast<std::int32_t>(in.mi.mouseData), -240);
  // The pixel's middle in normalised coordinates maps back to that pixel.
  EXPECT_EQ((in.mi.dx * 2304LL) / 65536 - 1024, -300);
  // Across, pixel -300 is column 724 of 2304, with its middle at 724.5 * 65536 / 2304 = 20608; the
  // division back drops the half. Down, 40.5 * 64 = 2592 comes back as 40.
  EXPECT_EQ((in.mi.dy * 1024LL) / 65536, 40);

  m.mouseData = kXButton2 << 16;
  const TEventMsg x2 = MouseEvent(wm::XButtonDown, m, 1, 0x1234);
  EXPECT_EQ(x2.hwnd, 2u);
  ASSERT_TRUE(ToInput(x2, kScreen, in));
  EXPECT_EQ(in.mi.mouseData, kXButton2);
  EXPECT_NE(in.mi.dwFlags & mouseeventf::XDown, 0u);
  // mouseData still names the second extra button here, so the message alone must decide whether
  // the last field is a button or a window.
  EXPECT_EQ(MouseEvent(wm::MouseMove, m, 1, 0x1234).hwnd, 0x1234u) << "the window under the pointer";

  EXPECT_FALSE(ToInput(TEventMsg{wm::LButtonDblClk, 0, 0, 0, 0}, kScreen, in)) << "not input";
  EXPECT_FALSE(ToInput(TEventMsg{0x1234, 0, 0, 0, 0}, kScreen, in));
}

TEST(InputTranslation, APointOffTheDesktopGoesToTheNearestEdgePixel) {
  // However far off: 1920 * 65536 pixels beyond an edge used to wrap round
  // onto the desktop, at pixel 500.
  const VirtualScreen screen{0, 0, 1920, 1080};
  const struct {
    std::int32_t x, y;
    std::int64_t pixelX, pixelY;
  } cases[] = {
      {1920 * 65536 + 500, 300, 1919, 300},
      {-1920 * 65536 + 500, 300, 0, 300},
      {5000, -7, 1919, 0},
      {INT32_MAX, INT32_MIN, 1919, 0},
      {INT32_MIN, INT32_MAX, 0, 1079},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    InputRecord in;
    // The record's fields are unsigned: -7 is stored as 0xFFFFFFF9 and must be read back as signed
    // to land on the top edge instead of the bottom one.
    ASSERT_TRUE(ToInput(TEventMsg{wm::MouseMove, static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y), 0, 0},
                        screen, in));
    // The pixel checks below can't replace this one: a dx of -1 would pass them, since -1920 /
    // 65536 truncates to pixel 0.
    EXPECT_TRUE(in.mi.dx >= 0 && in.mi.dx <= 65535) << in.mi.dx;
    EXPECT_TRUE(in.mi.dy >= 0 && in.mi.dy <= 65535) << in.mi.dy;
    EXPECT_EQ((in.mi.dx * 1920LL) / 65536, c.pixelX);
    EXPECT_EQ((in.mi.dy * 1080LL) / 65536, c.pixelY);
  }
}

TEST(InputTranslation, KeysKeepScanCodeAndExtendedFlagBothWays) {
  // The record packs the virtual key into the low byte of paramL and the scan code into the next
  // one, 0x4D27 here; the extended flag becomes the top bit of paramH's low word, 0x8000.
  const TEventMsg key = KeyboardEvent(wm::KeyDown, LowLevelKey{vk::Right, 0x4D, kLlkhfExtended}, 5, 9);
  EXPECT_EQ(key, (TEventMsg{wm::KeyDown, vk::Right | 0x4D << 8, 0x8001, 5, 9}));
  InputRecord in;
  ASSERT_TRUE(ToInput(key, kScreen, in));
  EXPECT_EQ(in.type, InputRecord::Keyboard);
  EXPECT_EQ(in.ki.wVk, vk::Right);
  EXPECT_EQ(in.ki.wScan, 0x4D);
  EXPECT_EQ(in.ki.dwFlags, keyeventf::ExtendedKey);
  ASSERT_TRUE(ToInput(TEventMsg{wm::SysKeyUp, vk::Menu | 0x38 << 8, 1, 0, 0}, kScreen, in));
  EXPECT_EQ(in.ki.dwFlags, keyeventf::KeyUp);
  // A key no PC keyboard has (the kernel's KEY_MACRO, recorded on Linux) is
  // passed over, pressed or released.
  const TEventMsg macroKey{wm::KeyDown, kNoVirtualKey | 0xF0 << 8, 1, 0, 0};
  EXPECT_FALSE(ToInput(macroKey, kScreen, in));
  EXPECT_FALSE(ReleaseInput(macroKey, in));
  // A key with a virtual key plays by it, whatever its scan code says.
  ASSERT_TRUE(ToInput(TEventMsg{wm::KeyDown, 'A' | 0x9E << 8, 1, 0, 0}, kScreen, in));
  EXPECT_EQ(in.ki.wVk, 'A');
}

// Records hold the general code, so the side comes from the rest: Ctrl and Alt are the right ones
// when extended, while Shift goes by scan code, 0x36 right and 0x2A left. The extended arrow key
// shows that the flag changes nothing but modifiers.
TEST(InputTranslation, TheHookReportsModifiersByTheirSide) {
  const struct {
    TEventMsg key;
    std::uint8_t reported;
  } cases[] = {
      {{wm::KeyDown, vk::Control | 0x1D << 8, 0x8001, 0, 0}, vk::RControl},
      {{wm::KeyDown, vk::Control | 0x1D << 8, 1, 0, 0}, vk::LControl},
      {{wm::SysKeyDown, vk::Menu | 0x38 << 8, 0x8001, 0, 0}, vk::RMenu},
      {{wm::KeyUp, vk::Shift | 0x36 << 8, 1, 0, 0}, vk::RShift},
      {{wm::KeyUp, vk::Shift | 0x2A << 8, 1, 0, 0}, vk::LShift},
      {{wm::KeyDown, vk::Right | 0x4D << 8, 0x8001, 0, 0}, vk::Right},
  };
  for (const auto& c : cases) {
    InputRecord in;
    ASSERT_TRUE(ToInput(c.key, kScreen, in));
    EXPECT_EQ(ReportedKey(in), c.reported) << std::hex << c.key.paramL;
  }
}

// A hook that reports a key sent as Shift, Ctrl or Alt by that general code
// (as Wine's does) has it named by its side, as the system's own would.
TEST(InputTranslation, AGeneralModifierFromTheHookIsNamedByItsSide) {
  const struct {
    LowLevelKey key;
    std::uint8_t sided;
  } cases[] = {
      {{vk::Shift, 0x2A, 0}, vk::LShift},
      {{vk::Shift, 0x36, 0}, vk::RShift},
      {{vk::Control, 0x1D, 0}, vk::LControl},
      {{vk::Control, 0x1D, kLlkhfExtended}, vk::RControl},
      {{vk::Menu, 0x38, 0}, vk::LMenu},
      {{vk::Menu, 0x38, kLlkhfExtended}, vk::RMenu},
      {{vk::LShift, 0x2A, 0}, vk::LShift},      // named by its side already
      {{vk::RControl, 0x1D, kLlkhfExtended}, vk::RControl},
      {{'A', 0x1E, 0}, 'A'},                    // no modifier: as it is
  };
  for (const auto& c : cases) EXPECT_EQ(SidedKey(c.key), c.sided) << std::hex << c.key.vkCode << " " << c.key.scanCode;
}

TEST(InputTranslation, ReleasingLetsGoOfTheSameKeyOrButtonWithoutAMove) {
  struct Case {
    TEventMsg pressed;
    InputRecord::Type type;
    std::uint32_t flags;
    std::uint32_t mouseData;
  };
  // The 5, 5 of the button presses must leave no trace in the release. For the extra buttons the
  // record's last field, 1 or 2, picks the button.
  const Case cases[] = {
      {{wm::KeyDown, vk::Control | 0x1D << 8, 0x8001, 0, 0}, InputRecord::Keyboard,
       keyeventf::KeyUp | keyeventf::ExtendedKey, 0},  // right Ctrl
      {{wm::SysKeyDown, vk::Menu | 0x38 << 8, 0x8001, 0, 0}, InputRecord::Keyboard,
       keyeventf::KeyUp | keyeventf::ExtendedKey, 0},  // right Alt
      {{wm::LButtonDown, 5, 5, 0, 0}, InputRecord::Mouse, mouseeventf::LeftUp, 0},
      {{wm::RButtonDown, 5, 5, 0, 0}, InputRecord::Mouse, mouseeventf::RightUp, 0},
      {{wm::MButtonDown, 5, 5, 0, 0}, InputRecord::Mouse, mouseeventf::MiddleUp, 0},
      {{wm::XButtonDown, 5, 5, 0, 1}, InputRecord::Mouse, mouseeventf::XUp, kXButton1},
      {{wm::XButtonDown, 5, 5, 0, 2}, InputRecord::Mouse, mouseeventf::XUp, kXButton2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed.message);
    InputRecord in;
    ASSERT_TRUE(ReleaseInput(c.pressed, in));
    EXPECT_EQ(in.type, c.type);
    if (c.type == InputRecord::Keyboard) {
      EXPECT_EQ(in.ki.dwFlags, c.flags);
      EXPECT_EQ(in.ki.wVk, VirtualKeyOfRecord(c.pressed.paramL));
      EXPECT_EQ(in.ki.wScan, ScanCodeOfRecord(c.pressed.paramL));
    } else {
      // Compared whole, not masked, so a stray Move or Absolute flag fails the test.
      EXPECT_EQ(in.mi.dwFlags, c.flags) << "no move";
      EXPECT_EQ(in.mi.mouseData, c.mouseData);
    }
  }
  InputRecord in;
  // Only a press has a release: a move, or a key already going up, gives false.
  EXPECT_FALSE(ReleaseInput(TEventMsg{wm::MouseMove, 0, 0, 0, 0}, in));
  EXPECT_FALSE(ReleaseInput(TEventMsg{wm::KeyUp, 0x41, 1, 0, 0}, in));
}

}  // namespace
}  // namespace kestrow::win32
