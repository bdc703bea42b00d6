// Nadir footprint of a multibeam sonar: across- and along-track diameters
// and the area of the elliptical footprint at a given altitude.
//
// Beamwidths are full (not half) angles in degrees; the altitude is the
// sonar's height above a flat seafloor, in the form's unit (metres or US
// survey feet, converted through metres). Diameters are in the result unit,
// the area in its square.
#pragma once

#include "base_tool.h"

namespace corvalen {

class BeamFootprintTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Beam Footprint Size";
  static constexpr const char* CATEGORY = "MBES Calculators";
  static constexpr const char* DESCRIPTION =
      "Across-track diameter, along-track diameter, and nadir footprint area from sonar beamwidths and altitude.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;
};

}  // namespace corvalen
