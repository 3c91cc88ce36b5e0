#include "platform/platform.h"

#include <stdexcept>

namespace kestrow::platform {
namespace {
Services installed;

template <typename T>
T& Require(T* service, const char* what) {
  if (service == nullptr) throw std::logic_error(std::string("platform service not installed: ") + what);
  return *service;
}
}  // namespace

void Install(const Services& services) { installed = services; }
const Services& Current() { return installed; }
IInputHooks& Hooks() { return Require(installed.hooks, "input hooks"); }
IMessageDialogs& Dialogs() { return Require(installed.dialogs, "message dialogs"); }

}  // namespace kestrow::platform
