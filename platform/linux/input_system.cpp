/*
 * Settles on an input system's name, then builds the system of that name. The name comes from the
 * options or else from the session's variables, bounded by what was compiled in.
 * ChooseInputSystem() takes it from InputSystemNameFor(), so a caller asking only for the name
 * gets the one a start would try. Failures come back as text beside a null system.
 */
#include "platform/linux/input_system.h"

#include <cstdlib>
#include <exception>

#ifdef KESTROW_INPUT_X11
#include "platform/x11/x11_input.h"
#endif
#ifdef KESTROW_INPUT_EVDEV
#include "platform/evdev/evdev_input.h"
#endif

namespace kestrow::posix {
namespace {

// A variable set to an empty string counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::vector<std::string> InputSystemNames() {
  std::vector<std::string> names;
#ifdef KESTROW_INPUT_X11
  names.push_back("x11");
#endif
#ifdef KESTROW_INPUT_EVDEV
  names.push_back("evdev");
#endif
  return names;
}

std::string InputSystemNameFor(const InputOptions& options) {
  if (!options.backend.empty()) return options.backend;
  // An X11 session has X11; a Wayland session, or none at all, the
  // kernel's devices, which every compositor reads.
  const bool wayland = Variable("XDG_SESSION_TYPE") == "wayland" || Set("WAYLAND_DISPLAY");
  // DISPLAY alone is not enough, since XWayland sets it too: with DISPLAY ":0" and WAYLAND_DISPLAY
  // "wayland-0" this gives "evdev".
  std::string backend = Set("DISPLAY") && !wayland ? "x11" : "evdev";
#ifndef KESTROW_INPUT_EVDEV
  // With neither system built, both overrides apply and the name ends as "evdev", which
  // ChooseInputSystem() answers with a failure.
  backend = "x11";
#endif
#ifndef KESTROW_INPUT_X11
  backend = "evdev";
#endif
  return backend;
}

InputChoice ChooseInputSystem(const InputOptions& options) {
  InputChoice choice;
  const std::string backend = InputSystemNameFor(options);
  // A constructor that throws leaves choice.system null, and its message becomes the failure.
  try {
#ifdef KESTROW_INPUT_X11
    if (backend == "x11") {
      choice.system = std::make_unique<x11::X11Input>();
      return choice;
    }
#endif
#ifdef KESTROW_INPUT_EVDEV
    if (backend == "evdev") {
      choice.system = std::make_unique<evdev::EvdevInput>(options.screen);
      return choice;
    }
#endif
    std::string built;
    for (const std::string& name : InputSystemNames()) built += (built.empty() ? "" : ", ") + name;
    choice.failure = built.empty() ? "This Kestrow was built without an input system."
                                   : "This Kestrow has no input system \"" + backend + "\" (it has: " + built + ").";
  } catch (const std::exception& e) {
    choice.failure = e.what();
  }
  return choice;
}

}  // namespace kestrow::posix
