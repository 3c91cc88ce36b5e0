/*
 * Fills the kernel-input fields of the caller's facts in one pass: access problems, device counts,
 * the udev rule, and membership of the group input both in this process and in the system's lists.
 */
#include "platform/evdev/evdev_probe.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/evdev/evdev_input.h"

namespace kestrow::evdev {

void ProbeKernelInput(TDesktopFacts& facts) {
  facts.kernelProbed = true;
  facts.playProblem = PlayAccessProblem();
  facts.recordProblem = RecordAccessProblem();

  const std::vector<NodeAccess> devices = InputDeviceNodes();
  facts.inputDevices = static_cast<int>(devices.size());
  facts.readableInputDevices =
      static_cast<int>(std::count_if(devices.begin(), devices.end(), [](const NodeAccess& d) { return d.allowed; }));

  facts.udevRule = InstalledUdevRule();

  const passwd* pw = getpwuid(geteuid());
  facts.userName = pw != nullptr ? pw->pw_name : "";
  const group* input = getgrnam("input");
  facts.inputGroupExists = input != nullptr;
  facts.inInputGroup = facts.inputGroupAfterLogin = false;
  // Both membership flags are already false here, so a system without the group leaves them
  // defined.
  if (input == nullptr) return;
  const gid_t gid = input->gr_gid;
  // This login's groups, as the process has them.
  std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr) + 1));
  // A failed call returns -1, which becomes an empty list.
  groups.resize(static_cast<std::size_t>(std::max(0, getgroups(static_cast<int>(groups.size()), groups.data()))));
  // POSIX leaves open whether getgroups includes the effective group, so it is compared
  // separately.
  facts.inInputGroup = getegid() == gid;
  for (gid_t g : groups) facts.inInputGroup = facts.inInputGroup || g == gid;
  // The group's members as the system lists them: given since this login began.
  bool listed = pw != nullptr && pw->pw_gid == gid;
  for (char** member = input->gr_mem; member != nullptr && *member != nullptr && !listed; ++member)
    listed = pw != nullptr && std::strcmp(*member, pw->pw_name) == 0;
  // True when the system lists the person but this process lacks the group, as before a new login.
  facts.inputGroupAfterLogin = listed && !facts.inInputGroup;
}

}  // namespace kestrow::evdev
