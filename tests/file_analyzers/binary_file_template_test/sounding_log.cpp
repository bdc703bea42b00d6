// A copy of the binary template for a small made-up format, built only for
// the tests: a 16-byte header with "CVSL" at offset 4, then 8-byte records of
// a little-endian ping number (uint32) and depth in millimetres (int32).
#include <fmt/format.h>

#include <cstdint>

#include "binary_file_template.h"
#include "tool_module.h"

namespace {

class SoundingLogTool : public corvalen::BinaryFormatTool<SoundingLogTool> {
 public:
  static constexpr const char* NAME = "Sounding Log Reader";
  static constexpr const char* DESCRIPTION = "Pings and depths of .cvsl sounding logs.";
  static constexpr std::string_view MAGIC_BYTES{"CVSL"};
  static constexpr std::uint64_t MAGIC_OFFSET = 4;
  static constexpr std::size_t RECORD_SIZE = 8;
  static constexpr std::uint64_t HEADER_SIZE = 16;
  static constexpr const char* FILE_TYPE = "Sounding logs";
  static constexpr const char* FILE_PATTERNS = "*.cvsl";
  using BinaryFormatTool::BinaryFormatTool;

 protected:
  std::vector<std::string> read_records(corvalen::BinaryFile& file, long long max_records) override {
    std::vector<std::string> records;
    file.seek(HEADER_SIZE);
    while (static_cast<long long>(records.size()) < max_records) {
      const std::string bytes = file.read(RECORD_SIZE);
      if (bytes.size() < RECORD_SIZE) break;  // a cut-off last record is not one
      const auto u8 = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
      const std::uint32_t ping = u8(0) | u8(1) << 8 | u8(2) << 16 | u8(3) << 24;
      const auto depth_mm = static_cast<std::int32_t>(u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24);
      records.push_back(fmt::format("ping {}  depth {:.3f} m", ping, depth_mm / 1000.0));
    }
    return records;
  }
};

}  // namespace

CORVALEN_TOOL_MODULE(SoundingLogTool)
