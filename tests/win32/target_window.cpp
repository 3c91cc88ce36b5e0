// A window for end-to-end tests: it takes keyboard input at a known place
// and appends every character it receives to the file named on its command
// line, and a '|' where Ctrl+Break went down. Every key and extra mouse
// button going down or up is noted in the same file with ".keys" appended,
// one per line ("down 11 ext", "up x1"), and every character with the tick
// count it came at in the file with ".times" appended ("1234567 a").
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
const char* logFile = "typed.txt";

void Note(const char* file, const std::string& text) {
  if (FILE* f = std::fopen(file, "ab")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::string keys = std::string(logFile) + ".keys";
  if (msg == WM_CHAR) {
    Note(logFile, std::string(1, static_cast<char>(wParam)));
    Note((std::string(logFile) + ".times").c_str(),
         std::to_string(GetTickCount()) + " " + std::string(1, static_cast<char>(wParam)) + "\n");
  }
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && (wParam == VK_CANCEL || wParam == VK_PAUSE) && (lParam & (1 << 30)) == 0)
    Note(logFile, "|");
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    char line[64];
    std::snprintf(line, sizeof line, "%s %x%s\n", (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) ? "down" : "up",
                  static_cast<unsigned>(wParam), (lParam & (1 << 24)) != 0 ? " ext" : "");
    Note(keys.c_str(), line);
  }
  if (msg == WM_XBUTTONDOWN || msg == WM_XBUTTONUP)
    Note(keys.c_str(), std::string(msg == WM_XBUTTONDOWN ? "down" : "up") + " x" + std::to_string(HIWORD(wParam)) + "\n");
  if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP || msg == WM_SYSCHAR) return 0;  // no menu loop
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
