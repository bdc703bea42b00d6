// make_hsx FILE [MEGABYTES]: writes a synthetic HSX survey line of at least
// MEGABYTES (default 512) for timing the reader and the analyzer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hsx_generator.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_hsx FILE [MEGABYTES]\n");
    return 64;
  }
  corvalen::bench::HsxShape shape;
  shape.target_bytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 512ull) << 20;
  const auto bytes = corvalen::bench::write_hsx(argv[1], shape);
  if (bytes == 0) {
    std::fprintf(stderr, "make_hsx: could not write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s: %llu bytes\n", argv[1], static_cast<unsigned long long>(bytes));
  return 0;
}
