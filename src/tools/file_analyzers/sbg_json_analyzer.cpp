// The SBG INS JSON Analyzer: reads an SBG Systems INS configuration file,
// writes its configuration report and draws the lever arms in 3-D.
#include "sbg_json_analyzer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/number_text.h"
#include "core/text.h"
#include "tool_module.h"
#include "widgets/analyzer_controls.h"
#include "core/paths.h"
#include "widgets/file_actions.h"
#include "widgets/lever_arm_view.h"
#include "widgets/ui.h"

namespace corvalen::sbg {

namespace {

// The whole file as bytes. Failing to read is not the user's input fault.
std::string read_file(const std::string& path) {
  std::ifstream in(fs_path(path), std::ios::binary | std::ios::ate);
  if (!in) throw std::runtime_error("Could not open " + path + ": " + std::strerror(errno));
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    throw std::runtime_error("Could not read " + path + ": " + std::strerror(errno));
  }
  return bytes;
}

std::string label_of(const LabelTable<7>& table, const std::string& key, std::string_view fallback) {
  auto found = lookup(table, key);
  return std::string(found ? *found : fallback);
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
    m.color = QColor(ui::qs(label_of(COLORS, key, "#888888")));
    const std::string label = label_of(LABELS, key, key);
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
    JsonValue data;
    try {
      data = parse_json(sanitize_utf8(read_file(path)));
    } catch (const JsonSyntaxError& e) {
      throw ValueError(std::string("Invalid JSON file:\n") + e.what());
    }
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
