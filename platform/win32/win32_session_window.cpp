#include "platform/win32/win32_session_window.h"

#include <sddl.h>

#include <cstring>
#include <vector>

#include "platform/win32/wide_text.h"

namespace kestrow::win32 {

// What the window tells, in memory the session's copies share. The window
// writes it between two steps of `sequence` (odd while it writes), so a
// reader that saw the same even number before and after read it whole.
struct Win32SessionWindow::Info {
  volatile LONG sequence;
  DWORD process;
  ULONGLONG window;
  DWORD statusLength;
  char status[4000];
};

namespace {

// The SID of the account the process runs as, as text ("S-1-5-21-..."):
// the objects of two people in one session are apart.
std::wstring AccountSid() {
  std::wstring sid = L"unknown";
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  LPWSTR text = nullptr;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

Win32SessionWindow::Win32SessionWindow() {
  const std::wstring sid = AccountSid();
  windowName_ = L"Local\\Kestrow.Window." + sid;
  infoName_ = windowName_ + L".Info";
  runName_ = L"Local\\Kestrow.Run." + sid;
}

Win32SessionWindow::~Win32SessionWindow() {
  if (info_ != nullptr) UnmapViewOfFile(info_);
  for (HANDLE handle : {mapping_, runMark_}) {
    if (handle != nullptr) CloseHandle(handle);
  }
  if (mutex_ != nullptr) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

bool Win32SessionWindow::Claim() {
  if (claimed_) return true;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, windowName_.c_str());
  if (mutex == nullptr) return true;  // no place to meet: a window of its own
  const DWORD waited = WaitForSingleObject(mutex, 0);
  // Abandoned: the window before ended without letting go (it crashed).
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  claimed_ = true;
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Info), infoName_.c_str());
  if (mapping_ != nullptr)
    info_ = static_cast<Info*>(MapViewOfFile(mapping_, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Info)));
  const std::string none;
  WriteInfo(&none);
  return true;
}

void Win32SessionWindow::WriteInfo(const std::string* status) {
  if (info_ == nullptr) return;
  InterlockedIncrement(&info_->sequence);
  info_->process = GetCurrentProcessId();
  info_->window = reinterpret_cast<ULONGLONG>(window_);
  if (status != nullptr) {
    const std::size_t length = status->size() < sizeof info_->status ? status->size() : sizeof info_->status;
    std::memcpy(info_->status, status->data(), length);
    info_->statusLength = static_cast<DWORD>(length);
  }
  InterlockedIncrement(&info_->sequence);
}

void Win32SessionWindow::SetWindow(HWND window) {
  window_ = window;
  if (claimed_) WriteInfo(nullptr);
}

void Win32SessionWindow::Publish(const std::string& status) {
  if (claimed_) WriteInfo(&status);
}

bool Win32SessionWindow::ReadInfo(DWORD& process, HWND& window, std::string& status) const {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, infoName_.c_str());
  if (mapping == nullptr) return false;
  const auto* info = static_cast<const Info*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(Info)));
  bool read = false;
  for (int attempt = 0; info != nullptr && attempt < 100 && !read; ++attempt) {
    const LONG before = info->sequence;
    MemoryBarrier();
    if (before % 2 == 0) {
      process = info->process;
      window = reinterpret_cast<HWND>(info->window);
      const DWORD length = info->statusLength < sizeof info->status ? info->statusLength : sizeof info->status;
      status.assign(info->status, length);
      MemoryBarrier();
      read = info->sequence == before;
    }
    if (!read) Sleep(0);
  }
  if (info != nullptr) UnmapViewOfFile(info);
  CloseHandle(mapping);
  return read;
}

std::optional<ISessionWindow::TOpenWindow> Win32SessionWindow::Find() {
  if (claimed_) return std::nullopt;  // the window itself asks of no other
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, windowName_.c_str());
  if (mutex == nullptr) return std::nullopt;
  // Owned by a window that lives; one that can be taken is nobody's.
  const DWORD waited = WaitForSingleObject(mutex, 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (waited != WAIT_TIMEOUT) return std::nullopt;
  TOpenWindow open;
  DWORD process = 0;
  HWND window = nullptr;
  if (ReadInfo(process, window, open.status)) open.process = process;
  return open;
}

bool Win32SessionWindow::Send(const std::string& message) {
  if (claimed_ || message.size() > kMaxMessage) return false;
  // A window that has just taken its place may not be made yet: it is given
  // a few seconds, as long as it holds the place.
  DWORD process = 0;
  HWND window = nullptr;
  std::string status;
  const ULONGLONG deadline = GetTickCount64() + 5000;
  for (;;) {
    if (ReadInfo(process, window, status) && window != nullptr && IsWindow(window)) break;
    if (!Find() || GetTickCount64() > deadline) return false;
    Sleep(50);
  }
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != process) return false;
  // The window may come forward: this start is the one the person made.
  AllowSetForegroundWindow(process);
  COPYDATASTRUCT data{kCopyData, static_cast<DWORD>(message.size()), const_cast<char*>(message.data())};
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             10000, &answer) != 0 &&
         static_cast<LRESULT>(answer) == kTaken;
}

LRESULT Win32SessionWindow::TakeCopyData(const COPYDATASTRUCT& data) {
  if (data.dwData != kCopyData || data.cbData > kMaxMessage || (data.cbData > 0 && data.lpData == nullptr)) return 0;
  const std::string message(static_cast<const char*>(data.lpData), data.cbData);
  if (OnMessage) OnMessage(message);
  return kTaken;
}

void Win32SessionWindow::MarkCommandLineRun() {
  if (runMark_ == nullptr) runMark_ = CreateMutexW(nullptr, FALSE, runName_.c_str());
}

bool Win32SessionWindow::CommandLineRunGoesOn() {
  HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, runName_.c_str());
  if (mark == nullptr) return false;
  CloseHandle(mark);
  return true;
}

}  // namespace kestrow::win32
