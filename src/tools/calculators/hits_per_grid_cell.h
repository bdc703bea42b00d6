// Soundings per square grid cell: along track from ping rate and speed,
// across track from the beams spread evenly over the swath. The range
// setting and the ping rate it allows are shown in form fields of their own.
//
// The swath angle is the total across-track angle in degrees, centred on
// nadir over a flat seafloor; depth, grid cell and range in the form's
// units (metres or US survey feet), speed in knots (0.514444 m/s), km/h or
// mph. Hits are per square cell of the given side.
#pragma once

#include <string>
#include <string_view>

#include "base_tool.h"

namespace corvalen {

class HitsPerGridCellTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Hits Per Grid Cell";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION =
      "Estimated sonar hits per grid cell from swath geometry, ping rate, and vessel speed.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // A row like an input row whose empty field every Calculate fills in.
  void _add_auto_field(const std::string& key, std::string_view label, std::string_view unit = {});
};

}  // namespace corvalen
