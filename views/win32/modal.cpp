#include "views/win32/modal.h"

namespace kestrow::win32 {

HFONT DialogFont(int height) {
  return CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

HWND Control(HWND parent, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
             HFONT font, DWORD exStyle) {
  HWND hwnd = CreateWindowExA(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
  if (hwnd != nullptr && font != nullptr) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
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
  while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_KEYDOWN && onKey != nullptr && (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) &&
        onKey(dialog, msg))
      continue;
    if (IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (msg.message == WM_QUIT) PostQuitMessage(static_cast<int>(msg.wParam));
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (owner != nullptr) SetActiveWindow(owner);
}

std::wstring Widen(const std::string& text) {
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
  if (!wide.empty()) wide.pop_back();
  return wide;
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
