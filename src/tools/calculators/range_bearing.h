// Range & Bearing: true bearing, back bearing and distance between two
// positions on a sphere of the WGS-84 mean radius or on the WGS-84 ellipsoid.
//
// Positions are geodetic latitude and longitude on WGS-84, north and east
// positive. The models and what they are good for:
//  - Spherical: the haversine formula on a sphere of radius 6,371,008.8 m
//    (WGS-84 mean). Off from the ellipsoid by up to about 0.5 % in distance
//    and a few tenths of a degree in bearing.
//  - Ellipsoidal: Vincenty's inverse formula on the WGS-84 ellipsoid,
//    iterated until the longitude on the auxiliary sphere changes by less
//    than 1e-12 rad (well under a millimetre); for nearly antipodal points,
//    where the iteration does not settle, Karney's geodesic (GeographicLib),
//    accurate to about 15 nm everywhere.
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
