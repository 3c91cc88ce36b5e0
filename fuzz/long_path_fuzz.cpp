// Path utilities over a small simulated volume: any name gives a result,
// never a crash, and a network name comes back unchanged.
#include <cstdint>
#include <string>

#include "llib/long_path.h"
#include "platform/sim/sim_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kestrow::sim::SimVolume* volume = [] {
    auto* v = new kestrow::sim::SimVolume;
    v->Add(R"(C:\Program Files|PROGRA~1\My macros|MYMACR~1\Demo macro.mcr|DEMOMA~1.MCR)");
    v->Add(R"(C:\Work\Sub\Demo.mcr)");
    v->SetCurrentDirectory(R"(C:\Work)");
    return v;
  }();
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string result = kestrow::GetLongFileName(name, *volume, kestrow::PathStyle::Windows);
  if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\' && result != name) __builtin_trap();
  const std::string dir = kestrow::AddTrailingSeparator(name, kestrow::PathStyle::Windows);
  if (!name.empty() && dir.back() != '\\' && dir.back() != ':') __builtin_trap();
  return 0;
}
