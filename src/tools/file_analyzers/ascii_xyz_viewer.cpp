#include "ascii_xyz_viewer.h"

#include <QLabel>
#include <climits>
#include <cmath>

#include "ascii_xyz_viewer/depth_map.h"
#include "core/paths.h"
#include "tool_module.h"
#include "widgets/pictures.h"
#include "widgets/plan_view.h"
#include "widgets/ui.h"

namespace corvalen {

void AsciiXYZTool::build_ui() {
  add_separator("Input file");
  add_file_picker("filepath", "Point file", {{"XYZ / text files", "*.xyz *.txt *.csv *.dat"}, {"All files", "*.*"}});
  add_dropdown("delimiter", "Delimiter", {"Auto-detect", "Whitespace", "Comma (CSV)", "Tab", "Semicolon"});
  add_input("skip_rows", "Header rows to skip", "0", "rows");
  add_separator("Analysis options");
  add_input("preview_n", "Preview rows", "20", "rows");
  add_input("depth_col", "Depth column index", "2", "(0-based)");
  add_checkbox("flag_depth", "Flag depth outliers (> threshold)", false);
  add_input("depth_thresh", "Depth threshold", "100", "m");
  add_run_button("Analyze File");
  _picture_area = make_panel();
  place(_picture_area, {20, 4, 0}, ui::Anchor::Stretch);
  add_output_area(22);
}

namespace {

// A count or index entry: not negative, and not the saturated value of a
// whole number beyond 64 bits.
std::uint64_t count_entry(long long value, const char* what) {
  if (value < 0) throw ValueError(std::string(what) + " cannot be negative.");
  if (value == LLONG_MAX) throw ValueError(std::string(what) + " is too large.");
  return static_cast<std::uint64_t>(value);
}

}  // namespace

FileAnalyzerTool::Analysis AsciiXYZTool::prepare(const std::vector<std::string>& paths) {
  check_paths(paths, "Please select a file first.");

  const std::string delimiter = get("delimiter");
  xyz::ScanOptions options;
  if (delimiter == "Auto-detect") {
    options.auto_detect = true;
  } else if (delimiter == "Comma (CSV)") {
    options.sep = ',';
  } else if (delimiter == "Tab") {
    options.sep = '\t';
  } else if (delimiter == "Semicolon") {
    options.sep = ';';
  }
  const long long skip = get_int("skip_rows");
  const long long preview = get_int("preview_n");
  const long long depth_col = get_int("depth_col");
  options.skip = count_entry(skip, "Header rows to skip");
  options.preview = count_entry(preview, "Preview rows");
  options.depth_col = count_entry(depth_col, "Depth column index");
  options.flag_depth = get_bool("flag_depth");
  if (options.flag_depth) {
    options.threshold = get_float("depth_thresh");
    if (!std::isfinite(options.threshold) || options.threshold < 0.0) {
      throw ValueError("Depth threshold must be a finite number of 0 or more.");
    }
  }
  options.picture = true;
  // Several files already keep both cores busy, one file per core.
  if (paths.size() > 1) options.threads = 1;

  return [delimiter, options](const std::string& path, JobControl& job) {
    return xyz::point_file_outcome(path, delimiter, options, job);
  };
}

void AsciiXYZTool::show(const FileOutcome& outcome, bool /*alone*/) {
  set_result(outcome.report);
  ui::clear(_picture_area);
  const auto drawing = std::static_pointer_cast<const xyz::PointFileDrawing>(outcome.data);
  if (!drawing) return;
  if (drawing->map) {
    build_plan_plot(_picture_area, drawing->map, theme, drawing->image_name);
  } else if (!drawing->notice.empty()) {
    auto* notice = ui::label(drawing->notice, {"Segoe UI", 9, FontSpec::Italic}, theme.color("muted", "#888888"));
    ui::set_label_colors(notice, theme.color("muted", "#888888"), theme.color("content_bg", "#f5f7fa"));
    ui::pack(_picture_area, notice, {0, 8, 4}, ui::Anchor::West);
  }
}

std::vector<std::string> AsciiXYZTool::summary_fixed_columns() const {
  std::vector<std::string> columns{"file"};
  const auto& figures = xyz::summary_figures();
  columns.insert(columns.end(), figures.begin(), figures.end());
  return columns;
}

std::string AsciiXYZTool::summary_help() const {
  std::string text;
  for (const auto& c : summary_fixed_columns()) {
    text += c;
    if (c == "col_2_mean") text += " (empty for a column without numbers)";
    if (c == "flagged") text += " (rows flagged as depth outliers; empty unless flag_depth=true)";
    text += ", ";
  }
  return text + "error";
}

std::vector<Picture> AsciiXYZTool::pictures(const FileOutcome& outcome, bool shown) const {
  const auto drawing = std::static_pointer_cast<const xyz::PointFileDrawing>(outcome.data);
  if (!drawing || !drawing->map) return {};
  return {plan_picture(drawing->map, shown ? _picture_area->findChild<PlanView*>() : nullptr)};
}

}  // namespace corvalen

using corvalen::AsciiXYZTool;
CORVALEN_TOOL_MODULE(AsciiXYZTool)
