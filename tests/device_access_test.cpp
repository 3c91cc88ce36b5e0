// The doctor's lines about the kernel's devices and the screen, over the
// kinds of session and the ways a node may be closed to the person: each
// NO names the cause from the node's owner, group and mode, and gives the
// one fix that applies.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/evdev/device_access.h"
#include "test_support.h"
#include "ui/doctor.h"

namespace kestrow {
namespace {

using evdev::NodeAccess;
using evdev::PersonAccess;
using Facts = TDesktopFacts;

// The same numbers go into the nodes and into the person's group lists, so they must differ: were
// kInput equal to kAnn, ann would be in the group input in every case.
constexpr unsigned kInput = 104, kUinputGroup = 990, kAnn = 1000;

using testing::Flat;

// The access is not worked out from the mode: `allowed` is what the case says, so a case must keep
// owner, group, mode and `allowed` in step itself. Modes are octal, as the report prints them:
// 0660 shows as "(root:input 0660)".
NodeAccess Node(const char* path, unsigned gid, const char* group, unsigned mode, bool allowed) {
  NodeAccess n;
  n.path = path;
  n.owner = "root";
  n.gid = gid;
  n.group = group;
  n.mode = mode;
  n.allowed = allowed;
  return n;
}

// The fixes the report may give; each case names the one it must give, and
// the report gives no other.
const char* const kFixes[] = {"sudo usermod -aG input ann", "Fix: log out and in again.", "sudo modprobe uinput",
                              "sudo setfacl -m u:ann:rw /dev/uinput", "install Kestrow's package",
                              "sudo setfacl -m u:ann:r /dev/input/event*", "sudo usermod -aG uinput ann",
                              "connect a keyboard and a mouse"};

TEST(DoctorAccess, NamesTheCauseFromTheNodeAndTheOneFixThatApplies) {
  const NodeAccess uinputOk = Node("/dev/uinput", 0, "root", 0600, true);
  const NodeAccess eventOk = Node("/dev/input/event0", kInput, "input", 0660, true);
  const struct {
    const char* what;
    std::vector<NodeAccess> devices;
    NodeAccess uinput;
    // `listed` puts ann among the members of the group input, `inLogin` gives that group to the
    // present login, and `rule` installs the udev rule. Listed without inLogin is a person who was
    // added after logging in, for whom a new login is enough.
    bool listed, inLogin, rule;
    bool record, play;
    std::string cause, fix;  // "" where nothing is wrong
  } cases[] = {
      {"all granted", {eventOk}, uinputOk, true, true, true, true, true, "", ""},
      {"not in the group input (one device its owner's alone)",
       {Node("/dev/input/event0", 0, "root", 0600, false), Node("/dev/input/event1", kInput, "input", 0660, false)},
       uinputOk, false, false, true, false, true,
       "Kestrow may not read /dev/input/event1 (root:input 0660) nor the other input devices",
       "sudo usermod -aG input ann, then log out and in again."},
      {"in the group, not in this login", {Node("/dev/input/event0", kInput, "input", 0660, false)}, uinputOk, true,
       false, true, false, true, "lists you (ann), but this login does not have it yet", "Fix: log out and in again."},
      {"in the group, the node not open to it", {Node("/dev/input/event0", kInput, "input", 0600, false)}, uinputOk,
       true, true, true, false, true, "(root:input 0600), which it needs to record your keyboard and mouse: only their "
       "owner may", "sudo setfacl -m u:ann:r /dev/input/event*"},
      {"in the group, the node another group's", {Node("/dev/input/event0", 0, "root", 0600, false)}, uinputOk, true,
       true, true, false, true, "(root:root 0600)", "sudo setfacl -m u:ann:r /dev/input/event*"},
      {"no input devices", {}, uinputOk, true, true, true, false, true,
       "There are no input devices in /dev/input to record from.", "connect a keyboard and a mouse"},
      {"no uinput module", {eventOk}, [] {
         // Node() has no parameter for a missing node, so a lambda called on the spot builds one
         // and clears `exists`. The expected cause is then the module, although owner and mode are
         // the same as in the next case, where the node exists and the cause is its mode.
         NodeAccess n = Node("/dev/uinput", 0, "root", 0600, false);
         n.exists = false;
         return n;
       }(), true, true, true, false, false, "the kernel's uinput module is not loaded", "sudo modprobe uinput"},
      {"/dev/uinput closed, the rule not installed", {eventOk}, Node("/dev/uinput", 0, "root", 0600, false), true, true,
       false, false, false, "Kestrow may not write to /dev/uinput (root:root 0600)", "install Kestrow's package"},
      {"/dev/uinput closed, the rule installed: not the seat's session", {eventOk},
       Node("/dev/uinput", 0, "root", 0600, false), true, true, true, false, false,
       "this login is not that session", "sudo setfacl -m u:ann:rw /dev/uinput"},
      {"/dev/uinput a group's that the person is not in", {eventOk},
       Node("/dev/uinput", kUinputGroup, "uinput", 0660, false), true, true, true, false, false,
       "(root:uinput 0660), which it needs to play input: its group uinput may", "sudo usermod -aG uinput ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PersonAccess person;
    person.user = "ann";
    person.uid = kAnn;
    // Both lists start with ann's own group alone, and the group input is added to each separately
    // below. The difference between the two lists is what sets "log out and in again" apart from
    // "usermod".
    person.loginGroups = {kAnn};
    person.listedGroups = {kAnn};
    if (c.inLogin) person.loginGroups.push_back(kInput);
    if (c.listed) person.listedGroups.push_back(kInput);
    TDoctorFacts f;
    Facts& d = f.desktop;
    d.sessionType = "wayland";
    d.waylandDisplay = "wayland-0";
    d.backend = "evdev";
    d.kernelProbed = true;
    d.hotkeys = Facts::Hotkeys::Read;
    d.compositorScreen = {1920, 1080};
    d.compositorOutputs = 1;
    d.userName = "ann";
    d.inputGroupExists = true;
    d.inInputGroup = c.inLogin;
    // True only for a person who is listed but whose login lacks the group. With listed and
    // inLogin both true it is false, since a new login would change nothing.
    d.inputGroupAfterLogin = c.listed && !c.inLogin;
    // An empty path stands for a rule that is not installed.
    d.udevRule = c.rule ? "/usr/lib/udev/rules.d/70-kestrow-uinput.rules" : "";
    // The problem texts come from the evdev code itself, not from the table, so each case covers
    // the finding of the cause as well as its way into the report.
    d.playProblem = evdev::UinputProblem(c.uinput, person, c.rule);
    const std::string devices = evdev::InputDevicesProblem(c.devices, person);
    // Recording needs /dev/uinput too, so a problem there counts against it when the input devices
    // have none. A closed /dev/uinput therefore makes both verdicts false, while a closed event
    // device leaves playing true.
    d.recordProblem = devices.empty() ? d.playProblem : devices;
    // Counts the nodes that are there, readable or not; only the case without input devices gives
    // 0.
    d.inputDevices = static_cast<int>(c.devices.size());
    f.settingsPlaces = {"/home/ann/.config/kestrow/kestrow.ini"};
    // The report breaks long lines, so the searches use Flat on both sides, and a phrase is found
    // wherever the break falls. The unflattened report is kept for the failure messages and for
    // the check line by line below.
    const std::string report = DoctorReport(f), flat = Flat(report);
    EXPECT_EQ(DoctorCanRecord(f), c.record) << report;
    EXPECT_EQ(DoctorCanPlay(f), c.play) << report;
    if (!c.cause.empty()) {
      EXPECT_NE(flat.find(Flat(c.cause)), std::string::npos) << c.cause << "\n" << report;
      EXPECT_NE(flat.find(Flat(c.fix)), std::string::npos) << c.fix << "\n" << report;
    }
    for (const std::string fix : kFixes) {
      // The expected fix may be longer than its entry in the list: "sudo usermod -aG input ann,
      // then log out and in again." contains the first entry, which is passed over. The entry
      // "Fix: log out and in again." is still looked for in that case, as its "Fix: " keeps it
      // from matching. The test for an empty fix is needed because find("") succeeds at once,
      // which would pass over the whole list just where no fix may appear.
      if (!c.fix.empty() && (c.fix.find(fix) != std::string::npos || fix.find(c.fix) != std::string::npos)) continue;
      EXPECT_EQ(flat.find(fix), std::string::npos) << "a fix that does not apply: " << fix << "\n" << report;
    }
    // Every NO has its fix on the next line.
    std::istringstream lines(report);
    std::string line, next;
    for (std::getline(lines, line); std::getline(lines, next); line = next)
      if (line.rfind("  NO    ", 0) == 0) {
        // A long cause runs on over lines indented by eight spaces, so the fix may stand further
        // down than the line after the NO.
        bool fixed = next.find("Fix: ") != std::string::npos;
        for (std::string more = next; !fixed && more.rfind("        ", 0) == 0 && std::getline(lines, more);)
          fixed = more.find("Fix: ") != std::string::npos;
        EXPECT_TRUE(fixed) << line << "\n" << report;
      }
  }
}

// Where kestrow --play and --record take the desktop's size from, in each
// kind of session.
TEST(DoctorScreen, SaysWhereThePlayerAndTheRecorderTakeTheSizeFrom) {
  const struct {
    const char* what;
    std::function<void(Facts&)> session;
    bool record;
    std::vector<std::string> said;
  } cases[] = {
      {"a compositor of two outputs",
       [](Facts& d) {
         // The size covers the whole desktop, not one output, and the count of outputs is given
         // apart from it.
         d.compositorScreen = {1824, 768};
         d.compositorOutputs = 2;
       },
       true,
       {"Screen: 1824x768 (2 outputs side by side), as the compositor tells it: the window, kestrow --play and "
        "kestrow --record take it from there."}},
      {"a size in the settings over the compositor's",
       [](Facts& d) {
         d.compositorScreen = {1824, 768};
         d.compositorOutputs = 2;
         // `screen` is the size in use and `settingsScreen` the one the file gives; here they are
         // the same, and screenFrom says why. The compositor's size stays set, because the report
         // names it as the one being overruled.
         d.screen = d.settingsScreen = {1024, 768};
         d.screenFrom = Facts::ScreenFrom::Settings;
       },
       true,
       {"Screen: 1024x768, as the settings file gives it ([Input] Screen): kestrow --play and --record use it over "
        "the compositor's 1824x768 (2 outputs side by side); the window takes the desktop's.",
        "note A size in the settings file is rarely wanted in a session",
        "Fix: take Screen out of the [Input] section of /home/ann/.config/kestrow/kestrow.ini."}},
      {"a compositor of two outputs, the udev rule not installed (a build run from its folder)",
       [](Facts& d) {
         d.compositorScreen = {1824, 768};
         d.compositorOutputs = 2;
         // The note depends on the missing rule together with the 2 outputs. It is no NO:
         // recording is still expected to work.
         d.udevRule.clear();
       },
       true,
       {"note Kestrow's udev rule (70-kestrow-uinput.rules) is not installed, and this desktop has 2 outputs: "
        "without the rule Kestrow has one pointer over the whole desktop",
        "weston ties to its first output alone",
        "Fix: install Kestrow's package, or copy the rule (packaging/linux/70-kestrow-uinput.rules in Kestrow's "
        "source) into /etc/udev/rules.d/ and run: sudo udevadm control --reload-rules"}},
      {"a compositor that does not answer", [](Facts&) {}, false,
       {"the compositor does not answer (WAYLAND_DISPLAY=wayland-0)", "Fix: run Kestrow in the Wayland session"}},
      {"an X11 session, the kernel's devices asked for",
       [](Facts& d) {
         // The backend stays "evdev" here, so there is neither a compositor nor an X server to
         // give the size. The report says it has to be given, yet recording still counts as
         // working.
         d.sessionType = "x11";
         d.waylandDisplay.clear();
         d.display = ":0";
       },
       true, {"the window takes it from the desktop; kestrow --play and --record without a window need it given"}},
      {"an X11 session with a size in the settings, the X11 system",
       [](Facts& d) {
         d.sessionType = "x11";
         d.waylandDisplay.clear();
         d.display = ":0";
         d.backend = "x11";
         d.x11Opened = d.record = d.xtest = d.xinput2 = true;
         // Under the X11 system the server's size wins: `screen` and `settingsScreen` differ, and
         // the report must call the 1024x768 of the file unused.
         d.screen = {1280, 1024};
         d.screenFrom = Facts::ScreenFrom::Display;
         d.settingsScreen = {1024, 768};
       },
       true, {"Screen: 1280x1024, as the X server tells it.", "[Input] Screen=1024x768 in the settings file is not used"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDoctorFacts f;
    Facts& d = f.desktop;
    // These are the facts common to the cases, and c.session changes them afterwards. No
    // compositor size is set, so the case that changes nothing is the one where the compositor
    // does not answer, and a case that wants a size must give it.
    d.sessionType = "wayland";
    d.waylandDisplay = "wayland-0";
    d.backend = "evdev";
    d.kernelProbed = true;
    d.udevRule = "/usr/lib/udev/rules.d/70-kestrow-uinput.rules";
    d.inputDevices = d.readableInputDevices = 2;
    d.hotkeys = Facts::Hotkeys::Read;
    c.session(d);
    f.settingsPlaces = {"/home/ann/.config/kestrow/kestrow.ini"};
    const std::string report = DoctorReport(f);
    EXPECT_EQ(DoctorCanRecord(f), c.record) << report;
    for (const std::string& part : c.said) EXPECT_NE(Flat(report).find(Flat(part)), std::string::npos) << part << "\n" << report;
  }
}

}  // namespace
}  // namespace kestrow
