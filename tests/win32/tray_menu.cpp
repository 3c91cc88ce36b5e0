// Works the run's notification icon of a program's window as the
// notification area does for a right click on it, and tells whether a menu
// is open.
// usage: tray_menu.exe open "WINDOW TITLE"   the icon's right click
//        tray_menu.exe is-open               exit 0 while a menu is shown
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "is-open") == 0) {
    HWND menu = FindWindowA("#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu) ? 0 : 1;
  }
  if (argc < 3 || std::strcmp(argv[1], "open") != 0) return 2;
  HWND window = FindWindowA(nullptr, argv[2]);
  if (window == nullptr) return 2;
  // The icon's callback message and id, as the program gives them.
  constexpr UINT kIconMessage = WM_APP + 0x4B;
  return PostMessageA(window, kIconMessage, 1, WM_RBUTTONUP) ? 0 : 1;
}
