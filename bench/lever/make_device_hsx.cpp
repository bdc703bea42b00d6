// make_device_hsx FILE [DEVICES] [SPREAD]: writes an HSX header with DEVICES
// devices (default 4096, the reader's cap), each with one lever arm within
// +-SPREAD metres (default 5), and a few data records.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_device_hsx FILE [DEVICES] [SPREAD]\n");
    return 64;
  }
  const long devices = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 4096;
  const double spread = argc > 3 ? std::strtod(argv[3], nullptr) : 5.0;
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "make_device_hsx: could not write %s\n", argv[1]);
    return 1;
  }
  std::uint64_t state = 12345;
  auto next = [&state, spread] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return -spread + 2.0 * spread * static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  std::fprintf(f, "FTP NEW 2\r\nHSX 8\r\nVER 24.1.0.0 SURVEY\r\n");
  for (long d = 0; d < devices; ++d) {
    std::fprintf(f, "DEV %ld 1 \"Sensor %ld\" 0 C:\\drivers\\sensor.dll 1.0\r\n", d, d);
    std::fprintf(f, "DV2 %ld 4 0 1\r\n", d);
    std::fprintf(f, "OF2 %ld 3 %.3f %.3f %.3f 0.000 0.000 0.000 0.000\r\n", d, next(), next(), next());
  }
  std::fprintf(f, "EOH\r\n");
  for (int i = 0; i < 10; ++i) std::fprintf(f, "GYR 0 %d.000 %d.00\r\n", 51725 + i, 90 + i);
  return std::fclose(f) == 0 ? 0 : 1;
}
