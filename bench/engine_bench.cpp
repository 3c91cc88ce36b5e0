// Costs of the engine's hot paths: one recorded event, and the one-block
// file transfers of a full macro.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/journal.h"
#include "engine/macro_file.h"
#include "platform/sim/sim_system.h"

namespace {

using namespace kestrow;

std::string ScratchFile(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / "kestrow-bench";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The recording's path for one event, as the machine calls it.
void BM_RecordOneEvent(benchmark::State& state) {
  sim::SimSystem sim;
  sim.InstallAsPlatform();
  const std::string file = ScratchFile("bench-record");
  auto recording = StartRecording(file, nullptr, nullptr);
  TEventMsg event{wm::MouseMove, 100, 200, 0, 0};
  IJournalProcs& procs = sim.port.JournalProcs();
  std::int64_t n = 0;
  for (auto _ : state) {
    event.time = static_cast<std::uint32_t>(n);
    procs.Record(event);
    // Keep below the capacity stop: a new recording, out of the timing.
    if (++n % 90000 == 0) {
      state.PauseTiming();
      StopRecording(*recording);
      recording.reset();  // one recording at a time
      recording = StartRecording(file, nullptr, nullptr);
      state.ResumeTiming();
    }
  }
  StopRecording(*recording);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordOneEvent);

std::vector<TEventMsg> FullMacro() {
  std::vector<TEventMsg> events(100000);
  for (std::size_t i = 0; i < events.size(); ++i)
    events[i] = {wm::MouseMove, static_cast<std::uint32_t>(i), 1, static_cast<std::uint32_t>(i), 0};
  return events;
}

// The file transfers go through the platform's file system: the simulated
// system's is the real one.
void BM_WriteMacro100k(benchmark::State& state) {
  sim::SimSystem sim;
  sim.InstallAsPlatform();
  const auto events = FullMacro();
  const std::string file = ScratchFile("bench-write.mcr");
  for (auto _ : state) WriteMacroFile(file, events.data(), events.size());
  state.SetBytesProcessed(state.iterations() * 2000000);
}
BENCHMARK(BM_WriteMacro100k)->Unit(benchmark::kMicrosecond);

void BM_ReadMacro100k(benchmark::State& state) {
  sim::SimSystem sim;
  sim.InstallAsPlatform();
  const auto events = FullMacro();
  const std::string file = ScratchFile("bench-read.mcr");
  WriteMacroFile(file, events.data(), events.size());
  for (auto _ : state) {
    MacroBlock block = ReadMacroFile(file);
    benchmark::DoNotOptimize(block.events.get());
  }
  state.SetBytesProcessed(state.iterations() * 2000000);
}
BENCHMARK(BM_ReadMacro100k)->Unit(benchmark::kMicrosecond);

// The playback's path for one event, as the system asks for it: the next
// record and its wait, then the word that it went.
void BM_PlayOneEvent(benchmark::State& state) {
  sim::SimSystem sim;
  sim.InstallAsPlatform();
  const auto events = FullMacro();
  std::vector<TEventMsg> macro(events.size(), TEventMsg{wm::MouseMove, 1, 1, 0, 0});  // all due at once
  const std::string file = ScratchFile("bench-play.mcr");
  WriteMacroFile(file, macro.data(), macro.size());
  auto playback = StartPlayback(file, nullptr, nullptr);
  IJournalProcs& procs = sim.port.JournalProcs();
  TEventMsg event{};
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(procs.GetNext(event));
    procs.Skip();
    // Short of its end: a new playback, out of the timing.
    if (++n % (macro.size() - 1) == 0) {
      state.PauseTiming();
      playback.reset();  // one playback at a time
      playback = StartPlayback(file, nullptr, nullptr);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayOneEvent);

}  // namespace

BENCHMARK_MAIN();
