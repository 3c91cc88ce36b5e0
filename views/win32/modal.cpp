#include "views/win32/modal.h"

namespace kestrow::win32 {

HFONT DialogFont(int height) {
  return CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

HWND Control(HWND parent, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
             HFONT font, DWORD exStyle) {
  // A control of wide text: it keeps and shows every character, also those
  // the ANSI code page cannot spell.
  HWND hwnd = CreateWindowExW(exStyle, Widen(cls).c_str(), Widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w,
                              h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                              nullptr);
  if (hwnd != nullptr && font != nullptr) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return hwnd;
}

SIZE WindowSizeForClient(int w, int h, DWORD style, DWORD exStyle, bool menu) {
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void RunModal(HWND dialog, HWND owner, const bool& done, bool (*onKey)(HWND, const MSG&)) {
  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  MSG msg{};
  while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && onKey != nullptr && (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) &&
        onKey(dialog, msg))
      continue;
    if (IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (owner != nullptr) SetActiveWindow(owner);
}

std::string ForDisplay(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) out += '\n';
  }
  return out;
}

}  // namespace kestrow::win32
