/*
 * Falls back from the installed file system to one offered earlier, and throws when both are null.
 */
#include "platform/file_system.h"

#include <stdexcept>

#include "platform/platform.h"

namespace kestrow::platform {
namespace {
// Borrowed, not deleted here; a later offer replaces it, null included.
IFileSystem* machineFiles = nullptr;
}

IFileSystem* MachineFileSystem() { return machineFiles; }
void OfferMachineFileSystem(IFileSystem* files) { machineFiles = files; }

IFileSystem& FilesOrMachine() {
  if (IFileSystem* installed = Current().files) return *installed;
  if (machineFiles != nullptr) return *machineFiles;
  throw std::logic_error("platform service not installed: file system");
}

}  // namespace kestrow::platform
