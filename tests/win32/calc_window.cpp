// A small calculator for end-to-end tests of playbacks that follow windows:
// window class "KestrowCalc", a display line and sixteen painted buttons
//
//     7 8 9 /
//     4 5 6 *
//     1 2 3 -
//     0 C = +
//
// at places fixed in pixels from the client area's top-left corner, so that
// the window moved or made bigger (which only adds margin) keeps each
// button where it was in the client area. A button acts when the left
// button goes down and comes up on it, and when its key is typed (Enter for
// =, Escape or c for C).
//
// usage: calc_window.exe OUTPUT [--at X Y] [--size WIDTH HEIGHT] [--title TEXT]
//                        [--topmost] [--minimised] [--dialog X Y] [--menu]
//   OUTPUT      gets the display's text each time it changes (rewritten
//               whole); OUTPUT.where gets the client area's top-left corner
//               on the desktop and its size ("X Y WIDTH HEIGHT") each time
//               the window moves, changes size or is shown, OUTPUT.log a
//               line for each button that acted ("7", "=", "key 7" when
//               typed, "menu 7" when chosen from the menu), and
//               OUTPUT.presses the place on the desktop ("X Y") of every
//               press of the left button in the client area, on a button
//               or not
//   --at        the window's top-left corner on the desktop (100 100)
//   --size      the window's size, as given (by default just big enough for
//               the buttons; a smaller one leaves some outside)
//   --title     the window's title ("Kestrow calc")
//   --topmost   always on top of the other windows
//   --minimised shown minimised at the start
//   --dialog    also a second calculator of the same class, a dialog of the
//               first (owned by it), at X Y, titled TEXT + " dialog", with
//               files of its own (OUTPUT.dialog, OUTPUT.dialog.log, ...);
//               Alt+D in the first hides it and shows it again
//   --menu      a menu bar above the buttons, with a menu "Keys" that holds
//               the buttons' labels, 7 first
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The layout, in pixels from the client area's top-left corner.
constexpr int kMargin = 10, kButtonWidth = 50, kButtonHeight = 40, kGap = 5;
constexpr int kDisplayHeight = 40;
constexpr int kGridTop = kMargin + kDisplayHeight + kGap;
constexpr int kClientWidth = 2 * kMargin + 4 * kButtonWidth + 3 * kGap;
constexpr int kClientHeight = kGridTop + 4 * kButtonHeight + 3 * kGap + kMargin;
constexpr const char* kLabels = "789/456*123-0C=+";

RECT ButtonRect(int index) {
  const int column = index % 4, row = index / 4;
  const int left = kMargin + column * (kButtonWidth + kGap), top = kGridTop + row * (kButtonHeight + kGap);
  return RECT{left, top, left + kButtonWidth, top + kButtonHeight};
}

RECT DisplayRect() { return RECT{kMargin, kMargin, kClientWidth - kMargin, kMargin + kDisplayHeight}; }

int ButtonAt(int x, int y) {
  for (int i = 0; i < 16; ++i) {
    const RECT r = ButtonRect(i);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

int ButtonOfKey(WPARAM key) {
  if (key == '\r') key = '=';
  if (key == 27 || key == 'c') key = 'C';
  const char* at = key < 128 ? std::strchr(kLabels, static_cast<int>(key)) : nullptr;
  return at != nullptr && key != 0 ? static_cast<int>(at - kLabels) : -1;
}

void WriteFile(const std::string& file, const std::string& text, const char* mode) {
  if (FILE* f = std::fopen(file.c_str(), mode)) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

// Integers only: enough to tell one sum from another.
class Calculator {
 public:
  const std::string& Display() const { return display_; }
  void Press(char key) {
    if (key >= '0' && key <= '9') {
      if (fresh_ || display_ == "0") display_.clear();
      fresh_ = false;
      if (display_.size() < 15) display_ += key;
    } else if (key == 'C') {
      display_ = "0";
      pending_ = 0;
      operation_ = 0;
      fresh_ = true;
    } else {  // an operation or '='
      if (!fresh_ || key == '=') Apply();
      operation_ = key == '=' ? 0 : key;
      fresh_ = true;
    }
  }

 private:
  void Apply() {
    const long long value = std::atoll(display_.c_str());
    long long result = value;
    switch (operation_) {
      case '+': result = pending_ + value; break;
      case '-': result = pending_ - value; break;
      case '*': result = pending_ * value; break;
      case '/':
        if (value == 0) {
          display_ = "E";
          pending_ = 0;
          operation_ = 0;
          return;
        }
        result = pending_ / value;
        break;
      default: break;
    }
    pending_ = result;
    display_ = std::to_string(result);
  }

  std::string display_ = "0";
  long long pending_ = 0;
  char operation_ = 0;
  bool fresh_ = true;
};

// One calculator window and its files.
struct Calc {
  std::string output;
  Calculator calculator;
  int pressed = -1;  // the button the left button went down on
  HWND hwnd = nullptr;
  HWND dialog = nullptr;  // the first one's dialog, where there is one

  void NoteWhere() const {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT client{};
    GetClientRect(hwnd, &client);
    WriteFile(output + ".where",
              std::to_string(origin.x) + " " + std::to_string(origin.y) + " " + std::to_string(client.right) + " " +
                  std::to_string(client.bottom) + "\n",
              "wb");
  }
  void Act(int button, const char* how) {
    const std::string before = calculator.Display();
    calculator.Press(kLabels[button]);
    WriteFile(output + ".log", how + std::string(1, kLabels[button]) + "\n", "ab");
    if (calculator.Display() != before) WriteFile(output, calculator.Display(), "wb");
    InvalidateRect(hwnd, nullptr, TRUE);
  }
};

Calc first, second;
constexpr UINT kMenuFirst = 100;  // the menu's items: kMenuFirst + a button's index

HMENU KeysMenu() {
  HMENU bar = CreateMenu(), keys = CreatePopupMenu();
  for (UINT i = 0; i < 16; ++i) AppendMenuA(keys, MF_STRING, kMenuFirst + i, std::string(1, kLabels[i]).c_str());
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(keys), "Keys");
  return bar;
}

Calc* CalcOf(HWND hwnd) { return reinterpret_cast<Calc*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

void Paint(Calc& calc) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(calc.hwnd, &ps);
  RECT display = DisplayRect();
  FillRect(dc, &display, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &display, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  RECT text = display;
  text.right -= 6;
  DrawTextA(dc, calc.calculator.Display().c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  for (int i = 0; i < 16; ++i) {
    RECT r = ButtonRect(i);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(i == calc.pressed ? GRAY_BRUSH : LTGRAY_BRUSH)));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawTextA(dc, &kLabels[i], 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(calc.hwnd, &ps);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Calc* calc = CalcOf(hwnd);
  if (calc == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT: Paint(*calc); return 0;
    case WM_MOVE:
    case WM_SIZE:
    case WM_SHOWWINDOW: calc->NoteWhere(); break;
    case WM_LBUTTONDOWN: {
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      calc->pressed = ButtonAt(at.x, at.y);
      ClientToScreen(hwnd, &at);
      WriteFile(calc->output + ".presses", std::to_string(at.x) + " " + std::to_string(at.y) + "\n", "ab");
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONUP: {
      const int released = ButtonAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      ReleaseCapture();
      if (released >= 0 && released == calc->pressed) calc->Act(released, "");
      calc->pressed = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_CHAR: {
      const int button = ButtonOfKey(wParam);
      if (button >= 0) calc->Act(button, "key ");
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) >= kMenuFirst && LOWORD(wParam) < kMenuFirst + 16)
        calc->Act(LOWORD(wParam) - kMenuFirst, "menu ");
      return 0;
    case WM_SYSCHAR:
      if ((wParam == 'd' || wParam == 'D') && calc->dialog != nullptr)
        ShowWindow(calc->dialog, IsWindowVisible(calc->dialog) ? SW_HIDE : SW_SHOWNA);
      return 0;  // no menu loop, no beep
    case WM_DESTROY:
      if (calc == &first) PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Open(Calc& calc, const std::string& title, DWORD exStyle, int x, int y, int width, int height, HWND owner,
          HMENU menu = nullptr) {
  calc.hwnd = CreateWindowExA(exStyle, "KestrowCalc", title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width, height, owner,
                              menu, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(calc.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&calc));
  WriteFile(calc.output, calc.calculator.Display(), "wb");
  return calc.hwnd;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int x = 100, y = 100, width = 0, height = 0, dialogX = 0, dialogY = 0;
  bool topmost = false, minimised = false, dialog = false, menu = false;
  std::string title = "Kestrow calc";
  first.output = "calc.txt";
  for (int i = 1; i < __argc; ++i) {
    const std::string arg = __argv[i];
    if (arg == "--at" && i + 2 < __argc) {
      x = std::atoi(__argv[++i]);
      y = std::atoi(__argv[++i]);
    } else if (arg == "--size" && i + 2 < __argc) {
      width = std::atoi(__argv[++i]);
      height = std::atoi(__argv[++i]);
    } else if (arg == "--dialog" && i + 2 < __argc) {
      dialog = true;
      dialogX = std::atoi(__argv[++i]);
      dialogY = std::atoi(__argv[++i]);
    } else if (arg == "--title" && i + 1 < __argc) {
      title = __argv[++i];
    } else if (arg == "--topmost") {
      topmost = true;
    } else if (arg == "--minimised") {
      minimised = true;
    } else if (arg == "--menu") {
      menu = true;
    } else {
      first.output = arg;
    }
  }
  RECT least{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRect(&least, WS_OVERLAPPEDWINDOW, menu);
  if (width <= 0 || height <= 0) {
    width = least.right - least.left;
    height = least.bottom - least.top;
  }

  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "KestrowCalc";
  RegisterClassA(&wc);
  HWND hwnd =
      Open(first, title, topmost ? WS_EX_TOPMOST : 0, x, y, width, height, nullptr, menu ? KeysMenu() : nullptr);
  if (dialog) {
    second.output = first.output + ".dialog";
    first.dialog = Open(second, title + " dialog", 0, dialogX, dialogY, least.right - least.left,
                        least.bottom - least.top, hwnd);
  }
  ShowWindow(hwnd, minimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
  if (!minimised) SetForegroundWindow(hwnd);
  if (dialog) ShowWindow(first.dialog, SW_SHOWNA);
  first.NoteWhere();
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
