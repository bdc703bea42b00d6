// The streaming line reader and UTF-8 repair. Read in blocks of any size,
// the file gives the lines of a plain split at LF, CR LF and CR; repaired
// text is valid UTF-8, leaves valid text alone and is stable; trimming and
// splitting give valid pieces without white space at their ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "fuzz_support.h"

using namespace corvalen;

namespace {

std::vector<std::string> plain_split(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(current);
      current.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current += c;
      open = true;
    }
  }
  if (open) lines.push_back(current);
  return lines;
}

void check_reader(const std::string& path, std::size_t block, const std::vector<std::string>& expected) {
  LineReader reader(path, block);
  fuzz::require(reader.ok(), "the reader cannot open a readable file", reader.error());
  std::string_view line;
  std::size_t n = 0;
  while (reader.next(line)) {
    fuzz::require(n < expected.size(), "the reader gives more lines than a plain split");
    fuzz::require(line == expected[n], "a line differs from the plain split", line);
    ++n;
    fuzz::require(reader.line_count() == n, "line_count() is not the number of lines returned");
  }
  fuzz::require(reader.error().empty(), "the reader fails on a readable file", reader.error());
  fuzz::require(n == expected.size(), "the reader gives fewer lines than a plain split");
}

void check_repair(std::string_view bytes) {
  const std::string repaired = sanitize_utf8(bytes);
  fuzz::require_utf8(repaired, "repaired text is not valid UTF-8");
  if (is_valid_utf8(bytes)) fuzz::require(repaired == bytes, "repair changed valid text", bytes);
  fuzz::require(sanitize_utf8(repaired) == repaired, "repair is not stable", repaired);

  // Decoding and encoding again gives the same text.
  std::string again;
  for (std::size_t pos = 0; pos < repaired.size();) append_utf8(again, next_code_point(repaired, pos));
  fuzz::require(again == repaired, "decoding and encoding changed the text", repaired);

  const std::string_view trimmed = trim(repaired);
  fuzz::require_utf8(trimmed, "trimmed text is not valid UTF-8");
  const auto fields = split_whitespace(repaired);
  for (std::string_view f : fields) {
    fuzz::require(!f.empty(), "an empty field from split_whitespace");
    fuzz::require_utf8(f, "a field is not valid UTF-8");
    fuzz::require(trim(f) == f, "a field holds white space at an end", f);
  }
  if (!fields.empty()) {
    fuzz::require(trimmed.data() == fields.front().data(), "trimming and splitting disagree on the start");
    fuzz::require(trimmed.data() + trimmed.size() == fields.back().data() + fields.back().size(),
                  "trimming and splitting disagree on the end");
  } else {
    fuzz::require(trimmed.empty(), "white space only text trims to something");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string& path = file.write(bytes);
  const std::vector<std::string> expected = plain_split(bytes);
  // Blocks below the reader's minimum of 64, around it, and the default.
  const std::size_t blocks[] = {1, 64, 65, 127, CORVALEN_LINE_BLOCK_SIZE};
  for (std::size_t block : blocks) check_reader(path, block, expected);
  check_repair(bytes);
  return 0;
}
