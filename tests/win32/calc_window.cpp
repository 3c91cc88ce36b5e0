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
// button goes down and comes up on it.
//
// usage: calc_window.exe OUTPUT [--at X Y] [--size WIDTH HEIGHT]
//   OUTPUT     gets the display's text each time it changes (rewritten
//              whole); OUTPUT.where gets the client area's top-left corner
//              on the desktop ("X Y") each time the window moves, and
//              OUTPUT.log a line for each button that acted ("7", "=")
//   --at       the window's top-left corner on the desktop (100 100)
//   --size     the window's size (a size too small for the buttons is
//              made big enough)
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

std::string output = "calc.txt";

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

Calculator calculator;
int pressed = -1;  // the button the left button went down on

void NoteWhere(HWND hwnd) {
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  WriteFile(output + ".where", std::to_string(origin.x) + " " + std::to_string(origin.y) + "\n", "wb");
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT display = DisplayRect();
  FillRect(dc, &display, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FrameRect(dc, &display, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  RECT text = display;
  text.right -= 6;
  DrawTextA(dc, calculator.Display().c_str(), -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  for (int i = 0; i < 16; ++i) {
    RECT r = ButtonRect(i);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(i == pressed ? GRAY_BRUSH : LTGRAY_BRUSH)));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DrawTextA(dc, &kLabels[i], 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: Paint(hwnd); return 0;
    case WM_MOVE:
    case WM_SIZE: NoteWhere(hwnd); break;
    case WM_LBUTTONDOWN:
      pressed = ButtonAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONUP: {
      const int released = ButtonAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      ReleaseCapture();
      if (released >= 0 && released == pressed) {
        const std::string before = calculator.Display();
        calculator.Press(kLabels[released]);
        WriteFile(output + ".log", std::string(1, kLabels[released]) + "\n", "ab");
        if (calculator.Display() != before) WriteFile(output, calculator.Display(), "wb");
      }
      pressed = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int x = 100, y = 100, width = 0, height = 0;
  for (int i = 1; i < __argc; ++i) {
    if (std::strcmp(__argv[i], "--at") == 0 && i + 2 < __argc) {
      x = std::atoi(__argv[++i]);
      y = std::atoi(__argv[++i]);
    } else if (std::strcmp(__argv[i], "--size") == 0 && i + 2 < __argc) {
      width = std::atoi(__argv[++i]);
      height = std::atoi(__argv[++i]);
    } else {
      output = __argv[i];
    }
  }
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT least{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRect(&least, style, FALSE);
  if (width < least.right - least.left) width = least.right - least.left;
  if (height < least.bottom - least.top) height = least.bottom - least.top;

  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "KestrowCalc";
  RegisterClassA(&wc);
  WriteFile(output, calculator.Display(), "wb");
  HWND hwnd = CreateWindowExA(0, "KestrowCalc", "Kestrow calc", style, x, y, width, height, nullptr, nullptr, instance,
                              nullptr);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(hwnd);
  NoteWhere(hwnd);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
