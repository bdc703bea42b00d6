// HSX File Analyzer: reads a HYSWEEP HSX file, reports its header, devices,
// geodesy, data records and sonar settings, and draws the device lever arms
// in the rotatable 3-D view.
#pragma once

#include <string>
#include <vector>

#include "base_tool.h"
#include "hsx_analyzer/hsx_reader.h"
#include "widgets/lever_arm_view.h"

namespace corvalen::hsx_analyzer {

// One lever arm to draw: the device's offset in the vessel frame
// (x forward, y starboard, z down).
struct PlotPoint {
  std::string label;        // device name, line feed, offset label
  std::string short_label;  // the offset label alone
  std::string dev_name;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::string color;
};

// True when any of the offset's values differs from 0.0.
bool _is_nonzero_offset(const hsx::Offset& offset);

// The lever arms of the enabled devices, each device in its own colour.
std::vector<PlotPoint> collect_hsx_points(const hsx::Summary& summary);

// The scene of the lever-arm view: the origin star, then per point a dashed
// line from the origin, a marker and its boxed annotation; one legend entry
// per device name; z and y inverted.
LeverArmScene hsx_scene(const std::vector<PlotPoint>& points, const std::string& title);

// Adds the view and its toolbar to parent. Returns the view.
LeverArmView* build_hsx_plot(QWidget* parent, const std::vector<PlotPoint>& points, const std::string& title,
                             const Theme& theme);

class HSXAnalyzerTool : public BaseTool {
 public:
  static constexpr const char* NAME = "HSX File Analyzer";
  static constexpr const char* CATEGORY = "File Analyzers";
  static constexpr const char* DESCRIPTION = "Read and summarise HYSWEEP HSX (ASCII) multibeam/sidescan data files.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";
  static constexpr const char* OPENS = "*.hsx";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // The report of a summary.
  static std::string _format(const hsx::Summary& summary);
  // "Open in Text Editor": the picked file in the desktop's default application.
  void _open_in_editor();
  // The lever-arm view of the points, or the notice that there is nothing to draw.
  void _show_plot(const std::vector<PlotPoint>& points, const std::string& path);

  // Holds the lever-arm view, or the notice that there is nothing to draw.
  QWidget* _plot_container = nullptr;
};

}  // namespace corvalen::hsx_analyzer
