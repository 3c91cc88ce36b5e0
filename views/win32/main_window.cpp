#include "views/win32/main_window.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "platform/win32/win32_session_window.h"
#include "platform/win32/win32_system.h"
#include "ui/hotkeys.h"
#include "ui/layout.h"
#include "ui/main_layout.h"
#include "views/win32/dialogs.h"
#include "views/win32/modal.h"

namespace kestrow::win32 {
namespace {

constexpr const char* kClassName = "KestrowMainWindow";
constexpr DWORD kStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;

enum : int {
  kIdRecord = 10, kIdStop, kIdPlay, kIdAdd, kIdClear, kIdSpinEdit, kIdSpinArrows,
  kIdNew = 100, kIdOpen, kIdExit, kIdPlaylist, kIdSpeed, kIdHotkeys, kIdEditAsText, kIdTidy,
};
// The timer that looks at the texts being edited (the run's timer has its own).
constexpr UINT_PTR kWatchTimerId = 0x4B53;
constexpr int kIdStopOnInput = 120;
constexpr int kIdFollowWindows = 121;

HWND Button(HWND parent, const layout::ControlSpec& control, int id, HFONT font) {
  const auto& r = control.rect;
  return Control(parent, "BUTTON", control.caption, WS_TABSTOP | BS_PUSHBUTTON, r.left, r.top, r.width, r.height, id, font);
}

void Place(HWND control, const layout::Rect& r) { MoveWindow(control, r.left, r.top, r.width, r.height, TRUE); }

// Opens a text file in the program bound to text files.
void OpenInEditor(HWND owner, const std::string& textFile) {
  // Some programs bound to a file type are reached through COM: the thread
  // is made ready for it once, as the system asks of ShellExecute's callers.
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  (void)com;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(owner, L"open", Widen(textFile).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return;
  throw Exception("The text of the macro is in " + textFile + ", but no editor could be opened on it" +
                  (result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE
                       ? std::string(": no program is set to open text files.")
                       : " (error " + std::to_string(result) + ")."));
}

void AddTooltip(HWND tooltip, HWND parent, HWND control, const char* text) {
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = parent;
  info.uId = reinterpret_cast<UINT_PTR>(control);
  info.lpszText = const_cast<char*>(text);
  SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace

MainWindow::MainWindow(Win32Desktop& desktop, Win32Dialogs& dialogs)
    : desktop_(desktop), dialogs_(dialogs), form_(std::make_unique<TForm1>()) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(GetModuleHandleA(nullptr), MAKEINTRESOURCE(1));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);

  menu_ = CreateMenu();
  HMENU file = CreatePopupMenu();
  // The File menu's shortcuts: shown beside their items, and taken by the
  // message loop wherever the focus is in the window.
  const struct {
    const char* caption;
    const char* shortcut;
    int id;
  } shortcuts[] = {{layout::kNewItem, layout::kNewShortcut, kIdNew},
                   {layout::kOpenItem, layout::kOpenShortcut, kIdOpen},
                   {layout::kExitItem, layout::kExitShortcut, kIdExit}};
  std::vector<ACCEL> accelerators;
  for (const auto& s : shortcuts) {
    THotkey chord;
    if (!TryReadHotkey(s.shortcut, chord)) continue;
    const BYTE flags = FVIRTKEY | (chord.ctrl ? FCONTROL : 0) | (chord.alt ? FALT : 0) | (chord.shift ? FSHIFT : 0);
    accelerators.push_back(ACCEL{flags, chord.key, static_cast<WORD>(s.id)});
  }
  accelerators_ = CreateAcceleratorTableW(accelerators.data(), static_cast<int>(accelerators.size()));
  auto withShortcut = [&](int id) {
    for (const auto& s : shortcuts)
      if (s.id == id) return std::string(s.caption) + "\t" + s.shortcut;
    return std::string();
  };
  AppendMenuA(file, MF_STRING, kIdNew, withShortcut(kIdNew).c_str());
  AppendMenuA(file, MF_STRING, kIdOpen, withShortcut(kIdOpen).c_str());
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, kIdEditAsText, Widen(form_->EditAsText1.Caption).c_str());
  AppendMenuW(file, MF_STRING, kIdTidy, Widen(form_->Tidy1.Caption).c_str());
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, kIdExit, withShortcut(kIdExit).c_str());
  HMENU view = CreatePopupMenu();
  AppendMenuA(view, MF_STRING | MF_CHECKED, kIdPlaylist, layout::kPlaylistItem);
  AppendMenuA(view, MF_STRING, kIdSpeed, layout::kSpeedItem);
  AppendMenuA(view, MF_STRING, kIdStopOnInput, layout::kStopOnInputItem);
  AppendMenuA(view, MF_STRING, kIdFollowWindows, layout::kFollowWindowsItem);
  AppendMenuW(view, MF_STRING, kIdHotkeys, Widen(form_->Hotkeys1.Caption).c_str());
  AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), layout::kFileMenu);
  AppendMenuA(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(view), layout::kViewMenu);

  const SIZE size = WindowSizeForClient(layout::kMainClientWidth, layout::kMainClientHeight, kStyle, 0, true);
  hwnd_ = CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, TForm1::kCaption, kStyle, layout::kMainLeft,
                          layout::kMainTop, size.cx, size.cy, nullptr, menu_, GetModuleHandleA(nullptr), this);
  desktop_.mainWindow = hwnd_;
  CreateControls();
  ApplyLayout();
  PlaceInWorkArea();
  runTimer_ = std::make_unique<RunTimer>(hwnd_);
  form_->RunTimer = runTimer_.get();
  watchTimer_ = std::make_unique<RunTimer>(hwnd_, kWatchTimerId);
  form_->WatchTimer = watchTimer_.get();
  form_->TextEditor.OpenInEditor = [this](const std::string& file) { OpenInEditor(hwnd_, file); };
  tray_ = std::make_unique<RunTray>(hwnd_, *form_, [this](const std::function<void()>& h) { Run(h); });
  form_->OnChange = [this] { Sync(); };
}

MainWindow::~MainWindow() {
  form_.reset();  // a recording still running is stopped and saved
  tray_.reset();  // while its window still exists
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (font_ != nullptr) DeleteObject(font_);
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

void MainWindow::CreateControls() {
  font_ = DialogFont(layout::kMainFontHeight);
  // The widest time of day to the second in the grid's font, for the Time column.
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_);
  for (wchar_t digit = L'0'; digit <= L'9'; ++digit) {
    const wchar_t time[] = {digit, digit, L':', digit, digit, L':', digit, digit};
    SIZE size{};
    if (GetTextExtentPoint32W(dc, time, 8, &size)) gridText_.timeText = std::max<int>(gridText_.timeText, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  record_ = Button(hwnd_, layout::kRecordButton, kIdRecord, font_);
  stop_ = Button(hwnd_, layout::kStopButton, kIdStop, font_);
  play_ = Button(hwnd_, layout::kPlayButton, kIdPlay, font_);
  add_ = Button(hwnd_, layout::kAddButton, kIdAdd, font_);
  clear_ = Button(hwnd_, layout::kClearButton, kIdClear, font_);
  const auto& g = layout::kStringGrid.rect;
  grid_ = std::make_unique<GridControl>(hwnd_, form_->StringGrid1, font_, g.left, g.top, g.width, g.height,
                                        [this](const std::function<void()>& f) { Run(f); });
  const auto& s = layout::kSpinEdit.rect;
  const int arrows = 16;
  spinEdit_ = Control(hwnd_, "EDIT", form_->SpinEdit1.Text(), WS_TABSTOP | ES_AUTOHSCROLL, s.left, s.top,
                      s.width - arrows, s.height, kIdSpinEdit, font_, WS_EX_CLIENTEDGE);
  spinArrows_ = CreateWindowExA(0, UPDOWN_CLASSA, "", WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, s.left + s.width - arrows,
                                s.top, arrows, s.height, hwnd_, reinterpret_cast<HMENU>(kIdSpinArrows),
                                GetModuleHandleA(nullptr), nullptr);
  SendMessageA(spinArrows_, UDM_SETRANGE32, TSpinEdit::MinValue, TSpinEdit::MaxValue);

  tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
  AddTooltip(tooltip_, hwnd_, add_, layout::kAddButton.tooltip);
  AddTooltip(tooltip_, hwnd_, spinEdit_, layout::kSpinEdit.tooltip);
  AddTooltip(tooltip_, hwnd_, spinArrows_, layout::kSpinEdit.tooltip);
}

void MainWindow::ApplyLayout() {
  if (grid_ == nullptr) return;  // still being built
  RECT client;
  GetClientRect(hwnd_, &client);
  if (client.right == 0 && client.bottom == 0) return;  // minimised
  const bool shown = form_->PlaylistVisible;
  const layout::MainLayout l = layout::MainLayoutFor({client.right, client.bottom}, shown, gridText_);
  Place(record_, l.record);
  Place(stop_, l.stop);
  Place(play_, l.play);
  Place(add_, l.add);
  Place(clear_, l.clear);
  const int arrows = 16;
  MoveWindow(spinEdit_, l.spin.left, l.spin.top, l.spin.width - arrows, l.spin.height, TRUE);
  MoveWindow(spinArrows_, l.spin.left + l.spin.width - arrows, l.spin.top, arrows, l.spin.height, TRUE);
  if (shown) grid_->Place(l.grid.left, l.grid.top, l.grid.width, l.grid.height, l.columnWidths);
}

SIZE MainWindow::MinimumWindowSize() const {
  const layout::Size least = layout::MainMinClientSize(form_->PlaylistVisible, gridText_);
  return WindowSizeForClient(least.width, least.height, kStyle, 0, true);
}

void MainWindow::ShowPlaylist(bool shown) {
  if (shown == playlistShown_) return;
  playlistShown_ = shown;
  CheckMenuItem(menu_, kIdPlaylist, MF_BYCOMMAND | (shown ? MF_CHECKED : MF_UNCHECKED));
  if (IsZoomed(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
  RECT r;
  GetWindowRect(hwnd_, &r);
  SIZE size;
  if (!shown) {
    shownWindowSize_ = SIZE{r.right - r.left, r.bottom - r.top};
    const layout::Size buttons = layout::MainClientSize(false);
    size = WindowSizeForClient(buttons.width, buttons.height, kStyle, 0, true);
  } else {
    size = shownWindowSize_;
  }
  ShowWindow(grid_->Handle(), shown ? SW_SHOW : SW_HIDE);
  SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ApplyLayout();
  PlaceInWorkArea();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::PlaceInWorkArea() {
  if (IsZoomed(hwnd_) || IsIconic(hwnd_)) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& w = monitor.rcWork;
  const SIZE least = MinimumWindowSize();
  const layout::Rect placed =
      layout::PlaceInWorkArea({r.left, r.top, r.right - r.left, r.bottom - r.top},
                              {w.left, w.top, w.right - w.left, w.bottom - w.top}, {least.cx, least.cy});
  if (placed.left != r.left || placed.top != r.top || placed.width != r.right - r.left ||
      placed.height != r.bottom - r.top)
    SetWindowPos(hwnd_, nullptr, placed.left, placed.top, placed.width, placed.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::MeetOtherStarts(Win32SessionWindow& session) {
  session_ = &session;
  session.OnMessage = [this](const std::string& message) { Run([&] { form_->MessageFromAnotherStart(message); }); };
  session.SetWindow(hwnd_);
}

void MainWindow::Show() {
  dialogs_.owner = nullptr;  // the association dialog comes before the window
  form_->Create();
  dialogs_.owner = hwnd_;
  Sync();
  if (form_->Visible()) ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

void MainWindow::Run(const std::function<void()>& handler) { form_->Perform(handler); }

void MainWindow::Sync() {
  if (syncing_ || !form_) return;
  syncing_ = true;
  TForm1& f = *form_;
  EnableWindow(record_, f.RecordButton.Enabled);
  EnableWindow(stop_, f.StopButton.Enabled);
  EnableWindow(play_, f.PlayButton.Enabled);
  // Disabling the focused button would leave the window without keyboard
  // focus (keys then arrive as system keys); the window itself takes it.
  HWND focus = GetFocus();
  if (GetActiveWindow() == hwnd_ && (focus == nullptr || !IsWindowEnabled(focus))) SetFocus(hwnd_);
  EnableMenuItem(menu_, kIdSpeed, MF_BYCOMMAND | (f.Speed1.Enabled ? MF_ENABLED : MF_GRAYED));
  if (f.Speed1.Caption != speedCaption_) {
    speedCaption_ = f.Speed1.Caption;
    const std::wstring caption = Widen(speedCaption_);
    ModifyMenuW(menu_, kIdSpeed, MF_BYCOMMAND | MF_STRING, kIdSpeed, caption.c_str());
  }
  CheckMenuItem(menu_, kIdStopOnInput, MF_BYCOMMAND | (f.StopOnInput ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(menu_, kIdFollowWindows, MF_BYCOMMAND | (f.FollowWindows ? MF_CHECKED : MF_UNCHECKED));
  EnableMenuItem(menu_, kIdFollowWindows, MF_BYCOMMAND | (f.FollowWindowsAvailable() ? MF_ENABLED : MF_GRAYED));
  ShowPlaylist(f.PlaylistVisible);
  if (tray_) tray_->Sync();
  char text[64];
  GetWindowTextA(spinEdit_, text, sizeof text);
  if (f.SpinEdit1.Text() != text) SetWindowTextA(spinEdit_, f.SpinEdit1.Text().c_str());
  grid_->Refresh();
  syncing_ = false;
}

bool MainWindow::PreTranslate(MSG& msg) {
  if (accelerators_ != nullptr && (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd)) &&
      TranslateAcceleratorW(hwnd_, accelerators_, &msg) != 0)
    return true;
  // Keys meant for the grid or its editor stay with them.
  if (msg.message == WM_KEYDOWN && (msg.hwnd == grid_->Handle() || IsChild(grid_->Handle(), msg.hwnd))) return false;
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->hwnd_ == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  return self->Handle(msg, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  TForm1& f = *form_;
  if (runTimer_ && runTimer_->Handle(msg, wParam)) return 0;
  if (watchTimer_ && watchTimer_->Handle(msg, wParam)) return 0;
  if (tray_ && tray_->Handle(msg, wParam, lParam)) return 0;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdRecord: Run([&] { f.RecordButtonClick(); }); return 0;
        case kIdStop: Run([&] { f.StopButtonClick(); }); return 0;
        case kIdPlay: Run([&] { f.PlayButtonClick(); }); return 0;
        case kIdAdd: Run([&] { f.AddButtonClick(); }); return 0;
        case kIdClear: Run([&] { f.ClearButtonClick(); }); return 0;
        case kIdNew: Run([&] { f.New1Click(); }); return 0;
        case kIdOpen: Run([&] { f.Open1Click(); }); return 0;
        case kIdExit: Run([&] { f.Exit1Click(); }); return 0;
        case kIdSpeed: Run([&] { f.Speed1Click(); }); return 0;
        case kIdPlaylist: Run([&] { f.Playlist1Click(); }); return 0;
        case kIdEditAsText: Run([&] { f.EditAsText1Click(); }); return 0;
        case kIdTidy: Run([&] { f.Tidy1Click(); }); return 0;
        case kIdStopOnInput: Run([&] { f.StopOnInput1Click(); }); return 0;
        case kIdFollowWindows: Run([&] { f.FollowWindows1Click(); }); return 0;
        case kIdHotkeys: Run([&] { f.Hotkeys1Click(); }); return 0;
        case kIdSpinEdit:
          if (HIWORD(wParam) == EN_CHANGE && !syncing_) {
            char text[64];
            GetWindowTextA(spinEdit_, text, sizeof text);
            f.SpinEdit1.SetText(text);
          } else if (HIWORD(wParam) == EN_KILLFOCUS) {
            Run([&] { f.SpinEdit1.Exit(); });
          }
          return 0;
        default:
          break;
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->hwndFrom == spinArrows_ && header->code == UDN_DELTAPOS) {
        const auto* delta = reinterpret_cast<const NMUPDOWN*>(lParam);
        Run([&] { f.SpinEdit1.SetValue(f.SpinEdit1.Value() + delta->iDelta); });
        return 1;  // the text is ours to set
      }
      break;
    }
    case WM_SIZE:
      ApplyLayout();
      return 0;
    case WM_GETMINMAXINFO: {
      // The smallest size the layout allows; without the playlist, the
      // only size.
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      const SIZE least = MinimumWindowSize();
      info->ptMinTrackSize = POINT{least.cx, least.cy};
      if (!form_->PlaylistVisible) info->ptMaxTrackSize = info->ptMaxSize = info->ptMinTrackSize;
      return 0;
    }
    case WM_COPYDATA:
      // Another start's files; only a message of the program's own is taken.
      if (session_ != nullptr && lParam != 0)
        return session_->TakeCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 0;
    case WM_QUERYENDSESSION:
      // Nothing recorded is lost, and nothing stays pressed, when the
      // session ends: both are done before the session is let go.
      Run([&] { f.SessionEnding(); });
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE) Run([&] { f.SessionEnding(); });
      return 0;
    case WM_CLOSE: {
      // A recording not saved yet keeps the window open.
      bool canClose = false;
      Run([&] {
        bool can = true;
        f.FormCloseQuery(can);
        canClose = can;
      });
      if (canClose) DestroyWindow(hwnd_);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(hwnd_, msg, wParam, lParam);
}

}  // namespace kestrow::win32
