// A window for end-to-end tests: it takes keyboard input at a known place
// and appends every character it receives to the file named on its command
// line.
#include <windows.h>

#include <cstdio>

namespace {
const char* logFile = "typed.txt";

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) {
    if (FILE* f = std::fopen(logFile, "ab")) {
      std::fputc(static_cast<int>(wParam), f);
      std::fclose(f);
    }
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  if (commandLine != nullptr && *commandLine != '\0') logFile = commandLine;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = "KestrowTarget";
  RegisterClassA(&wc);
  CreateWindowExA(0, "KestrowTarget", "Kestrow target", WS_POPUP | WS_BORDER | WS_VISIBLE, 600, 600, 300, 150, nullptr,
                  nullptr, instance, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
