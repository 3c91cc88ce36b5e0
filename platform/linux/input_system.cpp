#include "platform/linux/input_system.h"

#include <exception>

#ifdef KESTROW_INPUT_X11
#include "platform/x11/x11_input.h"
#endif

namespace kestrow::posix {

InputChoice ChooseInputSystem() {
  InputChoice choice;
#ifdef KESTROW_INPUT_X11
  try {
    choice.system = std::make_unique<x11::X11Input>();
  } catch (const std::exception& e) {
    choice.failure = e.what();
  }
#else
  choice.failure = "This Kestrow was built without an input system.";
#endif
  return choice;
}

}  // namespace kestrow::posix
