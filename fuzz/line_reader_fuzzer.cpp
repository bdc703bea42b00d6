// The streaming line reader and UTF-8 repair. Read in blocks of any size,
// the file gives the lines of a plain split at LF, CR LF and CR of its text
// decoded at once by a plain model of the text source (byte-order marks,
// UTF-16, Windows-1252 for bytes outside UTF-8, NULs dropped); repaired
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

// An unfinished last line counts, but a text ending in a line break gives no extra empty one:
// "a\r\nb\n\nc" gives a, b, an empty line and c, and "a\n" gives just a.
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

// The file's characters decoded whole, one unit at a time, and the NUL bytes dropped.
std::string plain_decode(std::string_view bytes, std::uint64_t& nuls, bool& windows1252) {
  // Both results are set afresh here, so a caller's old values do not matter. A byte-order mark
  // picks the UTF-16 branch, which returns early and leaves windows1252 false.
  nuls = 0;
  windows1252 = false;
  std::string out;
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    const bool le = b(0) == 0xFF;
    std::vector<char32_t> units;
    // Units are put together by value, so the host's byte order plays no part. An odd last byte
    // joins no unit and becomes U+FFFD after the loop.
    for (std::size_t k = 2; k + 1 < bytes.size(); k += 2) units.push_back(le ? b(k) | (b(k + 1) << 8) : (b(k) << 8) | b(k + 1));
    for (std::size_t k = 0; k < units.size(); ++k) {
      char32_t u = units[k];
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
        // A surrogate pair makes one character and takes two units: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((u - 0xD800) << 10) + (units[++k] - 0xDC00);
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        // A surrogate without its partner has no UTF-8 form, so the replacement character takes
        // its place.
        u = 0xFFFD;
      }
      if (u == 0) {
        // NULs are counted in bytes, and a zero UTF-16 unit is two of them.
        nuls += 2;
        continue;
      }
      append_utf8(out, u);
    }
    if (bytes.size() % 2 == 1) out += "\xEF\xBF\xBD";
    return out;
  }
  std::size_t i = bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF ? 3 : 0;
  // Indexed by byte minus 0x80. Bytes from 0xA0 up need no entry, since there the Windows-1252
  // code point equals the byte.
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  while (i < bytes.size()) {
    if (b(i) == 0) {
      ++nuls;
      ++i;
      continue;
    }
    // The shortest valid prefix is exactly one character, so the lengths 1 to 4 are tried in turn.
    // If none fits, n ends at 5 or past the end of the text.
    std::size_t n = 1;
    while (n <= 4 && i + n <= bytes.size() && !is_valid_utf8(bytes.substr(i, n))) ++n;
    if (n <= 4 && i + n <= bytes.size()) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    // Just one byte is taken as Windows-1252, and the next one is tried as UTF-8 again: E2 82 41
    // gives U+00E2, U+201A and "A".
    windows1252 = true;
    append_utf8(out, b(i) >= 0x80 && b(i) < 0xA0 ? high[b(i) - 0x80] : b(i));
    ++i;
  }
  return out;
}

// Reads the file through once with the given block size and compares every line and count with the
// model's.
void check_reader(const std::string& path, std::size_t block, const std::vector<std::string>& expected,
                  std::uint64_t nuls, bool windows1252) {
  LineReader reader(path, block);
  fuzz::require(reader.ok(), "the reader cannot open a readable file", reader.error());
  std::string_view line;
  std::size_t n = 0;
  while (reader.next(line)) {
    // Must come before the comparison below, which would otherwise index past the end of expected.
    fuzz::require(n < expected.size(), "the reader gives more lines than a plain split");
    fuzz::require(line == expected[n], "a line differs from the plain split", line);
    ++n;
    fuzz::require(reader.line_count() == n, "line_count() is not the number of lines returned");
  }
  // Asked before the line totals are compared, so that a failed read is reported as such and not
  // as missing lines.
  fuzz::require(reader.error().empty(), "the reader fails on a readable file", reader.error());
  fuzz::require(n == expected.size(), "the reader gives fewer lines than a plain split");
  fuzz::require(reader.text_notes().nul_bytes == nuls, "the reader counts other NUL bytes than the model");
  fuzz::require((reader.text_notes().windows1252_bytes > 0) == windows1252,
                "the reader and the model disagree on Windows-1252");
}

void check_repair(std::string_view bytes) {
  const std::string repaired = sanitize_utf8(bytes);
  fuzz::require_utf8(repaired, "repaired text is not valid UTF-8");
  if (is_valid_utf8(bytes)) fuzz::require(repaired == bytes, "repair changed valid text", bytes);
  fuzz::require(sanitize_utf8(repaired) == repaired, "repair is not stable", repaired);

  // Decoding and encoding again gives the same text.
  std::string again;
  // next_code_point moves pos on, so the loop has no step of its own.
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
    // The pointers can be compared because trimmed and the fields are all views into repaired.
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
  std::uint64_t nuls = 0;
  bool windows1252 = false;
  // plain_decode fills nuls and windows1252 on the way, so this line must run before the checks
  // that use them.
  const std::vector<std::string> expected = plain_split(plain_decode(bytes, nuls, windows1252));
  // Blocks below the reader's minimum of 64, around it, and the default.
  const std::size_t blocks[] = {1, 64, 65, 127, CORVALEN_LINE_BLOCK_SIZE};
  for (std::size_t block : blocks) check_reader(path, block, expected, nuls, windows1252);
  // Repair gets the raw bytes, not the decoded text, so that invalid UTF-8 reaches it.
  check_repair(bytes);
  return 0;
}
