// UTM & State Plane Zone: the UTM zone of a WGS-84 position (with the Norway
// and Svalbard exceptions) and the US State Plane zones whose approximate
// boxes hold it. A table lookup; nothing is projected.
//
// The form takes each coordinate as a magnitude in decimal degrees and its
// hemisphere; inside, latitudes and longitudes are signed degrees, north
// and east positive. A State Plane box is coarse: near a zone boundary the
// answer names every zone whose box holds the point.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base_tool.h"

namespace corvalen {

// The 20 UTM latitude bands from 80° S northward; I and O are skipped.
inline constexpr std::string_view BAND_LETTERS = "CDEFGHJKLMNPQRSTUVWX";

// One State Plane zone box: closed intervals of signed degrees (north, east positive).
struct SpZone {
  int fips;
  std::string_view name;
  char projection;  // T transverse Mercator, L Lambert conformal conic, O oblique Mercator
  double lat_min;
  double lat_max;
  double lon_min;
  double lon_max;
};

// In table order; where boxes overlap, every match is listed in this order.
extern const std::array<SpZone, 125> SP_ZONES;

struct Bounds {
  double lon_min;
  double lat_min;
  double lon_max;
  double lat_max;
};

// Outside this box no State Plane zone is looked up.
inline constexpr Bounds USA_BOUNDS{-180.0, 17.5, -64.5, 71.5};

struct UtmZone {
  int zone;
  std::optional<char> band;  // none outside 80° S to 84° N
  std::string note;          // empty unless the Norway or Svalbard exception applies
};

// Signed degrees. 180° E is the east edge of zone 60.
UtmZone get_utm_zone(double lat, double lon);

struct StatePlaneZone {
  int fips;
  std::string_view name;
  char projection;
};

// Every zone whose box holds the point, in table order; empty outside USA_BOUNDS.
std::vector<StatePlaneZone> get_state_plane(double lat, double lon);

class UTMZoneTool : public BaseTool {
 public:
  static constexpr const char* NAME = "UTM & State Plane Zone";
  static constexpr const char* CATEGORY = "Misc. Calculators";
  static constexpr const char* DESCRIPTION = "UTM zone and State Plane designation for any latitude/longitude.";
  static constexpr const char* VERSION = "2.0";
  static constexpr const char* AUTHOR = "";

  using BaseTool::BaseTool;
  void build_ui() override;
  void run() override;

 private:
  void _add_coordinate_row(const std::string& key, std::string_view label, std::string_view default_value,
                           std::string_view positive, std::string_view negative, std::string_view default_hemisphere);
};

}  // namespace corvalen
