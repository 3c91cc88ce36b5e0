#include "platform/evdev/evdev_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/evdev/evdev_input.h"

namespace kestrow::evdev {
namespace {

// Where udev reads rules, the administrator's first.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                                        "/lib/udev/rules.d"};
constexpr const char* kRuleName = "70-kestrow-uinput.rules";

}  // namespace

void ProbeKernelInput(TDesktopFacts& facts) {
  facts.kernelProbed = true;
  facts.playProblem = PlayAccessProblem();
  facts.recordProblem = RecordAccessProblem();

  facts.inputDevices = facts.readableInputDevices = 0;
  if (DIR* dir = opendir("/dev/input")) {
    while (const dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
      ++facts.inputDevices;
      const int fd = open((std::string("/dev/input/") + entry->d_name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++facts.readableInputDevices;
        close(fd);
      }
    }
    closedir(dir);
  }

  facts.udevRule.clear();
  for (const char* folder : kRuleFolders) {
    const std::string rule = std::string(folder) + "/" + kRuleName;
    if (access(rule.c_str(), F_OK) == 0) {
      facts.udevRule = rule;
      break;
    }
  }

  const passwd* pw = getpwuid(geteuid());
  facts.userName = pw != nullptr ? pw->pw_name : "";
  const group* input = getgrnam("input");
  facts.inputGroupExists = input != nullptr;
  facts.inInputGroup = facts.inputGroupAfterLogin = false;
  if (input == nullptr) return;
  const gid_t gid = input->gr_gid;
  // This login's groups, as the process has them.
  std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr) + 1));
  groups.resize(static_cast<std::size_t>(std::max(0, getgroups(static_cast<int>(groups.size()), groups.data()))));
  facts.inInputGroup = getegid() == gid;
  for (gid_t g : groups) facts.inInputGroup = facts.inInputGroup || g == gid;
  // The group's members as the system lists them: given since this login began.
  bool listed = pw != nullptr && pw->pw_gid == gid;
  for (char** member = input->gr_mem; member != nullptr && *member != nullptr && !listed; ++member)
    listed = pw != nullptr && std::strcmp(*member, pw->pw_name) == 0;
  facts.inputGroupAfterLogin = listed && !facts.inInputGroup;
}

}  // namespace kestrow::evdev
