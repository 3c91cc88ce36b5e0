#include "base/key_names.h"

#include <cctype>
#include <utility>

#include "base/keys.h"

namespace kestrow {
namespace {

using namespace vk;

// One entry per key; a key that a keyboard gives in two places has a second
// entry for the other one (the keypad's Enter). The first entry of a key is
// the one used when no entry matches the scan code.
constexpr TKeyName kKeys[] = {
    {"Break", Cancel, 0x46, true},
    {"Backspace", Back, 0x0E, false},
    {"Tab", Tab, 0x0F, false},
    {"Clear", Clear, 0x4C, false},
    {"Enter", Return, 0x1C, false},
    {"NumEnter", Return, 0x1C, true},
    {"Shift", Shift, 0x2A, false},
    {"Ctrl", Control, 0x1D, false},
    {"Alt", Menu, 0x38, false},
    {"Pause", Pause, 0x45, false},
    {"CapsLock", Capital, 0x3A, false},
    {"Esc", Escape, 0x01, false},
    {"Space", Space, 0x39, false},
    {"PageUp", Prior, 0x49, true},
    {"PageDown", Next, 0x51, true},
    {"End", End, 0x4F, true},
    {"Home", Home, 0x47, true},
    {"Left", Left, 0x4B, true},
    {"Up", Up, 0x48, true},
    {"Right", Right, 0x4D, true},
    {"Down", Down, 0x50, true},
    {"PrintScreen", Snapshot, 0x37, true},
    {"Insert", Insert, 0x52, true},
    {"Delete", Delete, 0x53, true},
    {"0", '0', 0x0B, false},
    {"1", '1', 0x02, false},
    {"2", '2', 0x03, false},
    {"3", '3', 0x04, false},
    {"4", '4', 0x05, false},
    {"5", '5', 0x06, false},
    {"6", '6', 0x07, false},
    {"7", '7', 0x08, false},
    {"8", '8', 0x09, false},
    {"9", '9', 0x0A, false},
    {"A", 'A', 0x1E, false},
    {"B", 'B', 0x30, false},
    {"C", 'C', 0x2E, false},
    {"D", 'D', 0x20, false},
    {"E", 'E', 0x12, false},
    {"F", 'F', 0x21, false},
    {"G", 'G', 0x22, false},
    {"H", 'H', 0x23, false},
    {"I", 'I', 0x17, false},
    {"J", 'J', 0x24, false},
    {"K", 'K', 0x25, false},
    {"L", 'L', 0x26, false},
    {"M", 'M', 0x32, false},
    {"N", 'N', 0x31, false},
    {"O", 'O', 0x18, false},
    {"P", 'P', 0x19, false},
    {"Q", 'Q', 0x10, false},
    {"R", 'R', 0x13, false},
    {"S", 'S', 0x1F, false},
    {"T", 'T', 0x14, false},
    {"U", 'U', 0x16, false},
    {"V", 'V', 0x2F, false},
    {"W", 'W', 0x11, false},
    {"X", 'X', 0x2D, false},
    {"Y", 'Y', 0x15, false},
    {"Z", 'Z', 0x2C, false},
    {"LWin", LWin, 0x5B, true},
    {"RWin", RWin, 0x5C, true},
    {"Menu", Apps, 0x5D, true},
    {"Num0", 0x60, 0x52, false},
    {"Num1", 0x61, 0x4F, false},
    {"Num2", 0x62, 0x50, false},
    {"Num3", 0x63, 0x51, false},
    {"Num4", 0x64, 0x4B, false},
    {"Num5", 0x65, 0x4C, false},
    {"Num6", 0x66, 0x4D, false},
    {"Num7", 0x67, 0x47, false},
    {"Num8", 0x68, 0x48, false},
    {"Num9", 0x69, 0x49, false},
    {"NumMultiply", Multiply, 0x37, false},
    {"NumAdd", Add, 0x4E, false},
    {"NumSubtract", Subtract, 0x4A, false},
    {"NumDecimal", 0x6E, 0x53, false},
    {"NumDivide", Divide, 0x35, true},
    {"F1", F1, 0x3B, false},
    {"F2", F1 + 1, 0x3C, false},
    {"F3", F1 + 2, 0x3D, false},
    {"F4", F1 + 3, 0x3E, false},
    {"F5", F1 + 4, 0x3F, false},
    {"F6", F1 + 5, 0x40, false},
    {"F7", F1 + 6, 0x41, false},
    {"F8", F1 + 7, 0x42, false},
    {"F9", F1 + 8, 0x43, false},
    {"F10", F10, 0x44, false},
    {"F11", F11, 0x57, false},
    {"F12", F12, 0x58, false},
    {"F13", F1 + 12, 0x64, false},
    {"F14", F1 + 13, 0x65, false},
    {"F15", F1 + 14, 0x66, false},
    {"F16", F1 + 15, 0x67, false},
    {"F17", F1 + 16, 0x68, false},
    {"F18", F1 + 17, 0x69, false},
    {"F19", F1 + 18, 0x6A, false},
    {"F20", F1 + 19, 0x6B, false},
    {"F21", F1 + 20, 0x6C, false},
    {"F22", F1 + 21, 0x6D, false},
    {"F23", F1 + 22, 0x6E, false},
    {"F24", F1 + 23, 0x76, false},
    {"NumLock", NumLock, 0x45, true},
    {"ScrollLock", Scroll, 0x46, false},
    {"LShift", LShift, 0x2A, false},
    {"RShift", RShift, 0x36, false},
    {"LCtrl", LControl, 0x1D, false},
    {"RCtrl", RControl, 0x1D, true},
    {"LAlt", LMenu, 0x38, false},
    {"RAlt", RMenu, 0x38, true},
    {"VolumeMute", 0xAD, 0x20, true},
    {"VolumeDown", 0xAE, 0x2E, true},
    {"VolumeUp", 0xAF, 0x30, true},
    {"MediaNext", 0xB0, 0x19, true},
    {"MediaPrevious", 0xB1, 0x10, true},
    {"MediaStop", 0xB2, 0x24, true},
    {"MediaPlay", 0xB3, 0x22, true},
    {"Semicolon", Oem1, 0x27, false},
    {"Equals", OemPlus, 0x0D, false},
    {"Comma", OemComma, 0x33, false},
    {"Minus", OemMinus, 0x0C, false},
    {"Period", OemPeriod, 0x34, false},
    {"Slash", Oem2, 0x35, false},
    {"Backquote", Oem3, 0x29, false},
    {"LBracket", Oem4, 0x1A, false},
    {"Backslash", Oem5, 0x2B, false},
    {"RBracket", Oem6, 0x1B, false},
    {"Quote", Oem7, 0x28, false},
    {"Oem102", Oem102, 0x56, false},
    // Keys no PC keyboard has, as the kernel's devices record them
    // (base/keys.h): no virtual key, a scan code of 0x80 and more.
    {"Linefeed", kNoVirtualKey, 0x80 | 101, false},
    {"Macro", kNoVirtualKey, 0x80 | 112, false},
    {"NumPlusMinus", kNoVirtualKey, 0x80 | 118, false},
    {"Scale", kNoVirtualKey, 0x80 | 120, false},
};

// Other spellings people write.
constexpr std::pair<const char*, const char*> kOtherSpellings[] = {
    {"Return", "Enter"},    {"Escape", "Esc"},       {"Control", "Ctrl"},    {"Back", "Backspace"},
    {"Del", "Delete"},      {"Ins", "Insert"},       {"PgUp", "PageUp"},     {"PgDn", "PageDown"},
    {"Apps", "Menu"},       {"Win", "LWin"},         {"Caps", "CapsLock"},   {"PrtSc", "PrintScreen"},
    {"LControl", "LCtrl"},  {"RControl", "RCtrl"},   {";", "Semicolon"},     {"=", "Equals"},
    {",", "Comma"},         {"-", "Minus"},          {".", "Period"},        {"/", "Slash"},
    {"`", "Backquote"},     {"[", "LBracket"},       {"\\", "Backslash"},    {"]", "RBracket"},
    {"'", "Quote"},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

const TKeyName* FindKeyName(std::string_view name) {
  for (const auto& [spelling, entry] : kOtherSpellings)
    if (SameName(name, spelling)) name = entry;
  for (const TKeyName& key : kKeys)
    if (SameName(name, key.name)) return &key;
  return nullptr;
}

const TKeyName* KeyNameOf(std::uint8_t key, std::uint8_t scanCode, bool extended) {
  const TKeyName* first = nullptr;
  for (const TKeyName& entry : kKeys) {
    if (entry.key != key) continue;
    if (entry.scanCode == scanCode && entry.extended == extended) return &entry;
    if (first == nullptr) first = &entry;
  }
  return key == kNoVirtualKey ? nullptr : first;
}

}  // namespace kestrow
