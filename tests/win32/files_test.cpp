// Macro files written over the real Windows file system: each write
// replaces the old file in one step, for long names and names the ANSI code
// page cannot spell, and leaves nothing beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/errors.h"
#include "engine/macro_file.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_files.h"

namespace kestrow::win32 {
namespace {

// A fresh folder in the system's temporary folder, by its long form.
std::wstring FreshFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = std::wstring(L"\\\\?\\") + temp + name;
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Bytes(char fill, std::size_t records) { return std::string(records * kEventSize, fill); }

std::string Contents(Win32FileSystem& files, const std::string& name) {
  return ReadFileWhole(files, name, 1 << 20, "is too large");
}

class Win32FilesTest : public ::testing::Test {
 protected:
  Win32FileSystem files;
};

TEST_F(Win32FilesTest, AWriteReplacesTheOldFileWholeWhateverItsName) {
  // "déjà 日本" folders, deep enough that the macro's name passes MAX_PATH.
  std::wstring folder = FreshFolder(L"kestrow-files-test");
  std::wstring deep = folder;
  for (int i = 0; deep.size() < MAX_PATH + 20; ++i) {
    deep += L"\\d\u00E9j\u00E0 \u65E5\u672C " + std::to_wstring(i) + L" a folder of a long name";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
  }
  const std::wstring wideMacro = deep + L"\\d\u00E9mo \u00FC.mcr";
  // The name as the program has it: UTF-8, without the long form's prefix.
  const std::string macro = Narrow(wideMacro.substr(4));
  ASSERT_GT(wideMacro.size(), static_cast<std::size_t>(MAX_PATH));

  WriteFileWhole(files, macro, Bytes('a', 3));
  WriteFileWhole(files, macro, Bytes('b', 2));
  EXPECT_NE(GetFileAttributesW(wideMacro.c_str()), INVALID_FILE_ATTRIBUTES) << "under its very name";
  EXPECT_EQ(Contents(files, macro), Bytes('b', 2));
  EXPECT_EQ(NamesIn(deep), std::vector<std::wstring>{L"d\u00E9mo \u00FC.mcr"}) << "no temporary is left";
}

// Windows does not replace a file that is open: the write fails, the old
// file stays whole and the temporary goes, and the write goes through once
// the file is closed.
TEST_F(Win32FilesTest, AMacroHeldOpenIsLeftWholeUntilItIsClosed) {
  const std::wstring folder = FreshFolder(L"kestrow-files-reader");
  const std::string macro = Narrow(folder.substr(4)) + "\\play.mcr";
  WriteFileWhole(files, macro, Bytes('a', 2));
  {
    const auto reader = files.OpenForReading(macro);
    try {
      WriteFileWhole(files, macro, Bytes('b', 1));
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + macro + "\""), std::string::npos) << e.what();
    }
    std::string before(reader->Size(), '\0');
    reader->Read(before.data(), before.size());
    EXPECT_EQ(before, Bytes('a', 2));
  }
  EXPECT_EQ(Contents(files, macro), Bytes('a', 2));
  EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{L"play.mcr"}) << "no temporary is left";
  WriteFileWhole(files, macro, Bytes('b', 1));
  EXPECT_EQ(Contents(files, macro), Bytes('b', 1));
}

TEST_F(Win32FilesTest, AReadOnlyMacroIsRefusedAndLeftAsItWas) {
  const std::wstring folder = FreshFolder(L"kestrow-files-locked");
  const std::string macro = Narrow(folder.substr(4)) + "\\locked.mcr";
  WriteFileWhole(files, macro, Bytes('a', 2));
  const std::wstring wide = Widen(macro);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    WriteFileWhole(files, macro, Bytes('b', 1));
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_NE(std::string(e.what()).find("\"" + macro + "\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(Contents(files, macro), Bytes('a', 2));
  EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{L"locked.mcr"}) << "no temporary is left";
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A name of 235 to 255 bytes is a name the system takes (Windows counts
// 16-bit units, a Linux file system beneath Wine bytes of UTF-8): its
// temporary must be one too.
TEST_F(Win32FilesTest, NamesUpToTheLongestAFolderTakesAreWritten) {
  const std::wstring folder = FreshFolder(L"kestrow-files-long");
  for (const wchar_t letter : {L'a', L'\u00E9', L'\u65E5'}) {
    for (const std::size_t bytes : {235u, 255u}) {
      std::wstring name;
      while (Narrow(name + letter).size() + 4 <= bytes) name += letter;
      name += L".mcr";
      const std::string macro = Narrow(folder.substr(4) + L"\\" + name);
      WriteFileWhole(files, macro, Bytes('a', 1));
      WriteFileWhole(files, macro, Bytes('b', 2));
      EXPECT_EQ(Contents(files, macro), Bytes('b', 2)) << bytes;
      EXPECT_EQ(NamesIn(folder), std::vector<std::wstring>{name}) << "no temporary is left";
      DeleteFileW((folder + L"\\" + name).c_str());
    }
  }
}

// What is no file on a disk (a device, a pipe) is refused when it is
// opened, by its name, before anything waits on it.
TEST_F(Win32FilesTest, WhatIsNoFileOnADiskIsRefusedAtOnce) {
  try {
    files.OpenForReading("NUL");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("\"NUL\": it is a device, not a plain file"), std::string::npos) << e.what();
  }
  const std::wstring pipeName = L"\\\\.\\pipe\\kestrow-files-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 4, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_THROW(files.OpenForReading(Narrow(pipeName)), EInOutError);
  CloseHandle(pipe);
}

// A macro holds at most 100,000 events: a file of 2 GiB is refused by its
// size, before a byte of it is read.
TEST_F(Win32FilesTest, AFileLargerThanAMacroIsRefusedByItsSize) {
  const std::wstring folder = FreshFolder(L"kestrow-files-big");
  const std::wstring wide = folder + L"\\big.mcr";
  const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size{};
  size.QuadPart = (LONGLONG{1} << 31) + 40;
  ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
  const std::string macro = Narrow(wide.substr(4));
  try {
    ReadMacroFile(files, macro);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "\"" + macro + "\" has more than 100,000 events, the most a macro holds");
  }
  DeleteFileW(wide.c_str());
}

// The temporaries that writes killed part way left behind go with the next
// write of the macro; one that a write still holds open stays.
TEST_F(Win32FilesTest, TheNextWriteRemovesTheTemporariesOfWritesThatEnded) {
  const std::wstring folder = FreshFolder(L"kestrow-files-leftovers");
  const std::string macro = Narrow(folder.substr(4)) + "\\play.mcr";
  auto leftover = [&](const wchar_t* name) {
    const HANDLE h = CreateFileW((folder + L"\\" + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{};
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    t.QuadPart -= 3600ull * 10000000ull;  // an hour ago
    FILETIME old{t.LowPart, t.HighPart};
    SetFileTime(h, nullptr, nullptr, &old);
    return h;
  };
  CloseHandle(leftover(L"play.mcr.kestrow-0badf00d.tmp"));
  CloseHandle(leftover(L"other.mcr.kestrow-0badf00d.tmp"));
  const HANDLE writing = leftover(L"play.mcr.kestrow-87654321.tmp");
  WriteFileWhole(files, macro, Bytes('a', 1));
  EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"other.mcr.kestrow-0badf00d.tmp", L"play.mcr",
                                                        L"play.mcr.kestrow-87654321.tmp"}));
  CloseHandle(writing);
  WriteFileWhole(files, macro, Bytes('a', 1));
  EXPECT_EQ(NamesIn(folder), (std::vector<std::wstring>{L"other.mcr.kestrow-0badf00d.tmp", L"play.mcr"}));
}

// A name may hold a UTF-16 surrogate without its partner, which no UTF-8
// spells: a message shows it by its code point, and stays UTF-8.
TEST_F(Win32FilesTest, ALoneSurrogateInANameIsShownByItsCodePoint) {
  const std::wstring folder = FreshFolder(L"kestrow-files-surrogate");
  const std::string macro = Narrow(folder.substr(4) + L"\\a" + std::wstring(1, wchar_t(0xD800)) + L"b.mcr");
  try {
    ReadMacroFile(files, macro);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    const std::string said = e.what();
    EXPECT_NE(said.find("a\\uD800b.mcr"), std::string::npos) << said;
    EXPECT_EQ(said.find("\xED\xA0\x80"), std::string::npos) << "no lone surrogate's bytes: " << said;
  }
}

// A recording holds its file's name, however it is spelt.
TEST_F(Win32FilesTest, ANameIsHeldByOneHolderAtATime) {
  const std::string folder = Narrow(FreshFolder(L"kestrow-files-hold").substr(4));
  auto first = files.HoldName(folder + "\\Login.mcr");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(files.HoldName(folder + "\\.\\LOGIN.MCR"), nullptr);
  EXPECT_NE(files.HoldName(folder + "\\other.mcr"), nullptr);
  first.reset();
  EXPECT_NE(files.HoldName(folder + "/login.mcr"), nullptr);
}

}  // namespace
}  // namespace kestrow::win32
