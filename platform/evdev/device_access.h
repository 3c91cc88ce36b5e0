// Why this person may not use a device node, from the node's owner, group
// and mode and the person's groups, with the one fix that applies: plain
// computation over what the probe read, tested on the host. The messages
// are those kestrow --play, --record and --doctor print.
#pragma once

#include <string>
#include <vector>

namespace kestrow::evdev {

// A device node as stat() tells it, and whether this process could open it
// as it needs (write for /dev/uinput, read for the input devices).
struct NodeAccess {
  std::string path;
  bool exists = true;
  unsigned uid = 0, gid = 0, mode = 0;  // mode: the permission bits (0660)
  std::string owner, group;             // their names; empty: none known
  bool allowed = false;
};

// The person: this login's groups, and the groups the system lists them in
// now (one given since the login began is listed, not had).
struct PersonAccess {
  std::string user;
  unsigned uid = 0;
  std::vector<unsigned> loginGroups, listedGroups;
};

// "owner:group mode" of a node, as ls shows it ("root:input 0660").
std::string NodeOwnership(const NodeAccess& node);

// What stands in the way of playing (/dev/uinput), with its fix; empty when
// nothing does. `ruleInstalled`: Kestrow's udev rule, which gives the
// person at the seat /dev/uinput, is in place.
std::string UinputProblem(const NodeAccess& uinput, const PersonAccess& person, bool ruleInstalled);

// What stands in the way of reading the input devices, with its fix; empty
// when one of them can be read.
std::string InputDevicesProblem(const std::vector<NodeAccess>& devices, const PersonAccess& person);

}  // namespace kestrow::evdev
