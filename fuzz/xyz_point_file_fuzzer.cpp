// The ASCII XYZ Viewer's reading of a point file, with every delimiter
// choice: the streaming pass must give the same figures as the whole-file
// reading, the start of the file (header lines found, a point count line)
// and the counts of comments, missing and non-finite values must be those
// of a plain model, and the report must be valid UTF-8. The first bytes of
// the input choose the other options; the rest is the file.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/fields.h"
#include "core/text.h"
#include "core/text_source.h"
#include "fuzz_support.h"
#include "support/xyz_start_model.h"

using namespace corvalen;

namespace {

// One delimiter choice of the viewer. An empty sep stands for both white space and "not known
// yet", so auto_detect is needed to tell the two apart.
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

// Picked by three bits of the input, so the table must keep eight entries. A value is flagged when
// its magnitude is above the threshold: -1 flags every number including 0, while infinity and
// not-a-number flag none.
const double kThresholds[] = {100.0, 0.0, 1.0, -1.0, 1e300, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 2.5};

// Same double, not-a-number equal to itself.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// Two absent statistics are equal, and an absent one differs from a present one. Once the first
// test has passed, looking at a alone is enough before both are read.
bool same(const std::optional<xyz::ColumnStats>& a, const std::optional<xyz::ColumnStats>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (same(a->min, b->min) && same(a->max, b->max) && same(a->mean, b->mean));
}

// The file's characters, decoded whole (the decoding has a harness of its own).
std::string decoded_text(const std::string& path) {
  // Read in blocks until the source gives 0 bytes.
  TextSource source(path);
  std::string text;
  char block[4096];
  while (const std::size_t n = source.read(block, sizeof block)) text.append(block, n);
  return text;
}

// The lines of the file's characters by a plain split (LF, CR LF, CR).
std::vector<std::string_view> file_lines(std::string_view bytes) {
  // The lines are views into bytes, so the caller's text must outlive them. A break at the very
  // end opens no further line: "a\n" gives one line, "\n" one empty line.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
    // Steps over the break: two characters for CR LF, one for a lone CR or LF. At the end of the
    // text there is nothing to step over.
    if (start < bytes.size()) start += bytes[start] == '\r' && start + 1 < bytes.size() && bytes[start + 1] == '\n' ? 2 : 1;
  }
  return lines;
}

// What the start of the file should be (support/xyz_start_model.h), the
// lines sampled by the reader's own field splitting.
xyz_model::Start expected_start(const std::vector<std::string_view>& lines, xyz::Separator sep,
                                const xyz::ScanOptions& options) {
  std::vector<xyz_model::SampledLine> sampled;
  std::string decoded;
  std::vector<std::string_view> fields;
  // Lines that hold no data are passed over without using up the sample, so the search may run
  // well beyond kSampledLines lines of the file.
  for (std::size_t n = options.skip; n < lines.size() && sampled.size() < xyz_model::kSampledLines; ++n) {
    if (!xyz::split_data_line(lines[n], sep, decoded, fields)) continue;
    // Line numbers count from 1, while n counts from 0.
    xyz_model::SampledLine s{n + 1};
    for (const auto f : fields) {
      // With a semicolon as separator, a comma in a field is a decimal comma. A field that parses
      // to infinity or not-a-number still counts as a number here.
      if (xyz::field_number(f, sep == ';')) {
        ++s.numbers;
      } else if (!xyz::is_blank(f)) {
        // A blank field is neither a number nor text, so it does not mark the line as one holding
        // words.
        s.text = true;
      }
    }
    sampled.push_back(s);
  }
  // The count line is looked for in the file's very first line, even when options.skip passes over
  // it.
  const std::string_view first = lines.empty() ? std::string_view() : xyz::trim_keeping(lines[0], '\0');
  return xyz_model::start_of(sampled, first, options.skip, lines.size(), options.auto_detect);
}

// Works out every figure of the summary a second time from the whole file and compares. The start
// of the data comes first, because the rows, their line numbers and the flags all depend on it.
void check_against_whole_file(const std::string& path, const xyz::ScanOptions& options,
                              const xyz::PointFileSummary& summary) {
  // Under auto-detect the separator is the one the scan settled on, and everything below reads the
  // file with it.
  const xyz::Separator sep = options.auto_detect ? summary.sep : options.sep;
  const bool decimal_comma = sep == ';';
  // Must stay alive to the end of the function: file holds views into it.
  const std::string text = decoded_text(path);
  const std::vector<std::string_view> file = file_lines(text);
  {
    // What the decoding dropped or replaced, where the line reader saw it.
    LineReader reader(path);
    std::string_view line;
    // The notes are complete once the reader has reached the end, so the lines themselves are read
    // and dropped.
    while (reader.next(line)) {}
    const TextNotes& notes = reader.text_notes();
    // A first_nul_line() of 0 means that no line returned is named; the number after the last line
    // is then expected, such as 4 after three lines.
    const std::uint64_t nul_line = reader.first_nul_line() != 0 ? reader.first_nul_line() : reader.line_count() + 1;
    fuzz::require(summary.nul_bytes == notes.nul_bytes && (notes.nul_bytes == 0 || summary.first_nul_line == nul_line),
                  "NULs reported otherwise");
    fuzz::require(summary.windows1252 == (notes.windows1252_bytes > 0), "Windows-1252 reported otherwise");
  }
  const xyz_model::Start start = expected_start(file, sep, options);
  fuzz::require(summary.lines_before_data == start.lines_before_data, "the data lines start elsewhere");
  fuzz::require(summary.detected_headers == start.detected, "other header lines detected");
  fuzz::require(summary.point_count == start.count, "another point count");
  fuzz::require(summary.not_numeric_first == start.not_numeric_first && summary.not_numeric_last == start.not_numeric_last,
                "other lines reported not numeric");

  // The whole-file reading does no detection of its own here: it is told how many lines to pass
  // over, a number already checked against the summary.
  const auto [rows, error] = AsciiXYZTool::_read_file(path, sep, start.lines_before_data);
  fuzz::require(!error, "the whole-file reading failed on a readable file");
  fuzz::require(rows.size() == summary.row_count, "row counts differ");
  // The file line number of every data row, and the comment lines after the skipped ones.
  std::vector<std::uint64_t> lines;
  std::uint64_t comments = 0;
  bool other_comments = false;
  std::string decoded;
  std::vector<std::string_view> fields;
  // Starts at options.skip and not at the first data line, so comments among the detected header
  // lines are counted too.
  for (std::size_t n = options.skip; n < file.size(); ++n) {
    if (xyz::split_data_line(file[n], sep, decoded, fields)) {
      // A detected header line can split like data. It is then neither a row nor a comment, so its
      // number is left out and lines stays parallel to rows.
      if (n >= start.lines_before_data) lines.push_back(n + 1);
    } else if (const auto t = xyz::trim_keeping(file[n], sep == '\t' ? '\t' : '\0'); !t.empty()) {
      ++comments;
      // One comment line that does not begin with '#' is enough to set this for the file.
      other_comments = other_comments || t.front() != '#';
    }
  }
  fuzz::require(lines.size() == rows.size(), "a plain split finds other data rows");
  fuzz::require(comments == summary.comment_lines && other_comments == summary.other_comments,
                "comment lines counted otherwise");
  // Rows may differ in length; the longest gives the column count.
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  fuzz::require(columns == summary.column_count, "column counts differ");

  const auto stats = AsciiXYZTool::_column_stats(rows, columns, decimal_comma);
  fuzz::require(stats.size() == summary.stats.size(), "numbers of column statistics differ");
  for (std::size_t i = 0; i < stats.size(); ++i) {
    fuzz::require(same(stats[i], summary.stats[i]), "column statistics differ");
    // Only finite numbers count.
    fuzz::require(!stats[i] || (std::isfinite(stats[i]->min) && std::isfinite(stats[i]->max) &&
                                std::isfinite(stats[i]->mean)),
                  "statistics beyond the finite numbers");
  }
  std::vector<std::uint64_t> missing(columns);
  std::vector<std::uint64_t> non_finite(columns);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Each cell falls in one of four groups: finite number, non-finite number, blank, or other
      // text. The second and third are counted, and cells a short row lacks are not counted as
      // missing.
      const auto v = xyz::field_number(row[i], decimal_comma);
      if (v && !std::isfinite(*v)) ++non_finite[i];
      if (!v && xyz::is_blank(row[i])) ++missing[i];
    }
  }
  fuzz::require(missing == summary.missing, "missing values counted otherwise");
  fuzz::require(non_finite == summary.non_finite, "non-finite values counted otherwise");

  // The preview asked for may be longer than the file has rows.
  const std::size_t shown = std::min<std::uint64_t>(options.preview, rows.size());
  fuzz::require(summary.preview.size() == shown, "preview sizes differ");
  for (std::size_t i = 0; i < shown; ++i) fuzz::require(summary.preview[i] == rows[i], "preview rows differ");

  if (!options.flag_depth) return;
  std::uint64_t flagged = 0;
  std::vector<xyz::FlaggedRow> listed;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row too short to have the depth column cannot be flagged.
    if (options.depth_col >= rows[i].size()) continue;
    const auto value = xyz::field_number(rows[i][options.depth_col], decimal_comma);
    // Written as a negated "greater than" so that a not-a-number value or threshold is passed over
    // as well. The limit itself is not flagged: with 100, a depth of -100 passes and -100.5 is
    // flagged.
    if (!value || !(std::fabs(*value) > options.threshold)) continue;
    // The list stops growing at kListedFlags, while flagged goes on counting.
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
  // One byte holds four options, lowest bits first. 0xAD, for example, gives skip 1, flagging on,
  // depth column 1 and threshold entry 5, which is infinity.
  const std::uint8_t flags = in.byte();
  options.skip = flags & 0x03;
  options.flag_depth = (flags & 0x04) != 0;
  options.depth_col = (flags >> 3) & 0x03;
  options.threshold = kThresholds[(flags >> 5) & 0x07];
  // From 0 to 23 rows, so an empty preview is tried too. An input without this byte gives 0.
  options.preview = in.byte() % 24;
  const std::string& path = file.write(in.rest());

  for (const Choice& choice : kDelimiters) {
    options.sep = choice.sep;
    options.auto_detect = choice.auto_detect;
    // Made anew for each delimiter, so no count from the previous scan is carried over.
    xyz::PointFileSummary summary;
    const auto error = xyz::scan_point_file(path, options, summary);
    if (error) {
      // A refusal must be a readable message.
      fuzz::require_utf8(*error, "a refusal is not valid UTF-8");
      // A refusal ends this delimiter alone; the others are still tried on the same file.
      continue;
    }
    check_against_whole_file(path, options, summary);
    // Without data rows no report is formatted; the comparison above has already run.
    if (summary.row_count == 0) continue;
    const std::string report = xyz::format_report("fuzz.xyz", choice.text, options, summary);
    fuzz::require_utf8(report, "the report is not valid UTF-8");
  }
  return 0;
}
