#include "platform/win32/win32_files.h"

#include <windows.h>

#include <cstdio>

#include "base/errors.h"
#include "base/shown_text.h"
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
  throw EInOutError(static_cast<int>(code), std::string(what) + " \"" + ShownName(name) + "\": " +
                                                SystemErrorText(code) + " (error " + std::to_string(code) + ")");
}

// One ReadFile or WriteFile moves at most this much.
constexpr DWORD kLargestTransfer = DWORD{1} << 30;

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool Close() { return CloseHandle(Release()) != FALSE; }
  // Hands the handle on, to be closed by its new owner.
  HANDLE Release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }

 private:
  HANDLE h_;
};

class ReadableFile : public IReadableFile {
 public:
  ReadableFile(HANDLE h, std::string name, bool pipe) : h_(h), name_(std::move(name)), pipe_(pipe) {}
  bool IsPipe() override { return pipe_; }
  std::uint64_t Size() override {
    if (pipe_) return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h_.get(), &size)) Fail(GetLastError(), "Cannot read the macro file", name_);
    return static_cast<std::uint64_t>(size.QuadPart);
  }
  void Read(void* into, std::size_t bytes) override {
    char* at = static_cast<char*>(into);
    while (bytes > 0) {
      const std::size_t got = ReadSome(at, bytes);
      if (got == 0) Fail(ERROR_HANDLE_EOF, "Cannot read the macro file", name_);
      at += got;
      bytes -= got;
    }
  }
  std::size_t ReadSome(void* into, std::size_t bytes) override {
    if (bytes == 0) return 0;
    DWORD got = 0;
    const DWORD chunk = bytes > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(bytes);
    if (!ReadFile(h_.get(), into, chunk, &got, nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;  // the writer is done
      Fail(error, "Cannot read the macro file", name_);
    }
    return got;
  }

 private:
  Handle h_;
  std::string name_;
  bool pipe_;
};

class WritableFile : public IWritableFile {
 public:
  WritableFile(HANDLE h, std::string target) : h_(h), target_(std::move(target)) {}
  void Write(const void* data, std::size_t bytes) override {
    const char* at = static_cast<const char*>(data);
    while (bytes > 0) {
      const DWORD chunk = bytes > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(bytes);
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

// A hold on a name: a named object of the session, gone with the last
// process that holds it, however it ends.
class NameHold : public INameHold {
 public:
  explicit NameHold(HANDLE mutex) : mutex_(mutex) {}
  ~NameHold() override { CloseHandle(mutex_); }

 private:
  HANDLE mutex_;
};

// What a file is that is not a disk file, in words.
const char* KindOf(DWORD type) {
  switch (type) {
    case FILE_TYPE_PIPE: return "a pipe";
    case FILE_TYPE_CHAR: return "a device";
    default: return "not a file on a disk";
  }
}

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

TFileStatus Win32FileSystem::StatusOf(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const DWORD attributes = GetFileAttributesExW(SystemName(name).c_str(), GetFileExInfoStandard, &data)
                               ? data.dwFileAttributes
                               : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME)
      return {TFileStatus::Kind::Missing, {}, static_cast<int>(code)};
    return {TFileStatus::Kind::Unknown, SystemErrorText(code), static_cast<int>(code)};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {TFileStatus::Kind::Folder, {}, 0};
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return {TFileStatus::Kind::Other, "a device", 0};
  return {TFileStatus::Kind::File, {}, 0, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

std::unique_ptr<IWritableFile> Win32FileSystem::CreateTemporary(const std::string& temporary,
                                                                const std::string& target) {
  // Open without sharing its deletion while it is written: the cleaning of
  // abandoned temporaries cannot remove it meanwhile.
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

std::unique_ptr<IReadableFile> Win32FileSystem::OpenForReading(const std::string& name, TOpenFor kind) {
  // A named pipe is opened without waiting; a device such as CON or COM1
  // would wait on its first read, and is refused before it.
  HANDLE h = CreateFileW(SystemName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) Fail(GetLastError(), "Cannot open the macro file", name);
  Handle held(h);
  const DWORD type = GetFileType(h);
  const bool pipe = type == FILE_TYPE_PIPE;
  if (type != FILE_TYPE_DISK && !(pipe && kind == TOpenFor::PlainFileOrPipe))
    throw EInOutError(ERROR_BAD_FILE_TYPE, "Cannot open the macro file \"" + ShownName(name) + "\": it is " +
                                               KindOf(type) + ", not a plain file");
  held.Release();
  return std::make_unique<ReadableFile>(h, name, pipe);
}

std::vector<std::string> Win32FileSystem::FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = SystemName(folder.empty() ? std::string(".") : folder);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

bool Win32FileSystem::RemoveAbandonedTemporary(const std::string& name, std::uint32_t olderThanSeconds) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(SystemName(name).c_str(), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
    return false;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const std::uint64_t age = ticks(now) - ticks(data.ftLastWriteTime);  // in 100 ns
  if (ticks(now) < ticks(data.ftLastWriteTime) || age < std::uint64_t{olderThanSeconds} * 10000000u) return false;
  // A write that is still going has it open without sharing its deletion:
  // then this fails, and the file stays.
  return DeleteFileW(SystemName(name).c_str()) != FALSE;
}

std::unique_ptr<INameHold> Win32FileSystem::HoldName(const std::string& name) {
  // One spelling for every way of writing the name: the full path, in
  // capitals as the file system compares names.
  const std::wstring given = SystemName(name);
  std::wstring full(GetFullPathNameW(given.c_str(), 0, nullptr, nullptr) + 1, L'\0');
  const DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(n > 0 && n < full.size() ? n : 0);
  if (full.empty()) full = given;
  if (full.rfind(L"\\\\?\\", 0) == 0) full.erase(0, 4);
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  // FNV-1a: a short name for the object, the same in every copy.
  std::uint64_t hash = 14695981039346656037ull;
  for (const wchar_t c : full) hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
  wchar_t object[64];
  std::swprintf(object, 64, L"Local\\Kestrow-name-%016llx", static_cast<unsigned long long>(hash));
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, object);
  if (mutex == nullptr) Fail(GetLastError(), "Cannot hold the name of", name);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return nullptr;
  }
  return std::make_unique<NameHold>(mutex);
}

}  // namespace kestrow::win32
