// The playlist grid on Windows: a custom control that draws the grid model
// and forwards clicks, keys and typing to it, with an in-place editor for
// cell-editing mode.
#pragma once

#include <windows.h>

#include <array>
#include <functional>

#include "ui/string_grid.h"

namespace kestrow::win32 {

class GridControl {
 public:
  // `run` performs a model call and brings the window up to date afterwards.
  GridControl(HWND parent, TStringGrid& model, HFONT font, int x, int y, int width, int height,
              std::function<void(const std::function<void()>&)> run);
  HWND Handle() const { return hwnd_; }
  // Reflects the model: cells, current row or cell, scroll bar, editor.
  void Refresh();
  // Where the grid stands and how wide its columns are, as the window's
  // layout gives them.
  void Place(int x, int y, int width, int height, const std::array<int, 4>& columnWidths);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);
  RECT CellRect(int col, int row) const;
  int ColumnLeft(int col) const;
  bool HitTest(int x, int y, int& col, int& row) const;
  int VisibleDataRows() const;

  HWND hwnd_ = nullptr;
  HWND editor_ = nullptr;
  WNDPROC editorDefault_ = nullptr;
  TStringGrid& model_;
  HFONT font_;
  std::function<void(const std::function<void()>&)> run_;
  std::array<int, 4> widths_;
  int topRow_ = 1;  // first data row shown
  bool syncingEditor_ = false;
};

}  // namespace kestrow::win32
