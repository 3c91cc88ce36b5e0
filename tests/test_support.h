// Shared fixture: the simulated system installed as the platform, a fresh
// journal engine, and a scratch directory for macro files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/journal.h"
#include "platform/sim/sim_system.h"

namespace kestrow::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetJournalState();
    sim.InstallAsPlatform();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() / "kestrow-tests" /
          (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }

  void TearDown() override {
    try {
      ReleaseMacroBuffers();
    } catch (...) {
    }
    ResetJournalState();
    std::filesystem::remove_all(dir);
  }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  static std::vector<TEventMsg> ReadEvents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TEventMsg> events(bytes.size() / sizeof(TEventMsg));
    if (!events.empty()) std::memcpy(events.data(), bytes.data(), events.size() * sizeof(TEventMsg));
    return events;
  }

  static void WriteEvents(const std::string& path, const std::vector<TEventMsg>& events, std::size_t extraBytes = 0) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(events.data()), static_cast<std::streamsize>(events.size() * sizeof(TEventMsg)));
    for (std::size_t i = 0; i < extraBytes; ++i) out.put('\x7f');
  }

  // Events with the given stored times, each with a distinct message payload.
  static std::vector<TEventMsg> EventsAt(std::initializer_list<std::uint32_t> times) {
    std::vector<TEventMsg> events;
    std::uint32_t n = 0;
    for (std::uint32_t t : times) events.push_back({wm::KeyDown, 0x41 + n, 0x1E00 + n, t, 0x10000 + n}), ++n;
    return events;
  }

  sim::SimSystem sim;
  std::filesystem::path dir;
};

}  // namespace kestrow::testing
