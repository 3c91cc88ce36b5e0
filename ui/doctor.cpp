/*
 * Works out whether Kestrow can record and play on this desktop, and prints the reasons with
 * fixes. RunDoctor gathers the facts once into a TDoctorFacts, and both the report text and the
 * exit code are computed from that one value, so they agree. DoctorReport passes a TReport through
 * the section functions, which add their wrapped lines to it in turn and ask the system nothing.
 * GatherDoctorFacts is the part that reaches the platform: it reads settings and the registry, and
 * holds hotkeys for a moment. Section order matters, since several lines point to something
 * printed above them.
 */
#include "ui/doctor.h"

#include <cctype>
#include <exception>
#include <optional>

#include "platform/platform.h"
#include "ui/copies.h"
#include "ui/hotkeys.h"
#include "ui/settings.h"

namespace kestrow {
namespace {

using Facts = TDesktopFacts;

// A finding's mark at the start of its line.
constexpr const char* kOk = "  ok    ";
// The two verdicts at the end of the report say "see NO above", so a finding that rules out
// recording or playing needs this mark rather than kNote.
constexpr const char* kNo = "  NO    ";
constexpr const char* kNote = "  note  ";
// Eight columns like the marks, so that setting values start where the text of the findings does.
constexpr const char* kValue = "        ";
constexpr const char* kFixIndent = "        ";
constexpr std::size_t kWidth = 79;

// The cast to unsigned char is needed: std::tolower is undefined for a negative char, which a byte
// of a non-ASCII path can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Collects the report in one string. Every call appends text ending in a newline, so the order of
// the calls is the order on the page.
class TReport {
 public:
  // Lines end by column 79; what does not fit goes on indented.
  void Heading(const std::string& text) { text_ += WrapText(text, kWidth, 2) + "\n"; }
  // The program's own messages carry their fix after "Fix: ": it goes on a
  // line of its own, as the fixes given apart do.
  void Line(const char* mark, const std::string& text, const std::string& fix = {}) {
    // The indent equals the width of a mark, so continued lines stand under the text and not under
    // the mark.
    const std::size_t indent = std::string(kFixIndent).size();
    // The text is searched only when no fix is given apart. "No access. Fix: join the group."
    // splits at " Fix: " into "No access." and "join the group."; the 6 skipped characters are the
    // separator with both its spaces, and "Fix: " is put back when the second part is printed.
    // With a fix given apart, the text stays whole.
    const std::size_t at = fix.empty() ? text.find(" Fix: ") : std::string::npos;
    const std::string said = at == std::string::npos ? text : text.substr(0, at);
    const std::string fixed = at == std::string::npos ? fix : text.substr(at + 6);
    text_ += mark + WrapText(said, kWidth, indent) + "\n";
    if (!fixed.empty()) text_ += kFixIndent + WrapText("Fix: " + fixed, kWidth, indent) + "\n";
  }
  std::string Text() const { return text_; }

 private:
  std::string text_;
};

// True when chords are registered with the system, where another program may hold one first. In
// the other mode the keyboards are read directly, so Hotkeys has no "free" or "taken" to tell.
bool Grabbed(const TDoctorFacts& f) { return f.desktop.hotkeys == Facts::Hotkeys::Grabbed; }

bool HasDisplay(const Facts& d) { return !d.display.empty() || !d.waylandDisplay.empty(); }

// A kernel-input recording places the pointer on a desktop of known size:
// given, or told by the compositor; in an X session the window asks the
// toolkit, a program without a window needs it given.
bool ScreenKnownToRecord(const Facts& d) {
  // A width of 0 stands for "not told"; the height is not looked at. With no size given, a Wayland
  // session whose compositor reports 0 gives false, while a session with only DISPLAY set gives
  // true. Wayland is asked first, so XWayland's DISPLAY does not make up for a silent compositor.
  if (d.screen.x > 0) return true;
  return d.waylandDisplay.empty() ? !d.display.empty() : d.compositorScreen.x > 0;
}

std::string ScreenText(TPoint screen) { return std::to_string(screen.x) + "x" + std::to_string(screen.y); }

// The settings file that a fix names: the one in use, else where the
// first start makes it.
std::string SettingsFileForFix(const TDoctorFacts& f) {
  // Falls back in steps so that a fix can name some file in any case: the file in use, the first
  // place in the search order, and the bare file name when no place is known.
  if (!f.settingsFile.empty()) return f.settingsFile;
  return f.settingsPlaces.empty() ? std::string(TSettings::kFileName) : f.settingsPlaces.front();
}

// Tells the kind of session, then the input system chosen and what decided it: the command line,
// the settings file or the session itself.
void Session(TReport& r, const Facts& d) {
  std::string session;
  // Wayland is tested before DISPLAY because a Wayland session with XWayland has both set. The
  // session type alone is enough too, which is how "WAYLAND_DISPLAY=not set" can be printed.
  if (d.sessionType == "wayland" || !d.waylandDisplay.empty()) {
    session = "Wayland (WAYLAND_DISPLAY=" + (d.waylandDisplay.empty() ? std::string("not set") : d.waylandDisplay) +
              (d.display.empty() ? std::string(", no XWayland") : ", XWayland at DISPLAY=" + d.display) + ")";
  } else if (!d.display.empty()) {
    session = "X11 (DISPLAY=" + d.display + ")";
  } else {
    session = "no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): no window, only kestrow --play "
              "and kestrow --record";
  }
  r.Heading("Session: " + session);

  std::string why;
  switch (d.backendFrom) {
    case Facts::BackendFrom::CommandLine: why = "--backend asks for it"; break;
    case Facts::BackendFrom::Settings: why = "the settings file asks for it ([Input] Backend=" + d.backend + ")"; break;
    case Facts::BackendFrom::Session:
      if (d.backend == "x11")
        why = d.waylandDisplay.empty() ? "this is an X11 session"
                                       : "this Kestrow has no other (it reaches only XWayland's windows)";
      else
        why = HasDisplay(d) ? "this is a Wayland session: only the kernel's devices reach every window"
                            : "there is no display: the kernel's devices work without one";
      break;
  }
  const std::string name = d.backend == "x11" ? "X11 (RECORD and XTEST)" : d.backend == "evdev"
                                                                              ? "the kernel's devices (libinput and uinput)"
                                                                              : "\"" + d.backend + "\"";
  r.Heading("Input system: " + name + ", because " + why + ".");
  // An X11 failure is left to X11Checks, which prints it with its own fix; without this test it
  // would appear twice.
  if (!d.backendFailure.empty() && d.backend != "x11") r.Line(kNo, d.backendFailure);
}

void X11Checks(TReport& r, const Facts& d) {
  // Without an open display there is nothing to tell about its extensions, so this one finding
  // replaces the lines below.
  if (!d.x11Opened) {
    r.Line(kNo, d.backendFailure.empty() ? "Kestrow cannot open the X display." : d.backendFailure,
           "start Kestrow in the X session, with DISPLAY set to its display");
    return;
  }
  const std::string evdev = " Or choose the kernel's devices: [Input] Backend=evdev in the settings file.";
  // RECORD and XTEST: there or not, and how to turn one on.
  auto extension = [&](bool present, const std::string& name, const std::string& can, const std::string& cannot) {
    // The two phrases differ because they complete different sentences: for RECORD, "can record
    // what you do on it" but "cannot record input on this display".
    if (present)
      r.Line(kOk, "The X server has the " + name + " extension: Kestrow can " + can + ".");
    else
      r.Line(kNo, "The X server has no " + name + " extension: Kestrow cannot " + cannot + " on this display.",
             "turn the extension on: for Xorg, Option \"" + name + "\" \"Enable\" in Section \"Extensions\" of a file in "
             "/etc/X11/xorg.conf.d/; for Xvfb, start it with +extension " + name + "." + evdev);
  };
  extension(d.record, "RECORD", "record what you do on it", "record input");
  extension(d.xtest, "XTEST", "play input on it", "play input");
  if (d.xinput2)
    r.Line(kOk, "The X server has XInput 2: Kestrow tells your keys from the ones it plays.");
  else
    r.Line(kNo, "The X server has no XInput 2 extension: Kestrow cannot tell your keys from played ones.",
           "an X server with XInput 2 (Xorg 1.10 or later)." + evdev);
  if (!d.record || !d.xtest || !d.xinput2)
    r.Line(kNote, "Kestrow's X11 input system needs all three: without one it neither records nor plays.");
}

void KernelChecks(TReport& r, const Facts& d) {
  // Nothing is printed for devices that were not looked at; an empty problem text would otherwise
  // read as "may write" and "may read".
  if (!d.kernelProbed) return;
  // Each problem names its cause (the node's owner, group and mode) and
  // the one fix that applies; the lines after it only tell.
  if (d.playProblem.empty())
    r.Line(kOk, "Kestrow may write to /dev/uinput: it can play.");
  else
    r.Line(kNo, d.playProblem);
  // An empty problem text means that recording is possible. When recording fails for the very
  // reason playing does, the two texts are equal, and the second finding only points to the first
  // instead of repeating it. That needs the playing line to be printed first.
  if (d.recordProblem.empty())
    r.Line(kOk, "Kestrow may read the input devices (" + std::to_string(d.readableInputDevices) + " of " +
                    std::to_string(d.inputDevices) + " in /dev/input): it can record your keyboard and mouse.");
  else if (d.recordProblem == d.playProblem)
    r.Line(kNo, "Recording also needs /dev/uinput (above): Kestrow moves the pointer itself while it records.",
           "the one above.");
  else
    r.Line(kNo, d.recordProblem);

  // A missing rule is a note and not a NO, since access was judged above by the devices
  // themselves. The longer note with a fix is for a Wayland desktop of two or more outputs, where
  // the rule also decides where the pointer lands; with one output the short note is enough.
  if (!d.udevRule.empty())
    r.Line(kOk, "Kestrow's udev rule is installed (" + d.udevRule +
                    "): it gives the person at the seat /dev/uinput, and ties Kestrow's pointers to their outputs "
                    "on a desktop of several.");
  else if (!d.waylandDisplay.empty() && d.compositorOutputs > 1)
    // A build run from its folder: the pointers cannot be tied.
    r.Line(kNote,
           "Kestrow's udev rule (70-kestrow-uinput.rules) is not installed, and this desktop has " +
               std::to_string(d.compositorOutputs) +
               " outputs: without the rule Kestrow has one pointer over the whole desktop, which the wlroots "
               "family (Sway) maps there, but weston ties to its first output alone, where the clicks meant for "
               "the others land squeezed, or nowhere.",
           "install Kestrow's package, or copy the rule (packaging/linux/70-kestrow-uinput.rules in Kestrow's "
           "source) into /etc/udev/rules.d/ and run: sudo udevadm control --reload-rules (Kestrow's pointers are "
           "tied from its next run on).");
  else
    r.Line(kNote, "Kestrow's udev rule (70-kestrow-uinput.rules) is not installed: it gives the person at the seat "
                  "/dev/uinput, and ties Kestrow's pointers to their outputs on a desktop of several.");

  // Stands in the text as a shell variable when the name is not known.
  const std::string user = d.userName.empty() ? std::string("$USER") : d.userName;
  // The order decides which line a person gets. Someone added to the group since logging in is not
  // in it now but will be, and must be caught before the plain "not in the group" line. That last
  // line also explains why recording may work all the same: with no recording problem, access
  // comes from something other than the group.
  if (d.inInputGroup)
    r.Line(kOk, "You (" + user + ") are in the group input.");
  else if (d.inputGroupAfterLogin)
    r.Line(kNote, "The group input lists you (" + user + "), but this login does not have it yet.");
  else if (!d.inputGroupExists)
    r.Line(kNote, "This system has no group input.");
  else
    r.Line(kNote, "You (" + user + ") are not in the group input" +
                      (d.recordProblem.empty() ? std::string(": the devices are yours in another way.")
                                               : std::string(".")));
}

std::string OutputsText(const Facts& d) {
  // One output gives just the size, such as "1920x1080"; two give "3840x1080 (2 outputs side by
  // side)".
  return ScreenText(d.compositorScreen) +
         (d.compositorOutputs > 1 ? " (" + std::to_string(d.compositorOutputs) + " outputs side by side)" : "");
}

// Tells the desktop size and where it came from. A size from the X server, the settings or the
// command line ends the function inside the switch; only Unknown goes on to the lines below, which
// tell who could still supply one.
void Screen(TReport& r, const TDoctorFacts& f) {
  const Facts& d = f.desktop;
  const bool wayland = !d.waylandDisplay.empty();
  // True only when the compositor told a size, so that OutputsText is not used to print 0x0.
  const bool compositor = wayland && d.compositorScreen.x > 0;
  switch (d.screenFrom) {
    case Facts::ScreenFrom::Display:
      r.Heading("Screen: " + ScreenText(d.screen) + ", as the X server tells it.");
      if (d.settingsScreen.x > 0)
        r.Line(kNote, "[Input] Screen=" + ScreenText(d.settingsScreen) +
                          " in the settings file is not used: the X11 input system takes the X server's.");
      return;
    case Facts::ScreenFrom::Settings:
      r.Heading("Screen: " + ScreenText(d.screen) + ", as the settings file gives it ([Input] Screen): kestrow "
                "--play and --record use it" +
                (compositor ? " over the compositor's " + OutputsText(d) : std::string()) +
                (HasDisplay(d) ? "; the window takes the desktop's." : "."));
      // The warning is kept to sessions with a display. Without one there is no desktop size to
      // disagree with, and the last branch of this function itself suggests the setting.
      if (HasDisplay(d))
        r.Line(kNote,
               "A size in the settings file is rarely wanted in a session: where it is not the desktop's, played "
               "and recorded positions land scaled.",
               "take Screen out of the [Input] section of " + SettingsFileForFix(f) + ".");
      return;
    case Facts::ScreenFrom::CommandLine:
      r.Heading("Screen: " + ScreenText(d.screen) + ", as --screen gives it" +
                (compositor ? " (the compositor's: " + OutputsText(d) + ")." : "."));
      return;
    case Facts::ScreenFrom::Unknown:
      break;
  }
  if (wayland && compositor) {
    r.Heading("Screen: " + OutputsText(d) + ", as the compositor tells it: the window, kestrow --play and kestrow "
              "--record take it from there.");
  } else if (wayland) {
    // This is a NO because ScreenKnownToRecord fails in the same case, so the verdict on recording
    // has a line to refer to.
    r.Heading("Screen: not known: the compositor does not answer (WAYLAND_DISPLAY=" + d.waylandDisplay + ").");
    r.Line(kNo, "Kestrow records pointer positions on the desktop, whose size the compositor did not tell.",
           "run Kestrow in the Wayland session, or give the size: kestrow --record --screen 1920x1080 FILE (your "
           "desktop's size).");
  } else if (HasDisplay(d)) {
    // Wayland was dealt with above, so HasDisplay here means an X display alone. It gets a note
    // and not a NO, since the window can ask the desktop.
    r.Heading("Screen: the window takes it from the desktop; kestrow --play and --record without a window need it "
              "given.");
    r.Line(kNote, "For the programs without a window: [Input] Screen=WIDTHxHEIGHT in the settings file, or --screen "
                  "WIDTHxHEIGHT.");
  } else {
    r.Heading("Screen: not known without a display.");
    r.Line(kNo,
           "Kestrow records pointer positions on the desktop, whose size is not known without a display: give it "
           "with --screen WIDTHxHEIGHT.",
           "kestrow --record --screen 1920x1080 FILE (your desktop's size), or [Input] Screen=1920x1080 in the "
           "settings file.");
  }
}

// Tells which kind of hook Kestrow will use. Journal hooks are used only when both are granted and
// the system is not Wine; otherwise the low-level ones take over.
void WindowsHooks(TReport& r, const Facts& d) {
  r.Heading(std::string("Input: Windows hooks") + (d.onWine ? " (under Wine)" : "") + ".");
  if (d.onWine) {
    r.Line(kNote, std::string("Wine ") + (d.journalRecord || d.journalPlayback ? "grants" : "refuses") +
                      " journal hooks but calls them only for its own windows: Kestrow uses low-level hooks and "
                      "SendInput.");
  } else if (d.journalRecord && d.journalPlayback) {
    r.Line(kOk, "The system grants journal hooks: Kestrow records and plays through them.");
  } else {
    // Names just what is missing. With journalRecord granted and journalPlayback not, it reads
    // "refuses journal playback hooks"; with neither, "record and playback". The low-level line
    // below is built the same way.
    r.Line(kNote, std::string("The system refuses journal ") +
                      (d.journalRecord ? "playback" : d.journalPlayback ? "record" : "record and playback") +
                      " hooks, as current Windows versions do to ordinary programs: Kestrow uses low-level hooks "
                      "and SendInput instead.");
  }
  if (d.lowLevelKeyboard && d.lowLevelMouse)
    r.Line(kOk, "The system grants low-level keyboard and mouse hooks.");
  else
    r.Line(kNo, std::string("The system refuses the low-level ") +
                    (d.lowLevelKeyboard ? "mouse" : d.lowLevelMouse ? "keyboard" : "keyboard and mouse") + " hook.",
           "run Kestrow in your own desktop session (not as a service, nor in another session), and let no "
           "security program block keyboard and mouse hooks for it.");
}

// Gives one line for each action, then notes that concern them all.
void Hotkeys(TReport& r, const TDoctorFacts& f) {
  const Facts& d = f.desktop;
  // The words "(above)" rely on the input system's failure having been printed already, so this
  // section has to come after the session and its checks.
  if (d.hotkeys == Facts::Hotkeys::None) {
    r.Heading("Hotkeys: Kestrow cannot take any here" +
              std::string(d.backendFailure.empty() ? "." : ": its input system does not start (above)."));
    return;
  }
  r.Heading(d.hotkeys == Facts::Hotkeys::Grabbed
                ? "Hotkeys:"
                : "Hotkeys: read from the keyboards, so no other program can hold them; a chord also reaches the "
                  "window that has the focus.");
  const std::string file = SettingsFileForFix(f);
  // Keeps the process of the last chord found in Kestrow's window. It only serves to print the
  // closing note once, however many chords that window holds.
  std::uint32_t window = 0;
  for (const TDoctorFacts::Hotkey& h : f.hotkeys) {
    const std::string name = std::string(HotkeyActionName(h.action)) + ": ";
    if (h.chord.Off()) {
      r.Line(kNote, name + "off.");
    } else if (!Grabbed(f) || h.taken) {
      // Here h.taken means that Kestrow itself managed to register the chord, so true is the good
      // case and prints "is free". Chords read from the keyboards cannot be refused and come here
      // whatever h.taken says.
      r.Line(kOk, name + FormatHotkey(h.chord) + (Grabbed(f) ? " is free." : "."));
    } else if (h.kestrowWindow != 0) {
      // Asked before the branch for other programs, because the chord could not be registered in
      // either case; only the process number tells the two apart.
      window = h.kestrowWindow;
      r.Line(kOk, name + FormatHotkey(h.chord) + ", held by Kestrow's window (process " +
                      std::to_string(h.kestrowWindow) + "): it works there.");
    } else {
      r.Line(kNo,
             name + FormatHotkey(h.chord) + " is taken: another program holds it, so it does not reach Kestrow.",
             "choose another in the window's View > Hotkeys\xE2\x80\xA6, or write one into " + file + ": [Hotkeys] " +
                 HotkeySettingsKey(h.action) + "=Ctrl+Alt+Shift+F9 (or " + kHotkeyOff + "), or close the program "
                 "that holds it.");
    }
  }
  if (window != 0)
    r.Line(kNote, "Nothing to fix: a kestrow --play or --record beside that window goes on without the hotkeys it "
                  "holds, the window leaves the run alone, and Ctrl+Break or Ctrl+Esc ends the run. To have them in "
                  "a kestrow --play or --record, close the window first.");
  if (!f.duplicateHotkeys.empty()) r.Line(kNote, f.duplicateHotkeys);
}

// Keeps "cannot tell" apart from "none": trayKnown has to be tested first, as d.tray means nothing
// without it.
void Tray(TReport& r, const Facts& d) {
  if (!d.trayKnown) {
    r.Heading("Notification area: Kestrow cannot tell from here" +
              std::string(d.waylandDisplay.empty() ? "." : " (a Wayland desktop offers it through its StatusNotifier "
                                                          "service)."));
    return;
  }
  if (d.tray) {
    r.Heading("Notification area: there is one; a run shows its icon there.");
  } else {
    r.Heading("Notification area: none.");
    r.Line(kNote, "A run from the window goes on without an icon, and the window comes back when it ends; the "
                  "hotkeys stop it. To have the icon, run a panel or a tray (most desktops have one).");
  }
}

// Tells the file in use or, when there is none, the places in the order they are tried, such as
// "A, else B". The values follow, each with the file it came from.
void Settings(TReport& r, const TDoctorFacts& f) {
  const std::string where = f.installed ? " (installed: in your own settings folder only, never beside the program)"
                                        : " (portable: beside the program where its folder can be written)";
  if (!f.settingsFile.empty()) {
    r.Heading("Settings file: " + f.settingsFile + where);
  } else {
    std::string places;
    for (const std::string& place : f.settingsPlaces) places += (places.empty() ? "" : ", else ") + place;
    r.Heading("Settings file: none yet" + where + "; the window makes it at its first start: " +
              (places.empty() ? std::string("no folder of yours is known") : places));
  }
  // Each value from the first place that has it: where each came from.
  std::string read;
  for (const std::string& place : f.settingsPlaces) read += (read.empty() ? "" : ", then ") + place;
  // With a single place there is no order to explain, so the note is left out.
  if (f.settingsPlaces.size() > 1) r.Line(kNote, "Each value comes from the first of " + read + " that has it.");
  for (const TSettings::TValue& v : f.settingValues)
    r.Line(kValue, "[" + v.section + "] " + v.key + "=" + v.value + "  from " + v.file);
}

// Tells which program opens .mcr files. Only the two cases where it is not this Kestrow go past
// the switch to the note and its fix.
void Binding(TReport& r, const TDoctorFacts& f) {
  switch (f.binding) {
    case TDoctorFacts::Binding::NotAsked:
      return;
    case TDoctorFacts::Binding::ThisProgram:
      r.Heading(".mcr files: opened by this Kestrow.");
      return;
    case TDoctorFacts::Binding::OtherProgram:
      r.Heading(".mcr files: opened by another program (" + f.bindingCommand + ").");
      break;
    case TDoctorFacts::Binding::None:
      r.Heading(".mcr files: bound to no program.");
      break;
  }
  // The offer to bind comes at a first start. With a settings file already there, the fix
  // therefore begins with deleting its [Stat] section; with none, starting the program is enough.
  const std::string first = "start " + f.programFile + ": its first start offers to bind them (kestrow "
                            "--unregister gives them back).";
  r.Line(kNote, "Opening a macro file does not start this Kestrow.",
         f.settingsFile.empty() ? first : "delete the [Stat] section of " + f.settingsFile + ", then " + first);
}

}  // namespace

// Decides the verdict on recording from the same facts as the findings. On Windows it takes the
// journal record hook, which does not count under Wine, or both low-level hooks together, since
// keys and mouse are recorded alike.
bool DoctorCanRecord(const TDoctorFacts& f) {
  const Facts& d = f.desktop;
  if (d.system == Facts::System::Windows)
    return (d.journalRecord && !d.onWine) || (d.lowLevelKeyboard && d.lowLevelMouse);
  // An input system that did not start rules out everything, whatever the single facts below say.
  if (!d.backendFailure.empty()) return false;
  if (d.backend == "x11") return d.record && d.xinput2;
  // Readable devices are not enough. With no recording problem but a Wayland compositor that told
  // no size, and none given, this is false; --screen 1920x1080 makes it true.
  return d.recordProblem.empty() && ScreenKnownToRecord(d);
}

// Asks less than recording does. With only the low-level keyboard hook granted on Windows, playing
// works and recording does not, as the mouse hook is missing; the exit code is then 1.
bool DoctorCanPlay(const TDoctorFacts& f) {
  const Facts& d = f.desktop;
  // The emulated playback watches the keyboard for the cancel chords.
  if (d.system == Facts::System::Windows) return (d.journalPlayback && !d.onWine) || d.lowLevelKeyboard;
  if (!d.backendFailure.empty()) return false;
  if (d.backend == "x11") return d.xtest && d.xinput2;
  return d.playProblem.empty();
}

// 0 needs both abilities, so a script cannot tell from 1 which of them is missing; the report's
// last two lines do.
int DoctorExitCode(const TDoctorFacts& f) { return DoctorCanRecord(f) && DoctorCanPlay(f) ? 0 : 1; }

// Puts the sections in order, causes before what depends on them, and the verdicts last so that
// "see NO above" holds.
std::string DoctorReport(const TDoctorFacts& f) {
  const Facts& d = f.desktop;
  TReport r;
  r.Heading(std::string(kVersionText) + " on this desktop");
  r.Heading("");
  if (d.system == Facts::System::Linux) {
    Session(r, d);
    if (d.backend == "x11") X11Checks(r, d);
    if (d.backend == "evdev") KernelChecks(r, d);
    // The kernel's devices need a desktop size to record, so their report has this section even
    // when no size is known. For another input system it appears only when there is a size to
    // tell.
    if (d.backend == "evdev" || d.screenFrom != Facts::ScreenFrom::Unknown) Screen(r, f);
  } else {
    WindowsHooks(r, d);
  }
  Hotkeys(r, f);
  if (d.system == Facts::System::Linux) Tray(r, d);
  Settings(r, f);
  Binding(r, f);
  r.Heading("");
  r.Heading(std::string("Recording: ") + (DoctorCanRecord(f) ? "works." : "does not work (see NO above)."));
  r.Heading(std::string("Playing: ") + (DoctorCanPlay(f) ? "works." : "does not work (see NO above)."));
  return r.Text();
}

// Adds to the desktop facts what the program can find out itself: settings, the state of each
// hotkey and, on Windows, the .mcr binding. Hotkeys are registered for real along the way and
// released before it returns.
TDoctorFacts GatherDoctorFacts(const TDesktopFacts& desktop) {
  TDoctorFacts f;
  f.desktop = desktop;
  f.installed = platform::Environment().InstalledProgram();
  f.programFile = platform::Environment().ProgramFileName();
  f.settingsPlaces = TSettings::Places();
  // The first place that exists becomes the file that headings and fixes name. Later places are
  // not searched for this, though they may still supply single values.
  for (const std::string& place : f.settingsPlaces)
    if (platform::Files().FileExists(place)) {
      f.settingsFile = place;
      break;
    }
  const TSettings settings = TSettings::ReadFromPlaces();
  f.settingValues = settings.Sources;

  // A copy, since duplicates are dropped from it before the loop. The loop then tests only the
  // chords that remain, and the text about the dropped ones goes to the end of the hotkeys
  // section.
  THotkeys hotkeys = settings.Hotkeys;
  f.duplicateHotkeys = DropDuplicateHotkeys(hotkeys);
  IGlobalHotkeys* host = platform::GlobalHotkeys();
  // Both are needed: without a host there is nothing to register with, and chords read from the
  // keyboards are not registered at all.
  const bool grabbed = host != nullptr && desktop.hotkeys == TDesktopFacts::Hotkeys::Grabbed;
  // The outer optional tells whether the search was made, the inner one whether it found a window.
  // A search that finds none is thus remembered too: with three chords held elsewhere,
  // OpenKestrowWindow is called once and not three times.
  std::optional<std::optional<TKestrowWindow>> window;  // looked for once, when a chord is held
  for (int i = 0; i < kHotkeyActionCount; ++i) {
    TDoctorFacts::Hotkey h;
    h.action = static_cast<THotkeyAction>(i);
    h.chord = hotkeys[static_cast<std::size_t>(i)];
    // Taken for a moment: the system says whether another program holds it.
    if (grabbed && !h.chord.Off()) h.taken = host->Register(h.action, h.chord);
    // Held: perhaps by Kestrow's own window, which says which chords it holds.
    if (grabbed && !h.chord.Off() && !h.taken) {
      if (!window) window = OpenKestrowWindow();
      h.kestrowWindow = WindowHolding(*window, h.chord);
    }
    f.hotkeys.push_back(h);
  }
  // Releases the chords only after the loop, in one go. Without this the check itself would go on
  // holding them, and another copy would find them taken.
  if (grabbed) host->UnregisterAll();

  // Elsewhere the binding is left as it started, and Binding decides from that whether to print
  // anything.
  if (desktop.system == TDesktopFacts::System::Windows && platform::Current().registry != nullptr) {
    IRegistry& reg = platform::Registry();
    std::string className;
    // Two steps lead to the command: .mcr names a class, and the class has the command under
    // shell\Open\Command. If either key is absent the command stays empty, which counts as bound
    // to no program.
    if (reg.OpenKeyExisting(".mcr")) className = reg.ReadString("");
    reg.CloseKey();
    if (!className.empty() && reg.OpenKeyExisting(className + "\\shell\\Open\\Command"))
      f.bindingCommand = reg.ReadString("");
    reg.CloseKey();
    if (f.bindingCommand.empty())
      f.binding = TDoctorFacts::Binding::None;
    else if (Lower(f.bindingCommand).find(Lower(f.programFile)) != std::string::npos)
      f.binding = TDoctorFacts::Binding::ThisProgram;
    else
      f.binding = TDoctorFacts::Binding::OtherProgram;
  }
  return f;
}

// Writes the whole report in a single call and returns the exit code for the same facts. Gathering
// them again for the code could give another answer than the one printed.
int RunDoctor(const TDesktopFacts& desktop, const TWriteText& out) {
  const TDoctorFacts facts = GatherDoctorFacts(desktop);
  out(DoctorReport(facts));
  return DoctorExitCode(facts);
}

}  // namespace kestrow
