// A window for end-to-end tests: it takes keyboard input at a known place
// and appends every character it receives to the file named on its command
// line, and a '|' where Ctrl+Break went down. Every key and extra mouse
// button going down or up is noted in the same file with ".keys" appended,
// one per line ("down 11 ext", "up x1"), and every character with the tick
// count it came at in the file with ".times" appended ("1234567 a"). The
// file with ".notes" appended gets every key by its scan code ("down 1e",
// "up 4d ext"), every button ("down left", "up x2") and every wheel notch
// ("wheel up"), a line each, in the order they came.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
const char* logFile = "typed.txt";

void Note(const char* file, const std::string& text) {
  if (FILE* f = std::fopen(file, "ab")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// The line of the ".notes" file for a message, or none.
std::string NoteOf(UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool keyDown = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
  if (keyDown || msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    if (keyDown && (lParam & (1 << 30)) != 0) return {};  // the keyboard's repeat
    char text[32];
    std::snprintf(text, sizeof text, "%s %x%s\n", keyDown ? "down" : "up", static_cast<unsigned>((lParam >> 16) & 0xFF),
                  (lParam & (1 << 24)) != 0 ? " ext" : "");
    return text;
  }
  switch (msg) {
    case WM_LBUTTONDOWN: return "down left\n";
    case WM_LBUTTONUP: return "up left\n";
    case WM_MBUTTONDOWN: return "down middle\n";
    case WM_MBUTTONUP: return "up middle\n";
    case WM_RBUTTONDOWN: return "down right\n";
    case WM_RBUTTONUP: return "up right\n";
    case WM_XBUTTONDOWN: return HIWORD(wParam) == XBUTTON2 ? "down x2\n" : "down x1\n";
    case WM_XBUTTONUP: return HIWORD(wParam) == XBUTTON2 ? "up x2\n" : "up x1\n";
    case WM_MOUSEWHEEL: {
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      std::string notches;
      for (int n = 0; n < std::abs(delta) / WHEEL_DELTA; ++n) notches += delta > 0 ? "wheel up\n" : "wheel down\n";
      return notches;
    }
    default: return {};
  }
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::string keys = std::string(logFile) + ".keys";
  if (const std::string note = NoteOf(msg, wParam, lParam); !note.empty())
    Note((std::string(logFile) + ".notes").c_str(), note);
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
