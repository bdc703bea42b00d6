// Range & Bearing: true bearing, back bearing and distance between two
// positions on a sphere of the WGS-84 mean radius or on the WGS-84 ellipsoid.
#pragma once

#include "base_tool.h"

namespace corvalen {

// Distance in metres; bearings in degrees true, in [0, 360).
struct RangeBearing {
  double distance;
  double forward;  // at A, towards B
  double back;     // at B, towards A
};

class RangeBearingTool : public BaseTool {
 public:
  static constexpr const char* NAME = "Range & Bearing";
  static constexpr const char* CATEGORY = "Misc. Calculators";
  static constexpr const char* DESCRIPTION = "Great-circle range and bearing between two lat/lon positions.";
  static constexpr const char* VERSION = "1.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

  // Arguments in radians. Haversine distance, initial great-circle bearings.
  static RangeBearing _spherical(double phi1, double lambda1, double phi2, double lambda2);
  // Vincenty's inverse formula on WGS-84; where its iteration does not settle
  // (nearly antipodal points), Karney's geodesic on WGS-84.
  static RangeBearing _vincenty(double phi1, double lambda1, double phi2, double lambda2);
};

}  // namespace corvalen
