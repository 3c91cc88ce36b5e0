#include "platform/win32/win32_files.h"

#include <windows.h>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace kestrow::win32 {
namespace {

// A name as the W functions take it. A full name as long as MAX_PATH or
// longer goes in the form without the length limit ("\\?\C:\..." or
// "\\?\UNC\server\..."), which the system takes literally: its slashes
// become backslashes first.
std::wstring SystemName(const std::string& name) {
  std::wstring wide = Widen(name);
  if (wide.size() < MAX_PATH || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  if (wide.size() > 2 && wide[1] == L':' && wide[2] == L'\\') return L"\\\\?\\" + wide;
  if (wide.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + wide.substr(2);
  return wide;  // relative: as it is
}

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

class WritableFile : public IWritableFile {
 public:
  WritableFile(HANDLE h, std::string target) : h_(h), target_(std::move(target)) {}
  void Write(const void* data, std::size_t bytes) override {
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
      const DWORD chunk = bytes > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(bytes);
      DWORD put = 0;
      if (!WriteFile(h_.get(), at, chunk, &put, nullptr)) Fail(GetLastError(), "Cannot write the macro file", target_);
      if (put == 0) Fail(ERROR_DISK_FULL, "Cannot write the macro file", target_);
      at += put;
      bytes -= put;
    }
  }
  void Commit() override {
    if (!FlushFileBuffers(h_.get())) Fail(GetLastError(), "Cannot write the macro file", target_);
    if (!h_.Close()) Fail(GetLastError(), "Cannot write the macro file", target_);
  }

 private:
  Handle h_;
  std::string target_;
};

// The offer of the machine's file system to what runs before the program
// installs its services.
Win32FileSystem machineFiles;
const bool offered = (platform::OfferMachineFileSystem(&machineFiles), true);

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
  const DWORD attributes = GetFileAttributesW(SystemName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32FileSystem::FolderExists(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(SystemName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unique_ptr<IWritableFile> Win32FileSystem::CreateTemporary(const std::string& temporary,
                                                                const std::string& target) {
  const HANDLE h = CreateFileW(SystemName(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(GetLastError(), "Cannot create the macro file", target);
  return std::make_unique<WritableFile>(h, target);
}

void Win32FileSystem::PutInPlace(const std::string& temporary, const std::string& target) {
  // A read-only macro stays as it is, as writing into it would; Windows
  // refuses to replace one, but not every system that runs the program
  // does, so it is asked first. A folder is refused the same way.
  const DWORD attributes = GetFileAttributesW(SystemName(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    Fail(ERROR_ACCESS_DENIED, "Cannot write the macro file", target);
  // One step on the same volume. A file another program holds open is
  // refused, and stays as it is.
  if (!MoveFileExW(SystemName(temporary).c_str(), SystemName(target).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Fail(GetLastError(), "Cannot write the macro file", target);
}

bool Win32FileSystem::RemoveFile(const std::string& name) { return DeleteFileW(SystemName(name).c_str()) != FALSE; }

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
  HANDLE h = CreateFileW(SystemName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(GetLastError(), "Cannot open the macro file", name);
  return std::make_unique<ReadableFile>(h, name);
}

}  // namespace kestrow::win32
