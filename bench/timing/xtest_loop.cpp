// The relative schedule most players use: sleep the recorded gap, then send
// the next event through XTEST.
// usage: xtest_loop FILE.mcr
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::vector<std::uint32_t> record(5);
  std::vector<std::vector<std::uint32_t>> events;
  while (std::fread(record.data(), 4, 5, f) == 5) events.push_back(record);
  std::fclose(f);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) usleep((events[i][3] - events[i - 1][3]) * 1000u);
    if (events[i][0] == 0x200) {
      XTestFakeMotionEvent(display, -1, static_cast<int>(events[i][1]), static_cast<int>(events[i][2]), CurrentTime);
      XFlush(display);
    }
  }
  XCloseDisplay(display);
  return 0;
}
