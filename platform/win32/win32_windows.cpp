#include "platform/win32/win32_windows.h"

#include <dwmapi.h>

#include <string>
#include <utility>

#include "platform/win32/wide_text.h"

namespace kestrow::win32 {
namespace {

HWND Root(HWND hwnd) { return hwnd != nullptr ? GetAncestor(hwnd, GA_ROOT) : nullptr; }

// Where the system puts a minimised window.
constexpr LONG kMinimisedAt = -32000;

bool IsDesktopItself(HWND hwnd) { return hwnd == GetDesktopWindow() || hwnd == GetShellWindow(); }

// The program of a process: its file's name, in lower case, so that the
// same program started from another folder or spelt otherwise is the same.
std::string ProgramOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  std::wstring path(MAX_PATH, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
  if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    path.assign(32768, L'\0');
    size = static_cast<DWORD>(path.size());
    ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
  }
  CloseHandle(process);
  if (!ok) return {};
  path.resize(size);
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (!name.empty()) CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  return Narrow(name);
}

std::string ClassOf(HWND hwnd) {
  wchar_t name[257];  // a class name has at most 256 characters
  const int length = GetClassNameW(hwnd, name, 257);
  return length > 0 ? Narrow(std::wstring_view(name, static_cast<std::size_t>(length))) : std::string();
}

// Hidden by the compositor though "visible" to user32: a window of another
// virtual desktop, a suspended store program. A system without the
// compositor's answer (older ones, Wine) cloaks nothing.
bool Cloaked(HWND hwnd) {
  DWORD cloaked = 0;
  return SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}

// The programs of the processes met in one pass over the windows: most
// processes have several.
class Programs {
 public:
  const std::string& Of(DWORD pid) {
    for (const auto& [id, program] : known_)
      if (id == pid) return program;
    return known_.emplace_back(pid, ProgramOf(pid)).second;
  }

 private:
  std::vector<std::pair<DWORD, std::string>> known_;
};

// A menu takes no activation of its own: while it is open the keys go to
// it, and the window it was opened from stays the foreground one.
bool IsMenu(const std::string& className) { return className == "#32768"; }

// A dialog of another window: it has an owner (a dialog box, a menu, a tool
// window of a program's main window), or the frame of a dialog.
bool IsDialog(HWND hwnd, const std::string& className) {
  if (GetWindow(hwnd, GW_OWNER) != nullptr || className == "#32770") return true;
  return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) != 0;
}

// This program's file name, as ProgramOf names a process's.
const std::string& ThisProgram() {
  static const std::string program = ProgramOf(GetCurrentProcessId());
  return program;
}

TDesktopWindow Describe(HWND hwnd, DWORD pid, const std::string& program, HWND foreground) {
  TDesktopWindow window;
  window.handle = reinterpret_cast<std::uintptr_t>(hwnd);
  window.program = program;
  window.className = ClassOf(hwnd);
  const RECT client = ClientRect(hwnd);
  window.x = client.left;
  window.y = client.top;
  window.width = client.right - client.left;
  window.height = client.bottom - client.top;
  window.dialog = IsDialog(hwnd, window.className);
  window.minimised = IsIconic(hwnd) != FALSE;
  window.active = hwnd == foreground || (IsMenu(window.className) && Root(GetWindow(hwnd, GW_OWNER)) == foreground);
  // This process's windows, and those of another run of the program: the
  // window beside `--record`, a second window.
  window.own = pid == GetCurrentProcessId() || (!program.empty() && program == ThisProgram());
  return window;
}

struct Listing {
  std::vector<TDesktopWindow> windows;
  Programs programs;
  HWND foreground;
  HWND shell;
};

BOOL CALLBACK ListOne(HWND hwnd, LPARAM data) {
  auto& listing = *reinterpret_cast<Listing*>(data);
  if (!IsWindowVisible(hwnd) || hwnd == listing.shell) return TRUE;
  // A minimised window stays: activating it restores it. Any other with no
  // area shows nothing (a program's hidden helper windows often are so).
  if (!IsIconic(hwnd)) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r) || r.right <= r.left || r.bottom <= r.top) return TRUE;
  }
  if (Cloaked(hwnd)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  listing.windows.push_back(Describe(hwnd, pid, listing.programs.Of(pid), listing.foreground));
  return TRUE;
}

}  // namespace

RECT ClientRect(HWND hwnd) {
  if (!IsIconic(hwnd)) {
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return client;
  }
  // A minimised window's restored frame is in the coordinates of its
  // monitor's work area (a tool window's, in the desktop's); its client
  // area sits inside that frame by the frame's borders and caption.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  RECT frame{};
  GetWindowRect(hwnd, &frame);
  if (GetWindowPlacement(hwnd, &placement)) frame = placement.rcNormalPosition;
  // Minimised by the window manager, Wine forgets the restored frame and
  // gives the minimised one at (-32000, -32000): the place is known only
  // once the window is shown again.
  if (frame.left <= kMinimisedAt || frame.top <= kMinimisedAt) return RECT{frame.left, frame.top, frame.left, frame.top};
  const LONG exStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
  if ((exStyle & WS_EX_TOOLWINDOW) == 0) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTOPRIMARY), &monitor))
      OffsetRect(&frame, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  }
  RECT borders{0, 0, 0, 0};
  AdjustWindowRectEx(&borders, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                     static_cast<DWORD>(exStyle));
  RECT client{frame.left - borders.left, frame.top - borders.top, frame.right - borders.right,
              frame.bottom - borders.bottom};
  if (client.right < client.left) client.right = client.left;
  if (client.bottom < client.top) client.bottom = client.top;
  return client;
}

std::optional<TDesktopWindow> DescribeWindow(HWND hwnd) {
  if (hwnd == nullptr || !IsWindow(hwnd) || IsDesktopItself(hwnd)) return std::nullopt;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return Describe(hwnd, pid, ProgramOf(pid), Root(GetForegroundWindow()));
}

std::optional<TDesktopWindow> Win32DesktopWindows::WindowAt(std::int32_t x, std::int32_t y) {
  return DescribeWindow(Root(WindowFromPoint(POINT{x, y})));
}

std::optional<TDesktopWindow> Win32DesktopWindows::FocusedWindow() { return DescribeWindow(Root(GetForegroundWindow())); }

std::vector<TDesktopWindow> Win32DesktopWindows::VisibleWindows() {
  Listing listing;
  listing.foreground = Root(GetForegroundWindow());
  listing.shell = GetShellWindow();
  EnumWindows(ListOne, reinterpret_cast<LPARAM>(&listing));  // the topmost first
  return std::move(listing.windows);
}

bool Win32DesktopWindows::Activate(const TDesktopWindow& window) {
  HWND hwnd = reinterpret_cast<HWND>(window.handle);
  if (!IsWindow(hwnd)) return false;
  // An open menu has the keys already when the window it was opened from
  // is the foreground one; that window is the one to bring forward.
  if (IsMenu(ClassOf(hwnd))) {
    hwnd = Root(GetWindow(hwnd, GW_OWNER));
    if (hwnd == nullptr) return false;
  }
  // Restored, the window is back at its restored frame at once (the call
  // returns once the window's thread has done it); the place is read anew
  // after this.
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  // The system gives the foreground only to the thread that has it, or to
  // one that shares its input for the while: the input thread joins the
  // foreground window's thread for the call. No key is sent, so the hooks
  // see nothing that could be taken for the person's.
  const DWORD self = GetCurrentThreadId();
  const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const bool attached = foreground != 0 && foreground != self && AttachThreadInput(self, foreground, TRUE);
  SetForegroundWindow(hwnd);
  BringWindowToTop(hwnd);
  if (attached) AttachThreadInput(self, foreground, FALSE);
  // The window's thread and the window manager (Wine) take a moment.
  for (int waited = 0; Root(GetForegroundWindow()) != hwnd || IsIconic(hwnd); waited += 10) {
    if (waited >= 200) return false;
    Sleep(10);
  }
  return true;
}

bool Win32DesktopWindows::OnScreen(std::int32_t x, std::int32_t y) {
  return MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONULL) != nullptr;
}

}  // namespace kestrow::win32
