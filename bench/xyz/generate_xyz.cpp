// generate_xyz <output path> [rows=10000000] [seed]: a synthetic point file
// for timing the ASCII XYZ Viewer (10 million rows make about 300 MB; write
// it under /tmp, never into the source tree).
// generate_xyz --survey <output path>: a small survey of parallel lines with
// a hole in the middle and a few spikes, for looking at the depth map;
// docs/xyz-depth-map.png is
//   corvalen-run --screenshot docs/xyz-depth-map.png --size 1100x1000 "ASCII XYZ Viewer"
//                filepath=<the survey> skip_rows=1 flag_depth=true
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "xyz_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: generate_xyz <output path> [rows=10000000] [seed]\n"
                         "       generate_xyz --survey <output path>\n");
    return 64;
  }
  if (std::string(argv[1]) == "--survey") {
    if (argc != 3) return 64;
    try {
      corvalen::bench::write_survey_file(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "generate_xyz: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  const std::uint64_t rows = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10'000'000ULL;
  try {
    if (argc > 3) {
      corvalen::bench::write_xyz_file(argv[1], rows, std::strtoull(argv[3], nullptr, 10));
    } else {
      corvalen::bench::write_xyz_file(argv[1], rows);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "generate_xyz: %s\n", e.what());
    return 1;
  }
  return 0;
}
