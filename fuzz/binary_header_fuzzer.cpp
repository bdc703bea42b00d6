// The Binary File Template's header dump: the file read through BinaryFile
// as the tool reads it, and the dump lines of its first 64 bytes, which must
// show exactly those bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "binary_file_template.h"
#include "fuzz_support.h"

using namespace corvalen;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes a dump line shows in its hex column, read back.
std::string bytes_of(const std::string& line) {
  std::string bytes;
  for (std::size_t i = 8; i + 1 < 8 + 47 && i + 1 < line.size(); i += 3) {
    const int hi = hex_value(line[i]);
    const int lo = hex_value(line[i + 1]);
    if (hi < 0 || lo < 0) break;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  BinaryFile in(file.write(bytes));
  const std::string head = in.read(64);
  fuzz::require(head == bytes.substr(0, 64), "the header read differs from the file's first bytes");
  fuzz::require(in.tell() == head.size(), "the position after the read is wrong");

  const std::vector<std::string> lines = hex_dump_lines(head);
  fuzz::require(lines.size() == (head.size() + 15) / 16, "wrong number of dump lines");
  std::string shown;
  for (const auto& line : lines) {
    fuzz::require_utf8(line, "a dump line is not valid UTF-8");
    fuzz::require(line.size() == 8 + 47 + 2 + std::min<std::size_t>(16, head.size() - shown.size()),
                  "a dump line has the wrong width", line);
    shown += bytes_of(line);
  }
  fuzz::require(shown == head, "the dump does not show the header's bytes");
  fuzz::require(hex_digits(head).size() == 2 * head.size(), "hex digits of the wrong length");

  // Seeking anywhere, also past the end, then reading.
  const std::uint64_t to = size == 0 ? 0 : data[0] * 3u;
  in.seek(to);
  const std::string after = in.read(16);
  fuzz::require(after == (to < size ? bytes.substr(to, 16) : std::string_view()), "a read after a seek is wrong");
  return 0;
}
