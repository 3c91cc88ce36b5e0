#include "ui/settings.h"

#include <climits>
#include <functional>

#include "engine/journal.h"
#include "llib/long_path.h"
#include "platform/platform.h"
#include "ui/command_line_options.h"
#include "ui/text_conv.h"

namespace kestrow {
namespace {

constexpr const char* kSpeedKey = "Speed";
constexpr const char* kMinimumHoldKey = "MinimumHold";
constexpr const char* kStopOnInputKey = "StopOnInput";
constexpr const char* kFollowWindowsKey = "FollowWindows";
constexpr const char* kWindowWaitKey = "WindowWait";

// The stored number of the last start: a decimal integer, or hexadecimal
// after "0x"; anything else reads as 0.
std::int32_t StartValue(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first != std::string::npos && (text[first] == '$' || text[first] == 'x' || text[first] == 'X')) return 0;
  std::int32_t value = 0;
  return TryStrToInt(text, value) ? value : 0;
}

// A value of the file as a message shows it: no more than 40 bytes, and
// no byte a terminal would take for a command.
std::string ShownValue(const std::string& text) {
  std::string shown;
  for (const char c : text.substr(0, 40)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte != 0x7F ? c : '?';
  }
  return text.size() > 40 ? shown + "..." : shown;
}

using TLookup = std::function<std::optional<std::string>(const char* section, const char* key)>;

// Every value, as `find` gives them.
void ReadValues(TSettings& s, const TLookup& find) {
  s.Speed = 1.0;
  if (const auto text = find(TSettings::kPlaybackSection, kSpeedKey))
    if (!TryReadSpeed(*text, s.Speed)) s.Speed = 1.0;
  s.MinimumHold = kDefaultMinimumHold;
  if (const auto text = find(TSettings::kPlaybackSection, kMinimumHoldKey)) {
    std::int32_t ms = 0;
    if (TryStrToInt(*text, ms) && ms >= 0 && ms <= 1000) s.MinimumHold = static_cast<std::uint32_t>(ms);
  }
  s.StopOnInput = find(TSettings::kPlaybackSection, kStopOnInputKey).value_or("0") == "1";
  s.FollowWindows = find(TSettings::kPlaybackSection, kFollowWindowsKey).value_or("0") == "1";
  s.WindowWait = TSettings::kDefaultWindowWait;
  s.WindowWaitProblem.clear();
  if (const auto text = find(TSettings::kPlaybackSection, kWindowWaitKey)) {
    std::int32_t seconds = 0;
    if (TryStrToInt(*text, seconds) && seconds >= 1 && static_cast<std::uint32_t>(seconds) <= TSettings::kMaxWindowWait)
      s.WindowWait = static_cast<std::uint32_t>(seconds);
    else
      s.WindowWaitProblem = "The settings' WindowWait=" + ShownValue(*text) + " is not a whole number of seconds from 1 to " +
                            std::to_string(TSettings::kMaxWindowWait) + ": a playback waits " +
                            std::to_string(TSettings::kDefaultWindowWait) + " s for a window.";
  }
  s.Hotkeys = DefaultHotkeys();
  for (int i = 0; i < kHotkeyActionCount; ++i) {
    THotkey read;
    if (const auto text = find(kHotkeysSection, HotkeySettingsKey(static_cast<THotkeyAction>(i))))
      if (TryReadHotkey(*text, read)) s.Hotkeys[static_cast<std::size_t>(i)] = read;
  }
  s.InputBackend = find("Input", "Backend");
  s.InputScreen = find("Input", "Screen");
  s.WarnAboutWayland = find("Wayland", "Warn").value_or("1") != "0";
}

}  // namespace

// An installed program keeps the settings file in the person's own settings
// folder, made when needed, and never looks beside itself: its folder is
// the installer's (or the system's), another user may have written there,
// and removing the program would take the settings with it. A portable
// program keeps the file beside itself where that folder can be written,
// else in the person's folder.
std::vector<std::string> TSettings::Places() {
  const PathStyle style = platform::Current().pathStyle;
  const std::string userFolder = platform::Environment().UserSettingsFolder();
  std::vector<std::string> places;
  if (!platform::Environment().InstalledProgram()) {
    const std::string program = platform::Environment().ProgramFileName();
    const auto dirEnd = program.find_last_of(DirectoryDelimiters(style));
    places.push_back((dirEnd == std::string::npos ? std::string() : program.substr(0, dirEnd + 1)) + kFileName);
  }
  if (!userFolder.empty()) places.push_back(AddTrailingSeparator(userFolder, style) + kFileName);
  return places;
}

std::int32_t TSettings::CountStart(bool holdFirst) {
  const std::vector<std::string> places = Places();
  const std::string userFolder = platform::Environment().UserSettingsFolder();
  if (places.empty())
    throw Exception("The system names no settings folder of yours, so Kestrow keeps no settings (an installed "
                    "program never writes beside itself).");
  for (std::size_t i = 0; i < places.size(); ++i) {
    const std::string& fileName = places[i];
    // The person's folder, always the last place, may not exist yet.
    if (i + 1 == places.size() && !userFolder.empty()) platform::Files().CreateFolder(userFolder);
    const std::optional<std::string> stored = platform::Profile().ReadString(fileName, "Stat", "Start");
    const std::int32_t start = StartValue(stored.value_or(""));
    // Counts up to the largest value and stays there.
    Start = start == INT32_MAX ? start : static_cast<std::int32_t>(static_cast<std::uint32_t>(start) + 1u);
    FileName = fileName;
    try {
      const bool held = holdFirst && Start <= 1;
      platform::Profile().WriteString(fileName, "Stat", "Start", held ? stored.value_or("0") : std::to_string(Start));
      return Start;
    } catch (const Exception&) {
      if (i + 1 == places.size()) throw;
    }
  }
  return 0;
}

void TSettings::WriteStart() { platform::Profile().WriteString(FileName, "Stat", "Start", std::to_string(Start)); }

void TSettings::Read() {
  const std::vector<std::string> places = Places();
  Sources.clear();
  ReadValues(*this, [&](const char* section, const char* key) -> std::optional<std::string> {
    for (const std::string& file : places)
      if (auto value = platform::Profile().ReadString(file, section, key)) {
        Sources.push_back({section, key, *value, file});
        return value;
      }
    return std::nullopt;
  });
}

TSettings TSettings::ReadFromPlaces() {
  TSettings s;
  s.Read();
  const std::vector<std::string> places = Places();
  if (!places.empty()) s.FileName = places.front();
  return s;
}

void TSettings::WriteSpeed(double speed) {
  Speed = speed;
  platform::Profile().WriteString(FileName, kPlaybackSection, kSpeedKey, FormatSpeed(speed));
}

void TSettings::WriteStopOnInput(bool on) {
  StopOnInput = on;
  platform::Profile().WriteString(FileName, kPlaybackSection, kStopOnInputKey, on ? "1" : "0");
}

void TSettings::WriteFollowWindows(bool on) {
  FollowWindows = on;
  platform::Profile().WriteString(FileName, kPlaybackSection, kFollowWindowsKey, on ? "1" : "0");
}

void TSettings::WriteHotkeys(const THotkeys& hotkeys) {
  Hotkeys = hotkeys;
  kestrow::WriteHotkeys(FileName, hotkeys);
}

void TSettings::WriteWaylandWarned() {
  WarnAboutWayland = false;
  platform::Profile().WriteString(FileName, "Wayland", "Warn", "0");
}

}  // namespace kestrow
