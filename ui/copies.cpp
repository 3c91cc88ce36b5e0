#include "ui/copies.h"

#include "llib/long_path.h"
#include "platform/platform.h"

namespace kestrow {
namespace {

// A message begins with its kind, and every part ends with a zero byte:
// no file name holds one, on either system, so any name comes through
// whole.
constexpr char kOpenKind[] = "kestrow-open";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSlash(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

// A name taken to the sender's current folder, where it is not full.
std::string FullName(const std::string& name, const std::string& currentDirectory, PathStyle style) {
  if (name.empty() || IsFullName(name, style)) return name;
  // "\x": the root of the current folder's drive.
  if (style == PathStyle::Windows && IsSlash(name[0], style) && currentDirectory.size() >= 2 &&
      currentDirectory[1] == ':')
    return currentDirectory.substr(0, 2) + name;
  return AddTrailingSeparator(currentDirectory, style) + name;
}

}  // namespace

bool IsFullName(const std::string& name, PathStyle style) {
  if (style == PathStyle::Posix) return !name.empty() && name[0] == '/';
  if (name.size() >= 3 && IsLetter(name[0]) && name[1] == ':' && IsSlash(name[2], style)) return true;
  return name.size() >= 3 && IsSlash(name[0], style) && IsSlash(name[1], style) && !IsSlash(name[2], style);
}

std::string OpenMessage(const std::vector<std::string>& files, const std::string& currentDirectory, PathStyle style) {
  std::string message(kOpenKind, sizeof kOpenKind);  // with its zero byte
  for (const std::string& file : files) {
    const std::string name = FullName(file, currentDirectory, style);
    if (name.empty() || name.find('\0') != std::string::npos) continue;
    message += name;
    message += '\0';
  }
  return message;
}

std::optional<std::vector<std::string>> FilesOfOpenMessage(const std::string& message, PathStyle style) {
  const std::string kind(kOpenKind, sizeof kOpenKind);
  if (message.size() > ISessionWindow::kMaxMessage || message.compare(0, kind.size(), kind) != 0) return std::nullopt;
  if (message.back() != '\0') return std::nullopt;  // cut short
  std::vector<std::string> files;
  for (std::size_t start = kind.size(); start < message.size();) {
    const std::size_t end = message.find('\0', start);
    std::string name = message.substr(start, end - start);
    start = end + 1;
    if (IsFullName(name, style)) files.push_back(std::move(name));
  }
  return files;
}

TWindowStart StartWindow(ISessionWindow& session, const std::vector<std::string>& files,
                         const std::string& currentDirectory, PathStyle style) {
  const std::string message = OpenMessage(files, currentDirectory, style);
  // A window that ends between the two steps leaves its place to claim.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (session.Claim()) return TWindowStart::OwnWindow;
    if (session.Send(message)) return TWindowStart::HandedOver;
  }
  // A window holds the place but takes nothing (it hangs): this start is
  // a window of its own rather than lose its files.
  return TWindowStart::OwnWindow;
}

std::optional<TKestrowWindow> OpenKestrowWindow() {
  ISessionWindow* session = platform::SessionWindow();
  if (session == nullptr) return std::nullopt;
  const std::optional<ISessionWindow::TOpenWindow> open = session->Find();
  if (!open) return std::nullopt;
  return TKestrowWindow{open->process, HotkeysFromText(open->status)};
}

std::uint32_t WindowHolding(const std::optional<TKestrowWindow>& window, const THotkey& chord) {
  if (!window || chord.Off()) return 0;
  for (const THotkey& held : window->hotkeys)
    if (held == chord) return window->process;
  return 0;
}

void PublishWindowHotkeys(const THotkeys& held) {
  if (ISessionWindow* session = platform::SessionWindow()) session->Publish(HotkeysText(held));
}

void MarkCommandLineRun() {
  if (ISessionWindow* session = platform::SessionWindow()) session->MarkCommandLineRun();
}

bool CommandLineRunBesideWindow() {
  ISessionWindow* session = platform::SessionWindow();
  return session != nullptr && session->CommandLineRunGoesOn();
}

}  // namespace kestrow
