// Where the data lines of a point file start, by the rules read plainly, for
// the tests and the fuzz harness to hold the scanner to. From the first
// kSampledLines data lines after the skipped ones: line 1 holding a whole
// number alone before lines of three numbers or more is a point count;
// otherwise the leading lines holding text and no number, when a line
// follows, are header lines (Auto-detect) or lines reported as not numeric
// (a chosen delimiter). How a line splits into fields and what is a number
// is the caller's: each samples the lines its own way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::xyz_model {

inline constexpr std::size_t kSampledLines = 50;

// A data line sampled: its line number (1-based), how many of its fields
// are numbers, and whether one that is not is more than blank.
struct SampledLine {
  std::uint64_t line = 0;
  std::size_t numbers = 0;
  bool text = false;
};

struct Start {
  std::uint64_t lines_before_data = 0;
  std::uint64_t detected = 0;
  std::optional<std::uint64_t> count;
  std::uint64_t not_numeric_first = 0;
  std::uint64_t not_numeric_last = 0;
};

// first_line: the file's line 1 without its surrounding blanks and tabs;
// line_count: the file's lines.
inline Start start_of(const std::vector<SampledLine>& sampled, std::string_view first_line, std::uint64_t skip,
                      std::uint64_t line_count, bool auto_detect) {
  Start start;
  start.lines_before_data = std::min<std::uint64_t>(skip, line_count);
  if (sampled.empty()) return start;
  if (skip == 0 && sampled[0].line == 1 && !first_line.empty() && first_line.size() <= 19 &&
      first_line.find_first_not_of("0123456789") == std::string_view::npos) {
    if (sampled.size() > 1 &&
        std::all_of(sampled.begin() + 1, sampled.end(), [](const SampledLine& s) { return s.numbers >= 3; })) {
      start.count = std::stoull(std::string(first_line));
      start.lines_before_data = 1;
    }
    return start;
  }
  std::size_t headers = 0;
  while (headers < sampled.size() && sampled[headers].numbers == 0 && sampled[headers].text) ++headers;
  if (headers == 0 || headers == sampled.size()) return start;
  if (auto_detect) {
    start.detected = headers;
    start.lines_before_data = sampled[headers - 1].line;
  } else {
    start.not_numeric_first = sampled[0].line;
    start.not_numeric_last = sampled[headers - 1].line;
  }
  return start;
}

}  // namespace corvalen::xyz_model
