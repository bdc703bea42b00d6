// Writes a synthetic HYSWEEP HSX file shaped like a real survey line: the
// header current acquisition software writes (INI geodesy block, devices,
// lever arms, EOH with its token), then pings of RMB records with several
// beam arrays of 256-1024 values, RSS records with port and starboard
// sample lines, and the POS, GYR, HCP, EC1 and SNR records between them.
#pragma once

#include <cmath>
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

// Writes a small survey of several lines for the track picture: a vessel
// running six 800 m lines 50 m apart with turns between them, logging
// paused for 40 s between the third and fourth line, a towed sidescan fish
// 30 m astern, and FIX events every minute (the first with coordinates,
// the others placed on the vessel's track by their time). Returns the
// bytes written, or 0 when the file cannot be written.
inline std::uint64_t write_hsx_track_demo(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::string out;
  char tmp[256];
  auto line = [&](const char* format, auto... args) {
    if constexpr (sizeof...(args) == 0) {
      out += format;
    } else {
      std::snprintf(tmp, sizeof tmp, format, args...);
      out += tmp;
    }
    out += "\r\n";
  };
  line("FTP NEW 2");
  line("HSX 8");
  line("INF \"surveyor\" \"RV Kittiwake\" \"Harbour Approaches\" \"Area B\" 0.00 0.00 1500.00");
  line("INI [Geodesy]");
  line("INI Grid=UTM NAD-83");
  line("INI Projection=TME");
  line("INI UnitsName=Meters");
  line("INI ZoneName=UTM-17N");
  line("TND 09:15:00 06/11/2024 300");
  line("DEV 0 32772 \"Multibeam\" 0 C:\\drivers\\mb.dll 1.0");
  line("DV2 0 201 0 1");
  line("OF2 0 3 0.120 1.350 2.400 0.000 0.000 0.000 0.000");
  line("DEV 1 1 \"GNSS\" 0 C:\\drivers\\gnss.dll 1.0");
  line("DV2 1 4 0 1");
  line("OF2 1 0 -0.800 -3.200 -4.100 0.000 0.000 0.000 0.050");
  line("DEV 2 32 \"Gyro\" 0 C:\\drivers\\gyro.dll 1.0");
  line("DV2 2 20 0 1");
  line("DEV 3 512 \"MRU\" 0 C:\\drivers\\mru.dll 1.0");
  line("DV2 3 200 0 1");
  line("DEV 5 1 \"Sidescan Towfish\" 0 C:\\drivers\\usbl.dll 1.0");
  line("DV2 5 8 1 1");
  line("OF2 5 3 0.000 -30.000 6.000 0.000 0.000 0.000 0.000");
  line("HSP 0.50 200.00 -100.00 100.00 -70.00 70.00 3 1 150.0 0.00 0 201");
  line("EOH");

  // The vessel's path: lines along x, turns as half circles at the ends.
  const double x0 = 512000.0, y0 = 4412000.0, length = 800.0, spacing = 50.0, speed = 2.5;
  const double turn = 3.14159265358979 * spacing / 2.0;  // half circle length
  const int lines = 6;
  const double leg = length + turn;
  auto at = [&](double s, double& x, double& y, double& heading) {
    int k = static_cast<int>(s / leg);
    if (k >= lines) k = lines - 1;
    const double d = s - k * leg;
    const bool east = k % 2 == 0;
    const double yk = y0 + k * spacing;
    if (d <= length || k == lines - 1) {
      x = east ? x0 + d : x0 + length - d;
      y = yk;
      heading = east ? 90.0 : 270.0;
    } else {
      const double a = (d - length) / (spacing / 2.0);  // 0..pi
      const double cx = east ? x0 + length : x0;
      x = cx + (east ? 1.0 : -1.0) * (spacing / 2.0) * std::sin(a);
      y = yk + spacing / 2.0 - (spacing / 2.0) * std::cos(a);
      heading = east ? 90.0 - a * 180.0 / 3.14159265358979 : 270.0 + a * 180.0 / 3.14159265358979;
    }
  };
  const double start = 33300.0;  // 09:15:00
  const double total = (lines - 1) * leg + length;
  const double pause_from = 3 * leg - turn * 0.5, pause_to = pause_from + 40.0 * speed;
  int event = 1;
  double fish_x = x0 - 30.0, fish_y = y0;
  for (double s = 0.0; s <= total; s += speed) {
    const double t = start + s / speed;
    if (s > pause_from && s < pause_to) continue;  // logging paused
    double x, y, h;
    at(s, x, y, h);
    line("GYR 2 %.3f %.2f", t, h);
    line("POS 1 %.3f %.2f %.2f", t + 0.05, x, y);
    // The fish is pulled along on 30 m of cable, so it cuts the turns.
    const double dx = x - fish_x, dy = y - fish_y, cable = std::hypot(dx, dy);
    if (cable > 30.0) {
      fish_x = x - dx * 30.0 / cable;
      fish_y = y - dy * 30.0 / cable;
    }
    if (static_cast<long>(s / speed) % 2 == 0) {
      line("POS 5 %.3f %.2f %.2f", t + 0.10, fish_x + 0.8 * std::sin(s / 40.0), fish_y + 0.8 * std::cos(s / 55.0));
    }
    if (static_cast<long>(s / speed) % 60 == 30) {
      if (event == 1) line("FIX 99 %.3f %d %.2f %.2f", t + 0.5, event, x, y);
      else line("FIX 99 %.3f %d", t + 0.5, event);
      ++event;
    }
  }
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok ? out.size() : 0;
}

}  // namespace corvalen::bench
