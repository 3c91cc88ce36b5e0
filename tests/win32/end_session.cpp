// Tells a program's window that the session is ending, as Windows does at
// log-off: WM_QUERYENDSESSION, then WM_ENDSESSION.
// usage: end_session.exe "WINDOW TITLE"
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  std::string title = commandLine != nullptr ? commandLine : "";
  if (title.size() >= 2 && title.front() == '"' && title.back() == '"') title = title.substr(1, title.size() - 2);
  HWND window = FindWindowA(nullptr, title.c_str());
  if (window == nullptr) return 2;
  const LRESULT agreed = SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  SendMessageA(window, WM_ENDSESSION, agreed != 0 ? TRUE : FALSE, ENDSESSION_LOGOFF);
  return agreed != 0 ? 0 : 1;
}
