// The ASCII XYZ Viewer's reading of a point file, with every delimiter
// choice: the streaming pass must give the same figures as the whole-file
// reading, and the report must be valid UTF-8. The first bytes of the input
// choose the other options; the rest is the file.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "ascii_xyz_viewer.h"
#include "fuzz_support.h"

using namespace corvalen;

namespace {

struct Choice {
  const char* text;  // the drop-down text
  xyz::Separator sep;
  bool auto_detect;
};
const Choice kDelimiters[] = {{"Auto-detect", std::nullopt, true},
                              {"Whitespace", std::nullopt, false},
                              {"Comma (CSV)", ',', false},
                              {"Semicolon", ';', false},
                              {"Tab", '\t', false}};

const double kThresholds[] = {100.0, 0.0, 1.0, -1.0, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 2.5};

// Same double, not-a-number equal to itself.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

bool same(const std::optional<xyz::ColumnStats>& a, const std::optional<xyz::ColumnStats>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (same(a->min, b->min) && same(a->max, b->max) && same(a->mean, b->mean));
}

// The file line number of every data row, found by a plain split of the
// bytes (LF, CR LF, CR) and the reader's own rule for data lines.
std::vector<std::uint64_t> data_line_numbers(std::string_view bytes, xyz::Separator sep, std::uint64_t skip) {
  std::vector<std::uint64_t> numbers;
  std::string decoded;
  std::vector<std::string_view> fields;
  std::uint64_t number = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    std::string_view line = bytes.substr(start, end - start);
    ++number;
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (number > skip && xyz::split_data_line(line, sep, decoded, fields)) numbers.push_back(number);
    start = end;
    if (start < bytes.size()) start += bytes[start] == '\r' && start + 1 < bytes.size() && bytes[start + 1] == '\n' ? 2 : 1;
  }
  return numbers;
}

void check_against_whole_file(const std::string& path, std::string_view bytes, const xyz::ScanOptions& options,
                              const xyz::PointFileSummary& summary) {
  const xyz::Separator sep = options.auto_detect ? summary.sep : options.sep;
  const bool decimal_comma = sep == ';';
  const auto [rows, error] = AsciiXYZTool::_read_file(path, sep, options.skip);
  fuzz::require(!error, "the whole-file reading failed on a readable file");
  fuzz::require(rows.size() == summary.row_count, "row counts differ");
  const std::vector<std::uint64_t> lines = data_line_numbers(bytes, sep, options.skip);
  fuzz::require(lines.size() == rows.size(), "a plain split finds other data rows");
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  fuzz::require(columns == summary.column_count, "column counts differ");

  const auto stats = AsciiXYZTool::_column_stats(rows, columns, decimal_comma);
  fuzz::require(stats.size() == summary.stats.size(), "numbers of column statistics differ");
  for (std::size_t i = 0; i < stats.size(); ++i) {
    fuzz::require(same(stats[i], summary.stats[i]), "column statistics differ");
  }

  const std::size_t shown = std::min<std::uint64_t>(options.preview, rows.size());
  fuzz::require(summary.preview.size() == shown, "preview sizes differ");
  for (std::size_t i = 0; i < shown; ++i) fuzz::require(summary.preview[i] == rows[i], "preview rows differ");

  if (!options.flag_depth) return;
  std::uint64_t flagged = 0;
  std::vector<xyz::FlaggedRow> listed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (options.depth_col >= rows[i].size()) continue;
    const auto value = xyz::parse_field(rows[i][options.depth_col], decimal_comma);
    if (!value || !(std::fabs(*value) > options.threshold)) continue;
    if (listed.size() < xyz::PointFileSummary::kListedFlags) listed.push_back({lines[i], *value});
    ++flagged;
  }
  fuzz::require(flagged == summary.flagged_count, "flagged counts differ");
  fuzz::require(listed.size() == summary.flagged.size(), "numbers of listed flags differ");
  for (std::size_t i = 0; i < listed.size(); ++i) {
    fuzz::require(listed[i].line == summary.flagged[i].line && same(listed[i].value, summary.flagged[i].value),
                  "flagged rows differ");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::MemoryFile file;
  fuzz::Cursor in(data, size);
  xyz::ScanOptions options;
  const std::uint8_t flags = in.byte();
  options.skip = flags & 0x03;
  options.flag_depth = (flags & 0x04) != 0;
  options.depth_col = (flags >> 3) & 0x03;
  options.threshold = kThresholds[(flags >> 5) & 0x07];
  options.preview = in.byte() % 24;
  const std::string& path = file.write(in.rest());

  for (const Choice& choice : kDelimiters) {
    options.sep = choice.sep;
    options.auto_detect = choice.auto_detect;
    xyz::PointFileSummary summary;
    const auto error = xyz::scan_point_file(path, options, summary);
    if (error) {
      // A refusal must be a readable message.
      fuzz::require_utf8(*error, "a refusal is not valid UTF-8");
      continue;
    }
    check_against_whole_file(path, in.rest(), options, summary);
    if (summary.row_count == 0) continue;
    const std::string report = xyz::format_report("fuzz.xyz", choice.text, options, summary);
    fuzz::require_utf8(report, "the report is not valid UTF-8");
  }
  return 0;
}
