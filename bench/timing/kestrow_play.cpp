// Plays a macro file through Kestrow's X11 backend and journal engine, as
// the program does, and returns when it has ended. The harness plays through
// the program itself (kestrow --play); this is the same without the command
// line, for looking into the engine and the backend alone.
// usage: kestrow_play FILE.mcr [SPEED]
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/journal.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/x11/x11_input.h"

int main(int argc, char** argv) {
  using namespace kestrow;
  if (argc < 2) return 2;
  x11::X11InputHooks input;
  posix::PosixFileSystem files;
  platform::Services services;
  services.hooks = &input;
  services.files = &files;
  platform::Install(services);
  bool ended = false;
  const double speed = argc > 2 ? std::atof(argv[2]) : 1.0;
  StartPlayback(argv[1], [&] { ended = true; }, [&] { ended = true; }, speed > 0 ? speed : 1.0);
  std::vector<pollfd> fds;
  for (int fd : input.FileDescriptors()) fds.push_back({fd, POLLIN, 0});
  while (!ended) {
    poll(fds.data(), fds.size(), 1000);
    input.Process();
  }
  platform::Install({});
  return 0;
}
