#include "platform/win32/win32_files.h"

#include <windows.h>

#include "base/errors.h"
#include "platform/win32/wide_text.h"

namespace kestrow::win32 {
namespace {

[[noreturn]] void Fail(DWORD code, const char* what, const std::string& name) {
  throw EInOutError(static_cast<int>(code), std::string(what) + " \"" + name + "\": " + SystemErrorText(code) +
                                                " (error " + std::to_string(code) + ")");
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool Close() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != FALSE;
  }

 private:
  HANDLE h_;
};

class ReadableFile : public IReadableFile {
 public:
  ReadableFile(HANDLE h, std::string name) : h_(h), name_(std::move(name)) {}
  std::uint64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h_.get(), &size)) Fail(GetLastError(), "Cannot read the macro file", name_);
    return static_cast<std::uint64_t>(size.QuadPart);
  }
  void Read(void* into, std::size_t bytes) override {
    if (bytes == 0) return;
    if (bytes > MAXDWORD) Fail(ERROR_NOT_ENOUGH_MEMORY, "Cannot read the macro file", name_);
    DWORD got = 0;
    if (!ReadFile(h_.get(), into, static_cast<DWORD>(bytes), &got, nullptr))
      Fail(GetLastError(), "Cannot read the macro file", name_);
    if (got != bytes) Fail(ERROR_HANDLE_EOF, "Cannot read the macro file", name_);
  }

 private:
  Handle h_;
  std::string name_;
};

}  // namespace

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result = n > 0 && text != nullptr ? Narrow(std::wstring_view(text, n)) : "Unknown error";
  if (text != nullptr) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) result.pop_back();
  return result;
}

bool Win32FileSystem::FileExists(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(Widen(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::FolderExists(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void Win32FileSystem::WriteWholeFile(const std::string& name, const void* data, std::size_t bytes) {
  Handle h(CreateFileW(Widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) Fail(GetLastError(), "Cannot create the macro file", name);
  if (bytes > 0) {
    if (bytes > MAXDWORD) Fail(ERROR_NOT_ENOUGH_MEMORY, "Cannot write the macro file", name);
    DWORD put = 0;
    if (!WriteFile(h.get(), data, static_cast<DWORD>(bytes), &put, nullptr))
      Fail(GetLastError(), "Cannot write the macro file", name);
    if (put != bytes) Fail(ERROR_DISK_FULL, "Cannot write the macro file", name);
  }
  if (!h.Close()) Fail(GetLastError(), "Cannot write the macro file", name);
}

bool Win32FileSystem::CreateFolder(const std::string& path) {
  // Every folder from the top down; those that exist already fail harmlessly.
  for (std::size_t i = path.find_first_of("\\/", path.find(':') == 1 ? 3 : 1); i != std::string::npos;
       i = path.find_first_of("\\/", i + 1))
    CreateDirectoryW(Widen(path.substr(0, i)).c_str(), nullptr);
  CreateDirectoryW(Widen(path).c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unique_ptr<IReadableFile> Win32FileSystem::OpenForReading(const std::string& name) {
  HANDLE h = CreateFileW(Widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(GetLastError(), "Cannot open the macro file", name);
  return std::make_unique<ReadableFile>(h, name);
}

}  // namespace kestrow::win32
