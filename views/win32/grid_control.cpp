#include "views/win32/grid_control.h"

#include <algorithm>

#include "platform/win32/wide_text.h"
#include "ui/layout.h"

namespace kestrow::win32 {
namespace {
constexpr const char* kClassName = "KestrowGrid";
constexpr int kEditorId = 1;
constexpr int kLine = 1;  // grid line width
}  // namespace

int GridControl::ColumnLeft(int col) const {
  int x = 0;
  for (int c = 0; c < col; ++c) x += widths_[static_cast<std::size_t>(c)] + kLine;
  return x;
}

void GridControl::Place(int x, int y, int width, int height, const std::array<int, 4>& columnWidths) {
  widths_ = columnWidths;
  MoveWindow(hwnd_, x, y, width, height, TRUE);
  Refresh();  // more rows or fewer: the current row stays in view
}

GridControl::GridControl(HWND parent, TStringGrid& model, HFONT font, int x, int y, int width, int height,
                         std::function<void(const std::function<void()>&)> run)
    : model_(model),
      font_(font),
      run_(std::move(run)),
      widths_{layout::kGridColumnWidths[0], layout::kGridColumnWidths[1], layout::kGridColumnWidths[2],
              layout::kGridColumnWidths[3]} {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
    registered = true;
  }
  hwnd_ = CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height,
                          parent, nullptr, GetModuleHandleA(nullptr), this);
  editor_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditorId)), GetModuleHandleA(nullptr), nullptr);
  SendMessageA(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SetWindowLongPtrA(editor_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  editorDefault_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(editor_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditorProc)));
  ShowScrollBar(hwnd_, SB_VERT, FALSE);
}

RECT GridControl::CellRect(int col, int row) const {
  const int h = layout::kGridRowHeight + kLine;
  const int y = row == 0 ? 0 : h * (row - topRow_ + 1);
  const int x = ColumnLeft(col);
  return RECT{x, y, x + widths_[static_cast<std::size_t>(col)], y + layout::kGridRowHeight};
}

int GridControl::VisibleDataRows() const {
  RECT client;
  GetClientRect(hwnd_, &client);
  return std::max(1, static_cast<int>(client.bottom) / (layout::kGridRowHeight + kLine) - 1);
}

bool GridControl::HitTest(int x, int y, int& col, int& row) const {
  const int h = layout::kGridRowHeight + kLine;
  row = y / h == 0 ? 0 : topRow_ + y / h - 1;
  for (col = 0; col < model_.ColCount(); ++col)
    if (x < ColumnLeft(col + 1)) return row < model_.RowCount();
  return false;
}

void GridControl::Refresh() {
  topRow_ = model_.TopRow(topRow_, VisibleDataRows());
  const bool scroll = model_.ScrollBars == TScrollStyle::ssVertical;
  ShowScrollBar(hwnd_, SB_VERT, scroll ? TRUE : FALSE);
  if (scroll) {
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 1, model_.RowCount() - 1,
                  static_cast<UINT>(VisibleDataRows()), topRow_, 0};
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
  }
  // The editor follows the model.
  syncingEditor_ = true;
  if (model_.EditorOpen()) {
    const RECT r = CellRect(model_.Col(), model_.Row());
    SetWindowPos(editor_, HWND_TOP, r.left + 1, r.top + 1, r.right - r.left - 1, r.bottom - r.top - 1, SWP_SHOWWINDOW);
    char current[1024];
    GetWindowTextA(editor_, current, sizeof current);
    const std::string& text = model_.Cells(model_.Col(), model_.Row());
    if (text != current) {
      SetWindowTextA(editor_, text.c_str());
      SendMessageA(editor_, EM_SETSEL, text.size(), text.size());
    }
    if (GetFocus() != editor_ && GetFocus() == hwnd_) SetFocus(editor_);
  } else if (IsWindowVisible(editor_)) {
    const bool hadFocus = GetFocus() == editor_;
    ShowWindow(editor_, SW_HIDE);
    if (hadFocus) SetFocus(hwnd_);
  }
  syncingEditor_ = false;
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void GridControl::Paint(HDC dc) {
  RECT client;
  GetClientRect(hwnd_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ oldFont = SelectObject(dc, font_);
  SetBkMode(dc, TRANSPARENT);
  HPEN linePen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, linePen);
  const int last = std::min(model_.RowCount() - 1, topRow_ + VisibleDataRows());
  auto drawRow = [&](int row) {
    for (int col = 0; col < model_.ColCount(); ++col) {
      RECT r = CellRect(col, row);
      const bool current = model_.Highlighted(col, row);
      if (row == 0) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
      } else if (current) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
      }
      SetTextColor(dc, GetSysColor(current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT text = r;
      text.left += 2;
      // Wide text: a file name shows every character it has.
      const std::wstring s = Widen(model_.Cells(col, row));
      DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      // Lines to the right of and below every cell.
      MoveToEx(dc, r.right, r.top, nullptr);
      LineTo(dc, r.right, r.bottom + 1);
      MoveToEx(dc, r.left, r.bottom, nullptr);
      LineTo(dc, r.right + 1, r.bottom);
    }
  };
  drawRow(0);
  for (int row = topRow_; row <= last; ++row) drawRow(row);
  // The keyboard's focus, dotted round the current row or cell.
  const TStringGrid::TFocusSpan focus = model_.FocusSpan();
  if (GetFocus() == hwnd_ && focus.row >= topRow_ && focus.row <= last) {
    const RECT first = CellRect(focus.firstCol, focus.row), lastCell = CellRect(focus.lastCol, focus.row);
    const bool highlighted = model_.Highlighted(focus.firstCol, focus.row);
    HPEN dots = CreatePen(PS_DOT, 1, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ before = SelectObject(dc, dots);
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, first.left + 1, first.top + 1, lastCell.right - 1, lastCell.bottom - 1);
    SelectObject(dc, brush);
    SelectObject(dc, before);
    DeleteObject(dots);
  }
  // A grid taller than its rows goes on with empty ones.
  for (int row = last + 1; row <= topRow_ + VisibleDataRows(); ++row)
    for (int col = 0; col < model_.ColCount(); ++col) {
      const RECT r = CellRect(col, row);
      MoveToEx(dc, r.right, r.top, nullptr);
      LineTo(dc, r.right, r.bottom + 1);
      MoveToEx(dc, r.left, r.bottom, nullptr);
      LineTo(dc, r.right + 1, r.bottom);
    }
  SelectObject(dc, oldPen);
  DeleteObject(linePen);
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK GridControl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = reinterpret_cast<GridControl*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<GridControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  return self != nullptr ? self->Handle(msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT GridControl::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd_);
      int col, row;
      if (HitTest(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), col, row))
        run_([&] { model_.Click(col, row); });
      return 0;
    }
    case WM_KEYDOWN:
      run_([&] { model_.KeyDown(static_cast<std::uint16_t>(wParam)); });
      return 0;
    case WM_CHAR:
      run_([&] { model_.Type(std::string(1, static_cast<char>(wParam))); });
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kEditorId && HIWORD(wParam) == EN_CHANGE && !syncingEditor_) {
        char text[1024];
        GetWindowTextA(editor_, text, sizeof text);
        run_([&] { model_.EditText(text); });
      }
      return 0;
    case WM_VSCROLL: {
      const int visible = VisibleDataRows();
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --topRow_; break;
        case SB_LINEDOWN: ++topRow_; break;
        case SB_PAGEUP: topRow_ -= visible; break;
        case SB_PAGEDOWN: topRow_ += visible; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: topRow_ = HIWORD(wParam); break;
        default: break;
      }
      topRow_ = std::clamp(topRow_, 1, model_.LastTopRow(visible));
      SetScrollPos(hwnd_, SB_VERT, topRow_, TRUE);
      InvalidateRect(hwnd_, nullptr, TRUE);
      return 0;
    }
    default:
      return DefWindowProcA(hwnd_, msg, wParam, lParam);
  }
}

LRESULT CALLBACK GridControl::EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<GridControl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
  if (msg == WM_KEYDOWN) {
    // Keys in the editor reach the grid's handler as well.
    const auto key = static_cast<std::uint16_t>(wParam);
    bool grids = false;
    self->run_([&] { grids = self->model_.EditorKeyDown(key); });
    if (grids) return 0;
  }
  if (msg == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return 0;  // no beep
  return CallWindowProcA(self->editorDefault_, hwnd, msg, wParam, lParam);
}

}  // namespace kestrow::win32
