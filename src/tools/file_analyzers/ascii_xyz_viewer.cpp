#include "ascii_xyz_viewer.h"

#include <QLabel>
#include <climits>
#include <cmath>

#include "ascii_xyz_viewer/depth_map.h"
#include "core/paths.h"
#include "tool_module.h"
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

void AsciiXYZTool::run() {
  const std::string path = get("filepath");
  if (path.empty()) throw ValueError("Please select a file first.");
  if (auto problem = file_problem(path)) throw ValueError(*problem);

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

  run_in_background([this, path, delimiter, options](JobControl& job) -> Finish {
    job.add_total(file_size(path).value_or(0));
    auto analysis = std::make_shared<xyz::PointFileAnalysis>(xyz::analyze_point_file(path, delimiter, options, &job));
    auto content = xyz::depth_map_content(analysis->summary, options, base_name(path));
    return [this, analysis, content, path] {
      set_result(analysis->report);
      ui::clear(_picture_area);
      if (content) {
        std::string stem = base_name(path);
        if (const auto dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
        build_plan_plot(_picture_area, content, theme, stem + "-depth-map.png");
      } else if (!analysis->notice.empty()) {
        auto* notice = ui::label(analysis->notice, {"Segoe UI", 9, FontSpec::Italic}, theme.color("muted", "#888888"));
        ui::set_label_colors(notice, theme.color("muted", "#888888"), theme.color("content_bg", "#f5f7fa"));
        ui::pack(_picture_area, notice, {0, 8, 4}, ui::Anchor::West);
      }
    };
  });
}

}  // namespace corvalen

using corvalen::AsciiXYZTool;
CORVALEN_TOOL_MODULE(AsciiXYZTool)
