#include "platform/linux/linux_app.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace kestrow::posix {
namespace {

// The signals reach the loop through a pipe.
int sessionEndPipe[2] = {-1, -1};
constexpr int kSessionEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction before[std::size(kSessionEndSignals)];
volatile std::sig_atomic_t caught = 0;  // the last signal taken, 0 for none

// What the program's end must still do while the machine is there (a
// toolkit ends the program itself when its connection breaks, in the
// middle of a run). Once the machine has gone there is nothing left for it
// to reach, and nothing left to do: the run ended with it.
void (*atExitWork)() = nullptr;
const LinuxApp* atExitOwner = nullptr;

void AtExit() {
  if (void (*work)() = std::exchange(atExitWork, nullptr)) work();
}

void OnSessionEnd(int signal) {
  caught = signal;
  const char c = 1;
  [[maybe_unused]] auto written = write(sessionEndPipe[1], &c, 1);
}

}  // namespace

void CatchSessionEndSignals() {
  if (sessionEndPipe[0] >= 0 || pipe2(sessionEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSessionEnd;
  sigemptyset(&action.sa_mask);
  // Also where the shell that started the program ignores SIGINT (a job in
  // the background): a run ends on it as it ends on SIGTERM.
  for (std::size_t i = 0; i < std::size(kSessionEndSignals); ++i) sigaction(kSessionEndSignals[i], &action, &before[i]);
}

void ReleaseSessionEndSignals() {
  if (sessionEndPipe[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kSessionEndSignals); ++i) sigaction(kSessionEndSignals[i], &before[i], nullptr);
  close(sessionEndPipe[0]);
  close(sessionEndPipe[1]);
  sessionEndPipe[0] = sessionEndPipe[1] = -1;
  if (const int signal = caught; signal != 0) {
    caught = 0;
    raise(signal);  // as if it came now
  }
}

LinuxApp::LinuxApp(Mode mode, const InputOptions& options) {
  if (mode != Mode::NoWindow) {
    InputChoice choice = ChooseInputSystem(options);
    if (!choice.system) {
      failure_ = choice.failure;
      if (mode != Mode::Doctor) return;
    } else {
      input_ = std::move(choice.system);
      services_.input = &input_->Port();
      services_.hotkeys = input_->GlobalHotkeys();
      services_.windows = input_->DesktopWindows();
    }
  }
  environment_.emplace(std::vector<std::string>{});
  environment_->inputThroughX = input_ == nullptr || input_->ThroughX();
  services_.environment = &*environment_;
  services_.pathStyle = PathStyle::Posix;
  // The settings, read by every mode.
  files_.emplace();
  profile_.emplace();
  services_.files = &*files_;
  services_.profile = &*profile_;
  if (mode == Mode::NoWindow) {
    fileTypes_.emplace(environment_->ProgramFileName());
    services_.fileTypes = &*fileTypes_;
  } else if (mode != Mode::Window) {
    // Another copy's view of the session's window; the window's own is
    // the one that claimed it (UseSessionWindow).
    sessionWindow_.emplace();
    services_.sessionWindow = &*sessionWindow_;
  }
  if (mode == Mode::Window) {
    lookup_.emplace();
    fileTypes_.emplace(environment_->ProgramFileName());
    desktop_.emplace(*input_);
    services_.lookup = &*lookup_;
    services_.fileTypes = &*fileTypes_;
    services_.desktop = &*desktop_;
  }
  platform::Install(services_);
  installed_ = true;
}

void LinuxApp::SetOwnWindows(IOwnWindows* own) {
  services_.ownWindows = own;
  if (installed_) platform::Install(services_);
}

void LinuxApp::UseSessionWindow(ISessionWindow& window) {
  services_.sessionWindow = &window;
  if (installed_) platform::Install(services_);
}

LinuxApp::~LinuxApp() {
  if (atExitOwner == this) {
    atExitWork = nullptr;
    atExitOwner = nullptr;
  }
  if (installed_) platform::Install({});
}

void LinuxApp::WatchSessionEnd(IInputSystem::LostHandler lost, void (*atExit)()) {
  CatchSessionEndSignals();
  if (input_) input_->OnLost(lost);
  static const bool registered = std::atexit(AtExit) == 0;
  if (!registered) return;
  atExitWork = atExit;
  atExitOwner = atExit != nullptr ? this : nullptr;
}

int LinuxApp::SessionEndDescriptor() const { return sessionEndPipe[0]; }

bool LinuxApp::TakeSessionEnd() {
  bool ended = false;
  char c;
  while (sessionEndPipe[0] >= 0 && read(sessionEndPipe[0], &c, 1) == 1) ended = true;
  return ended;
}

void LinuxApp::RunUntil(const std::function<bool()>& done, const std::function<void()>& onSessionEnd) {
  std::vector<pollfd> fds;
  for (int fd : input_->FileDescriptors()) fds.push_back({fd, POLLIN, 0});
  if (SessionEndDescriptor() >= 0) fds.push_back({SessionEndDescriptor(), POLLIN, 0});
  while (!done()) {
    poll(fds.data(), fds.size(), 1000);
    if (TakeSessionEnd() && onSessionEnd) onSessionEnd();
    input_->Process();
  }
}

}  // namespace kestrow::posix
