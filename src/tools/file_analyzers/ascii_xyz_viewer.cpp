#include "ascii_xyz_viewer.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"
#include "core/paths.h"

namespace corvalen {
namespace xyz {
namespace {

constexpr int kReportWidth = 54;
constexpr const char* kDouble = "\u2550";  // ═
constexpr const char* kLight = "\u2500";   // ─

std::string stat_text(double value) { return rjust(fixed(value, 4), 12); }

}  // namespace

std::string format_report(const std::string& file_name, const std::string& delimiter,
                          const ScanOptions& options, const PointFileSummary& summary) {
  const std::string rule = repeat(kDouble, kReportWidth);
  std::vector<std::string> lines{
      rule,
      "  FILE : " + file_name,
      rule,
      "  Rows      : " + commas(static_cast<std::int64_t>(summary.row_count)),
      fmt::format("  Columns   : {}", summary.column_count),
      "  Delimiter : " + delimiter,
      fmt::format("  Header rows skipped: {}", options.skip),
      "",
      "  \u2500\u2500 Column statistics " + repeat(kLight, 30),
  };
  for (std::size_t i = 0; i < summary.stats.size(); ++i) {
    if (const auto& s = summary.stats[i]) {
      lines.push_back(fmt::format("  Col {}  min={}  max={}  mean={}", i, stat_text(s->min), stat_text(s->max),
                                  stat_text(s->mean)));
    } else {
      lines.push_back(fmt::format("  Col {}  (non-numeric)", i));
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
      if (summary.flagged_count > summary.flagged.size()) {
        lines.push_back(fmt::format("    \u2026 and {} more", summary.flagged_count - summary.flagged.size()));
      }
    } else {
      lines.emplace_back("  None found.");
    }
  }
  lines.emplace_back();
  lines.push_back(fmt::format("  \u2500\u2500 First {} rows ", std::min(options.preview, summary.row_count)) +
                  repeat(kLight, 25));
  for (const auto& row : summary.preview) {
    std::string line;
    for (const auto& field : row) line += "  " + rjust(field, 14);
    lines.push_back(std::move(line));
  }
  lines.emplace_back();
  lines.push_back(rule);

  return join_lines(lines);
}

}  // namespace xyz

void AsciiXYZTool::build_ui() {
  add_separator("Input file");
  add_file_picker("filepath", "Point file", {{"XYZ / text files", "*.xyz *.txt *.csv *.dat"}, {"All files", "*.*"}});
  add_dropdown("delimiter", "Delimiter", {"Auto-detect", "Whitespace", "Comma (CSV)", "Tab"});
  add_input("skip_rows", "Header rows to skip", "0", "rows");
  add_separator("Analysis options");
  add_input("preview_n", "Preview rows", "20", "rows");
  add_input("depth_col", "Depth column index", "2", "(0-based)");
  add_checkbox("flag_depth", "Flag depth outliers (> threshold)", false);
  add_input("depth_thresh", "Depth threshold", "100", "m");
  add_run_button("Analyze File");
  add_output_area(22);
}

namespace {

std::uint64_t not_negative(long long value, const char* what) {
  if (value < 0) throw ValueError(std::string(what) + " cannot be negative.");
  return static_cast<std::uint64_t>(value);
}

}  // namespace

void AsciiXYZTool::run() {
  const std::string path = get("filepath");
  if (path.empty()) throw ValueError("Please select a file first.");
  if (auto problem = file_problem(path)) throw ValueError(*problem);

  const std::string delimiter = get("delimiter");
  xyz::ScanOptions options;
  if (delimiter == "Comma (CSV)") {
    options.sep = ',';
  } else if (delimiter == "Tab") {
    options.sep = '\t';
  }
  const long long skip = get_int("skip_rows");
  const long long preview = get_int("preview_n");
  const long long depth_col = get_int("depth_col");
  options.skip = not_negative(skip, "Header rows to skip");
  options.preview = not_negative(preview, "Preview rows");
  options.depth_col = not_negative(depth_col, "Depth column index");
  options.flag_depth = get_bool("flag_depth");
  if (options.flag_depth) options.threshold = get_float("depth_thresh");

  run_in_background([this, path, delimiter, options](JobControl& job) -> Finish {
    job.add_total(file_size(path).value_or(0));
    xyz::PointFileSummary summary;
    if (auto error = xyz::scan_point_file(path, options, summary, &job)) throw ValueError(*error);
    std::string report = summary.row_count == 0
                             ? std::string("File is empty or no data rows found after skipping headers.")
                             : xyz::format_report(base_name(path), delimiter, options, summary);
    return [this, report = std::move(report)] { set_result(report); };
  });
}

std::pair<xyz::Rows, std::optional<std::string>> AsciiXYZTool::_read_file(const std::string& filepath,
                                                                          xyz::Separator sep,
                                                                          std::uint64_t skip) {
  LineReader reader(filepath);
  if (!reader.ok()) return {{}, reader.error()};
  xyz::Rows rows;
  std::vector<std::string_view> fields;
  std::string decoded;
  std::string_view line;
  while (reader.next(line)) {
    if (reader.line_count() <= skip) continue;
    if (xyz::split_data_line(line, sep, decoded, fields)) rows.emplace_back(fields.begin(), fields.end());
  }
  if (!reader.error().empty()) return {{}, reader.error()};
  return {std::move(rows), std::nullopt};
}

std::vector<std::optional<xyz::ColumnStats>> AsciiXYZTool::_column_stats(const xyz::Rows& rows,
                                                                         std::size_t n_cols) {
  std::vector<xyz::ColumnAccumulator> columns(n_cols);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < std::min(row.size(), n_cols); ++i) {
      if (const auto value = xyz::parse_field(row[i])) columns[i].add(*value);
    }
  }
  std::vector<std::optional<xyz::ColumnStats>> stats;
  stats.reserve(n_cols);
  for (const auto& c : columns) stats.push_back(c.result());
  return stats;
}

}  // namespace corvalen

using corvalen::AsciiXYZTool;
CORVALEN_TOOL_MODULE(AsciiXYZTool)
