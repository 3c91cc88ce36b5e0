/*
 * Wraps each temporary file so that a test can make its write fail or stop part way.
 * CreateTemporary opens the real file first and records its name only if that worked. Every Write
 * then passes through Put in two halves, with the hook between them, and PutInPlace ends the
 * sequence.
 */
#include "platform/sim/sim_files.h"

#include <cerrno>
#include <cstring>

#include "base/errors.h"

namespace kestrow::sim {
namespace {

[[noreturn]] void Fail(int code, const std::string& target) {
  throw EInOutError(code, "Cannot write the macro file \"" + target + "\": " + std::strerror(code) + " (error " +
                              std::to_string(code) + ")");
}

class FaultyFile : public IWritableFile {
 public:
  FaultyFile(FaultyFiles& files, std::unique_ptr<IWritableFile> real, std::string temporary, std::string target)
      : files_(files), real_(std::move(real)), temporary_(std::move(temporary)), target_(std::move(target)) {}

  void Write(const void* data, std::size_t bytes) override {
    const char* at = static_cast<const char*>(data);
    const std::size_t half = bytes / 2;
    Put(at, half);
    if (files_.onStep) files_.onStep(FaultyFiles::Step::HalfWritten, temporary_);
    Put(at + half, bytes - half);
  }
  void Commit() override {
    real_->Commit();
    if (files_.onStep) files_.onStep(FaultyFiles::Step::Committed, temporary_);
  }

 private:
  // The room is shared by all files of one FaultyFiles. With room 10, a Write of 16 puts 8, runs
  // the hook, puts 2 more, then throws ENOSPC with room at 0.
  void Put(const char* data, std::size_t bytes) {
    std::size_t fits = bytes;
    if (files_.room && *files_.room < fits) fits = static_cast<std::size_t>(*files_.room);
    real_->Write(data, fits);
    if (files_.room) *files_.room -= fits;
    if (fits < bytes) Fail(ENOSPC, target_);
  }

  FaultyFiles& files_;
  std::unique_ptr<IWritableFile> real_;
  std::string temporary_, target_;
};

}  // namespace

std::unique_ptr<IWritableFile> FaultyFiles::CreateTemporary(const std::string& temporary, const std::string& target) {
  auto real = real_.CreateTemporary(temporary, target);
  temporaries.push_back(temporary);
  return std::make_unique<FaultyFile>(*this, std::move(real), temporary, target);
}

void FaultyFiles::PutInPlace(const std::string& temporary, const std::string& target) {
  // Thrown before the real call, so the old target and the temporary both stay.
  if (replaceError != 0) Fail(replaceError, target);
  real_.PutInPlace(temporary, target);
}

}  // namespace kestrow::sim
