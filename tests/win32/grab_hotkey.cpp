// Holds a global hotkey, as another program would, until it is ended.
// usage: grab_hotkey.exe LETTER   (Ctrl+Alt+Shift+LETTER); prints "grabbed"
// once it holds it, or "refused".
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '\0') return 2;
  const UINT key = static_cast<UINT>(argv[1][0] >= 'a' && argv[1][0] <= 'z' ? argv[1][0] - 'a' + 'A' : argv[1][0]);
  if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_NOREPEAT, key)) {
    std::printf("refused\n");
    return 1;
  }
  std::printf("grabbed\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
  }
  return 0;
}
