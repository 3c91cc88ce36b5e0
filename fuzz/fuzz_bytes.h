// What the fuzz targets share: a check that stops the run where it fails,
// and the input's bytes taken in turn, zeros once they run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#define CHECK(cond)                \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

namespace kestrow::fuzz {

// The next n bytes of the input into `out`, then zeros.
inline void Take(const std::uint8_t*& data, std::size_t& size, void* out, std::size_t n) {
  std::memset(out, 0, n);
  const std::size_t have = n < size ? n : size;
  std::memcpy(out, data, have);
  data += have;
  size -= have;
}

}  // namespace kestrow::fuzz
