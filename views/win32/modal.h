// Small helpers for the program's own modal windows on Windows.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace kestrow::win32 {

// The dialog font: "MS Sans Serif" at the given character height in pixels.
HFONT DialogFont(int height);

// Creates a child control with the dialog font; its class and text in UTF-8.
HWND Control(HWND parent, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h,
             int id, HFONT font, DWORD exStyle = 0);

// Size of a window whose client area is w x h, for the given styles.
SIZE WindowSizeForClient(int w, int h, DWORD style, DWORD exStyle, bool menu);

// Runs a modal loop for `dialog` with its owner disabled, until `done` is
// set; keys go through `onKey` first (true: handled). A WM_QUIT ends the loop
// and is passed on.
void RunModal(HWND dialog, HWND owner, const bool& done, bool (*onKey)(HWND dialog, const MSG& msg) = nullptr);

// Text with lone carriage returns made into line breaks a message box shows.
std::string ForDisplay(const std::string& text);

}  // namespace kestrow::win32
