/*
 * Turns what is known of a device node and of the person's groups into one message with one fix,
 * or an empty string when nothing stands in the way. Both problem functions work by elimination,
 * returning at the first case that fits: no node, access already there, a group that could give
 * access, and last no such group. Each later message therefore relies on the earlier cases being
 * ruled out, and reordering them would give wrong advice. Nothing here touches the system; the
 * callers bring the facts.
 */
#include "platform/evdev/device_access.h"

#include <algorithm>
#include <cstdio>

namespace kestrow::evdev {
namespace {

bool Has(const std::vector<unsigned>& groups, unsigned gid) {
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

std::string GroupName(const NodeAccess& node) {
  return node.group.empty() ? std::to_string(node.gid) : node.group;
}

// Without a known name the printed command carries $USER, which the person's shell fills in when
// the command is run.
std::string User(const PersonAccess& person) { return person.user.empty() ? std::string("$USER") : person.user; }

// Whom the node's mode lets in, beyond its owner, for `bits` (2 write, 4 read).
bool GroupMay(const NodeAccess& node, unsigned bits) { return (node.mode & (bits << 3)) != 0; }

}  // namespace

std::string NodeOwnership(const NodeAccess& node) {
  // The mask drops the file type bits, so a raw mode of 020660 prints as 0660. At most four octal
  // digits remain, which fit the buffer with room to spare.
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", node.mode & 07777);
  return (node.owner.empty() ? std::to_string(node.uid) : node.owner) + ":" + GroupName(node) + " " + mode;
}

std::string UinputProblem(const NodeAccess& uinput, const PersonAccess& person, bool ruleInstalled) {
  if (!uinput.exists)
    return "There is no /dev/uinput, which Kestrow needs to play input: the kernel's uinput module is not loaded. "
           "Fix: sudo modprobe uinput";
  // Whether the node could be opened outweighs its mode: an access list can let in a person whom
  // owner and group would not.
  if (uinput.allowed) return {};
  const std::string user = User(person), node = "/dev/uinput (" + NodeOwnership(uinput) + ")";
  // Write is 2, moved to the group's place 020: a mode of 0660 has it, 0600 does not. Group 0 is
  // left out, so the advice is never to join root's group.
  if (GroupMay(uinput, 2) && uinput.gid != 0) {
    const std::string group = GroupName(uinput);
    // This login has the group and is still refused, so the mode bits can't be the cause. It must
    // come before the listed groups: a person in both would otherwise be told to log in again,
    // which changes nothing.
    if (Has(person.loginGroups, uinput.gid))
      return "Kestrow may not write to " + node + ", which it needs to play input, although this login is in its "
             "group " + group + ": an access list or a security module refuses it. Fix: sudo setfacl -m u:" + user +
             ":rw /dev/uinput";
    // Groups are fixed when a login begins, so one given since is listed but not yet held.
    if (Has(person.listedGroups, uinput.gid))
      return "Kestrow may not write to " + node + ", which it needs to play input: its group " + group +
             " may, and lists you (" + user + "), but this login does not have it yet. Fix: log out and in again.";
    return "Kestrow may not write to " + node + ", which it needs to play input: its group " + group +
           " may, and you (" + user + ") are not in it. Fix: sudo usermod -aG " + group + " " + user +
           ", then log out and in again.";
  }
  // From here on no group but root's could give write access, so the udev rule is what is left to
  // explain the refusal.
  if (!ruleInstalled)
    return "Kestrow may not write to " + node + ", which it needs to play input, and Kestrow's udev rule "
           "(70-kestrow-uinput.rules), which gives it to the person at the seat, is not installed. Fix: install "
           "Kestrow's package, or put the rule in /etc/udev/rules.d/ and run: sudo udevadm control --reload-rules "
           "&& sudo udevadm trigger --sysname-match=uinput";
  return "Kestrow may not write to " + node + ", which it needs to play input: Kestrow's udev rule gives it to the "
         "person at the seat, in the desktop's own session, and this login is not that session (over ssh, in a "
         "container, or while another person's session is in front). Fix: sudo setfacl -m u:" + user +
         ":rw /dev/uinput (until the next boot)";
}

std::string InputDevicesProblem(const std::vector<NodeAccess>& devices, const PersonAccess& person) {
  if (devices.empty())
    return "There are no input devices in /dev/input to record from. Fix: connect a keyboard and a mouse (in a "
           "container or a virtual machine: give it the host's /dev/input).";
  // One readable device is enough to report no problem, even when others are refused.
  for (const NodeAccess& device : devices)
    if (device.allowed) return {};
  // The devices a group may read tell the usual cause (one made before
  // udev gave it its group may be its owner's alone).
  const auto grouped = std::find_if(devices.begin(), devices.end(),
                                    [](const NodeAccess& d) { return GroupMay(d, 4) && d.gid != 0; });
  // The list is known not to be empty here, so there is a front to fall back on.
  const NodeAccess& first = grouped != devices.end() ? *grouped : devices.front();
  const std::string user = User(person);
  // One device stands for all: its path, owner and mode are shown, and the others are only
  // mentioned when there are more.
  const std::string which = "Kestrow may not read " + first.path + " (" + NodeOwnership(first) + ")" +
                            (devices.size() > 1 ? " nor the other input devices" : "") +
                            ", which it needs to record your keyboard and mouse";
  const std::string warning = " Mind that every program you run can then read your keyboard.";
  // Tested again because the device may be the fallback, which no usable group can read. Read is
  // 4, so the group's bit is 040. The cases then run in the same order as for uinput.
  if (GroupMay(first, 4) && first.gid != 0) {
    const std::string group = GroupName(first);
    if (Has(person.loginGroups, first.gid))
      return which + ", although this login is in their group " + group +
             ": an access list or a security module refuses it. Fix: sudo setfacl -m u:" + user +
             ":r /dev/input/event*" + warning;
    // The warning is left off here, as logging in again only brings a membership already given.
    if (Has(person.listedGroups, first.gid))
      return which + ": their group " + group + " may, and lists you (" + user +
             "), but this login does not have it yet. Fix: log out and in again.";
    return which + ": their group " + group + " may, and you (" + user + ") are not in it. Fix: sudo usermod -aG " +
           group + " " + user + ", then log out and in again." + warning;
  }
  return which + ": only their owner may. Fix: sudo setfacl -m u:" + user +
         ":r /dev/input/event* (until the devices are made anew)." + warning;
}

}  // namespace kestrow::evdev
