#include "platform/win32/win32_app.h"

namespace kestrow::win32 {

Win32App::Win32App(Mode mode, Options options) : environment_(std::move(options.files)) {
  services_.environment = &environment_;
  services_.fileTypes = options.fileTypes;
  services_.pathStyle = PathStyle::Windows;
  if (mode != Mode::Input) {
    registry_.emplace();
    services_.registry = &*registry_;
  }
  if (mode != Mode::NoWindow) {
    inputThread_.emplace(options.inputPath);
    files_.emplace();
    profile_.emplace();
    services_.input = &inputThread_->Port();
    services_.inputThread = &*inputThread_;
    services_.files = &*files_;
    services_.hotkeys = &inputThread_->Hotkeys();
    services_.profile = &*profile_;  // the hotkeys' settings
    services_.windows = &windows_;
    if (options.sessionWindow == nullptr) sessionWindow_.emplace();
    services_.sessionWindow = options.sessionWindow != nullptr ? options.sessionWindow : &*sessionWindow_;
  }
  if (mode == Mode::Window) {
    lookup_.emplace();
    desktop_.emplace();
    services_.lookup = &*lookup_;
    services_.desktop = &*desktop_;
  }
  platform::Install(services_);
}

Win32App::~Win32App() { platform::Install({}); }

}  // namespace kestrow::win32
