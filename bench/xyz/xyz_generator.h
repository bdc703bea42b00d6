// Writes a synthetic survey point file: "easting northing depth" per line,
// blanks between, depths from -20 to -180 m (so about half exceed 100 m).
#pragma once

#include <fmt/format.h>

#include <cmath>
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

// Writes a small survey: "Easting Northing Depth" then parallel lines run
// east, each a swath of soundings over a sloping, rippled seabed, with thin
// gaps between the swaths, a hole in the middle where no line has data and a
// few spikes (deep soundings).
inline void write_survey_file(const std::string& path, std::uint64_t seed = 7) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.15);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double e0 = 512000.0;
  const double n0 = 6712000.0;
  fmt::memory_buffer buf;
  fmt::format_to(std::back_inserter(buf), "Easting Northing Depth\n");
  for (int line = 0; line < 24; ++line) {
    const double centre = n0 + line * 12.5;  // 12.5 m line spacing, swaths of 9 m: thin gaps
    for (double along = 0.0; along <= 600.0; along += 0.6) {
      for (double across = -4.5; across <= 4.5; across += 0.6) {
        const double e = e0 + along + noise(rng) * 0.2;
        const double n = centre + across + noise(rng) * 0.2;
        const double de = e - (e0 + 300.0);
        const double dn = n - (n0 + 145.0);
        if (de * de / 1.6 + dn * dn < 55.0 * 55.0) continue;  // the hole
        double depth = -36.0 - 0.035 * (e - e0) - 0.06 * (n - n0) + 2.5 * std::sin((e - e0) / 45.0) +
                       1.5 * std::cos((n - n0) / 30.0) + noise(rng);
        if (unit(rng) < 0.00003) depth -= 70.0 + 40.0 * unit(rng);  // a spike
        fmt::format_to(std::back_inserter(buf), "{:.2f} {:.2f} {:.2f}\n", e, n, depth);
      }
    }
  }
  std::fwrite(buf.data(), 1, buf.size(), out);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace corvalen::bench
