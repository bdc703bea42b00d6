// Writes a synthetic survey point file: "easting northing depth" per line,
// blanks between, depths from -20 to -180 m (so about half exceed 100 m).
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

namespace corvalen::bench {

inline void write_xyz_file(const std::string& path, std::uint64_t rows, std::uint64_t seed = 20240501) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> step(-0.5, 0.5);
  std::uniform_real_distribution<double> depth(-180.0, -20.0);
  double e = 512000.0;
  double n = 6712000.0;
  fmt::memory_buffer buf;
  for (std::uint64_t i = 0; i < rows; ++i) {
    e += 1.0 + step(rng);
    n += step(rng);
    fmt::format_to(std::back_inserter(buf), "{:.2f} {:.2f} {:.3f}\n", e, n, depth(rng));
    if (buf.size() > (1 << 20)) {
      std::fwrite(buf.data(), 1, buf.size(), out);
      buf.clear();
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), out);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace corvalen::bench
