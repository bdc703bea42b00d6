// The SBG INS JSON Analyzer: reads an SBG Systems INS configuration file,
// writes its configuration report and draws the lever arms in 3-D.
#include "sbg_json_analyzer.h"

#include <algorithm>

#include "core/number_text.h"
#include "core/paths.h"
#include "tool_module.h"
#include "widgets/analyzer_controls.h"
#include "widgets/file_actions.h"
#include "widgets/lever_arm_view.h"
#include "widgets/ui.h"

namespace corvalen::sbg {

namespace {

// The colour and label of a point key.
std::pair<std::string, std::string> style_of(const std::string& key) {
  std::string_view entry = key;
  std::string number;
  // monitoring1, monitoring2, …: one colour, numbered labels.
  if (key.starts_with("monitoring") && key.size() > 10) {
    entry = "monitoring";
    number = " " + key.substr(10);
  }
  const auto color = lookup(COLORS, entry);
  const auto label = lookup(LABELS, entry);
  return {std::string(color ? *color : "#888888"), label ? std::string(*label) + number : key};
}

}  // namespace

LeverArmView* build_plot(QWidget* parent, const PointMap& points, const std::string& title, const Theme& theme) {
  LeverArmScene scene;
  scene.title = title;
  // The IMU is the origin of every lever arm: lines run from it.
  for (const auto& [key, xyz] : points) {
    if (key == "imu") std::copy(xyz.begin(), xyz.begin() + 3, scene.line_origin);
  }
  for (const auto& [key, xyz] : points) {
    LeverArmMarker m;
    m.x = xyz[0];
    m.y = xyz[1];
    m.z = xyz[2];
    const auto [color, label] = style_of(key);
    m.color = QColor(ui::qs(color));
    const bool imu = key == "imu";
    m.shape = imu ? LeverArmMarker::Shape::Star : LeverArmMarker::Shape::Circle;
    m.area = imu ? 120.0 : 80.0;
    m.line_from_origin = !imu;
    m.line_opacity = 0.45;
    m.legend = label;
    m.annotation = "  " + label + "\n  (" + fixed(m.x, 3) + ", " + fixed(m.y, 3) + ", " + fixed(m.z, 3) + ")";
    scene.markers.push_back(std::move(m));
  }
  scene.invert_x = true;
  scene.invert_z = true;
  return build_lever_arm_plot(parent, std::move(scene), theme);
}

void SBGJsonAnalyzerTool::build_ui() {
  add_separator("Select JSON File");
  add_file_picker("filepath", "SBG JSON File", {{"JSON files", "*.json"}, {"All files", "*.*"}});

  _plot_container = add_analyzer_controls(*this, [this] { _open_in_editor(); });
  add_output_area(60);
}

void SBGJsonAnalyzerTool::run() {
  const std::string path = get("filepath");
  if (path.empty()) throw ValueError("Please select a JSON file first.");
  if (auto problem = file_problem(path)) throw ValueError(*problem);

  run_in_background([this, path](JobControl& job) -> Finish {
    job.add_total(file_size(path).value_or(0));
    const JsonValue data = read_document(path);
    job.check();
    job.set_done(job.total());
    std::string report = format_report(data, base_name(path));
    // A lever arm the view cannot take is refused after the report is shown.
    PointMap points;
    std::exception_ptr refused;
    try {
      points = collect_points(data);
    } catch (...) {
      refused = std::current_exception();
    }
    return [this, path, report = std::move(report), points = std::move(points), refused] {
      set_result(report);
      if (refused) std::rethrow_exception(refused);
      _show_points(points, path);
    };
  });
}

void SBGJsonAnalyzerTool::_plot_lever_arms(const JsonValue* data, std::optional<std::string> filepath) {
  if (data == nullptr) return;
  if (!filepath) filepath = get("filepath");
  // Collected (and checked) before the plot area is touched.
  _show_points(collect_points(*data), *filepath);
}

void SBGJsonAnalyzerTool::_show_points(const PointMap& points, const std::string& filepath) {
  if (points.size() <= 1) {
    show_info("No non-zero lever arms found in this file.\nOnly the IMU origin (0, 0, 0) would be plotted.");
    return;
  }
  ui::clear(_plot_container);
  build_plot(_plot_container, points, "Lever Arms \u2014 " + base_name(filepath), theme);
}

void SBGJsonAnalyzerTool::_open_in_editor() { open_in_editor(*this, "filepath"); }

}  // namespace corvalen::sbg

using corvalen::sbg::SBGJsonAnalyzerTool;
CORVALEN_TOOL_MODULE(SBGJsonAnalyzerTool)
