// Writes a synthetic HYSWEEP HSX file shaped like a real survey line: the
// header current acquisition software writes (INI geodesy block, devices,
// lever arms, EOH with its token), then pings of RMB records with several
// beam arrays of 256-1024 values, RSS records with port and starboard
// sample lines, and the POS, GYR, HCP, EC1 and SNR records between them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace corvalen::bench {

struct HsxShape {
  std::uint64_t target_bytes = 64ull << 20;  // stop after the ping that passes this size
  bool crlf = true;
};

// Returns the bytes written, or 0 when the file cannot be written.
inline std::uint64_t write_hsx(const std::string& path, const HsxShape& shape) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::string buf;
  buf.reserve(1 << 22);
  std::uint64_t written = 0;
  const char* eol = shape.crlf ? "\r\n" : "\n";
  auto flush = [&] {
    written += std::fwrite(buf.data(), 1, buf.size(), f);
    buf.clear();
  };
  auto line = [&](const std::string& text) {
    buf += text;
    buf += eol;
  };
  char tmp[256];
  auto fmt_line = [&](const char* format, auto... args) {
    std::snprintf(tmp, sizeof tmp, format, args...);
    line(tmp);
  };

  line("FTP NEW 2");
  line("HSX 8");
  line("VER 24.1.0.0 SURVEY");
  line("INF \"surveyor\" \"vessel\" \"project\" \"area\" 0.00 0.00 1500.00");
  line("ELL WGS-84 6378137.000 298.257223563");
  line("PRO TME -81.0000000000 0.9996000000 0.0000000000 500000.0000 0.0000");
  line("INI [Geodesy]");
  const char* geodesy[] = {"CentralMeridian=-81.0000000000", "Ellipsoid=WGS-84", "Geoid=", "Grid=UTM NAD-83",
                           "Projection=TME", "Units=1.000000000000", "UnitsName=Meters", "ZoneId=17",
                           "ZoneName=UTM-17N"};
  for (const char* g : geodesy) line(std::string("INI ") + g);
  line("TND 14:22:05 03/02/2024 300");
  line("DEV 0 32772 \"Sonar Extended Interface\" 49156 C:\\Program Files\\Survey 2024\\devices\\Sonar_Extended.dll "
       "24.0.0.0");
  line("DV2 0 205 0 1");
  line("OF2 0 3 0.120 1.350 2.400 0.000 0.000 0.000 0.000");
  line("DEV 1 1 \"GNSS\" 0 C:\\drivers\\gnss.dll 1.0");
  line("DV2 1 4 0 1");
  line("OF2 1 0 -0.800 -3.200 -4.100 0.000 0.000 0.000 0.050");
  line("DEV 2 32 \"Gyro\" 0 C:\\drivers\\gyro.dll 1.0");
  line("DV2 2 20 0 1");
  line("OF2 2 1 0.000 0.000 0.000 0.000 0.000 0.000 0.000");
  line("DEV 3 512 \"MRU\" 0 C:\\drivers\\mru.dll 1.0");
  line("DV2 3 200 0 1");
  line("OF2 3 2 0.300 0.500 0.200 0.000 0.000 0.000 0.000");
  line("HSP 0.50 200.00 -100.00 100.00 -70.00 70.00 3 1 150.0 0.00 0 205");
  line("EOH 4F1C2B7A9D03E5526A8B1C0D2E3F40516273849506A7B8C9D0E1F2031425364758697A8B9C0D1E2F30");
  line("HVF 99 51725.000 0.5 200.0 -100.0 100.0 -70.0 70.0");

  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  double t = 51725.0;
  for (std::uint64_t ping = 1; written + buf.size() < shape.target_bytes; ++ping) {
    t += 0.1;
    const int beams = 256 + static_cast<int>(next() % 769);  // 256 to 1024
    fmt_line("SNR 0 %.3f %llu 22 5 %d 210 300 %d 120", t, static_cast<unsigned long long>(ping),
             50 + static_cast<int>(next() % 4) * 25, ping % 2 == 0 ? 200 : 400);
    fmt_line("GYR 2 %.3f %.2f", t + 0.01, (next() % 36000) / 100.0);
    fmt_line("HCP 3 %.3f %.2f %.2f %.2f", t + 0.02, (next() % 100) / 100.0, (next() % 600) / 100.0 - 3.0,
             (next() % 400) / 100.0 - 2.0);
    if (ping % 10 == 0) {
      fmt_line("POS 1 %.3f %.2f %.2f", t + 0.03, 512345.0 + ping * 0.5, 4412345.0 + ping * 0.25);
      fmt_line("EC1 0 %.3f %.2f", t + 0.04, 20.0 + (next() % 1000) / 100.0);
    }
    // Ranges, depths, take-off angles and intensity: four arrays.
    fmt_line("RMB 0 %.3f 1c 0 0909 %d 1500.00 %llu", t, beams, static_cast<unsigned long long>(ping));
    for (int array = 0; array < 4; ++array) {
      for (int b = 0; b < beams; ++b) {
        const int n = std::snprintf(tmp, sizeof tmp, b ? " %.3f" : "%.3f",
                                    array == 2 ? -75.0 + 150.0 * b / beams : 10.0 + (next() % 100000) / 1000.0);
        buf.append(tmp, static_cast<std::size_t>(n));
      }
      buf += eol;
    }
    if (ping % 2 == 0) {
      const int samples = 1024;
      fmt_line("RSS 0 %.3f 0 %d %d 1500.00 %llu 12.00 2000.0", t + 0.05, samples, samples,
               static_cast<unsigned long long>(ping));
      for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < samples; ++k) {
          const int n = std::snprintf(tmp, sizeof tmp, k ? " %u" : "%u", next() % 4096);
          buf.append(tmp, static_cast<std::size_t>(n));
        }
        buf += eol;
      }
    }
    if (buf.size() > (1u << 21)) flush();
  }
  flush();
  const bool ok = std::fclose(f) == 0;
  return ok ? written : 0;
}

}  // namespace corvalen::bench
