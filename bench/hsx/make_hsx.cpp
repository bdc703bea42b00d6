// make_hsx FILE [MEGABYTES]: writes a synthetic HSX survey line of at least
// MEGABYTES (default 512) for timing the reader and the analyzer.
// make_hsx --track FILE: writes the small survey of several lines shown in
// the documentation's track picture.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hsx_generator.h"

int main(int argc, char** argv) {
  const bool track = argc > 1 && std::string(argv[1]) == "--track";
  const int file_arg = track ? 2 : 1;
  if (argc <= file_arg) {
    std::fprintf(stderr, "usage: make_hsx FILE [MEGABYTES]\n       make_hsx --track FILE\n");
    return 64;
  }
  std::uint64_t bytes = 0;
  if (track) {
    bytes = corvalen::bench::write_hsx_track_demo(argv[file_arg]);
  } else {
    corvalen::bench::HsxShape shape;
    shape.target_bytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 512ull) << 20;
    bytes = corvalen::bench::write_hsx(argv[1], shape);
  }
  if (bytes == 0) {
    std::fprintf(stderr, "make_hsx: could not write %s\n", argv[file_arg]);
    return 1;
  }
  std::printf("%s: %llu bytes\n", argv[file_arg], static_cast<unsigned long long>(bytes));
  return 0;
}
