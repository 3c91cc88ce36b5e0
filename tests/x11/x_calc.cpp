// A pocket calculator for the end-to-end tests of following windows: a
// window of another program that a macro clicks, and that may open at
// another place or in another size than when the macro was recorded.
//
// usage: kestrow_x11_calc [--at X,Y] [--size W,H] [OUTPUT_FILE]
//
// WM_CLASS is ("kestrow-calc", "KestrowCalc"), the title "Kestrow calc".
// The display line and the keys
//     7 8 9 /
//     4 5 6 *
//     1 2 3 -
//     0 C = +
// sit at fixed places from the client area's top-left corner: key (column
// c, row r) is 60x40 pixels with its top-left corner at (10 + 70c, 60 + 50r),
// so its centre is at (40 + 70c, 80 + 50r). A larger window only has more
// empty room on the right and at the bottom; a click at the same place in
// the window hits the same key wherever and however large the window is.
//
// Each time the display changes, at each "=", and once at the start ("0"),
// its text goes to OUTPUT_FILE, replacing what was there (written whole,
// then renamed into place), and as a line to standard output.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kKeys[] = "789/456*123-0C=+";
constexpr int kLeft = 10, kTop = 60, kKeyWidth = 60, kKeyHeight = 40, kStepX = 70, kStepY = 50;
constexpr int kNaturalWidth = kLeft + 3 * kStepX + kKeyWidth + 10, kNaturalHeight = kTop + 3 * kStepY + kKeyHeight + 10;

struct Calculator {
  std::string display = "0";
  long long accumulator = 0;
  char pending = 0;     // the operation waiting for its second number
  bool entering = false;  // digits typed go on the display's number

  void Press(char key) {
    if (key >= '0' && key <= '9') {
      if (!entering || display == "0") display.clear();
      if (display.size() < 15) display += key;
      entering = true;
    } else if (key == 'C') {
      *this = Calculator{};
    } else {  // an operation or '='
      if (display == "Error") return;
      Apply();
      pending = key == '=' ? 0 : key;
      entering = false;
    }
  }

  void Apply() {
    const long long value = std::atoll(display.c_str());
    long long result = value;
    if (pending == '+') result = accumulator + value;
    if (pending == '-') result = accumulator - value;
    if (pending == '*') result = accumulator * value;
    if (pending == '/') {
      if (value == 0) {
        display = "Error";
        pending = 0;
        return;
      }
      result = accumulator / value;
    }
    accumulator = result;
    display = std::to_string(result);
  }
};

bool ParsePair(const char* text, int& a, int& b) { return std::sscanf(text, "%d,%d", &a, &b) == 2; }

void Publish(const std::string& display, const char* output) {
  std::printf("%s\n", display.c_str());
  std::fflush(stdout);
  if (output == nullptr) return;
  const std::string temporary = std::string(output) + ".new";
  if (FILE* f = std::fopen(temporary.c_str(), "wb")) {
    std::fwrite(display.data(), 1, display.size(), f);
    std::fclose(f);
    std::rename(temporary.c_str(), output);
  }
}

// The key under a point of the client area, or 0.
char KeyAt(int x, int y) {
  const int column = (x - kLeft) / kStepX, row = (y - kTop) / kStepY;
  if (x < kLeft || y < kTop || column > 3 || row > 3) return 0;
  if ((x - kLeft) % kStepX >= kKeyWidth || (y - kTop) % kStepY >= kKeyHeight) return 0;  // between keys
  return kKeys[row * 4 + column];
}

void Draw(Display* display, Window window, GC gc, const std::string& text) {
  XClearWindow(display, window);
  XDrawRectangle(display, window, gc, kLeft, 10, 3 * kStepX + kKeyWidth, 40);
  XDrawString(display, window, gc, kLeft + 8, 36, text.c_str(), static_cast<int>(text.size()));
  for (int i = 0; i < 16; ++i) {
    const int x = kLeft + (i % 4) * kStepX, y = kTop + (i / 4) * kStepY;
    XDrawRectangle(display, window, gc, x, y, kKeyWidth, kKeyHeight);
    XDrawString(display, window, gc, x + kKeyWidth / 2 - 3, y + kKeyHeight / 2 + 4, &kKeys[i], 1);
  }
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  int x = 100, y = 100, width = kNaturalWidth, height = kNaturalHeight;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc && ParsePair(argv[i + 1], x, y)) {
      ++i;
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc && ParsePair(argv[i + 1], width, height)) {
      ++i;
    } else if (argv[i][0] != '-' && output == nullptr) {
      output = argv[i];
    } else {
      std::fprintf(stderr, "usage: %s [--at X,Y] [--size W,H] [OUTPUT_FILE]\n", argv[0]);
      return 2;
    }
  }
  width = std::max(width, kNaturalWidth);
  height = std::max(height, kNaturalHeight);

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 1, BlackPixel(display, screen),
                                      WhitePixel(display, screen));
  XStoreName(display, window, "Kestrow calc");
  char name[] = "kestrow-calc", className[] = "KestrowCalc";
  XClassHint hint{name, className};
  XSetClassHint(display, window, &hint);
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(display, window, &hints);
  XSelectInput(display, window, ExposureMask | ButtonPressMask);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  XMapWindow(display, window);
  XMoveWindow(display, window, x, y);

  Calculator calculator;
  Publish(calculator.display, output);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == Expose && event.xexpose.count == 0) Draw(display, window, gc, calculator.display);
    if (event.type != ButtonPress || event.xbutton.button != Button1) continue;
    const char key = KeyAt(event.xbutton.x, event.xbutton.y);
    if (key == 0) continue;
    const std::string before = calculator.display;
    calculator.Press(key);
    Draw(display, window, gc, calculator.display);
    if (calculator.display != before || key == '=') Publish(calculator.display, output);
  }
}
