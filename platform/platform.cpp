#include "platform/platform.h"

#include <stdexcept>
#include <string>

namespace kestrow::platform {
namespace {
Services installed;
// Made before the program starts, so that it outlives whatever runs at its
// end.
constinit SameThread sameThread;

template <typename T>
T& Require(T* service, const char* what) {
  if (service == nullptr) throw std::logic_error(std::string("platform service not installed: ") + what);
  return *service;
}
}  // namespace

void Install(const Services& services) { installed = services; }
const Services& Current() { return installed; }
IInputPort& Input() { return Require(installed.input, "input port"); }
IDesktop& Desktop() { return Require(installed.desktop, "desktop"); }
IEnvironment& Environment() { return Require(installed.environment, "environment"); }
IFileSystem& Files() { return Require(installed.files, "file system"); }
IPrivateProfile& Profile() { return Require(installed.profile, "settings files"); }
IDirectoryLookup& Lookup() { return Require(installed.lookup, "directory lookup"); }
IRegistry& Registry() { return Require(installed.registry, "registry"); }
IFileTypeBinding& FileTypes() { return Require(installed.fileTypes, "file type binding"); }
IGlobalHotkeys* GlobalHotkeys() { return installed.hotkeys; }
IDesktopWindows* DesktopWindows() { return installed.windows; }
IOwnWindows* OwnWindows() { return installed.ownWindows; }
ISessionWindow* SessionWindow() { return installed.sessionWindow; }
IInputThread& InputThread() { return installed.inputThread != nullptr ? *installed.inputThread : sameThread; }

}  // namespace kestrow::platform
