// The report of a point file, its summary row, and the one-call analysis
// behind a run.
#include <fmt/format.h>

#include <algorithm>

#include "ascii_xyz_viewer.h"
#include "ascii_xyz_viewer/depth_map.h"
#include "core/number_text.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/text_source.h"
#include "core/value_error.h"

namespace corvalen::xyz {
namespace {

// Only the double rules take this width. The section headings below set their own number of light
// strokes, so a change here leaves them as they are.
constexpr int kReportWidth = 54;
constexpr const char* kDouble = "\u2550";  // ═
constexpr const char* kLight = "\u2500";   // ─

// Four decimals in 12 columns just hold a northing such as 6200000.1234. With equal widths the
// min, max and mean figures line up from row to row.
std::string stat_text(double value) { return rjust(fixed(value, 4), 12); }

// Each field takes 16 columns: two blanks and a 14-wide cell. format_report sends the column names
// through here too, which puts them right above the values.
std::string preview_line(const Row& row) {
  std::string line;
  for (const auto& field : row) line += "  " + rjust(field, 14);
  return line;
}

std::string column_label(const PointFileSummary& summary, std::size_t i) {
  std::string label = fmt::format("Col {}", i);
  // The scan leaves the names empty when no header line matches the columns, and a single name may
  // be blank. Both fall back to the bare label, such as "Col 2", counted from 0 like the depth
  // column option.
  if (i < summary.names.size() && !summary.names[i].empty()) label += " (" + summary.names[i] + ")";
  return label;
}

// The total covers both the lines the user skipped and those found after them: skip 2 with 1
// detected gives "3 (1 detected)".
std::string header_rows_line(const ScanOptions& options, const PointFileSummary& summary) {
  const std::uint64_t detected = summary.detected_headers;
  if (detected == 0) return fmt::format("  Header rows skipped: {}", options.skip);
  if (options.skip == 0) return fmt::format("  Header rows skipped: {} (detected)", detected);
  return fmt::format("  Header rows skipped: {} ({} detected)", options.skip + detected, detected);
}

// "2 in col 1, 5 in col 3" for the columns whose count is not 0.
std::string per_column(const std::vector<std::uint64_t>& counts) {
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // When every count is 0 the text stays empty, and add_notices takes that as the sign to leave
    // the whole line out.
    if (counts[i] == 0) continue;
    if (!text.empty()) text += ", ";
    text += fmt::format("{} in col {}", commas(static_cast<std::int64_t>(counts[i])), i);
  }
  return text;
}

// Lines under the header rows about what the file holds beyond plain rows
// of numbers. A file of plain rows (with "#" comments) gets none, so its
// report stays as it always was.
void add_notices(const PointFileSummary& summary, std::vector<std::string>& lines) {
  if (summary.nul_bytes > 0) lines.push_back("  " + nul_bytes_message(summary.nul_bytes, summary.first_nul_line));
  if (summary.windows1252) lines.push_back(std::string("  ") + kWindows1252Message);
  if (const auto count = summary.point_count) {
    std::string line = "  Point count on line 1 (Leica PTS): " + commas(static_cast<std::int64_t>(*count));
    // The stated count is only compared, never used to limit the reading: a file that promises
    // 1,000 points and holds 998 is reported with both figures.
    if (*count != summary.row_count) {
      line += fmt::format(", but {} rows were read.", commas(static_cast<std::int64_t>(summary.row_count)));
    }
    lines.push_back(line);
  }
  // Line numbers start at 1, so 0 means there is nothing to tell. The scan sets these only when
  // the delimiter was given, and then the lines have been read as rows.
  const std::uint64_t first = summary.not_numeric_first;
  const std::uint64_t last = summary.not_numeric_last;
  if (first > 0 && first == last) {
    lines.push_back(fmt::format("  Line {} is not numeric: is it a header? Set Header rows to skip to {}.", first, last));
  } else if (first > 0) {
    lines.push_back(fmt::format("  Lines {} to {} are not numeric: are they headers? Set Header rows to skip to {}.",
                                first, last, last));
  }
  // The flag is set by a comment that begins with something other than "#", but the count then
  // shown takes in the "#" comments as well.
  if (summary.other_comments) {
    lines.push_back("  Comment lines: " + commas(static_cast<std::int64_t>(summary.comment_lines)));
  }
  if (const std::string missing = per_column(summary.missing); !missing.empty()) {
    lines.push_back("  Missing values: " + missing);
  }
  if (const std::string non_finite = per_column(summary.non_finite); !non_finite.empty()) {
    lines.push_back("  Non-finite values left out: " + non_finite);
  }
}

}  // namespace

std::string format_report(const std::string& file_name, const std::string& delimiter,
                          const ScanOptions& options, const PointFileSummary& summary) {
  const std::string rule = repeat(kDouble, kReportWidth);
  // Under Auto-detect the caller's text names only the choice made, so the separator the scan
  // settled on is added in brackets.
  const std::string delimiter_text =
      options.auto_detect ? delimiter + " (" + separator_name(summary.sep) + ")" : delimiter;
  std::vector<std::string> lines{
      rule,
      "  FILE : " + file_name,
      rule,
      "  Rows      : " + commas(static_cast<std::int64_t>(summary.row_count)),
      fmt::format("  Columns   : {}", summary.column_count),
      "  Delimiter : " + delimiter_text,
      header_rows_line(options, summary),
  };
  add_notices(summary, lines);
  lines.emplace_back();
  lines.push_back("  \u2500\u2500 Column statistics " + repeat(kLight, 30));
  // Named columns have labels of different widths: pad them so the figures line up.
  std::size_t label_width = 0;
  if (!summary.names.empty()) {
    // Measured as displayed width, not bytes, since a name may hold characters beyond ASCII.
    for (std::size_t i = 0; i < summary.stats.size(); ++i) label_width = std::max(label_width, text_width(column_label(summary, i)));
  }
  for (std::size_t i = 0; i < summary.stats.size(); ++i) {
    const std::string label = ljust(column_label(summary, i), label_width);
    // The order of the cases matters: a column without figures that held NaN or infinite values is
    // told apart from one that held no numbers at all.
    if (const auto& s = summary.stats[i]) {
      lines.push_back(fmt::format("  {}  min={}  max={}  mean={}", label, stat_text(s->min), stat_text(s->max),
                                  stat_text(s->mean)));
    } else if (i < summary.non_finite.size() && summary.non_finite[i] > 0) {
      lines.push_back(fmt::format("  {}  (no finite values)", label));
    } else {
      lines.push_back(fmt::format("  {}  (non-numeric)", label));
    }
  }
  if (options.flag_depth) {
    lines.emplace_back();
    lines.push_back(fmt::format("  \u2500\u2500 Depth outliers (col {} > \u00b1{} m) ", options.depth_col,
                                plain(options.threshold)) +
                    repeat(kLight, 4));
    if (summary.flagged_count > 0) {
      lines.push_back(fmt::format("  {} row(s) flagged:", summary.flagged_count));
      for (const auto& f : summary.flagged) {
        lines.push_back(fmt::format("    Line {:>6}  depth = {}", f.line, fixed(f.value, 4)));
      }
      // The scan stops listing rows at a fixed number but goes on counting, so the difference is
      // what the list leaves out.
      if (summary.flagged_count > summary.flagged.size()) {
        lines.push_back(fmt::format("    \u2026 and {} more", summary.flagged_count - summary.flagged.size()));
      }
    } else {
      lines.emplace_back("  None found.");
    }
  }
  lines.emplace_back();
  // With a preview of 10 and 4 rows in the file the heading says 4. It does not shrink when the
  // text budget cuts the preview; the line after the rows accounts for those.
  lines.push_back(fmt::format("  \u2500\u2500 First {} rows ", std::min(options.preview, summary.row_count)) +
                  repeat(kLight, 25));
  if (!summary.names.empty() && !summary.preview.empty()) lines.push_back(preview_line(summary.names));
  for (const auto& row : summary.preview) lines.push_back(preview_line(row));
  if (summary.preview_left_out > 0) {
    lines.push_back(fmt::format("  \u2026 and {} more rows not shown: the preview holds at most 1 MiB of text.",
                                summary.preview_left_out));
  }
  lines.emplace_back();
  lines.push_back(rule);

  return join_lines(lines);
}

// The tests follow the conditions under which scan_point_file makes a map, and the first that
// fails gives the reason. Keep the two in step, or the notice will name a wrong cause.
std::string map_notice(const ScanOptions& options, const PointFileSummary& summary) {
  if (!options.picture || summary.map) return {};
  const std::size_t d = options.depth_col;
  if (d >= summary.column_count) return fmt::format("No depth map: the file has no column {}.", d);
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}, d}) {
    // Such a column may have no statistics and still hold numbers, so "not numeric" would be
    // untrue. It passes on to the last message.
    if (i < summary.non_finite.size() && summary.non_finite[i] > 0) continue;  // numbers, though none finite
    if (i >= summary.stats.size() || !summary.stats[i]) return fmt::format("No depth map: column {} is not numeric.", i);
  }
  // Reached also when each column has finite numbers but never in the same row, such as one row
  // without a depth and another without an x.
  return fmt::format("No depth map: no row has finite numbers in columns 0, 1 and {}.", d);
}

// A failed scan throws ValueError with the scan's message. A file without rows is no failure: it
// returns normally with a short report and an empty notice. The job may be null.
PointFileAnalysis analyze_point_file(const std::string& path, const std::string& delimiter,
                                     const ScanOptions& options, JobControl* job) {
  PointFileAnalysis a;
  if (auto error = scan_point_file(path, options, a.summary, job)) throw ValueError(*error);
  if (a.summary.row_count == 0) {
    // What the decoding dropped may be why nothing is left.
    std::vector<std::string> lines{"File is empty or no data rows found after skipping headers."};
    if (a.summary.nul_bytes > 0) lines.push_back("  " + nul_bytes_message(a.summary.nul_bytes, a.summary.first_nul_line));
    if (a.summary.windows1252) lines.push_back(std::string("  ") + kWindows1252Message);
    a.report = join_lines(lines);
    return a;
  }
  a.report = format_report(base_name(path), delimiter, options, a.summary);
  a.notice = map_notice(options, a.summary);
  return a;
}

// These names must match the cells of summary_cells in text and order: 2 for the size, 9 for three
// columns, then "flagged". The list is built on the first call and lives on, so the reference
// stays valid.
const std::vector<std::string>& summary_figures() {
  static const std::vector<std::string> figures = [] {
    std::vector<std::string> names{"rows", "columns"};
    for (int i = 0; i < 3; ++i) {
      for (const char* figure : {"min", "max", "mean"}) names.push_back(fmt::format("col_{}_{}", i, figure));
    }
    names.emplace_back("flagged");
    return names;
  }();
  return figures;
}

std::vector<SummaryCell> summary_cells(const ScanOptions& options, const PointFileSummary& summary) {
  std::vector<SummaryCell> cells{{"rows", static_cast<std::int64_t>(summary.row_count)},
                                 {"columns", static_cast<std::int64_t>(summary.column_count)}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Null stands for a column the file lacks, an empty optional for one without figures. Both
    // give empty cells, so a file with two columns still fills all 12 places.
    const std::optional<ColumnStats>* s = i < summary.stats.size() ? &summary.stats[i] : nullptr;
    const auto cell = [&](const char* figure, double ColumnStats::*member) {
      cells.push_back({fmt::format("col_{}_{}", i, figure),
                       s != nullptr && s->has_value() ? SummaryValue((**s).*member) : SummaryValue()});
    };
    cell("min", &ColumnStats::min);
    cell("max", &ColumnStats::max);
    cell("mean", &ColumnStats::mean);
  }
  // An empty cell means outliers were not asked for, while 0 means they were looked for and none
  // found.
  cells.push_back({"flagged", options.flag_depth ? SummaryValue(static_cast<std::int64_t>(summary.flagged_count))
                                                 : SummaryValue()});
  return cells;
}

// Errors from the analysis pass through to the caller. The summary is read for the cells and the
// map, while the notice and report are moved out, so the analysis is used up here.
FileOutcome point_file_outcome(const std::string& path, const std::string& delimiter, const ScanOptions& options,
                               JobControl& job) {
  PointFileAnalysis a = analyze_point_file(path, delimiter, options, &job);
  FileOutcome o;
  o.summary = summary_cells(options, a.summary);
  auto drawing = std::make_shared<PointFileDrawing>();
  const std::string name = base_name(path);
  drawing->map = depth_map_content(a.summary, options, name);
  drawing->notice = std::move(a.notice);
  std::string stem = name;
  // Only the last extension goes: "survey.v2.xyz" becomes "survey.v2". A dot in first place is
  // kept, as ".xyz" would otherwise leave an empty stem.
  if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  drawing->image_name = stem + "-depth-map.png";
  o.data = std::move(drawing);
  o.report = std::move(a.report);
  return o;
}

}  // namespace corvalen::xyz
