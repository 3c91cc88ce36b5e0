/*
 * Converts keys by plain arithmetic and table lookups, with no display connection and no state
 * kept between calls. One pair of functions shifts between X key codes and evdev numbers and
 * leaves the scan codes to the evdev table. The other pair maps keysyms to virtual-key codes and
 * back, with ranges for letters, digits and function keys and two shared tables for the rest.
 */
#include "platform/x11/keymap.h"

#include <X11/keysym.h>

#include <utility>

#include "base/keys.h"

namespace kestrow::x11 {
namespace {

constexpr unsigned kEvdevOffset = 8;

using namespace vk;
// Order matters for the way back: KeysymOfVirtualKey takes the first match, so Shift gives
// XK_Shift_L and Menu gives XK_Alt_L.
constexpr std::pair<unsigned long, std::uint8_t> kKeysymVirtualKeys[] = {
    {XK_BackSpace, Back},    {XK_Tab, Tab},         {XK_Return, Return},      {XK_Escape, Escape},
    {XK_space, Space},       {XK_Shift_L, Shift},   {XK_Shift_R, Shift},      {XK_Control_L, Control},
    {XK_Control_R, Control}, {XK_Alt_L, Menu},      {XK_Alt_R, Menu},         {XK_Meta_L, Menu},
    {XK_ISO_Level3_Shift, Menu}, {XK_Pause, Pause}, {XK_Break, Cancel},       {XK_Caps_Lock, Capital},
    {XK_Prior, Prior},       {XK_Next, Next},       {XK_End, End},            {XK_Home, Home},
    {XK_Left, Left},         {XK_Up, Up},           {XK_Right, Right},        {XK_Down, Down},
    {XK_Print, Snapshot},    {XK_Insert, Insert},   {XK_Delete, Delete},      {XK_Super_L, LWin},
    {XK_Super_R, RWin},      {XK_Menu, Apps},       {XK_Num_Lock, NumLock},   {XK_Scroll_Lock, Scroll},
};

// A key without a PC scan code (ISO_Level3_Shift on key code 92, a key the
// layout adds) is played by its virtual key alone: those that would share
// one with another key get one of their own, which comes back to them.
constexpr std::pair<unsigned long, std::uint8_t> kUnscannedVirtualKeys[] = {
    {XK_ISO_Level3_Shift, RMenu}, {XK_Alt_L, LMenu},         {XK_Shift_L, LShift},
    {XK_Shift_R, RShift},         {XK_Control_L, LControl}, {XK_Control_R, RControl},
};

}  // namespace

std::optional<ScanCode> ScanCodeOfKeycode(unsigned keycode) {
  // Smaller codes would wrap around in the unsigned subtraction below.
  if (keycode < kEvdevOffset) return std::nullopt;
  return posix::ScanCodeOfEvdev(keycode - kEvdevOffset);
}

std::optional<unsigned> KeycodeOfScanCode(ScanCode scan) {
  const std::optional<unsigned> evdev = posix::EvdevOfScanCode(scan);
  // The highest evdev code that passes is 247, which becomes key code 255.
  if (!evdev || *evdev + kEvdevOffset > 255) return std::nullopt;  // X's key codes end at 255
  return *evdev + kEvdevOffset;
}

std::uint8_t VirtualKeyOf(unsigned long keysym, std::optional<ScanCode> scan) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint8_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<std::uint8_t>(vk::F1 + (keysym - XK_F1));
  // Must come before the shared table: without a scan code XK_Shift_R gives RShift here, where the
  // table below would give plain Shift.
  if (!scan)
    for (const auto& [sym, vk] : kUnscannedVirtualKeys)
      if (sym == keysym) return vk;
  for (const auto& [sym, vk] : kKeysymVirtualKeys)
    if (sym == keysym) return vk;
  // Reached by keysyms in neither range nor table, such as punctuation.
  return scan ? posix::UsVirtualKeyOf(*scan) : 0;
}

unsigned long KeysymOfVirtualKey(std::uint8_t key) {
  if (key >= 'A' && key <= 'Z') return XK_a + (key - 'A');
  if (key >= '0' && key <= '9') return key;
  if (key >= vk::F1 && key <= vk::F1 + 23) return XK_F1 + (key - vk::F1);
  for (const auto& [sym, v] : kKeysymVirtualKeys)
    if (v == key) return sym;
  // Reached for side-specific codes such as RMenu, which the first table lacks.
  for (const auto& [sym, v] : kUnscannedVirtualKeys)
    if (v == key) return sym;
  return 0;  // NoSymbol
}

}  // namespace kestrow::x11
